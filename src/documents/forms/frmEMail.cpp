/*
 * Shows the sending of one prepared mail. asignaValores copies the twelve values in, and the first
 * showing queues EnviaCorreo, which hands them to a fresh clsCDOmail and lists its status lines.
 * The completion or error slot then shows a message and asks the window to close.
 * EnviaCorreoDocumento ties this together for a stored receipt: it reads the mail settings from
 * the session's database, builds the values and holds the caller until the modal window has
 * closed.
 */
#include "documents/forms/frmEMail.h"

#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "documents/CorreoDocumento.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

frmEMail::frmEMail(QWidget* parent) : VentanaCorreo(parent) {
    setObjectName(QStringLiteral("frmEMail"));
    setWindowTitle(QStringLiteral("Enviando Correo Electrónico"));
    auto* capas = new QVBoxLayout(this);
    capas->addWidget(etiqueta(QStringLiteral("Status"), true, this));
    capas->addWidget(lstStatus);
    capas->addWidget(etiqueta(QStringLiteral("Progreso del Envio..."), true, this));
    resize(420, 240);
}

void frmEMail::asignaValores(const documents::ValoresEnvio& v) {
    VServer = v.VServer;
    VFrom = v.VFrom;
    VAddress = v.VAddress;
    VSubject = v.VSubject;
    VMensaje = v.VMensaje;
    VArchivoPDF = v.VArchivoPDF;
    VArchivoXML = v.VArchivoXML;
    VPort = v.VPort;
    VUsuarioCorreo = v.VUsuarioCorreo;
    VPasswordCorreo = v.VPasswordCorreo;
    VAuthentication = v.VAuthentication;
    VSSL = v.VSSL;
}

void frmEMail::showEvent(QShowEvent* event) {
    VentanaCorreo::showEvent(event);
    // Only the first showing gets past this check, so showing the window again never sends the
    // mail a second time.
    if (enviado_) return;
    enviado_ = true;
    enviando_ = true;
    // Sends once the window is on screen.
    QTimer::singleShot(0, this, &frmEMail::EnviaCorreo);
}

void frmEMail::EnviaCorreo() {
    oMail = std::make_unique<clsCDOmail>();
    connect(oMail.get(), &clsCDOmail::Status, this, &frmEMail::oMail_Status);
    connect(oMail.get(), &clsCDOmail::EnvioCompleto, this, &frmEMail::oMail_EnvioCompleto);
    connect(oMail.get(), &clsCDOmail::Error, this, &frmEMail::oMail_Error);
    lstStatus->clear();
    // The values go back through a ValoresEnvio so the sender is loaded by AsignaValores, the same
    // way the automatic offer loads it.
    documents::ValoresEnvio v;
    v.VServer = VServer;
    v.VFrom = VFrom;
    v.VAddress = VAddress;
    v.VSubject = VSubject;
    v.VMensaje = VMensaje;
    v.VArchivoPDF = VArchivoPDF;
    v.VArchivoXML = VArchivoXML;
    v.VPort = VPort;
    v.VUsuarioCorreo = VUsuarioCorreo;
    v.VPasswordCorreo = VPasswordCorreo;
    v.VAuthentication = VAuthentication;
    v.VSSL = VSSL;
    documents::AsignaValores(*oMail, v);
    // Raised again because showEvent already set it before the deferred call; it drops to false as
    // soon as Enviar_Backup returns.
    enviando_ = true;
    oMail->Enviar_Backup();
    enviando_ = false;
}

void frmEMail::oMail_Status(const QString& linea) { agregaLinea(linea); }

void frmEMail::oMail_EnvioCompleto() {
    platform::prompt().message(QStringLiteral("Mensaje enviado"), QStringLiteral("VELSARIO"),
                               platform::Icon::Information);
    cierraDespues();
}

void frmEMail::oMail_Error(const QString& Descripcion, const QVariant& numero) {
    platform::prompt().message(Descripcion, numero.toString(), platform::Icon::Critical);
    cierraDespues();
}

namespace documents {

void EnviaCorreoDocumento(const QString& direccion, const QString& asunto, const QString& mensaje,
                          const QString& archivoPDF, const QString& archivoXML) {
    QString error;
    const auto ajustes = LeeAjustesCorreo(shell::session().cnBaseDatos, &error);
    // Without readable settings no window is shown and nothing is sent; only the reason reaches
    // the user.
    if (!ajustes) {
        platform::prompt().message(
            QStringLiteral("No se pudo leer la configuración del correo: ") + error,
            QStringLiteral("VELSARIO"), platform::Icon::Critical);
        return;
    }
    // Lives on the stack: showModal blocks until the window closes, and the window and its sender
    // are destroyed when this function returns.
    frmEMail ventana(shell::session().frmPrincipal);
    ventana.asignaValores(
        ValoresCorreoDocumento(*ajustes, direccion, asunto, mensaje, archivoPDF, archivoXML));
    platform::prompt().showModal(&ventana);
}

}  // namespace documents
