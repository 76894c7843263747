// The taxpayer boxes' checks and the lookup that prefills them, shared by the connection dialog
// and the new-company window.
#include "shell/forms/CajasContribuyente.h"

#include <QLineEdit>
#include <QPalette>

#include "platform/Prompt.h"
#include "shell/BuscaContribuyente.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXRfc.h"
#include "shell/ValidaCorreo.h"

namespace shell::forms {

namespace {

// Only the Base role, the editing area's background, is changed on a copy of the box's palette, so
// the other colours stay.
void pinta(QLineEdit* caja, const QColor& color) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, color);
    caja->setPalette(p);
}

// A warning with a single OK button. The e-mail checks pass an empty title.
void avisa(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, platform::Icon::Warning, platform::Buttons::Ok);
}

}  // namespace

void PintaAviso(QLineEdit* caja) { pinta(caja, QColor(255, 255, 128)); }

void PintaNormal(QLineEdit* caja) { pinta(caja, Qt::white); }

// ValidaConfiguracionRFC answers true for a bad shape, so false from it means well formed. In that
// case the box's colour is left as it was.
bool RfcBienFormado(QLineEdit* txtRFC, const QString& titulo) {
    if (!TOLVEX::ValidaConfiguracionRFC(txtRFC->text())) return true;
    PintaAviso(txtRFC);
    avisa(QStringLiteral("Configuracíon del RFC no valida"), titulo);
    txtRFC->setFocus();
    return false;
}

// A whitespace-only text counts as blank. Otherwise the box is repainted white before the shape
// check, so a malformed address is told but neither painted nor focused.
bool CorreoFaltanteOMalo(QLineEdit* caja) {
    if (caja->text().trimmed().isEmpty()) {
        PintaAviso(caja);
        avisa(QStringLiteral("El campo Email es requerido"), QString());
        caja->setFocus();
        return true;
    }
    PintaNormal(caja);
    if (shell::CorreoBienEscrito(caja->text())) return false;
    avisa(QStringLiteral("El campo Email esta mal escrito o es incorrecto"), QString());
    return true;
}

// The master database of the local folder is opened with empty user and password. When opening
// fails, no lookup runs.
bool ConsultaContribuyente(shell::BuscaContribuyente& busqueda, const QString& rfc) {
    // Every local server of the original is the one local data folder here.
    if (!busqueda.AbreConexionCFD(TOLVEX::CarpetaDatosLocal(), QString(), QString(),
                                  TOLVEX::kBaseMaster))
        return false;
    return busqueda.ObtenerDatosDeBDExistentes(rfc);
}

// The data is read from the session's DatosContribuyente, not from `busqueda`, which only says
// whether the lookup succeeded. Columns 1 to 8 and 14 of the first row are used.
void LlenaCajasContribuyente(const shell::BuscaContribuyente& busqueda,
                             const CajasContribuyente& cajas) {
    const auto& filas = shell::session().DatosContribuyente;
    if (!busqueda.DatosContribuyenteObtenidos() || filas.empty()) return;
    const auto& f = filas.front();
    cajas.nombre->setText(f[1]);
    cajas.direccion->setText(f[2]);
    cajas.colonia->setText(f[3]);
    cajas.ciudad->setText(f[4]);
    cajas.delegacion->setText(f[5]);
    cajas.estado->setText(f[6]);
    cajas.pais->setText(f[7]);
    cajas.codigoPostal->setText(f[8]);
    cajas.correo->setText(f[14]);
}

}  // namespace shell::forms
