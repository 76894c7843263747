// The start-up connection set-up: stored settings first, the connection dialog when they fail.
#include "shell/ConfiguraConexionInicial.h"

#include "platform/Prompt.h"
#include "schema/BaseSchema.h"
#include "shell/ModValidaAltaAteb.h"
#include "shell/ModValidaAltaAtebAjustes.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXServidor.h"

namespace ModValidaAltaAteb {

namespace {

const QString kTitulo = QStringLiteral("Conectando a la Base de Datos");

// The registered taxpayer and the connection values as the boxes give them.
void tomaRegistrado(const shell::CajasAltaAteb& c) {
    auto& s = shell::session();
    s.sServidor = c.txtServerName;
    s.sBaseDatos = c.txtDatabase.trimmed();
    s.sUsuarioBD = c.txtUserName;
    s.sPasswordBD = c.txtPassword;
    s.sNombreRegistrado = c.txtanombrede;
    s.sRFCRegistrado = c.txtRFC;
}

void llenaSiHay(QString& caja, const QString& valor) {
    if (!valor.trimmed().isEmpty()) caja = valor;
}

}  // namespace

ResultadoConexion ConfiguraConexionInicial(const CreaDialogoAltaAteb& creaDialogo) {
    auto& s = shell::session();
    s.causaCarga.clear();
    s.causaConexion.clear();
    std::unique_ptr<DialogoAltaAteb> dialogo = creaDialogo();
    dialogo->Form_Load();

    shell::CajasAltaAteb c = dialogo->cajas();
    LeeAjustes(c);
    dialogo->ponCajas(c);
    s.DomicilioRegistrado = shell::DomicilioDeCajas(c);

    if (!c.txtServerName.isEmpty()) {
        tomaRegistrado(c);
        if (AbreConexionSistema(c.txtServerName, c.txtUserName, c.txtPassword, c.txtDatabase))
            return ResultadoConexion::Continua;
    }

    // A stored server that failed stays in the boxes, to be corrected rather than replaced.
    if (s.ConexionLocal && !TOLVEX::EsServidor(c.txtServerName)) {
        c.txtServerName = TOLVEX::CarpetaDatosLocal();
        c.txtUserName.clear();
        c.txtPassword.clear();
        c.txtDatabase = schema::kMasterDatabase;
    }
    const shell::Domicilio& d = s.DomicilioRegistrado;
    llenaSiHay(c.txtDireccion, d.Calle);
    llenaSiHay(c.txtColonia, d.Colonia);
    llenaSiHay(c.txtCiudad, d.Ciudad);
    llenaSiHay(c.txtDelegacion, d.Delegacion);
    llenaSiHay(c.txtEstado, d.Estado);
    llenaSiHay(c.txtPais, d.Pais);
    llenaSiHay(c.txtCodigoPostal, d.CodigoPostal);
    llenaSiHay(c.txtEmail, d.Correo);
    dialogo->ponCajas(c);

    // What holds the data folder's start until someone acts there is told before the dialog,
    // not once it is closed.
    const bool dichaCarga = dialogo->cargaDiceYa() && !s.causaCarga.isEmpty();
    if (dichaCarga) platform::prompt().message(s.causaCarga, kTitulo, platform::Icon::Critical);

    while (!dialogo->muestraModal()) {
        // A server that refused the login or did not answer: its cause, and the dialog again
        // with what was typed. Nothing was created.
        if (dialogo->reintentar()) {
            platform::prompt().message(
                s.causaConexion + QStringLiteral("\n\nNo hay conección con la Base de Datos "
                                                 "TOLVEX, intente nuevamente."),
                kTitulo, platform::Icon::Critical);
            continue;
        }
        // The cause first, then the closing message.
        QStringList causas;
        for (const QString& causa : {s.causaCarga, s.causaConexion})
            if (!causa.isEmpty() && !causas.contains(causa) &&
                !(dichaCarga && causa == s.causaCarga))
                causas << causa;
        if (!causas.isEmpty())
            platform::prompt().message(causas.join(QStringLiteral("\n\n")), kTitulo,
                                       platform::Icon::Critical);
        platform::prompt().message(
            QStringLiteral("No hay conección con la Base de Datos TOLVEX, intente nuevamente."),
            kTitulo, platform::Icon::Critical);
        return ResultadoConexion::TerminaPrograma;
    }

    // VARSIS and EMPRESAS take the taxpayer as the acceptance left it; the settings the boxes.
    c = dialogo->cajas();
    QString error;
    if (!GuardaAlta(c, &error)) {
        platform::prompt().message(
            QStringLiteral("No se pudieron guardar los datos del contribuyente y la conexión.\n") +
                error,
            kTitulo, platform::Icon::Critical);
        return ResultadoConexion::TerminaPrograma;
    }
    tomaRegistrado(c);
    return ResultadoConexion::Continua;
}

}  // namespace ModValidaAltaAteb
