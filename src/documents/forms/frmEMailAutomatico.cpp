/*
 * Offers, after a receipt is generated, to mail its files to the worker. Muestra shows the window
 * modally for a series and folio, and the first showing loads the prepared values once. Aceptar,
 * with the first option chosen, checks the password and the stamped XML before sending through a
 * fresh clsCDOmail. Once a send has run, the receipt is marked as mailed in the database, unless
 * an error slot reported an attachment whose name is a link. The completion and error slots show a
 * message and ask the window to close.
 */
#include "documents/forms/frmEMailAutomatico.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "documents/AseguraXmlTimbrado.h"
#include "documents/CorreoDocumento.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

frmEMailAutomatico::frmEMailAutomatico(QWidget* parent) : VentanaCorreo(parent) {
    auto* capas =
        armaPregunta(QStringLiteral("frmEMailAutomatico"), QStringLiteral("Envío Automático"));
    capas->addWidget(etiqueta(QStringLiteral("Status"), true, this));
    capas->addWidget(lstStatus);
    capas->addWidget(etiqueta(QStringLiteral("Progreso del Envio..."), false, this));
    CmdEnviarDocumentos = new QPushButton(QStringLiteral("Aceptar"), this);
    CmdEnviarDocumentos->setObjectName(QStringLiteral("CmdEnviarDocumentos"));
    CmdEnviarDocumentos->setDefault(true);
    cmdSalir = new QPushButton(QStringLiteral("Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdEnviarDocumentos);
    botones->addWidget(cmdSalir);
    capas->addLayout(botones);
    resize(440, 320);

    connect(CmdEnviarDocumentos, &QPushButton::clicked, this,
            &frmEMailAutomatico::CmdEnviarDocumentos_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmEMailAutomatico::cmdSalir_Click);
}

// Stack window parented to the main window; the series and folio must be set before showModal
// triggers the first showEvent and with it Form_Load.
void frmEMailAutomatico::Muestra(const QString& serie, long long folio) {
    frmEMailAutomatico ventana(shell::session().frmPrincipal);
    ventana.serie = serie;
    ventana.FOLIO = folio;
    platform::prompt().showModal(&ventana);
}

void frmEMailAutomatico::showEvent(QShowEvent* event) {
    VentanaCorreo::showEvent(event);
    if (!cargado_) Form_Load();
}

// cargado_ is set before the read, so a failed read is never retried: valores_ stays empty and
// errorCarga_ keeps the reason for the click to report.
void frmEMailAutomatico::Form_Load() {
    cargado_ = true;
    valores_ =
        documents::ValoresOfertaCorreo(shell::session().cnBaseDatos, serie, FOLIO, &errorCarga_);
}

void frmEMailAutomatico::CmdEnviarDocumentos_Click() {
    // A click with the first option unchecked, or one during a send, does nothing and leaves the
    // window open.
    if (!Option1->isChecked() || enviando_) return;
    // Covers a click that comes before the window was ever shown.
    if (!cargado_) Form_Load();
    if (!valores_) {
        platform::prompt().message(QStringLiteral("No se puede preparar el correo: ") + errorCarga_,
                                   QStringLiteral("VELSARIO"), platform::Icon::Critical);
        cierraDespues();
        return;
    }
    // A password this session cannot open would only fail the mail: said once, nothing is tried
    // and the receipt is not marked, so that the day's mail sends it once the password opens.
    if (valores_->VAuthentication) {
        if (const QString porQue = documents::PasswordCorreoIlegible(valores_->VPasswordCorreo);
            !porQue.isEmpty()) {
            platform::prompt().message(documents::kCorreoRechazado +
                                           QStringLiteral("El documento queda por enviar.\n") +
                                           porQue,
                                       QStringLiteral("VELSARIO"), platform::Icon::Warning);
            cierraDespues();
            return;
        }
    }
    // Never the unstamped XML of a stamped receipt: repaired first, or the mail is refused and the
    // receipt left unmarked, for a later mailing.
    const auto xml = documents::AseguraXmlTimbrado(shell::session().cnBaseDatos, serie, FOLIO);
    if (!xml.ok()) {
        platform::prompt().message(documents::kCorreoRechazado + xml.mensaje,
                                   QStringLiteral("VELSARIO"), platform::Icon::Critical);
        cierraDespues();
        return;
    }
    // An empty path keeps the XML file already named in the loaded values as the attachment.
    if (!xml.ruta.isEmpty()) valores_->VArchivoXML = xml.ruta;
    // Both buttons stay disabled from here on, so this window cannot send the same receipt twice.
    CmdEnviarDocumentos->setEnabled(false);
    cmdSalir->setEnabled(false);
    // Reset before every send, because oMail_Error only ever raises it.
    enlace_ = false;
    EnviaCorreo();
    // The mailing has been carried out, whatever its outcome; a link refused at a file's name is
    // the place's fault, and the receipt stays to be mailed.
    if (enlace_) return;
    // Reached after a completed send and after any error other than a link attachment, so an SMTP
    // failure still marks the receipt as mailed.
    QString error;
    if (!documents::MarcaCorreoEnviado(shell::session().cnBaseDatos, serie, FOLIO, &error))
        platform::prompt().message(
            QStringLiteral("No se pudo marcar el documento como enviado: ") + error,
            QStringLiteral("VELSARIO"), platform::Icon::Critical);
}

void frmEMailAutomatico::EnviaCorreo() {
    oMail = std::make_unique<clsCDOmail>();
    connect(oMail.get(), &clsCDOmail::Status, this, &frmEMailAutomatico::oMail_Status);
    connect(oMail.get(), &clsCDOmail::EnvioCompleto, this,
            &frmEMailAutomatico::oMail_EnvioCompleto);
    connect(oMail.get(), &clsCDOmail::Error, this, &frmEMailAutomatico::oMail_Error);
    lstStatus->clear();
    documents::AsignaValores(*oMail, *valores_);
    enviando_ = true;
    oMail->Enviar_Backup();
    enviando_ = false;
}

void frmEMailAutomatico::cmdSalir_Click() {
    // Ignored while Enviar_Backup is running.
    if (!enviando_) done(QDialog::Rejected);
}

void frmEMailAutomatico::oMail_Status(const QString& linea) { agregaLinea(linea); }

void frmEMailAutomatico::oMail_EnvioCompleto() {
    platform::prompt().message(QStringLiteral("Mensaje enviado"), QStringLiteral("VELSARIO"),
                               platform::Icon::Information);
    cierraDespues();
}

void frmEMailAutomatico::oMail_Error(const QString& Descripcion, const QVariant& numero,
                                     clsCDOmail::TipoFalla tipo) {
    // OR-ed so that a later error of another kind during the same send cannot clear a link refusal
    // already seen.
    enlace_ = enlace_ || tipo == clsCDOmail::TipoFalla::AdjuntoEnlace;
    platform::prompt().message(Descripcion, numero.toString(), platform::Icon::Critical);
    cierraDespues();
}
