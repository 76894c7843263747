/*
 * Mails the day's receipts from a window: the constructor lays out the parts that armaPregunta
 * leaves and centers the window, and the accept button runs the whole pass.
 * CmdEnviarDocumentos_Click makes a fresh clsCDOmail and wires its Status and Error to this
 * window, then, only when Option1 is checked, enviaRecibos walks the receipts and hands each one
 * to EnvioCorreoAutomatico. CORREO_Error leaves its text in errorActual_ and the link flag in
 * enlaceActual_, and enviaRecibos reads both right after each send. Failures gather in noEnviados_
 * and are shown together once the pass ends, while enviando_ shuts out a second click and the exit
 * button.
 */
#include "documents/forms/FrmEnvioAutomatico.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "documents/AseguraXmlTimbrado.h"
#include "documents/CorreoDocumento.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

namespace {
const QString kTitulo = QStringLiteral("Enviando Documentos Electrónicos VELSARIO");
}

FrmEnvioAutomatico::FrmEnvioAutomatico(QWidget* parent, const QString& leyenda)
    : VentanaCorreo(parent) {
    auto* capas =
        armaPregunta(QStringLiteral("FrmEnvioAutomatico"), QStringLiteral("Envio Automatico"));
    if (!leyenda.isEmpty()) lblGenerados->setText(leyenda);
    // The Status label is built and placed but stays hidden; the mail's lines reach the window
    // through agregaLinea.
    Status = etiqueta(QStringLiteral("Status"), true, this);
    Status->setObjectName(QStringLiteral("Status"));
    Status->hide();
    capas->addWidget(Status);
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
            &FrmEnvioAutomatico::CmdEnviarDocumentos_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &FrmEnvioAutomatico::cmdSalir_Click);
    // Runs after resize so that the centering uses the final 440x320 size.
    Form_Load();
}

void FrmEnvioAutomatico::Muestra(const QString& leyenda) {
    // The window lives on the stack and showModal returns only after it closes, so the window and
    // the CORREO it owns are destroyed when Muestra returns.
    FrmEnvioAutomatico ventana(shell::session().frmPrincipal, leyenda);
    platform::prompt().showModal(&ventana);
}

