// The certificate, key and key password with which a series' cancellation requests are signed,
// read afresh for every request so that no call keeps another series' key.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"

namespace cancellation {

struct MaterialFirma {
    QString serie;                       // the series whose material it is
    QString rutaCertificado, rutaLlave;  // in the program folder
    QString password;                    // in the clear: wipe it with BorraMemoria after use
};

enum class OrigenFirma {
    // The first active APROBACION row of the series, else the series' own CLAFIEL material.
    AprobacionOClafiel,
    // The series' CLAFIEL material alone.
    Clafiel,
};

// nullopt, with the reason in `error` (no secret in it), when the series has no material or
// its password cannot be read.
std::optional<MaterialFirma> MaterialFirmaSerie(platform::db::Connection& db, const QString& serie,
                                                OrigenFirma origen, QString* error);

// Why this session cannot open the series' material, asked before anything of a request is
// written: its stored password does not open here (the words name the folder's key when that is
// the cause), or its certificate or key copy is there but cannot be read. Empty otherwise: a
// series without material, a missing copy, a wrong password or a key of another certificate are
// told where the material is opened.
QString MaterialIlegible(platform::db::Connection& db, const QString& serie, OrigenFirma origen);

// The company's material for the requests it makes as a receiver: the first active APROBACION
// row of a branch's payroll series (branches in their order), else the first branch's payroll
// series' own CLAFIEL material. `ruta`, when given, gets that series' output folder.
std::optional<MaterialFirma> MaterialFirmaSucursal(platform::db::Connection& db, QString* error,
                                                   QString* ruta = nullptr);

// The material opened: the certificate read and the key opened with the password. nullopt, with
// the reason in `error` (naming the file or the series, never the password), when either fails,
// when the key is not the certificate's, or when the certificate is not of the company's RFC
// (VARSIS): nothing is signed or sent for another taxpayer.
struct FirmaAbierta {
    platform::pki::Certificate certificado;
    platform::pki::PrivateKey llave;
};
std::optional<FirmaAbierta> AbreMaterial(platform::db::Connection& db,
                                         const MaterialFirma& material, QString* error);

// The series' copy at `ruta` in the data folder, to be sent to the PAC: one read that follows no
// link and waits on nothing. nullopt when it cannot be read or is empty; when what stands at the
// name is refused (a link, a pipe), `enlace` gets those words if it has none yet.
std::optional<QByteArray> LeeArchivo(const QString& ruta, QString* enlace);

// Overwrites the text's characters and empties it.
void BorraMemoria(QString& texto);

}  // namespace cancellation
