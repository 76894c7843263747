// Sealing a payroll document with its series' key, and checking the seal before it is kept.
#include "seal/GeneraSello.h"

#include <QDir>

#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "platform/Prompt.h"
#include "seal/ClaveLlave.h"
#include "seal/PkiConversiones.h"
#include "seal/SelloArchivo.h"

namespace seal {

namespace db = platform::db;
namespace pki = platform::pki;

namespace {

const QString kErrorLlave =
    QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña");
const QString kErrorCertificado =
    QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña");

struct ArchivosSerie {
    QString llave, password, certificado;
};

std::optional<ArchivosSerie> archivosSerie(db::Connection& db, const QString& carpetaPrograma,
                                           const QString& serie, QString* error) {
    auto c = db.query(
        QStringLiteral("SELECT ARCHIVO, CLAVE, ARCHIVOCER FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer CLAFIEL: ") + c.error();
        return std::nullopt;
    }
    if (!c.next()) {
        *error = QStringLiteral("La serie \"%1\" no está registrada en los Datos de Contribuyente.")
                     .arg(serie);
        return std::nullopt;
    }
    const QDir carpeta(carpetaPrograma);
    ArchivosSerie a;
    a.llave = carpeta.filePath(c.text(QStringLiteral("ARCHIVO")).trimmed());
    a.certificado = carpeta.filePath(c.text(QStringLiteral("ARCHIVOCER")).trimmed());
    const auto password = LeeClaveLlave(c.text(QStringLiteral("CLAVE")));
    if (!password) {
        *error = QStringLiteral("No se pudo leer la contraseña del archivo key de la serie \"%1\".")
                     .arg(serie);
        return std::nullopt;
    }
    a.password = *password;
    return a;
}

void avisa(const QString& texto) {
    platform::prompt().message(texto, QString(), platform::Icon::None, platform::Buttons::Ok);
}

}  // namespace

QString GeneraSelloSerie(db::Connection& db, const QString& carpetaPrograma, const QString& texto,
                         const QString& serie) {
    QString error;
    auto archivos = archivosSerie(db, carpetaPrograma, serie, &error);
    if (!archivos) return {};
    const QString sello = GeneraSelloArchivo(texto, archivos->password, archivos->llave);
    archivos->password.fill(QLatin1Char(' '));
    return sello;
}

QString VerificaSelloSerie(db::Connection& db, const QString& carpetaPrograma, const QString& sello,
                           const QString& serie) {
    QString error;
    const auto archivos = archivosSerie(db, carpetaPrograma, serie, &error);
    if (!archivos) return {};
    return VerificaSelloArchivo(sello, archivos->certificado);
}

Resultado GeneraSello(db::Connection& db, const QString& carpetaPrograma, const QString& serie,
                      long long folio) {
    auto fila = db.query(QStringLiteral("SELECT CADENAORIG, NOCERTIFICADO FROM DATOSELECTRONICA "
                                        "WHERE SERIE = ? AND FOLIO = ?"),
                         {serie, folio});
    if (!fila.ok())
        return Resultado::falla(QStringLiteral("No se pudo leer DATOSELECTRONICA: ") +
                                fila.error());
    if (!fila.next()) {
        const QString texto = QStringLiteral("Aun no se genera la Cadena Original del documento");
        platform::prompt().message(texto, QStringLiteral("Generador de Sellos"),
                                   platform::Icon::Information, platform::Buttons::Ok);
        return Resultado::falla(texto);
    }
    const QString cadena = fila.text(QStringLiteral("CADENAORIG"));
    const QString numeroDocumento = fila.text(QStringLiteral("NOCERTIFICADO")).trimmed();
    if (cadena.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene cadena original."));

    QString error;
    auto archivos = archivosSerie(db, carpetaPrograma, serie, &error);
    if (!archivos) return Resultado::falla(error);
    const QString sello = GeneraSelloArchivo(cadena, archivos->password, archivos->llave);
    archivos->password.fill(QLatin1Char(' '));
    if (sello.isEmpty()) {
        avisa(kErrorLlave);
        return Resultado::falla(kErrorLlave);
    }
    const QString digesto = VerificaSelloArchivo(sello, archivos->certificado);
    if (digesto.isEmpty()) return Resultado::falla(kErrorCertificado);

    // The checker above only opens the seal; before a PAC ever sees it, the seal must be the
    // signature of this very string under the certificate the document names.
    const auto certificado = pki::readCertificateFile(archivos->certificado);
    const auto publica = certificado ? pki::publicKeyOf(*certificado) : std::nullopt;
    if (!publica || !pki::verifySha256(*publica, pki::toUtf8(cadena), BytesDeBase64(sello))) {
        avisa(kErrorCertificado);
        return Resultado::falla(kErrorCertificado);
    }
    if (certificado->number != numeroDocumento)
        return Resultado::falla(
            QStringLiteral("El certificado de la serie (%1) no es el del documento (%2); "
                           "el sello no se guarda.")
                .arg(certificado->number, numeroDocumento));

    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, CERTIFICADO = ? "
                                "WHERE FOLIO = ? AND SERIE = ?"),
                 {sello, digesto, folio, serie}))
        return Resultado::falla(QStringLiteral("No se pudo guardar el sello: ") + db.lastError());
    return Resultado::exito();
}

}  // namespace seal
