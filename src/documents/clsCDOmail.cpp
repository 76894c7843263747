// One mail: the checks, the attachments, then the exchange with the server on a worker thread.
#include "documents/clsCDOmail.h"

#include <QCursor>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <cerrno>
#include <functional>
#include <optional>

#include "documents/CorreoDocumento.h"
#include "platform/Mail.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/SharedFolderFile.h"
#include "platform/TlsTrust.h"

namespace documents {

int tiempoMaximoCorreo() {
    bool ok = false;
    const int s =
        platform::Settings::value(QStringLiteral("VELSARIO"), QStringLiteral("MailTimeoutSeconds"))
            .trimmed()
            .toInt(&ok);
    return ok && s > 0 ? s : 120;
}

QString PasswordCorreoIlegible(const QString& guardada) {
    namespace secrets = platform::secrets;
    const secrets::NotOpened tipo = secrets::whyNotOpenedKind(guardada);
    if (tipo == secrets::NotOpened::Opens) return {};
    const QString inicio = QStringLiteral("La contraseña del correo guardada no se puede leer");
    const QString recaptura = QStringLiteral("vuelva a capturarla en \"Datos de Contribuyente\".");
    switch (tipo) {
        case secrets::NotOpened::OtherKey:
            return inicio + QStringLiteral(": ") + secrets::otherKeyCause() + QStringLiteral("; ") +
                   recaptura;
        case secrets::NotOpened::OtherUsersKey:
            return inicio +
                   QStringLiteral(
                       ": se guardó con la clave propia de otro usuario del sistema (o "
                       "con una que este ya no tiene). Se abrirá para todos cuando quien "
                       "la guardó inicie sesión; si no, ") +
                   recaptura;
        default:
            // The folder's key out of reach is the place's fault: a password typed again would be
            // refused the same way, and the reason says whom to ask.
            return inicio +
                   (secrets::keyRefusal().access
                        ? QStringLiteral(
                              ": esta sesión no puede leer la clave de las contraseñas de la "
                              "carpeta de datos.\n")
                        : QStringLiteral(
                              ": el archivo de la clave de las contraseñas de la carpeta de datos "
                              "está incompleto.\n")) +
                   secrets::whyNotOpened(guardada);
    }
}

}  // namespace documents

namespace {

namespace mail = platform::mail;

constexpr int kErrorServidor = -2147220973;  // server or port unreachable
constexpr int kErrorAcceso = -2147220975;    // log-in refused
const QString kAdjuntando = QStringLiteral("Adjuntando Archivos");

// The name after the last separator of either kind.
QString nombreArchivo(const QString& ruta) {
    const int corte = std::max(ruta.lastIndexOf(u'/'), ruta.lastIndexOf(u'\\'));
    return ruta.mid(corte + 1);
}

std::optional<int> puertoNumerico(const QVariant& valor) {
    bool ok = false;
    const int n = valor.toString().trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 65535) return std::nullopt;
    return n;
}

// An ordinary file that is not hidden, as the original's directory search found it.
bool archivoVisible(const QString& ruta) {
    const QFileInfo f(ruta);
    return f.isFile() && !f.isHidden();
}

class CursorEspera {
public:
    CursorEspera() {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            activo_ = true;
        }
    }
    ~CursorEspera() {
        if (activo_) QGuiApplication::restoreOverrideCursor();
    }

private:
    bool activo_ = false;
};

