// The mail progress window.
#include "documents/forms/frmMail.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "shell/ModEstandarTexto.h"

namespace {

// Divides by 15 and truncates: 4710 gives 314 and 2430 gives 162, the window's fixed width and
// height in pixels.
constexpr int twips(int t) { return t / 15; }
const QString kTitulo = QStringLiteral("Enviando Correo");

using Tipo = clsCDOmail::TipoFalla;

// The sender's kinds that the window words in Spanish.
QString textoDeTipo(Tipo tipo) {
    // Returns the fixed Spanish sentence for a failure kind. AdjuntoEnlace and Otra get an empty
    // string, which tells Explicacion to look further.
    switch (tipo) {
        case Tipo::FaltaServidor:
            return QStringLiteral("host name SMTP No valido o falta el nombre de host SMTP");
        case Tipo::PuertoInvalido:
            return QStringLiteral("Puerto Remoto No Valido");
        case Tipo::Destinatario:
            return QStringLiteral("Falta Receptor o dirección de correo electrónico no valido");
        case Tipo::SinDestinatario:
            return QStringLiteral("Receptor de E-mail No especificado");
        case Tipo::Cc:
            return QStringLiteral("Inválida Cc: Dirección de correo electrónico");
        case Tipo::Bcc:
            return QStringLiteral("Inválida Bcc: Dirección de correo electrónico");
        case Tipo::Remitente:
            return QStringLiteral(
                "Del remitente falta o no válido dirección de correo electrónico");
        case Tipo::TiempoAgotado:
            return QStringLiteral(
                "Se Agoto Tiempo de espera: The Host SMTP no ha respondido a la solicitud");
        case Tipo::FaltaAdjunto:
            return QStringLiteral("El Archivo que trata de Adjuntar No Existe");
        case Tipo::DemasiadosDestinatarios:
            return QStringLiteral("Hay demasiados destinatarios");
        case Tipo::AdjuntoEnlace:  // the sender's own words name the file
        case Tipo::Otra:
            break;
    }
    return {};
}

// The English explanations of the older sender, in the order they are compared.
const std::pair<const char*, const char*> kExplicaciones[] = {
    {"Invalid or Missing SMTP Host Name",
     "host name SMTP No valido o falta el nombre de host SMTP"},
    {"Invalid or Missing POP3 Host Name",
     "host name POP3 No valido o falta el nombre de host POP3"},
    {"Invalid Remote Port", "Puerto Remoto No Valido"},
    {"Missing or Invalid Recipient E-mail Address",
     "Falta Receptor o dirección de correo electrónico no valido"},
    {"No Recipient E-mail Address Specified", "Receptor de E-mail No especificado"},
    {"Invalid Cc: Recipient E-mail Address", "Inválida Cc: Dirección de correo electrónico"},
    {"Invalid Bcc: Recipient E-mail Address", "Inválida Bcc: Dirección de correo electrónico"},
    {"Missing or Invalid Sender E-mail Address",
     "Del remitente falta o no válido dirección de correo electrónico"},
    {"Timeout occurred: The SMTP Host did not respond to the request",
     "Se Agoto Tiempo de espera: The Host SMTP no ha respondido a la solicitud"},
    {"The file you tried to attach does not exist", "El Archivo que trata de Adjuntar No Existe"},
    {"Too many recipients", "Hay demasiados destinatarios"},
    {"Sending HTML requires MIME encoding", "El envío de HTML requiere la codificación MIME"},
};

}  // namespace

frmMail::frmMail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMail"));
    setWindowTitle(QStringLiteral("Enviando Mail..."));
    // A top-level window with only a title and a close button, whatever its parent.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    construye();
}

frmMail::~frmMail() = default;

// Creates the window on the heap, deletes it when it closes, and shows it at once. The caller must
// set VServer and the other values before control returns to the event loop, because the deferred
// Form_Activate sends whatever the fields hold then.
frmMail* frmMail::Muestra() {
    auto* f = new frmMail;
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    return f;
}

