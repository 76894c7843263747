// The capture window's other payments with their subsidy and compensation rows, and the change
// of currency.
#include <QComboBox>
#include <QDateEdit>
#include <QTableWidget>

#include "catalogs/forms/NumberBox.h"
#include "payroll/forms/FrmDetalleOtrosPagos.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

using catalogs::forms::NumberBox;
using platform::Decimal;

namespace {

// Shows a rule's rejection text with the session's application name as the title; the box the
// operator typed in gets no highlight or focus.
void avisa(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion);
}

}  // namespace

// The mode is set before the dialog is built. The dialog opens modally with mode 1 and id 0, and
// is deleted once showModal returns.
void FrmNomina::CmdAgregarOtrosPagos_Click() {
    captura.ModoOperacion = 1;
    auto* dialogo = new FrmDetalleOtrosPagos(this, 1, 0);
    platform::prompt().showModal(dialogo);
    delete dialogo;
}

void FrmNomina::CmdModificarOtrosPagos_Click() {
    // The mode switches to 2 even when the early return below then skips the dialog.
    captura.ModoOperacion = 2;
    if (captura.partidaOtrosPagos() < 1) return;
    const int r = seleccion(MSFlexGridOtrosPagos);
    // seleccion never returns below zero, so only the upper bound needs checking.
    if (r >= captura.partidaOtrosPagos()) return;
    const auto& o = captura.ArregloOtrosPagos[size_t(r)];
    const QString clave = o.CLAVE.trimmed();
    // valOpago keeps the key only for subsidy or compensation lines and is empty for any other
    // key.
    valOpago = clave == payroll::Claves::Subsidio || clave == payroll::Claves::Compensacion
                   ? clave
                   : QString();
    // The dialog gets the line's id, not its row. It is modeless and deletes itself on close, so
    // lines can change while it is open, and ModificaOtroPago finds the line again by that id.
    auto* dialogo = new FrmDetalleOtrosPagos(this, 2, o.id);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->show();
}

// Returns false and adds nothing when ReglasOtroPago yields a message for the current regime;
// otherwise it adds the line and redraws.
bool FrmNomina::AgregaOtroPago(const payroll::PartidaOtroPago& o) {
    if (const auto regla = captura.ReglasOtroPago(CmbTipoRegimen->currentText(), o)) {
        avisa(*regla);
        return false;
    }
    captura.AgregaOtroPago(o);
    PintaPartidas();
    return true;
}

bool FrmNomina::ModificaOtroPago(int id, const payroll::PartidaOtroPago& o) {
    // If the line was deleted while the dialog was open, only a warning is shown and true is still
    // returned.
    if (captura.IndiceOtroPago(id) < 0) {
        platform::prompt().message(
            QStringLiteral(
                "El otro pago que se modificaba ya fue borrado; no se hizo ningún cambio."),
            QStringLiteral("TOLVEXFAC"), platform::Icon::Warning);
        return true;
    }
    if (const auto regla = captura.ReglasOtroPago(CmbTipoRegimen->currentText(), o, id)) {
        avisa(*regla);
        return false;
    }
    const auto aviso = captura.ModificaOtroPago(id, o);
    PintaPartidas();
    // A notice from the change is shown only when it is present and not empty.
    if (aviso && !aviso->isEmpty())
        platform::prompt().message(*aviso, QStringLiteral("TOLVEXFAC"),
                                   platform::Icon::Information);
    return true;
}

void FrmNomina::CmdQuitarOtrosPagos_Click() {
    const int antes = captura.partidaOtrosPagos();
    // Deletion runs only if a line existed. avisaVacio then reports on the count before: with 1
    // line, the line is deleted and the message still shows; with 0 lines, only the message shows;
    // with 2 or more, nothing is shown.
    if (antes >= 1) captura.BorraOtroPago(seleccion(MSFlexGridOtrosPagos));
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Otros Pagos Agregados"),
               QStringLiteral("TOLVEXFAC (validando Partida Otros Pagos)"));
}

void FrmNomina::CmdAgregarSubsidio_Click() {
    // Both boxes pass their optional values, so an empty box reaches AgregaSubsidio as no value.
    const auto rechazo =
        captura.AgregaSubsidio(findChild<NumberBox*>(QStringLiteral("TDBSubCausado"))->value(),
                               findChild<NumberBox*>(QStringLiteral("TDBNumDiasPagados"))->value());
    if (rechazo) {
        // A rejection naming no box is shown like a rule message. One naming a box shows a warning
        // and moves focus to that box, with no highlight.
        if (rechazo->caja.isEmpty()) return avisa(rechazo->mensaje);
        platform::prompt().message(rechazo->mensaje, QStringLiteral("VELSARIO"),
                                   platform::Icon::Warning);
        findChild<QWidget*>(rechazo->caja)->setFocus();
        return;
    }
    PintaPartidas();
}

void FrmNomina::CmdBorrarSubsidio_Click() {
    const int antes = captura.partidaSubCausado();
    if (antes >= 1) captura.BorraSubsidio(seleccion(MSFlexGridSubCausado));
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Otros Subsidios Agregados"),
               QStringLiteral("TOLVEXFAC (validando partidaOtrosPagos)"));
}

void FrmNomina::CmbAgregarCSF_Click() {
    const auto anio = findChild<NumberBox*>(QStringLiteral("TDBAnio"))->value();
    // An empty year box passes no year. Otherwise only its integer part is passed, so 2023.7
    // becomes 2023.
    const auto rechazo = captura.AgregaCompensacion(
        findChild<NumberBox*>(QStringLiteral("TDBSalFav"))->value(),
        anio ? std::optional<long long>(anio->integerPart()) : std::nullopt,
        findChild<NumberBox*>(QStringLiteral("TDBRemSalFav"))->value(),
        static_cast<QDateEdit*>(DTPFechaPago)->date());
    if (rechazo) {
        if (rechazo->caja.isEmpty()) return avisa(rechazo->mensaje);
        // Unlike the subsidy, a rejected compensation box is also highlighted by rechaza.
        rechaza(findChild<QWidget*>(rechazo->caja), rechazo->mensaje);
        return;
    }
    PintaPartidas();
}

void FrmNomina::CmbQuitarCSF_Click() {
    const int antes = captura.partidaCSF();
    if (antes >= 1) captura.BorraCompensacion(seleccion(MSFlexGridCSF));
    PintaPartidas();
    avisaVacio(antes, QStringLiteral("No existen Compensaciones Agregadas"),
               QStringLiteral("TOLVEXFAC (validando partidaCSF)"));
}

void FrmNomina::cmbTipoMoneda_Click() {
    // Choosing MXN resets the exchange rate to a default-constructed Decimal before the words are
    // rebuilt.
    if (cmbTipoMoneda->currentText().trimmed() == QLatin1String("MXN"))
        tdbTipoCambio->setValue(Decimal());
    ActualizaImporteLetra();
}
