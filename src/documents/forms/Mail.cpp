// The socket mail window: the SMTP dialogue step by step, one step per whole reply.
#include "documents/forms/Mail.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>

#include "documents/CorreoDocumento.h"
#include "platform/Mail.h"
#include "platform/Prompt.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"

namespace {

using platform::Icon;

// Converts twips to pixels at 15 per pixel: 3270 becomes 218 and 1230 becomes 82.
constexpr int twips(int t) { return t / 15; }
const QString kNinguno = QStringLiteral("Ninguno...");
const QString kError = QStringLiteral("Error");
const QByteArray kFin = QByteArrayLiteral("\r\n");

// Reads an integer from the VELSARIO settings; a value that is not a number or falls outside the
// range gives the default. For the port, " 587 " gives 587 once trimmed, and "0" gives 25.
int ajuste(const QString& clave, int predeterminado, int minimo, int maximo) {
    bool ok = false;
    const int n = platform::Settings::value(QStringLiteral("VELSARIO"), clave).trimmed().toInt(&ok);
    return ok && n >= minimo && n <= maximo ? n : predeterminado;
}

QString nombreEstado(int estado) {
    static const char* const nombres[] = {"Cerrado",
                                          "Abierto",
                                          "Escuchando...",
                                          "Pendiente",
                                          "Resolviendo Host...",
                                          "Host Resuelto",
                                          "Conectando...",
                                          "Conectado",
                                          "Conexion Cerrada",
                                          "Error"};
    // The index is the socket's state number; anything outside 0..9 gives an empty name, and
    // Timer1_Timer then leaves the label as it is.
    return estado >= 0 && estado <= 9 ? QString::fromUtf8(nombres[estado]) : QString();
}

// SMTP transparency: a line that begins with "." goes with one more in front.
QByteArray transparente(const QByteArray& linea) {
    // ".end" goes out as "..end". The lone "." that ends DATA is sent in enviaMensaje without
    // passing through here.
    return linea.startsWith('.') ? '.' + linea : linea;
}

// The text as CR LF lines, each made transparent.
QByteArray lineasTexto(const QString& texto) {
    QString t = texto;
    // CR LF and bare CR both become LF first, so "a\r\nb\rc" splits into three lines; a trailing
    // line break yields a final empty line, which is sent as a bare CR LF.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QByteArray salida;
    for (const QString& linea : t.split(u'\n')) salida += transparente(linea.toUtf8()) + kFin;
    return salida;
}

bool tieneSalto(const QString& texto) { return texto.contains(u'\r') || texto.contains(u'\n'); }

}  // namespace

