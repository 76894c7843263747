// What of a series' sealing material this session cannot open.
#include "seal/MaterialSerie.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>

#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"
#include "seal/CarpetaPrograma.h"
#include "shell/Session.h"

namespace seal {

namespace secrets = platform::secrets;

namespace {

const QString kNoSeSella = QStringLiteral("No se puede sellar con la serie \"%1\": ");

// Why a copy that is there cannot be read, from openRegularToRead's `why` and `tipo`.
QString motivo(int why, unsigned tipo) {
    switch (why) {
        case 0:
        case ENOENT:
            return {};
        case ELOOP:
            return QStringLiteral("es un enlace simbólico, que no se sigue");
        case EISDIR:
            return QStringLiteral("en su lugar hay una carpeta");
        case EINVAL:
            return (tipo & S_IFMT) == S_IFIFO
                       ? QStringLiteral("en su lugar hay una tubería con nombre (FIFO)")
                       : QStringLiteral("en su lugar hay algo que no es un archivo");
        default:
            return QString::fromLocal8Bit(std::strerror(why));
    }
}

// openRegularToRead's answer for `ruta`, the file closed at once.
int prueba(const QString& ruta, unsigned* tipo) {
    int why = 0;
    const int fd = platform::files::openRegularToRead(ruta, &why, tipo);
    if (fd >= 0) ::close(fd);
    return why;
}

// A copy that is there and cannot be read (its permissions, a folder in its place), counted in
// `ilegibles` for the request for access; a link at its name or its folder, or a pipe or such
// put in its place, which access does not mend (their words say what does). One that is not there
// at all is the seal's to tell, as a wrong password is.
QString archivoIlegible(const QString& serie, const QString& carpeta, const QString& nombre,
                        const QString& que, int* ilegibles) {
    if (nombre.trimmed().isEmpty()) return {};
    const QString ruta = QDir(carpeta).filePath(nombre.trimmed());
    unsigned tipo = 0;
    const int why = prueba(ruta, &tipo);
    if (platform::files::refusedByPlace(why))
        return kNoSeSella.arg(serie) + platform::files::readRefusal(ruta, why, tipo);
    const QString porQue = motivo(why, tipo);
    if (porQue.isEmpty()) return {};
    ++*ilegibles;
    return kNoSeSella.arg(serie) +
           QStringLiteral("su %1 %2 no se puede leer desde esta sesión (%3).")
               .arg(que, ruta, porQue);
}

// Whom to ask, said once for every file this session may not read.
QString pideAcceso(int archivos) {
    return QStringLiteral(
               "Pida a quien administra la carpeta de datos que le dé acceso a %1; volver a "
               "capturar la contraseña no lo resuelve.")
        .arg(archivos == 1 ? QStringLiteral("ese archivo") : QStringLiteral("esos archivos"));
}

}  // namespace

QString PorQueNoSeLeeArchivo(const QString& ruta) {
    // One open that neither follows a link nor waits on a pipe planted at the name.
    unsigned tipo = 0;
    const int why = prueba(ruta, &tipo);
    return motivo(why, tipo);
}

QString EnlaceQueNoSeSigue(const QString& ruta) {
    unsigned tipo = 0;
    const int why = prueba(ruta, &tipo);
    return platform::files::refusedByPlace(why) ? platform::files::readRefusal(ruta, why, tipo)
                                                : QString();
}

QString MaterialQueNoAbre(platform::db::Connection& db, const QString& carpetaPrograma,
                          const QString& serie) {
    auto c = db.query(
        QStringLiteral("SELECT ARCHIVOCER, ARCHIVO, CLAVE FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok() || !c.next()) return {};
    const QString certificado = c.text(0), llave = c.text(1), guardada = c.text(2).trimmed();
    c = {};
    QStringList motivos;
    int ilegibles = 0;
    for (const QString& motivo : {archivoIlegible(serie, carpetaPrograma, certificado,
                                                  QStringLiteral("certificado"), &ilegibles),
                                  archivoIlegible(serie, carpetaPrograma, llave,
                                                  QStringLiteral("archivo key"), &ilegibles)})
        if (!motivo.isEmpty()) motivos << motivo;
    // The password: what keeps it from this session, and what to do, each said once. A folder
    // key it may not read joins the files above under one request for access.
    const QString contrasena =
        kNoSeSella.arg(serie) +
        QStringLiteral("la contraseña de su archivo key no se puede leer desde esta sesión");
    const QString recaptura = QStringLiteral("la contraseña de la serie en \"Sellos Digitales\".");
    QString sobreClave;
    QString remedio;
    switch (secrets::whyNotOpenedKind(guardada)) {
        case secrets::NotOpened::Opens:
            break;
        case secrets::NotOpened::SharedKeyRefused: {
            const secrets::KeyRefusal r = secrets::keyRefusal();
            sobreClave = contrasena + QStringLiteral(".\n") + r.why;
            if (r.access) {
                motivos << sobreClave;
                sobreClave.clear();
                ++ilegibles;
            } else {
                remedio = r.remedy;
            }
            break;
        }
        case secrets::NotOpened::OtherKey:
            sobreClave =
                contrasena + QStringLiteral(": ") + secrets::otherKeyCause() + QLatin1Char('.');
            remedio = QStringLiteral("Vuelva a capturar ") + recaptura;
            break;
        case secrets::NotOpened::OtherUsersKey:
            sobreClave = contrasena + QStringLiteral(
                                          ": se guardó con la clave propia de otro usuario del "
                                          "sistema (o con una que este ya no tiene). Se abrirá "
                                          "para todos cuando quien la guardó inicie sesión.");
            remedio = QStringLiteral("Si no, vuelva a capturar ") + recaptura;
            break;
    }
    if (ilegibles > 0) motivos << pideAcceso(ilegibles);
    if (!sobreClave.isEmpty()) motivos << sobreClave;
    if (!remedio.isEmpty()) motivos << remedio;
    return motivos.join(QLatin1Char('\n'));
}

bool VerificaMaterialSerie(const QString& serie) {
    const QString motivo =
        MaterialQueNoAbre(shell::session().cnBaseDatos, CarpetaPrograma(), serie);
    if (motivo.isEmpty()) return false;
    platform::prompt().message(
        motivo + QStringLiteral("\nNo se guardó nada ni se tomó ningún folio."),
        QStringLiteral("VELSARIO"), platform::Icon::Warning, platform::Buttons::Ok);
    return true;
}

}  // namespace seal
