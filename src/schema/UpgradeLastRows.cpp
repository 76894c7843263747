// The upgrade's last steps: perception type 050, the deduction adjustment types, the
// receipt's CFDI use and related-documents flag, deduction type 101, other-payment type 005
// and the mail columns of the settings row.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

const QString kChanges = QStringLiteral("Ha ocurrio un Error al procesar las modificaciones: ");

// Runs when the probed key is missing; only the keys of `rows` that are missing go in.
void completeTypes(Upgrade& up, const QString& table, const char* probedKey,
                   const std::vector<seeds::KeyText>& rows) {
    up.step([&] {
        const auto found = up.rows(QStringLiteral("SELECT * FROM %1 WHERE CLAVE = ?").arg(table),
                                   {QString::fromUtf8(probedKey)});
        if (found && !*found) insertMissingTypes(up, table, QStringLiteral("CLAVE"), rows);
        up.checkDescribed(kChanges, kVelsario);
    });
}

// No check of their own: deduction type 101's check reports them.
void receiptColumns(Upgrade& up) {
    const QString nominas = QStringLiteral("NOMINAS");
    for (const NewColumn& column :
         {NewColumn{QStringLiteral("USOCFDI"), QStringLiteral("varchar(500)"), kEmptyText},
          NewColumn{QStringLiteral("COMP_RELACIONADOS"), QStringLiteral("int"), 0}})
        up.step([&] {
            if (columnMissing(up.column(nominas, column.name)))
                appendColumns(up, nominas, {column});
        });
}

void otherPaymentType005(Upgrade& up) {
    up.step([&] {
        const auto found = up.rows(QStringLiteral("SELECT * FROM TIPOOTROPAGO WHERE CLAVE='005'"));
        if (found && !*found)
            insertKeyTexts(up, QStringLiteral("TIPOOTROPAGO"),
                           {{"005", "Reintegro de ISR retenido en exceso de ejercicio anterior"}});
        up.checkDescribed(kChanges, kVelsario);
    });
}

void mailColumns(Upgrade& up) {
    up.step([&] {
        if (columnMissing(up.column(QStringLiteral("VARSIS"), QStringLiteral("SSL"))))
            appendColumns(
                up, QStringLiteral("VARSIS"),
                {{QStringLiteral("SSL"), QStringLiteral("bit"), 0},
                 {QStringLiteral("PROVEEDORCORREO"), QStringLiteral("varchar(500)"),
                  QStringLiteral("Otro")},
                 {QStringLiteral("ASUNTOCORREO"), QStringLiteral("varchar(3000)"),
                  QStringLiteral("Envío de Recibo Electrónico CFDI:")},
                 {QStringLiteral("MENSAJECORREO"), QStringLiteral("varchar(8000)"), kEmptyText}});
        up.check(QStringLiteral("Ha ocurrio un Error al procesar el Alter Table"), kTolvexFac);
    });
}

}  // namespace

void lastRows(Upgrade& up) {
    completeTypes(up, QStringLiteral("TIPOPERCEPCION"), "050", {{"050", "Viáticos"}});
    completeTypes(up, QStringLiteral("TIPODEDUCCION"), "024", seeds::deductionAdjustmentTypes());
    receiptColumns(up);
    completeTypes(up, QStringLiteral("TIPODEDUCCION"), "101",
                  {{"101", "ISR Retenido de ejercicio anterior"}});
    otherPaymentType005(up);
    mailColumns(up);
}

}  // namespace schema::steps
