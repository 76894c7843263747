// The other-payment catalogue and its first rows, the parent-row columns, the widths of the
// seals and stamp, the catalogue columns that go, and the periods and tariffs tables.
#include "schema/UpgradeSteps.h"

namespace schema::steps {

namespace {

const QString kCreateTable = QStringLiteral("Ha ocurrio un Error al procesar el Create Table: ");

// A table of the base schema that a database may still lack. Its create check follows the
// CREATE only; a database that has the table shows nothing here.
void missingBaseTable(Upgrade& up, const QString& name) {
    up.step([&] {
        const auto exists = up.table(name);
        if (!exists || *exists) return;
        if (const TableDef* def = baseSchemaTable(name))
            createTable(up, *def);
        else
            up.fail(QStringLiteral("No se conoce la tabla %1").arg(name));
        up.checkDescribed(kCreateTable + name + QLatin1Char(' '), kTolvexFacf);
    });
}

// The five rows go in only while the catalogue is empty: one the SAT catalogue import
// filled keeps its rows.
void otherPaymentRows(Upgrade& up) {
    up.step([&] {
        const auto empty = isEmpty(up, QStringLiteral("TIPOOTROPAGO"));
        if (empty && *empty)
            insertKeyTexts(up, QStringLiteral("TIPOOTROPAGO"), seeds::otherPaymentTypes());
        up.checkDescribed(QStringLiteral("Ha ocurrio un Error al procesar los updates: "),
                          kVelsario);
    });
}

// The steps below have no check of their own: a failure waits for the next check, that of
// a periods or tariffs table created now, or else that of perception type 050.
void parentRowColumns(Upgrade& up) {
    up.step([&] {
        const NewColumn parent{QStringLiteral("PARTIDAPADRE"), QStringLiteral("int")};
        if (columnMissing(up.column(QStringLiteral("DETNOMINAHORASEXTRA"), parent.name)) &&
            appendColumns(up, QStringLiteral("DETNOMINAHORASEXTRA"), {parent}))
            appendColumns(up, QStringLiteral("DETNOMINAACCIONESOTITULOS"), {parent});
    });
}

// Only SELLOSAT decides; the other three are widened with it.
void electronicDataWidths(Upgrade& up) {
    up.step([&] {
        if (columnNarrower(
                up.column(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("SELLOSAT")),
                QStringLiteral("varchar"), 5000))
            alterColumns(up, QStringLiteral("DATOSELECTRONICA"),
                         {QStringLiteral("SELLOSAT"), QStringLiteral("SELLO"),
                          QStringLiteral("TIMBRADO"), QStringLiteral("CERTIFICADO")},
                         QStringLiteral("varchar(8000)"));
    });
}

// The perception and deduction types keep ID, TIPO, CLAVE and CONCEPTO only.
void catalogColumnRemoval(Upgrade& up) {
    up.step([&] {
        const auto probe = up.column(QStringLiteral("TIPOPERCEPCION"), QStringLiteral("GRAVADO"));
        if (!probe || !*probe) return;
        const QStringList columns = {QStringLiteral("GRAVADO"), QStringLiteral("EXENTO"),
                                     QStringLiteral("ESPECIE"), QStringLiteral("AUTOMATICO"),
                                     QStringLiteral("CUENTACONTABLE")};
        dropColumns(up, QStringLiteral("TIPOPERCEPCION"), columns) &&
            dropColumns(up, QStringLiteral("TIPODEDUCCION"), columns);
    });
}

}  // namespace

void otherPayments(Upgrade& up) {
    missingBaseTable(up, QStringLiteral("TIPOOTROPAGO"));
    otherPaymentRows(up);
    parentRowColumns(up);
    electronicDataWidths(up);
    catalogColumnRemoval(up);
    missingBaseTable(up, QStringLiteral("PERIODOS"));
    missingBaseTable(up, QStringLiteral("TARIFAS"));
}

}  // namespace schema::steps
