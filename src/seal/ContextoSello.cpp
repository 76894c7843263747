// One series made ready to seal many documents.
#include "seal/ContextoSello.h"

#include <QDir>
#include <QFileInfo>

#include "platform/DbFileMode.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiSign.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"
#include "seal/PkiConversiones.h"

namespace seal {

namespace db = platform::db;
namespace pki = platform::pki;
using platform::Tono;

namespace {

// This is the title of the boxes that explain why the key did not open.
const QString kGenerador = QStringLiteral("Generador de Sello");
// kErrorLlave is the message for a key that does not open or a signature that cannot be made.
// kErrorCertificado is the message for a seal that does not check out.
const QString kErrorLlave =
    QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña");
const QString kErrorCertificado =
    QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña");

}  // namespace

// Each early return leaves estado_ as a failure, and registrada_ becomes true only once the row is
// found. When the certificate fails, the context is registered but not listo().
ContextoSello::ContextoSello(db::Connection& db, const QString& carpetaPrograma,
                             const QString& serie, Autoria autoria)
    : db_(db), carpetaPrograma_(carpetaPrograma), serie_(serie), autoria_(std::move(autoria)) {
    auto c = db.query(QStringLiteral("SELECT ARCHIVO, CLAVE, ARCHIVOCER, CERTIFICADO, RUTA "
                                     "FROM CLAFIEL WHERE SERIE = ?"),
                      {serie});
    // Only the first CLAFIEL row of the series is read.
    if (!c.ok()) {
        estado_ = Resultado::falla(QStringLiteral("No se pudo leer CLAFIEL: ") + c.error());
        return;
    }
    if (!c.next()) {
        estado_ = Resultado::falla(
            QStringLiteral("La serie \"%1\" no está registrada en los Datos de Contribuyente.")
                .arg(serie));
        return;
    }
    registrada_ = true;
    const QDir carpeta(carpetaPrograma);
    // The file names are trimmed and joined to the program folder. QDir::filePath leaves an
    // absolute name unchanged.
    rutaLlave_ = carpeta.filePath(c.text(0).trimmed());
    // The password is kept exactly as stored, untrimmed, until abreLlave reads it and overwrites
    // it.
    claveGuardada_ = c.text(1);
    const QString rutaCertificado = carpeta.filePath(c.text(2).trimmed());
    numeroCertificado_ = c.text(3).trimmed();
    carpetaSalida_ = c.text(4).trimmed();
    // The copies beside the database that an earlier save left in its maker's group, or
    // owner-only, are opened to the company's users when their owner seals; ones left open to
    // others are closed to them.
    if (!db.isServer()) {
        // Only files lying directly in the data folder are compared, by absolute directory path.
        // Key or certificate files anywhere else keep their modes.
        const QString junto = QDir(db.dataFolder()).absolutePath();
        for (const QString& ruta : {rutaLlave_, rutaCertificado})
            if (QFileInfo(ruta).absolutePath() == junto)
                platform::db::matchDatabaseModeAndGroup(ruta, db.fileFor(db.databaseName()));
    }

    QString motivo;
    // The reader fills in motivo so that the failure message can say why the certificate did not
    // read.
    auto certificado = pki::readCertificateFile(rutaCertificado, &motivo);
    // The public key is attempted only when the certificate itself was read.
    auto publica = certificado ? pki::publicKeyOf(*certificado) : std::nullopt;
    if (!certificado || !publica) {
        estado_ = Resultado::falla(
            QStringLiteral("No se pudo leer el certificado %1: %2").arg(rutaCertificado, motivo));
        return;
    }
    certificado_ = std::move(*certificado);
    publica_ = std::move(*publica);
    certificadoBase64_ = certificado_.base64();
}

ContextoSello::ContextoSello(const ContextoSello& otro, db::Connection& db)
    : db_(db),
      carpetaPrograma_(otro.carpetaPrograma_),
      serie_(otro.serie_),
      autoria_(otro.autoria_),
      estado_(otro.estado_),
      registrada_(otro.registrada_),
      numeroCertificado_(otro.numeroCertificado_),
      carpetaSalida_(otro.carpetaSalida_),
      certificadoBase64_(otro.certificadoBase64_),
      rutaLlave_(otro.rutaLlave_),
      claveGuardada_(otro.claveGuardada_),
      llaveAbierta_(otro.llaveAbierta_),
      llave_(otro.llave_),
      publica_(otro.publica_),
      certificado_(otro.certificado_) {}

// Only the first call does any work. Its outcome stays in llaveAbierta_, so later calls return the
// same result without reading the password again or adding boxes again.
bool ContextoSello::abreLlave(QString* error) {
    if (!llaveAbierta_) {
        auto password = LeeClaveLlave(claveGuardada_);
        const QString porQue = password ? QString() : PorQueNoSeLee(claveGuardada_);
        // The stored password is overwritten with spaces whether or not it was read, which is why
        // the key is never retried.
        claveGuardada_.fill(QLatin1Char(' '));
        if (!password) {
            llaveAbierta_ = Resultado::falla(
                QStringLiteral("No se pudo leer la contraseña del archivo key de la serie \"%1\".")
                    .arg(serie_) +
                porQue);
        } else {
            pki::KeyReadError motivo;
            auto llave = LlavePrivadaDeArchivo(rutaLlave_, *password, &motivo);
            // The plain password is cleared as soon as the key file has been tried with it.
            password->fill(QLatin1Char(' '));
            if (llave) {
                llave_ = std::move(*llave);
                llaveAbierta_ = Resultado::exito();
            } else {
                // Exactly one explanatory box is chosen first: an unsupported cipher, then a link
                // that is not followed, and otherwise a wrong password. The untitled kErrorLlave
                // box always follows it.
                if (motivo.code == pki::KeyError::Unsupported)
                    // Not the password's fault: say what stops the key from being read.
                    agregaCaja(
                        QStringLiteral("El archivo key está cifrado con un algoritmo que este "
                                       "equipo no puede leer: ") +
                            motivo.detail,
                        Tono::Error, kGenerador);
                else if (const QString enlace = EnlaceQueNoSeSigue(rutaLlave_); !enlace.isEmpty())
                    agregaCaja(enlace, Tono::Error, kGenerador);
                else
                    agregaCaja(QStringLiteral("La contraseña no corresponde al archivo key"),
                               Tono::Informacion, kGenerador);
                agregaCaja(kErrorLlave, Tono::Ninguno, QString());
                llaveAbierta_ = Resultado::falla(kErrorLlave);
            }
        }
    }
    // On a repeated call the same message is given again from the remembered outcome.
    if (!llaveAbierta_->ok && error) *error = llaveAbierta_->mensaje;
    return llaveAbierta_->ok;
}

// The steps run in this order: the context must be listo, the key must open, then the string is
// signed, and the seal is opened again and compared.
std::optional<ContextoSello::Sello> ContextoSello::sella(const QString& cadena, QString* error) {
    if (!listo()) {
        if (error) *error = estado_.mensaje;
        return std::nullopt;
    }
    if (!abreLlave(error)) return std::nullopt;
    // The lambda adds an untitled box, sets the caller's reason and returns nullopt, which
    // converts to an empty optional<Sello>.
    const auto falla = [&](const QString& caja, Tono tono, const QString& motivo) {
        agregaCaja(caja, tono, QString());
        if (error) *error = motivo;
        return std::nullopt;
    };
    const QByteArray mensaje = pki::toUtf8(cadena);
    const auto bytes = pki::signSha256(llave_, mensaje);
    // A signature that cannot be made is reported with the key's message, in both the box and the
    // reason.
    if (!bytes) return falla(kErrorLlave, Tono::Ninguno, kErrorLlave);
    // One public-key operation both takes the digest out and checks it against the string.
    const auto digesto = pki::recoverSha256Digest(publica_, *bytes);
    // On a key length mismatch the box gets the English text with an error tone, while the caller
    // gets the certificate message.
    if (digesto.status == pki::RecoverStatus::KeyLengthMismatch)
        return falla(QStringLiteral("Key length does not match length of signature block"),
                     Tono::Error, kErrorCertificado);
    // Any other recovery failure, or a recovered digest that differs from the SHA-256 of the same
    // UTF-8 bytes, fails the seal.
    if (digesto.status != pki::RecoverStatus::Ok || digesto.digest != pki::sha256(mensaje))
        return falla(kErrorCertificado, Tono::Ninguno, kErrorCertificado);
    // The digest is written in hexadecimal from the recovered value, which the check above has
    // just shown equals the message's digest.
    return Sello{Base64DeBytes(*bytes), HexDeBytes(digesto.digest)};
}

bool ContextoSello::preparaLlave(QString* error) {
    if (!listo()) {
        if (error) *error = estado_.mensaje;
        return false;
    }
    // preparaLlave applies the same listo() check as sella, so a context whose certificate failed
    // never tries the key.
    return abreLlave(error);
}

bool ContextoSello::verifica(const QString& cadena, const QString& sello) const {
    const auto firma = pki::fromBase64(sello);
    // A context that is not listo gives false even for a seal that would otherwise verify.
    return listo() && firma && pki::verifySha256(publica_, pki::toUtf8(cadena), *firma);
}

}  // namespace seal