Mail::Mail(std::unique_ptr<platform::ClientSocket> socket, QWidget* parent)
    : QWidget(parent), sock_(socket ? std::move(socket) : platform::createTcpSocket()) {
    setObjectName(QStringLiteral("Mail"));
    setWindowTitle(QStringLiteral("Enviar Mails"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    construye();
    sock_->setObjectName(QStringLiteral("Sock1"));
    connect(sock_.get(), &platform::ClientSocket::connected, this, &Mail::Sock1_Connect);
    connect(sock_.get(), &platform::ClientSocket::dataArrived, this, &Mail::Sock1_DataArrival);
    connect(sock_.get(), &platform::ClientSocket::failed, this, &Mail::Sock1_Error);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Every 10 ms Timer1_Timer copies the socket's state into the Estado label.
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &Mail::Timer1_Timer);
    Timer1->start();
    // One single-shot timer guards every wait for a reply; each start restarts it, and when it
    // fires tiempoAgotado runs.
    espera_ = new QTimer(this);
    espera_->setSingleShot(true);
    connect(espera_, &QTimer::timeout, this, &Mail::tiempoAgotado);
}

Mail::~Mail() {
    // Restores the cursor first, so a window destroyed mid-send does not leave the wait cursor
    // behind.
    relojEspera(false);
    // The socket's signals must not reach a window half torn down.
    sock_->disconnect(this);
    sock_->close();
}

Mail* Mail::Muestra() {
    // Created on the heap with WA_DeleteOnClose, so the window deletes itself when closed and the
    // returned pointer is not valid after that.
    auto* m = new Mail;
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->show();
    return m;
}

// Port from the settings, 1..65535, default 25; the wait is in seconds, 1..3600, default 30,
// returned in milliseconds (30 becomes 30000).
int Mail::Puerto() { return ajuste(QStringLiteral("PuertoCorreoSocket"), 25, 1, 65535); }
int Mail::EsperaMs() { return ajuste(QStringLiteral("EsperaCorreoSocket"), 30, 1, 3600) * 1000; }

void Mail::construye() {
    // What shows: three small pictures and the connection's state.
    setFixedSize(twips(3270), twips(1230));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 4, 6, 4);
    raiz->setSpacing(2);
    auto* dibujos = new QHBoxLayout;
    const QStyle::StandardPixmap iconos[] = {QStyle::SP_FileIcon, QStyle::SP_ArrowRight,
                                             QStyle::SP_DriveNetIcon};
    int n = 0;
    for (const auto icono : iconos) {
        auto* dibujo = new QLabel(this);
        dibujo->setObjectName(QStringLiteral("Image%1").arg(++n));
        dibujo->setPixmap(style()->standardIcon(icono).pixmap(32, 32));
        dibujo->setAlignment(Qt::AlignCenter);
        dibujos->addWidget(dibujo);
    }
    raiz->addLayout(dibujos);
    Estado = new QLabel(QStringLiteral("Cerrado"), this);
    Estado->setObjectName(QStringLiteral("Estado"));
    Estado->setAlignment(Qt::AlignCenter);
    Estado->setFrameShape(QFrame::Box);
    raiz->addWidget(Estado);

    // The fields lie outside the visible window: the opener and the dialogue read them.
    auto* campos = new QWidget(this);
    campos->setObjectName(QStringLiteral("Campos"));
    campos->hide();
    auto* rejilla = new QGridLayout(campos);
    int fila = 0;
    // Each call adds a label and a field on row fila and moves on to the next row.
    const auto caja = [&](QLineEdit*& campo, const char* nombre, const char* etiqueta) {
        campo = new QLineEdit(campos);
        campo->setObjectName(QString::fromLatin1(nombre));
        rejilla->addWidget(new QLabel(QString::fromUtf8(etiqueta), campos), fila, 0);
        rejilla->addWidget(campo, fila++, 1);
    };
    caja(Servidor, "Servidor", "Servidor :");
    Servidor->setToolTip(QStringLiteral("Aqui va un servidor que permita enviar mails"));
    caja(Nombre, "Nombre", "Nombre :");
    caja(MiMail, "MiMail", "e-mail :");
    caja(ParaMail, "ParaMail", "Para :");
    caja(CCMail, "CCMail", "CC :");
    caja(Titulo, "Titulo", "Asunto :");
    caja(Archivo, "Archivo", "Archivo :");
    Archivo->setEnabled(false);
    Archivo->setText(kNinguno);
    Mensaje = new QPlainTextEdit(campos);
    Mensaje->setObjectName(QStringLiteral("Mensaje"));
    Mensaje->setLineWrapMode(QPlainTextEdit::NoWrap);
    rejilla->addWidget(Mensaje, fila++, 0, 1, 2);
    Recibidos = new QPlainTextEdit(campos);
    Recibidos->setObjectName(QStringLiteral("Recibidos"));
    Recibidos->setReadOnly(true);
    rejilla->addWidget(new QLabel(QStringLiteral("Datos recibidos del Servidor"), campos), fila++,
                       0, 1, 2);
    rejilla->addWidget(Recibidos, fila++, 0, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Estado :"), campos), fila++, 0);
    const auto boton = [&](QPushButton*& b, const char* nombre, const char* texto,
                           const char* ayuda) {
        b = new QPushButton(QString::fromUtf8(texto), campos);
        b->setObjectName(QString::fromLatin1(nombre));
        if (ayuda) b->setToolTip(QString::fromUtf8(ayuda));
        rejilla->addWidget(b, fila++, 0);
    };
    boton(Enviar, "Enviar", "&Enviar", nullptr);
    boton(Cerrar, "Cerrar", "&Cerrar", nullptr);
    boton(Eliminar, "Eliminar", "X", "Para eliminar el archivo adjunto");
    boton(Agregar, "Agregar", "..", "Para agregar un archivo");
    Eliminar->setEnabled(false);
    connect(Enviar, &QPushButton::clicked, this, &Mail::Enviar_Click);
    connect(Cerrar, &QPushButton::clicked, this, &Mail::Cerrar_Click);
    connect(Eliminar, &QPushButton::clicked, this, &Mail::Eliminar_Click);
    connect(Agregar, &QPushButton::clicked, this, &Mail::Agregar_Click);
}

void Mail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show copies the values into the fields and centers the window.
    if (!cargado_) {
        Form_Load();
        if (const QScreen* pantalla = screen())
            move(pantalla->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    // Activation starts the sending once; a box shown over the window does not start it again.
    if (!iniciado_) QTimer::singleShot(0, this, &Mail::Form_Activate);
}

void Mail::Form_Load() {
    cargado_ = true;
    Servidor->setText(VServer);
    MiMail->setText(VFrom);
    ParaMail->setText(VAddress);
    Titulo->setText(VSubject);
    Mensaje->setPlainText(VMensaje);
    // Leaves Archivo empty rather than kNinguno, so enviaMensaje attaches VArchivoPDF and
    // VArchivoXML unless Eliminar sets kNinguno back.
    Archivo->clear();
}

void Mail::Form_Activate() {
    if (iniciado_) return;
    iniciado_ = true;
    Enviar_Click();
}

bool Mail::sinCopia() const {
    const QString cc = CCMail->text();
    // A copy field holding "-" or only blanks counts as no copy.
    return cc == QStringLiteral("-") || cc.trimmed().isEmpty();
}

// A value that would end a command or a header line early is refused before anything is sent.
QString Mail::revisaCampos() const {
    // The addresses are checked in this order, and the first problem found is the one returned.
    const std::pair<QLineEdit*, const char*> direcciones[] = {
        {MiMail, "del remitente"}, {ParaMail, "del destinatario"}, {CCMail, "de copia"}};
    for (const auto& [campo, cual] : direcciones) {
        if (campo == CCMail && sinCopia()) continue;
        if (const QString motivo = platform::mail::checkAddress(campo->text()); !motivo.isEmpty())
            return QStringLiteral("La dirección %1 no se puede usar: %2")
                .arg(QString::fromUtf8(cual), motivo);
    }
    if (tieneSalto(Titulo->text()))
        return QStringLiteral("El asunto contiene saltos de línea; no se envía el correo.");
    if (tieneSalto(Nombre->text()))
        return QStringLiteral("El nombre contiene saltos de línea; no se envía el correo.");
    // A file's name that is a link is not followed to what it points at: the mail is not sent.
    if (Archivo->text() != kNinguno)
        for (const QString& ruta : {VArchivoPDF, VArchivoXML})
            if (!ruta.isEmpty() && QFileInfo(ruta).isSymLink())
                return documents::AdjuntoEsEnlace(ruta);
    return {};
}

void Mail::Enviar_Click() {
    // Drops any earlier connection and returns to step 0, so data that still arrives is shown but
    // not taken as a reply.
    if (sock_->state() != platform::ClientSocket::Closed) sock_->close();
    espera_->stop();
    paso_ = 0;
    if (const QString motivo = revisaCampos(); !motivo.isEmpty()) {
        platform::prompt().message(motivo, kError, Icon::Warning);
        return;
    }
    relojEspera(true);
    Recibidos->clear();
    entrada_.clear();
    respuesta_.clear();
    saludo_ = false;
    pendientes_ = 0;
    // The reply timer is already running during the connection, which gets the same wait as
    // connectTo's own limit.
    espera_->start(EsperaMs());
    sock_->connectTo(Servidor->text().trimmed(), Puerto(), EsperaMs());
}

void Mail::Cerrar_Click() { close(); }

void Mail::Eliminar_Click() {
    Archivo->setText(kNinguno);
    Eliminar->setEnabled(false);
}

void Mail::Timer1_Timer() {
    const QString nombre = nombreEstado(sock_->state());
    if (!nombre.isEmpty() && Estado->text() != nombre) Estado->setText(nombre);
}

void Mail::Sock1_Connect() {
    // The server speaks first; HELO goes when its greeting has arrived.
    paso_ = 1;
    saludo_ = true;
    // The greeting is the single reply awaited; siguientePaso then answers it with HELO while
    // paso_ stays 1.
    pendientes_ = 1;
    espera_->start(EsperaMs());
}

void Mail::Sock1_DataArrival() {
    const QByteArray datos = sock_->readAll();
    if (datos.isEmpty()) return;
    Recibidos->moveCursor(QTextCursor::End);
    Recibidos->insertPlainText(QString::fromUtf8(datos));
    // At step 0 the data is only shown: no dialogue is in progress.
    if (paso_ == 0) return;
    entrada_ += datos;
    // One step per whole reply: the lines "250-..." go on, "250 ..." (or a bare code) ends it.
    for (int fin = entrada_.indexOf('\n'); fin >= 0 && paso_ != 0; fin = entrada_.indexOf('\n')) {
        const QByteArray linea = entrada_.left(fin + 1);
        entrada_.remove(0, fin + 1);
        respuesta_ += linea;
        const QByteArray limpia = linea.trimmed();
        // "250-SIZE" continues the reply; "250 OK" ends it, and so does a line of three characters
        // or fewer, such as "220".
        if (limpia.size() > 3 && limpia[3] == '-') continue;
        // Copied and cleared before handling, because atiendeRespuesta can send the next command
        // and its reply must start fresh.
        const QByteArray respuesta = respuesta_;
        respuesta_.clear();
        atiendeRespuesta(respuesta);
    }
}

void Mail::atiendeRespuesta(const QByteArray& respuesta) {
    espera_->stop();
    // Tested before the general 4xx/5xx check so that a relay refusal gets its own message.
    if (respuesta.startsWith("550 Relay")) {
        sock_->close();
        paso_ = 0;
        relojEspera(false);
        platform::prompt().message(
            QStringLiteral("Ese Servidor no permite enviar mails sin cuenta"), kError,
            Icon::Critical);
        return;
    }
    if (respuesta.startsWith('4') || respuesta.startsWith('5')) {
        // The server refused a command: nothing more goes out, the message is not sent.
        sock_->close();
        paso_ = 0;
        relojEspera(false);
        platform::prompt().message(QStringLiteral("El Servidor rechazó el envío:\n") +
                                       QString::fromUtf8(respuesta).trimmed(),
                                   kError, Icon::Critical);
        return;
    }
    // With two RCPT replies pending, the first one only restarts the timer and the second one
    // moves the dialogue on.
    if (--pendientes_ > 0) {
        espera_->start(EsperaMs());
        return;
    }
    siguientePaso();
}

// The order is greeting→HELO, then RSET, MAIL FROM, RCPT TO, DATA, the message and QUIT; the reply
// to QUIT closes everything through termina(true).
void Mail::siguientePaso() {
    if (saludo_) {
        saludo_ = false;
        enviaComando(QStringLiteral("HELO ") + QString::fromLatin1(platform::mail::greetingName()));
        return;
    }
    switch (paso_) {
        case 1:
            paso_ = 2;
            enviaComando(QStringLiteral("RSET"));
            break;
        case 2:
            paso_ = 3;
            enviaComando(QStringLiteral("MAIL FROM: <") + MiMail->text() + u'>');
            break;
        case 3: {
            paso_ = 4;
            const bool copia = !sinCopia();
            // Both RCPT lines go out before any reply, and pendientes_ of 2 waits for both of
            // them.
            enviaComando(QStringLiteral("RCPT TO: <") + ParaMail->text() + u'>', copia ? 2 : 1);
            if (copia)
                envia((QStringLiteral("RCPT TO: <") + CCMail->text() + u'>').toUtf8() + kFin);
            break;
        }
        case 4:
            paso_ = 5;
            enviaComando(QStringLiteral("DATA"));
            break;
        case 5:
            paso_ = 6;
            enviaMensaje();
            break;
        case 6:
            paso_ = 7;
            enviaComando(QStringLiteral("QUIT"));
            break;
        case 7:
            termina(true);
            break;
        default:
            break;
    }
}

void Mail::envia(const QByteArray& texto) { sock_->send(texto); }

void Mail::enviaComando(const QString& comando, int respuestas) {
    // Set before sending, so a reply that arrives quickly is counted against the right number.
    pendientes_ = respuestas;
    envia(comando.toUtf8() + kFin);
    espera_->start(EsperaMs());
}

void Mail::enviaMensaje() {
    // The files are read before the message begins: a link found at a name now stops the
    // dialogue without the final dot, so the server keeps nothing of the message.
    QByteArray datos[2];
    const bool adjunta = Archivo->text() != kNinguno;
    if (adjunta) {
        const QString rutas[2] = {VArchivoPDF, VArchivoXML};
        for (int i = 0; i < 2; ++i) {
            QString ilegible;
            int why = 0;
            // A path that is empty, a file that reads, or a failure the place did not cause all go
            // on; only a refusal by the place stops the mail.
            if (rutas[i].isEmpty() ||
                platform::files::readFile(rutas[i], &datos[i], &ilegible, &why))
                continue;
            if (!platform::files::refusedByPlace(why)) continue;
            // Closes the socket without the final dot, and the window stays open for the message.
            termina(false);
            // A link or a pipe at the name is told with how the PDF is written again; a link at
            // its folder, in the reader's own words.
            platform::prompt().message(why == ELOOP && QFileInfo(rutas[i]).isSymLink()
                                           ? documents::AdjuntoEsEnlace(rutas[i])
                                           : documents::AdjuntoNoEsArchivo(rutas[i], ilegible),
                                       kError, Icon::Warning);
            return;
        }
    }
    // Header lines also go through transparente.
    const auto linea = [this](const QString& texto) { envia(transparente(texto.toUtf8()) + kFin); };
    linea(QStringLiteral("To: ") + ParaMail->text());
    if (!sinCopia()) linea(QStringLiteral("CC: ") + CCMail->text());
    linea(QStringLiteral("From: ") + Nombre->text() + QStringLiteral(" <") + MiMail->text() + u'>');
    linea(QStringLiteral("Subject: ") + Titulo->text());
    // The empty line separates the headers from the body.
    envia(kFin);
    envia(lineasTexto(Mensaje->toPlainText()));
    if (adjunta) {
        enviaUUE(datos[0], VArchivoPDF);
        enviaUUE(datos[1], VArchivoXML);
    }
    // The final dot gets a single reply, which leads siguientePaso on to QUIT.
    pendientes_ = 1;
    envia(QByteArrayLiteral(".") + kFin);
    espera_->start(EsperaMs());
}

QByteArrayList Mail::LineasUUE(const QByteArray& datos, const QString& nombre) {
    QByteArrayList lineas{"begin 644 " + nombre.toUtf8()};
    // Forty-five bytes per line. A last chunk of 10 bytes is padded to 12, gets the length
    // character 32+10 ('*') and 16 encoded characters.
    for (qsizetype inicio = 0; inicio < datos.size(); inicio += 45) {
        const QByteArray trozo = datos.mid(inicio, 45);
        QByteArray relleno = trozo;
        while (relleno.size() % 3) relleno += '\0';
        // The first character is 32 plus the real byte count (45 gives 'M'), so the padding bytes
        // are not counted.
        QByteArray linea(1, static_cast<char>(32 + trozo.size()));
        for (qsizetype i = 0; i < relleno.size(); i += 3) {
            const auto a = static_cast<unsigned char>(relleno[i]);
            const auto b = static_cast<unsigned char>(relleno[i + 1]);
            const auto c = static_cast<unsigned char>(relleno[i + 2]);
            // Each 6-bit group is shifted up by 32 into printable characters; a zero becomes a
            // space.
            linea += static_cast<char>(32 + (a >> 2));
            linea += static_cast<char>(32 + (((a & 3) << 4) | (b >> 4)));
            linea += static_cast<char>(32 + (((b & 15) << 2) | (c >> 6)));
            linea += static_cast<char>(32 + (c & 63));
        }
        lineas << linea;
    }
    // The empty entry makes LotesUUE close the lot; it is not itself sent as a line.
    lineas << QByteArray() << QByteArray("end");
    return lineas;
}

QByteArrayList Mail::LotesUUE(const QByteArrayList& lineas) {
    QByteArrayList lotes;
    QByteArray lote;
    int cuantas = 0;
    const auto cierra = [&] {
        if (!lote.isEmpty()) lotes << lote;
        lote.clear();
        cuantas = 0;
    };
    for (const QByteArray& linea : lineas) {
        if (linea.isEmpty()) {
            cierra();
            continue;
        }
        // A 14-byte last chunk begins with '.' (32+14), so its line goes out with the dot doubled.
        lote += transparente(linea) + kFin;
        // A lot closes at 100 lines or at "end", so 250 encoded lines go out as lots of 100, 100
        // and 50.
        if (++cuantas == 100 || linea == "end") cierra();
    }
    cierra();
    return lotes;
}

void Mail::EnviaAdjuntoUUE(const QString& ruta) {
    // A file that cannot be read goes out empty, as the begin and end lines alone; a link at its
    // name is never followed.
    QByteArray datos;
    // A file that cannot be read leaves datos empty, so only the begin and end lines go out.
    if (!ruta.isEmpty()) platform::files::readFile(ruta, &datos, nullptr);
    enviaUUE(datos, ruta);
}

void Mail::enviaUUE(const QByteArray& datos, const QString& ruta) {
    // The begin line carries only the file's name, not its folder.
    for (const QByteArray& lote : LotesUUE(LineasUUE(datos, QFileInfo(ruta).fileName())))
        envia(lote);
}

void Mail::termina(bool descarga) {
    espera_->stop();
    paso_ = 0;
    sock_->close();
    relojEspera(false);
    // Closing the window also deletes it when it was opened through Muestra.
    if (descarga) close();
}

// Fires when no reply has come within EsperaMs since the last command or connection attempt.
void Mail::tiempoAgotado() {
    termina(false);
    platform::prompt().message(QStringLiteral("Tiempo agotado para conexion"), kError,
                               Icon::Warning);
}

// Three socket errors get worded messages; any other shows the number and the socket's own text
// under an empty title.
void Mail::Sock1_Error(int numero, const QString& descripcion) {
    espera_->stop();
    relojEspera(false);
    switch (numero) {
        case platform::ClientSocket::kHostNotFound:
            platform::prompt().message(QStringLiteral("No existe el Servidor"), kError,
                                       Icon::Warning);
            break;
        case platform::ClientSocket::kTimedOut:
            platform::prompt().message(QStringLiteral("Tiempo agotado para conexion"), kError,
                                       Icon::Warning);
            break;
        case platform::ClientSocket::kNoRoute:
            platform::prompt().message(QStringLiteral("Sin ruta al Servidor"), kError,
                                       Icon::Warning);
            break;
        default:
            platform::prompt().message(
                QString::number(numero) + QStringLiteral(" - ") + descripcion, {});
            break;
    }
}

void Mail::relojEspera(bool activo) {
    // Does nothing when the state is unchanged or there is no QApplication, which keeps each
    // override cursor paired with one restore.
    if (activo == reloj_ || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    reloj_ = activo;
    if (activo)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Mail::closeEvent(QCloseEvent* event) {
    // Closing ends any dialogue in progress: the timer stops, step 0 makes late data ignored, and
    // the cursor is restored.
    espera_->stop();
    paso_ = 0;
    sock_->close();
    relojEspera(false);
    event->accept();
}
