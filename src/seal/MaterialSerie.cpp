// What of a series' sealing material this session cannot open.
#include "seal/MaterialSerie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "seal/CarpetaPrograma.h"
#include "shell/Session.h"

namespace seal {

namespace secrets = platform::secrets;

namespace {

const QString kAdministrador = QStringLiteral(
    "Pida a quien administra la carpeta de datos que le dé acceso a ese archivo; volver a "
    "capturar la contraseña no lo resuelve.");

// A copy that is there and cannot be read (its permissions, a folder in its place). One that is
// not there at all is the seal's to tell, as a wrong password is.
QString archivoIlegible(const QString& serie, const QString& carpeta, const QString& nombre,
                        const QString& que) {
    if (nombre.trimmed().isEmpty()) return {};
    const QString ruta = QDir(carpeta).filePath(nombre.trimmed());
    const QString motivo = PorQueNoSeLeeArchivo(ruta);
    if (motivo.isEmpty()) return {};
    return QStringLiteral(
               "No se puede sellar con la serie \"%1\": su %2 %3 no se puede leer desde esta "
               "sesión (%4). ")
               .arg(serie, que, ruta, motivo) +
           kAdministrador;
}

QString claveIlegible(const QString& serie, const QString& guardada) {
    const auto tipo = secrets::whyNotOpenedKind(guardada);
    if (tipo == secrets::NotOpened::Opens) return {};
    const QString que =
        QStringLiteral(
            "No se puede sellar con la serie \"%1\": la contraseña de su archivo key no se puede "
            "leer desde esta sesión.\n")
            .arg(serie) +
        secrets::whyNotOpened(guardada);
    // The folder key's words already say whom to ask.
    if (tipo == secrets::NotOpened::SharedKeyRefused) return que;
    return que + QStringLiteral(
                     "\n"
                     "Vuelva a capturar la contraseña de la serie en \"Sellos "
                     "Digitales\".");
}

}  // namespace

QString PorQueNoSeLeeArchivo(const QString& ruta) {
    const QFileInfo info(ruta);
    if (!info.exists()) return {};
    if (info.isDir()) return QStringLiteral("en su lugar hay una carpeta");
    QFile archivo(ruta);
    return archivo.open(QIODevice::ReadOnly) ? QString() : archivo.errorString();
}

QString MaterialQueNoAbre(platform::db::Connection& db, const QString& carpetaPrograma,
                          const QString& serie) {
    auto c = db.query(
        QStringLiteral("SELECT ARCHIVOCER, ARCHIVO, CLAVE FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok() || !c.next()) return {};
    const QString certificado = c.text(0), llave = c.text(1), guardada = c.text(2).trimmed();
    c = {};
    QStringList motivos;
    for (const QString& motivo :
         {archivoIlegible(serie, carpetaPrograma, certificado, QStringLiteral("certificado")),
          archivoIlegible(serie, carpetaPrograma, llave, QStringLiteral("archivo key")),
          claveIlegible(serie, guardada)})
        if (!motivo.isEmpty()) motivos << motivo;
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
