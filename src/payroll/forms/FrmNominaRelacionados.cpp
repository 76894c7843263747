// The capture window's related CFDI: the section's switch, the look-up of a stored document's
// UUID and the list of UUIDs.
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

#include "payroll/ListasCaptura.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"

namespace {

// Shows a message titled with the session's application name, with the prompt's default icon and
// buttons.
void avisa(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion);
}

}  // namespace

// Rebuilds the whole grid from captura.Relacionados, one single-column row per UUID, so the grid
// always mirrors the list after each add or removal.
void FrmNomina::pintaRelacionados() {
    std::vector<QStringList> filas;
    for (const QString& u : captura.Relacionados) filas.push_back({u});
    llenaGrid(MSFGrelacionados, filas);
}

// Tab 2 holds the related section. Unchecking hides it and resets its grid. Checking only shows it
// again.
void FrmNomina::ChkRelacionados_Click() {
    const bool marcado = ChkRelacionados->isChecked();
    SSTab1->setTabVisible(2, marcado);
    if (!marcado) InicializaGridRelacionados();
}

void FrmNomina::cmdBuscaRelacionado_Click() {
    const QString serie = txtSerieRelacionado->text();
    const QString folio = txtFolioRelacionado->text();
    if (serie.isEmpty() && folio.isEmpty())
        return avisa(QStringLiteral("Debe Indicar la Serie o el Folio a Buscar para Relacionar"));
    // A series alone cannot name a document: say so instead of a failed statement.
    bool numero = false;
    // The folio must be a whole number once trimmed: " 15 " gives 15, while "A15" or an empty
    // folio with a series only gets the message below.
    const long long f = folio.trimmed().toLongLong(&numero);
    if (!numero)
        return avisa(
            QStringLiteral("Debe Indicar el Folio del documento a Buscar para Relacionar"));
    QString error;
    // An empty result means the query failed, and the reason is written to `error`. Otherwise the
    // result says whether the series/folio exists and carries its UUID.
    const auto r = payroll::BuscaUuid(shell::session().cnBaseDatos, serie.trimmed(), f, &error);
    if (!r) {
        platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    if (!r->existe) return avisa(QStringLiteral("No existe ese documento"));
    // A document that exists but has an empty UUID is treated as not stamped.
    if (r->uuid.isEmpty()) return avisa(QStringLiteral("Ese documento no está timbrado"));
    txtUUID->setText(r->uuid);
}

void FrmNomina::cmdAgregaRelacionado_Click() {
    // Nothing is added when CampoRequerido reports the UUID box as missing.
    if (ModEstandar::CampoRequerido(txtUUID)) return;
    captura.Relacionados.push_back(txtUUID->text());
    pintaRelacionados();
    // The box is emptied and focused so the next UUID can be typed straight away.
    txtUUID->clear();
    txtUUID->setFocus();
}

// Removes the grid's selected row from the list. With `recupera`, its UUID is first copied back
// into txtUUID so it can be edited and added again.
void FrmNomina::quitaRelacionado(bool recupera) {
    const int antes = partidaRelacionados();
    const int r = seleccion(MSFGrelacionados);
    if (recupera && MSFGrelacionados->item(r, 0))
        txtUUID->setText(MSFGrelacionados->item(r, 0)->text());
    // Only rows inside the count taken before removal are erased; a selected row past that count
    // leaves the list as it was.
    if (r < antes) captura.Relacionados.erase(captura.Relacionados.begin() + r);
    pintaRelacionados();
    // The notice depends on the count before removal. With antes = 1, removing the only row leaves
    // none and the notice appears; with antes = 3 it does not.
    if (antes < 2)
        platform::prompt().message(
            QStringLiteral("No existen partidas de Comprobantes Relacionados"),
            QStringLiteral("TOLVEXFAC (validando partidas)"), platform::Icon::Information);
}

void FrmNomina::cmdModificaRelacionado_Click() { quitaRelacionado(true); }

void FrmNomina::cmdEliminaRelacionado_Click() { quitaRelacionado(false); }
