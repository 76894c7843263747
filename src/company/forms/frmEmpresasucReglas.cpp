// The company data window's checks of the save: required boxes, the sender address and the
// shape of the two RFCs.
#include <QLineEdit>

#include "company/FormaDatosEmpresa.h"
#include "company/forms/frmEmpresasuc.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

namespace {

// The name the operator is told: the control's name without its three-letter type prefix.
QString nombreCampo(const QWidget* w) { return w->objectName().mid(3); }

void dice(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion, platform::Icon::Warning,
                               platform::Buttons::Ok);
}

}  // namespace

bool frmEmpresasuc::ValidaCampo(QLineEdit* Objeto) {
    if (!Objeto->text().trimmed().isEmpty()) {
        marca(Objeto, false);
        return false;
    }
    avisa(Objeto,
          QStringLiteral("El campo ") + nombreCampo(Objeto) + QStringLiteral(" es requerido"));
    return true;
}

bool frmEmpresasuc::ValidaMail(QLineEdit* Objeto) {
    if (Objeto->text().trimmed().isEmpty()) return ValidaCampo(Objeto);
    const bool malEscrito = company::CorreoMalEscrito(Objeto->text());
    if (malEscrito)
        dice(QStringLiteral("El campo ") + nombreCampo(Objeto) +
             QStringLiteral(" esta mal escrito o es incorrecto"));
    marca(Objeto, false);
    return malEscrito;
}

bool frmEmpresasuc::ConfiguraRFC(const QString& CADENA) {
    if (!company::RfcMalFormado(CADENA)) {
        marca(txtRFC, false);
        return false;
    }
    avisa(txtRFC, QStringLiteral("Configuracíon del RFC no valida"));
    return true;
}

bool frmEmpresasuc::ConfiguraRFCPatron(const QString& CADENA) {
    if (!company::RfcMalFormado(CADENA)) {
        marca(txtPATRORIGEN, false);
        return false;
    }
    avisa(txtPATRORIGEN, QStringLiteral("Configuracíon del RFC Patron Origen no valida"));
    return true;
}