void frmMail::construye() {
    setFixedSize(twips(4710), twips(2430));
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, Qt::white);
    setPalette(fondo);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 6, 8, 6);
    raiz->setSpacing(3);
    auto* arriba = new QHBoxLayout;
    const QStyle::StandardPixmap iconos[] = {QStyle::SP_FileIcon, QStyle::SP_ArrowRight,
                                             QStyle::SP_DriveNetIcon};
    int n = 0;
    // Three standard icons, named Image1 to Image3 in this order, each drawn at 24 by 24 pixels.
    for (const auto icono : iconos) {
        auto* dibujo = new QLabel(this);
        dibujo->setObjectName(QStringLiteral("Image%1").arg(++n));
        dibujo->setPixmap(style()->standardIcon(icono).pixmap(24, 24));
        arriba->addWidget(dibujo);
    }
    arriba->addStretch();
    raiz->addLayout(arriba);

    QFont negrita = font();
    negrita.setBold(true);
    lblStatus = new QLabel(QStringLiteral("Status"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setFont(negrita);
    raiz->addWidget(lblStatus);
    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    QPalette blanco = lstStatus->palette();
    blanco.setColor(QPalette::Base, Qt::white);
    lstStatus->setPalette(blanco);
    // Stretch factor 1 gives the list all the height the labels and icons leave.
    raiz->addWidget(lstStatus, 1);
    lblProgress = new QLabel(QStringLiteral("Progreso del Envio..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setFont(negrita);
    lblProgress->setAlignment(Qt::AlignCenter);
    raiz->addWidget(lblProgress);
    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Hidden, so the user never presses it; a click on it, or a direct call of Command1_Click,
    // sends the mail again.
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &frmMail::Command1_Click);
}

void frmMail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading runs on the first showing only. The send is queued to the event loop, so it starts
    // after the showing has finished.
    if (!cargado_) Form_Load();
    if (!iniciado_) QTimer::singleShot(0, this, &frmMail::Form_Activate);
}

void frmMail::Form_Load() {
    cargado_ = true;
    // Moves the window to the top-left corner of its screen's free area; with no screen it stays
    // where it is.
    if (const QScreen* pantalla = screen()) move(pantalla->availableGeometry().topLeft());
    // The sender lives as long as the window. Its status, progress, completion and error signals
    // drive the list, the label and the messages.
    CORREO_ = std::make_unique<clsCDOmail>();
    connect(CORREO_.get(), &clsCDOmail::Status, this, &frmMail::CORREO_Status);
    connect(CORREO_.get(), &clsCDOmail::Progreso, this, &frmMail::CORREO_Progreso);
    connect(CORREO_.get(), &clsCDOmail::EnvioCompleto, this, &frmMail::CORREO_EnvioCompleto);
    connect(CORREO_.get(), &clsCDOmail::Error, this, &frmMail::CORREO_Error);
}

void frmMail::Form_Activate() {
    // Activation sends once; the outcome box over the window does not send again.
    if (iniciado_) return;
    iniciado_ = true;
    Command1_Click();
}

void frmMail::Command1_Click() {
    // Builds the sender when the click comes before any showing.
    if (!CORREO_) Form_Load();
    lstStatus->clear();
    // The wait cursor needs a GUI application, so it is skipped under a bare QCoreApplication; the
    // same flag decides whether to restore it.
    const bool reloj = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    if (reloj) QApplication::setOverrideCursor(Qt::WaitCursor);
    CORREO_->setServidor(VServer);
    CORREO_->setDe(VFrom);
    CORREO_->setPara(VAddress);
    CORREO_->setAsunto(VSubject);
    CORREO_->setMensaje(VMensaje);
    CORREO_->setAdjuntoPDF(VArchivoPDF);
    CORREO_->setAdjuntoXML(VArchivoXML);
    CORREO_->setUseAuntentificacion(VAuthentication);
    // Without authentication, the user and password go to the sender empty, whatever the fields
    // hold.
    CORREO_->setUSUARIO(VAuthentication ? VUsuarioCorreo : QString());
    CORREO_->setPassword(VAuthentication ? VPasswordCorreo : QString());
    // No SSL setting: a log-in goes over STARTTLS, which the sender requires for it.
    CORREO_->setSsl(false);
    // A port that is not a whole number reaches the sender as it is and fails there by its kind.
    CORREO_->setPuerto(VPort);
    CORREO_->Enviar_Backup();
    if (reloj) QApplication::restoreOverrideCursor();
    // Closes the window after Enviar_Backup returns, whatever the outcome. A window made by
    // Muestra is then deleted, because it carries WA_DeleteOnClose.
    close();
}

void frmMail::CORREO_Status(const QString& linea) {
    lstStatus->addItem(linea);
    // Making the last row current and scrolling to it keeps the newest line in view; the selection
    // is then cleared so no row stays highlighted.
    lstStatus->setCurrentRow(lstStatus->count() - 1);
    lstStatus->scrollToItem(lstStatus->item(lstStatus->count() - 1));
    lstStatus->clearSelection();
    lstStatus->setCurrentRow(-1);
}

void frmMail::CORREO_Progreso(int porcentaje) {
    // For example, 40 shows as "40% completado".
    lblProgress->setText(QString::number(porcentaje) + QStringLiteral("% completado"));
}

void frmMail::CORREO_EnvioCompleto() {
    MensajeTemporizado(QStringLiteral("Correo enviado con éxito..."), kTitulo);
}

QString frmMail::Explicacion(const QString& descripcion, clsCDOmail::TipoFalla tipo) {
    // Picks the text in this order: the kind's own sentence, then for AdjuntoEnlace the
    // description untouched. Otherwise the description is cleaned by LimpiaCadena and matched,
    // trimmed and case-insensitively, against the English table, so "Too Many Recipients" gives
    // "Hay demasiados destinatarios". An unmatched description comes back cleaned but not trimmed.
    if (const QString texto = textoDeTipo(tipo); !texto.isEmpty()) return texto;
    if (tipo == Tipo::AdjuntoEnlace) return descripcion;
    const QString limpia = ModEstandar::LimpiaCadena(descripcion);
    // The POP3 and MIME entries have no kind in textoDeTipo, so only this comparison reaches them.
    for (const auto& [ingles, espanol] : kExplicaciones)
        if (limpia.trimmed().compare(QString::fromUtf8(ingles), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(espanol);
    return limpia;
}

void frmMail::CORREO_Error(const QString& Descripcion, const QVariant&,
                           clsCDOmail::TipoFalla tipo) {
    MensajeTemporizado(
        QStringLiteral("No se pudo enviar el correo por las siguiente(s) razon(es): ") +
            QStringLiteral("\r\n") + Explicacion(Descripcion, tipo),
        kTitulo);
    // The progress label is emptied so a failed send does not leave a percentage on screen.
    lblProgress->clear();
}

void frmMail::MensajeTemporizado(const QString& texto, const QString& titulo) {
    // Both the success and the failure message of this window use the Information icon, OK and
    // Cancel buttons and the same kIntervaloMensaje timing.
    platform::prompt().timedMessage(texto, titulo, platform::Icon::Information,
                                    platform::Buttons::OkCancel, kIntervaloMensaje);
}