void FrmEnvioAutomatico::Form_Load() {
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect area = pantalla->availableGeometry();
        // Centers the window in the usable area: with an area of 1920x1040 at 0,0 and a 440x320
        // window it lands at (740, 360).
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

void FrmEnvioAutomatico::CmdEnviarDocumentos_Click() {
    // Enviar_Backup keeps handling the caller's events while it sends, so a second click can
    // arrive mid-pass; this guard drops it.
    if (enviando_) return;
    // Every click replaces CORREO with a new sender, which destroys the previous one along with
    // its connections.
    CORREO = std::make_unique<clsCDOmail>();
    connect(CORREO.get(), &clsCDOmail::Status, this, &FrmEnvioAutomatico::CORREO_Status);
    connect(CORREO.get(), &clsCDOmail::Error, this, &FrmEnvioAutomatico::CORREO_Error);
    // With Option1 unchecked nothing is read or sent, and the window still goes on to
    // cierraDespues.
    if (Option1->isChecked()) {
        CmdEnviarDocumentos->setEnabled(false);
        cmdSalir->setEnabled(false);
        enviando_ = true;
        enviaRecibos();
        // Only enviando_ is reset here; the two buttons stay disabled after the pass.
        enviando_ = false;
        avisaNoEnviados();
    }
    cierraDespues();
}

void FrmEnvioAutomatico::enviaRecibos() {
    auto& db = shell::session().cnBaseDatos;
    QString error;
    // An empty result means the settings could not be read (error says why); a false one means no
    // server is configured.
    const auto hayServidor = documents::HayServidorCorreo(db, &error);
    if (!hayServidor) {
        platform::prompt().message(
            QStringLiteral("No se pudo leer la configuración del correo: ") + error, kTitulo,
            platform::Icon::Critical);
        return;
    }
    if (!*hayServidor) {
        platform::prompt().message(
            QStringLiteral("No esta Configurado El Correo, (Configure en: Datos de "
                           "Contribuyente/Pestaña Variables del Sistema"),
            kTitulo, platform::Icon::Warning);
        return;
    }
    // A password this session cannot open would fail every mail alike: said once, and nothing
    // is sent or marked, so that the receipts go out once it opens.
    const auto ajustes = documents::LeeAjustesCorreo(db, &error);
    if (!ajustes) {
        platform::prompt().message(
            QStringLiteral("No se pudo leer la configuración del correo: ") + error, kTitulo,
            platform::Icon::Critical);
        return;
    }
    if (ajustes->REQUIEREAUTENTICACION) {
        if (const QString porQue = documents::PasswordCorreoIlegible(ajustes->PASSWORDCORREO);
            !porQue.isEmpty()) {
            platform::prompt().message(
                QStringLiteral("No se envió ningún documento por correo; quedan por enviar.\n") +
                    porQue,
                kTitulo, platform::Icon::Warning);
            return;
        }
    }
    // Only the receipts for the clock's current day are taken.
    const auto recibos = documents::RecibosPorEnviar(db, platform::Clock::today(), &error);
    if (!recibos) {
        platform::prompt().message(
            QStringLiteral("No se pudieron leer los documentos por enviar: ") + error, kTitulo,
            platform::Icon::Critical);
        return;
    }
    // Each receipt passes the checks in this order: its own error, the stamped XML, a link at a
    // file's name, the missing PDF, file readiness; only then is it sent.
    for (const auto& r : *recibos) {
        const QString recibo = QStringLiteral("Serie %1 Folio %2 - %3")
                                   .arg(r.serie.trimmed())
                                   .arg(r.folio)
                                   .arg(r.nombre.trimmed());
        // A receipt that comes back with an error is listed and skipped, so it is neither sent nor
        // marked.
        if (!r.error.isEmpty()) {
            agregaLinea(QStringLiteral("Error: ") + r.error);
            noEnviados_ << recibo + QStringLiteral(": ") + r.error;
            continue;
        }
        // A stamped receipt's XML carries its stamp before it goes anywhere; one that cannot be
        // repaired is not mailed nor marked, and is listed at the end.
        const auto xml = documents::AseguraXmlTimbrado(db, r.serie, r.folio);
        if (!xml.ok()) {
            agregaLinea(QStringLiteral("Error: ") + xml.mensaje);
            noEnviados_ << recibo + QStringLiteral(": ") + documents::kCorreoRechazado +
                               xml.mensaje;
            continue;
        }
        // A link at a file's name in the series' folder is not followed: the place's fault,
        // told and never paid for by the receipt, which is neither sent nor marked and stays to
        // be mailed.
        if (const QString enlace = documents::AdjuntoEnlazado(r); !enlace.isEmpty()) {
            agregaLinea(QStringLiteral("Error: ") + enlace);
            noEnviados_ << recibo + QStringLiteral(": ") + enlace;
            continue;
        }
        // A stamped receipt without its PDF is named, with how to write it again; it is neither
        // sent nor marked, and a later run the same day takes it up.
        if (const QString falta = documents::PdfQueFalta(r); !falta.isEmpty()) {
            agregaLinea(QStringLiteral("Error: ") + falta);
            noEnviados_ << recibo + QStringLiteral(": ") + falta;
            continue;
        }
        // Skipped until its files are complete: a later run the same day takes it up.
        if (!documents::ArchivosListos(r)) continue;
        // Cleared before each send so that what CORREO_Error leaves belongs to this receipt alone.
        errorActual_.clear();
        enlaceActual_ = false;
        EnvioCorreoAutomatico(r.correo, documents::AsuntoEnvioAutomatico(r), QString(),
                              r.archivoPDF, r.archivoXML);
        if (!errorActual_.isEmpty()) noEnviados_ << recibo + QStringLiteral(": ") + errorActual_;
        // A link failure leaves the receipt unmarked; any other failure is listed above and still
        // marked below.
        if (enlaceActual_) continue;
        // Marked whatever else the outcome: a failed one is sent again from the browser.
        if (!documents::MarcaCorreoEnviado(db, r.serie, r.folio, &error))
            noEnviados_ << recibo + QStringLiteral(": no se pudo marcar como enviado: ") + error;
    }
}

void FrmEnvioAutomatico::EnvioCorreoAutomatico(const QString& eMail, const QString& sSubject,
                                               const QString& sMensaje, const QString& sRutaPDF,
                                               const QString& sRutaXML) {
    QString error;
    // The settings are read again for every message, because this method can be called on its own
    // without enviaRecibos' checks.
    const auto ajustes = documents::LeeAjustesCorreo(shell::session().cnBaseDatos, &error);
    // Cleared for each message, so the list only ever shows the current receipt's lines.
    lstStatus->clear();
    if (!ajustes) {
        // Passing numero 0 gives the bare text, and the failure is recorded in errorActual_ just
        // as a transport error would be.
        CORREO_Error(QStringLiteral("No se pudo leer la configuración del correo: ") + error, 0);
        return;
    }
    documents::ReciboPorEnviar r;
    r.correo = eMail;
    r.archivoPDF = sRutaPDF;
    r.archivoXML = sRutaXML;
    // The values are built from the settings and the receipt; subject and body are then
    // overwritten, and enviaRecibos passes an empty body.
    documents::ValoresEnvio v = documents::ValoresEnvioAutomatico(*ajustes, r);
    v.VSubject = sSubject;
    v.VMensaje = sMensaje;
    documents::AsignaValores(*CORREO, v);
    // The result is ignored: clsCDOmail delivers its Error signal before Enviar_Backup returns, so
    // errorActual_ already holds the outcome.
    CORREO->Enviar_Backup();
}

void FrmEnvioAutomatico::avisaNoEnviados() {
    if (noEnviados_.isEmpty()) return;
    platform::prompt().message(
        QStringLiteral("No se enviaron por correo los siguientes documentos:\n") +
            noEnviados_.join(u'\n') +
            QStringLiteral("\n\nPuede enviarlos desde Documentos Electrónicos."),
        kTitulo, platform::Icon::Warning);
}

void FrmEnvioAutomatico::cmdSalir_Click() {
    // The exit button does nothing while a pass is running.
    if (!enviando_) done(QDialog::Rejected);
}

void FrmEnvioAutomatico::CORREO_Status(const QString& linea) { agregaLinea(linea); }

void FrmEnvioAutomatico::CORREO_Error(const QString& Descripcion, const QVariant& numero,
                                      clsCDOmail::TipoFalla tipo) {
    // Once any AdjuntoEnlace error arrives for a mail, the flag stays set until enviaRecibos
    // clears it before the next send.
    enlaceActual_ = enlaceActual_ || tipo == clsCDOmail::TipoFalla::AdjuntoEnlace;
    // A numero of 0 or an empty one gives the description alone; 550 gives "550: description"; a
    // context word gives "Adjuntando Archivos: description".
    const QString texto = numero.toString().isEmpty() || numero.toString() == QLatin1String("0")
                              ? Descripcion
                              : numero.toString() + QStringLiteral(": ") + Descripcion;
    // Only the last error of a mail is kept, and that is the one listed.
    errorActual_ = texto;
    agregaLinea(QStringLiteral("Error: ") + texto);
}
