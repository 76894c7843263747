// What the period and tariff dialogs share.
#include "catalogs/forms/DialogoFoliado.h"

#include "catalogs/forms/NumberBox.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarControles.h"

namespace catalogs::forms {

// The dialog is modal; TDBNID, with 0 decimals, holds the folio.
DialogoFoliado::DialogoFoliado(catalogs::TablaFoliada tabla, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), tabla_(tabla) {
    setModal(true);
    TDBNID = new NumberBox(0, this);
    TDBNID->setObjectName(QStringLiteral("TDBNID"));
}

// Both readers use the session's database connection.
QString DialogoFoliado::traesucursal() {
    return catalogs::traesucursal(shell::session().cnBaseDatos);
}

QString DialogoFoliado::traerserie() { return catalogs::traerserie(shell::session().cnBaseDatos); }

int DialogoFoliado::traefolio(const QString& serie, const QString& sucursal) {
    auto& cn = shell::session().cnBaseDatos;
    QString error;
    // An empty result means the folio could not be read; error then holds the reason.
    const auto folio = catalogs::traefolio(cn, tabla_, serie, sucursal, &error);
    if (!folio) {
        platform::prompt().message(QStringLiteral("No se pudo leer el folio: ") + error,
                                   QStringLiteral("TOLVEXCFDI (validando folios)"),
                                   platform::Icon::Critical, platform::Buttons::Ok);
        // 0 doubles as the failure value, so the folio box then shows 0.
        return 0;
    }
    // The approval only warns: the row is numbered all the same.
    if (!catalogs::SerieAprobada(cn, serie))
        platform::prompt().message(
            QStringLiteral("No hay folios de la Serie:\" ") + serie +
                QStringLiteral(" , Ingrese nuevos Folios en Foliacion por favor."),
            QStringLiteral("TOLVEXCFDI (validando folios)"), platform::Icon::Warning,
            platform::Buttons::Ok);
    // The warning above does not stop the return; the folio is numbered either way.
    return *folio;
}

// Mode 1 reads the series and the branch first, because the folio is looked up by both. Any Accion
// other than 1 or 2 does nothing.
void DialogoFoliado::Form_Load() {
    if (Accion == 1) {
        serie_ = traerserie();
        sucursal_ = traesucursal();
        TDBNID->setValue(platform::Decimal(traefolio(serie_, sucursal_)));
        ModEstandar::DeshabilitaControles(this, 0, 0);
    } else if (Accion == 2) {
        // The subclass's ultimoCampo bounds which controls are disabled.
        ModEstandar::DeshabilitaControles(this, 0, ultimoCampo());
    }
}

void DialogoFoliado::CmdSalir_Click() { reject(); }

// On failure the dialog stays open, so the operator can retry. On success, accept() closes it with
// Accepted.
void DialogoFoliado::concluye(bool ok, const QString& error) {
    if (!ok) {
        platform::prompt().message(QStringLiteral("No se pudo guardar el registro: ") + error,
                                   QStringLiteral("VELSARIO"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
        return;
    }
    accept();
}

}  // namespace catalogs::forms
