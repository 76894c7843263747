// What sealing needs of one series, made ready once for as many of its documents as a run
// seals: the registry row and the certificate with its public key, read at once, and the
// private key, opened with its password at the first seal. The key's bytes are cleared when
// the context ends.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

#include "platform/Cajas.h"
#include "platform/Db.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "seal/Autoria.h"
#include "seal/Resultado.h"

namespace seal {

class ContextoSello {
public:
    // Reads the series' CLAFIEL row and its certificate (ARCHIVOCER, relative to
    // `carpetaPrograma`). `autoria`: who and where, for the records its documents get.
    ContextoSello(platform::db::Connection& db, const QString& carpetaPrograma,
                  const QString& serie, Autoria autoria);
    // The same series on `db`, for a worker thread with a connection of its own: what `otro`
    // read (its who and where too), and its key as `otro` opened it (shared, never opened
    // again); none of its boxes. Worker threads may seal with their copies at once: each
    // signature has its own OpenSSL context over the one key, which none of them changes.
    ContextoSello(const ContextoSello& otro, platform::db::Connection& db);
    ContextoSello(const ContextoSello&) = delete;
    ContextoSello& operator=(const ContextoSello&) = delete;

    // Whether the series' row and certificate were read; otherwise `estado()` says why.
    bool listo() const { return estado_.ok; }
    const Resultado& estado() const { return estado_; }
    // The series has its registry row (when not listo(), the certificate is what failed).
    bool registrada() const { return registrada_; }

    platform::db::Connection& db() const { return db_; }
    const QString& serie() const { return serie_; }
    const QString& carpetaPrograma() const { return carpetaPrograma_; }
    const Autoria& autoria() const { return autoria_; }
    // CLAFIEL.CERTIFICADO, trimmed: the number the documents of the series carry.
    const QString& numeroCertificado() const { return numeroCertificado_; }
    // CLAFIEL.RUTA, trimmed: the series' output folder.
    const QString& carpetaSalida() const { return carpetaSalida_; }
    const platform::pki::Certificate& certificado() const { return certificado_; }
    // The certificate as the CFDI's Certificado attribute carries it.
    const QString& certificadoBase64() const { return certificadoBase64_; }

    struct Sello {
        QString sello;    // standard Base64 of the signature
        QString digesto;  // the digest the seal carries, hexadecimal, as the check takes it out
    };
    // Seals the UTF-8 bytes of `cadena` and opens the seal again with the certificate's public
    // key: nullopt, with the reason in `error`, unless it carries the string's digest. The first
    // call opens the key (CLAFIEL.ARCHIVO with the stored password); a key that does not open
    // leaves the sealer's messages in the boxes once and fails every seal of the context.
    std::optional<Sello> sella(const QString& cadena, QString* error = nullptr);
    // Whether `sello` (standard Base64) is the seal of `cadena` under the series' certificate.
    bool verifica(const QString& cadena, const QString& sello) const;

    // Opens the key now, as the first seal would (with its boxes when it does not open), so
    // that the copies made for worker threads find it open.
    bool preparaLlave(QString* error = nullptr);

    // The sealer's messages for the operator since they were last taken, in order, which are
    // then forgotten: whoever holds the context passes them on for the interface thread to show.
    platform::Cajas tomaCajas() { return std::exchange(cajas_, {}); }
    // A step that seals with the context adds its own message after them.
    void agregaCaja(const QString& texto, platform::Tono tono, const QString& titulo) {
        platform::AgregaCaja(cajas_, texto, tono, titulo);
    }

private:
    bool abreLlave(QString* error);

    platform::db::Connection& db_;
    QString carpetaPrograma_, serie_;
    Autoria autoria_;
    Resultado estado_;
    bool registrada_ = false;
    QString numeroCertificado_, carpetaSalida_, certificadoBase64_;
    QString rutaLlave_, claveGuardada_;
    std::optional<Resultado> llaveAbierta_;  // set once the key was tried
    platform::pki::PrivateKey llave_;
    platform::pki::PublicKey publica_;
    platform::pki::Certificate certificado_;
    platform::Cajas cajas_;
};

}  // namespace seal