// Runs the exchange off the calling thread and keeps that thread's events moving meanwhile; the
// progress reaches `receptor` on the calling thread, before the exchange is over.
mail::Result enviaFueraDelHilo(const mail::Server& servidor, const mail::Message& mensaje,
                               QObject* receptor, const std::function<void(int)>& avance) {
    if (!QCoreApplication::instance()) return mail::send(servidor, mensaje, avance);
    mail::Result resultado;
    const mail::Progress enHilo = [receptor, avance](int porcentaje) {
        QMetaObject::invokeMethod(
            receptor, [avance, porcentaje] { avance(porcentaje); }, Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> hilo(
        QThread::create([&] { resultado = mail::send(servidor, mensaje, enHilo); }));
    QEventLoop espera;
    QObject::connect(hilo.get(), &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    if (!hilo->isFinished()) espera.exec();
    hilo->wait();
    return resultado;
}

}  // namespace

clsCDOmail::clsCDOmail(QObject* parent) : QObject(parent) {}

bool clsCDOmail::falla(const QString& descripcion, const QVariant& numero, TipoFalla tipo) {
    Q_EMIT Error(descripcion, numero, tipo);
    return false;
}

bool clsCDOmail::Enviar_Backup() {
    Q_EMIT Status(QStringLiteral("Confirmando Conexión a Internet..."));
    if (!mail::isLoopback(servidor_) && mail::knownOffline())
        return falla(QStringLiteral("No se puede enviar el correo. ") +
                         QStringLiteral("Verificar la conexión a internet si está disponible"),
                     0);
    const auto puerto = puertoNumerico(puerto_);
    if (!puerto)
        return falla(QStringLiteral("No se ha indicado el puerto del servidor"), 0,
                     TipoFalla::PuertoInvalido);

    Q_EMIT Status(QStringLiteral("Conectando con SMTP Server (") + servidor_ +
                  QStringLiteral(")..."));
    mail::Server servidor;
    servidor.host = servidor_.trimmed();
    servidor.port = *puerto;
    servidor.login = autentificacion_;
    if (ssl_)
        servidor.security = *puerto == 465 ? mail::Security::Tls : mail::Security::StartTls;
    else
        servidor.security = autentificacion_ ? mail::Security::StartTls : mail::Security::Plain;
    servidor.extraCaFile = platform::tls::extraCaFile();
    servidor.connectTimeoutSeconds = 10;
    servidor.totalTimeoutSeconds = documents::tiempoMaximoCorreo();

    Q_EMIT Status(QStringLiteral("Preparando la Información a Enviar..."));
    mail::Message mensaje;
    mensaje.from = de_;
    mensaje.to = mail::splitAddresses(para_);
    // Nothing that could add a header or an SMTP command of its own reaches the server.
    if (const QString motivo = mail::checkAddress(de_); !motivo.isEmpty())
        return falla(motivo, 0, TipoFalla::Remitente);
    if (mensaje.to.isEmpty())
        return falla(
            mail::checkAddress(para_).isEmpty() ? QStringLiteral("Falta la dirección de correo.")
                                                : mail::checkAddress(para_),
            0, para_.trimmed().isEmpty() ? TipoFalla::SinDestinatario : TipoFalla::Destinatario);
    for (const QString& direccion : mensaje.to)
        if (const QString motivo = mail::checkAddress(direccion); !motivo.isEmpty())
            return falla(motivo, 0, TipoFalla::Destinatario);
    mensaje.subject = asunto_;
    mensaje.body = mensaje_;

    const std::pair<const QString*, const char*> adjuntos[] = {{&adjuntoPdf_, "application/pdf"},
                                                               {&adjuntoXml_, "application/xml"}};
    for (const auto& [ruta, tipo] : adjuntos) {
        if (ruta->isEmpty()) continue;
        // The receipt's files lie in a folder others may write: one open that follows no link (at
        // the name or its folder) and waits on no pipe there. What stands in the file's place is
        // refused in words naming it, the place's fault, and the mail is not sent; a link at the
        // name is told with how the receipt's PDF is written again once it is removed.
        QFile archivo;
        QString ilegible;
        int why = 0;
        const bool abierto = platform::files::openToRead(archivo, *ruta, &ilegible, &why);
        if (!abierto && why == ELOOP && QFileInfo(*ruta).isSymLink())
            return falla(documents::AdjuntoEsEnlace(*ruta), kAdjuntando, TipoFalla::AdjuntoEnlace);
        if (!abierto && platform::files::refusedByPlace(why))
            return falla(documents::AdjuntoNoEsArchivo(*ruta, ilegible), kAdjuntando,
                         TipoFalla::AdjuntoEnlace);
        // A PDF that is not there (its link or pipe removed, as the refusal said) is told with
        // how it is written again.
        if (!abierto ? why == ENOENT || why == EISDIR : !archivoVisible(*ruta))
            return falla(
                why == EISDIR
                    ? QStringLiteral("No se ha encontrado el archivo en la siguiente ruta: ") +
                          *ruta
                    : documents::PdfNoEncontrado(*ruta),
                kAdjuntando, TipoFalla::FaltaAdjunto);
        if (!abierto) return falla(ilegible, kAdjuntando);
        Q_EMIT Status(QStringLiteral("Adjuntando Archivo,") + nombreArchivo(*ruta) +
                      QStringLiteral("..."));
        mensaje.attachments.push_back(
            {QFileInfo(*ruta).fileName(), QString::fromLatin1(tipo), archivo.readAll()});
    }

    if (autentificacion_) {
        if (platform::secrets::isEncrypted(password_)) {
            const auto clara = platform::secrets::decrypt(password_);
            if (!clara) return falla(documents::PasswordCorreoIlegible(password_), 0);
            servidor.password = *clara;
        } else {
            servidor.password = password_;  // an older value kept in the clear
        }
        servidor.user = usuario_;
    }

    mail::Result resultado;
    {
        CursorEspera reloj;
        Q_EMIT Status(QStringLiteral("Enviando Correo..."));
        resultado =
            enviaFueraDelHilo(servidor, mensaje, this, [this](int p) { Q_EMIT Progreso(p); });
        servidor.password.fill(u'\0');
    }
    switch (resultado.failure) {
        case mail::Failure::None:
            Q_EMIT EnvioCompleto();
            return true;
        case mail::Failure::Unreachable:
            return falla(QStringLiteral("Posible error : nombre del Servidor ") +
                             QStringLiteral("incorrecto o número de puerto incorrecto"),
                         kErrorServidor);
        case mail::Failure::LoginRefused:
            return falla(QStringLiteral("Posible error : error en la el nombre de usuario, ") +
                             QStringLiteral("o en el password "),
                         kErrorAcceso);
        case mail::Failure::NoSecureChannel:
            return falla(QStringLiteral("El servidor de correo no ofrece conexión segura; marque "
                                        "SSL o use otro puerto."),
                         resultado.code);
        case mail::Failure::BadSender:
            return falla(resultado.message, 0, TipoFalla::Remitente);
        case mail::Failure::BadRecipient:
            return falla(resultado.message, 0, TipoFalla::Destinatario);
        case mail::Failure::NoRecipient:
            return falla(resultado.message, 0, TipoFalla::SinDestinatario);
        case mail::Failure::MissingHost:
            return falla(QStringLiteral("Posible error : nombre del Servidor ") +
                             QStringLiteral("incorrecto o número de puerto incorrecto"),
                         kErrorServidor, TipoFalla::FaltaServidor);
        case mail::Failure::InvalidPort:
            return falla(resultado.message, 0, TipoFalla::PuertoInvalido);
        case mail::Failure::TimedOut:
            // The program's own sentence, as its other checks' (no libcurl number beside it).
            return falla(resultado.message, 0, TipoFalla::TiempoAgotado);
        case mail::Failure::TooManyRecipients:
            return falla(resultado.message, resultado.code, TipoFalla::DemasiadosDestinatarios);
        case mail::Failure::Other:
            break;
    }
    return falla(resultado.message, resultado.code);
}
