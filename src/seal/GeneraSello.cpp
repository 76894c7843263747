// Sealing a payroll document with its series' key, and checking the seal before it is kept.
#include "seal/GeneraSello.h"

#include <QDir>

#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/ClaveLlave.h"
#include "seal/PkiConversiones.h"
#include "seal/SelloArchivo.h"

namespace seal {

namespace db = platform::db;
namespace pki = platform::pki;

namespace {

// The three values of a series' CLAFIEL row that sealing needs: the key file path, the password
// opened from CLAVE, and the certificate file path.
struct ArchivosSerie {
    QString llave, password, certificado;
};

// Reads the series' row and resolves its files. On any failure it returns nullopt and leaves the
// reason in `*error`, so `error` must not be null.
std::optional<ArchivosSerie> archivosSerie(db::Connection& db, const QString& carpetaPrograma,
                                           const QString& serie, QString* error) {
    auto c = db.query(
        QStringLiteral("SELECT ARCHIVO, CLAVE, ARCHIVOCER FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok()) {
        *error = QStringLiteral("No se pudo leer CLAFIEL: ") + c.error();
        return std::nullopt;
    }
    // Only the first row for the series is read, and a series with no row stops here.
    if (!c.next()) {
        *error = QStringLiteral("La serie \"%1\" no está registrada en los Datos de Contribuyente.")
                     .arg(serie);
        return std::nullopt;
    }
    const QDir carpeta(carpetaPrograma);
    ArchivosSerie a;
    // QDir::filePath joins a relative name to the program folder and keeps an absolute one as it
    // is: folder "/datos" with ARCHIVO " a.key " gives "/datos/a.key".
    a.llave = carpeta.filePath(c.text(QStringLiteral("ARCHIVO")).trimmed());
    a.certificado = carpeta.filePath(c.text(QStringLiteral("ARCHIVOCER")).trimmed());
    // The stored CLAVE is not the password itself. LeeClaveLlave must open it, and when it cannot,
    // PorQueNoSeLee adds the reason.
    const auto password = LeeClaveLlave(c.text(QStringLiteral("CLAVE")));
    if (!password) {
        *error = QStringLiteral("No se pudo leer la contraseña del archivo key de la serie \"%1\".")
                     .arg(serie) +
                 PorQueNoSeLee(c.text(QStringLiteral("CLAVE")));
        return std::nullopt;
    }
    a.password = *password;
    return a;
}

}  // namespace

QString GeneraSelloSerie(db::Connection& db, const QString& carpetaPrograma, const QString& texto,
                         const QString& serie) {
    QString error;
    // The reason left in `error` is not passed on. An unreadable or unregistered series gives an
    // empty seal without reaching the sealer.
    auto archivos = archivosSerie(db, carpetaPrograma, serie, &error);
    if (!archivos) return {};
    const QString sello = GeneraSelloArchivo(texto, archivos->password, archivos->llave);
    // Once the seal exists, the password copy is overwritten with spaces of the same length, so
    // `archivos` no longer holds its text.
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
    // It stores only the seal: no record of who sealed.
    ContextoSello contexto(db, carpetaPrograma, serie, Autoria{});
    // The context is local, so its boxes are moved into the result here. The overload below leaves
    // them in the caller's context.
    Resultado r = GeneraSello(contexto, folio);
    r.cajas = contexto.tomaCajas();
    return r;
}

Resultado GeneraSello(ContextoSello& contexto, long long folio) {
    db::Connection& db = contexto.db();
    const QString& serie = contexto.serie();
    // Reads, by series and folio, the original string and the certificate number the document was
    // built with.
    auto fila = db.query(QStringLiteral("SELECT CADENAORIG, NOCERTIFICADO FROM DATOSELECTRONICA "
                                        "WHERE SERIE = ? AND FOLIO = ?"),
                         {serie, folio});
    if (!fila.ok())
        return Resultado::falla(QStringLiteral("No se pudo leer DATOSELECTRONICA: ") +
                                fila.error());
    // No row means the original string was never generated for this folio. Only this case also
    // leaves a box for the caller.
    if (!fila.next()) {
        const QString texto = QStringLiteral("Aun no se genera la Cadena Original del documento");
        contexto.agregaCaja(texto, platform::Tono::Informacion,
                            QStringLiteral("Generador de Sellos"));
        return Resultado::falla(texto);
    }
    const QString cadena = fila.text(0);
    const QString numeroDocumento = fila.text(1).trimmed();
    // The cursor is replaced by an empty one once its two values are copied out, before the same
    // connection runs the UPDATE.
    fila = {};
    if (cadena.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene cadena original."));

    // An unready context returns its own recorded state. The mismatch box is added only when the
    // series is registered.
    if (!contexto.listo()) {
        if (contexto.registrada())
            contexto.agregaCaja(
                QStringLiteral("El certificado no corresponde a la llave proporcionada"),
                platform::Tono::Informacion, QStringLiteral("Generador de Sello"));
        return contexto.estado();
    }
    QString error;
    const auto sello = contexto.sella(cadena, &error);
    if (!sello) return Resultado::falla(error);
    // Before a PAC ever sees it, the seal must be made under the certificate the document names.
    if (contexto.certificado().number != numeroDocumento)
        return Resultado::falla(
            QStringLiteral("El certificado de la serie (%1) no es el del documento (%2); "
                           "el sello no se guarda.")
                .arg(contexto.certificado().number, numeroDocumento));

    // CERTIFICADO receives the digest recovered from the seal, not the certificate. The WHERE
    // clause matches the same series and folio that were read.
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, CERTIFICADO = ? "
                                "WHERE FOLIO = ? AND SERIE = ?"),
                 {sello->sello, sello->digesto, folio, serie}))
        return Resultado::falla(QStringLiteral("No se pudo guardar el sello: ") + db.lastError());
    return Resultado::exito();
}

}  // namespace seal
