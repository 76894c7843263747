// The PAC directory kept from the vendor's directory service: the PAC list (TOLVEX_MULTIPAC),
// the PACs' addresses (PACS) and the taxpayer's PAC accounts (USUARIOSPACS), refreshed at each
// main-window load when the service is configured.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/Db.h"

namespace stamping {

// The directory service's base address (https); empty: the refreshes make no call.
inline const QString kAjusteDirectorio = QStringLiteral("DirectorioDireccion");

enum class OperacionDirectorio { ConsultaMultipac, ConsultaURLMultipac, ConsultaUsuariosPacs };

// The operation's service address: the base address + "/tolvexfac/tolvex/<operation>.php".
QString DireccionServicio(OperacionDirectorio op);
// The SOAP envelope of the operation (SOAP encoding style, `ns1` bound to the service address).
QByteArray SobreDirectorio(OperacionDirectorio op, const QString& servicio,
                           const QString& rfc = {});
// The text of the answer's Resp, trimmed; nullopt when the service is not configured, cannot be
// reached, answers another status, a SOAP fault, or no or an empty Resp.
std::optional<QString> ConsultaDirectorio(OperacionDirectorio op, const QString& rfc = {});

struct FilaMultipac {
    int id = 0;
    QString pac;
    int activo = 0, principal = 0, horaActualizacion = 0;
};
struct FilaPacs {
    long long id = 0;
    QString pac;
    int partida = 0, principal = 0;
    QString urls[8];  // URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, URLSOAPRET, URLPOSTRET,
                      // URLSOAPRETCAN, URLPOSTRETCAN, as they came
};
struct FilaUsuarioPac {
    QString rfc, pac, usuario, password, contrato;
};

// The answers read whole; nullopt when any record is malformed.
std::optional<std::vector<FilaMultipac>> LeeMultipac(const QString& texto);
std::optional<std::vector<FilaPacs>> LeeURLMultipac(const QString& texto);
std::optional<std::vector<FilaUsuarioPac>> LeeUsuariosPacs(const QString& texto);

// Each replaces its table in one transaction; false (and the table as it was) when the answer is
// malformed or the database refuses it. Passwords are stored encrypted.
bool GuardaMultipac(platform::db::Connection& db, const QString& texto);
bool GuardaURLMultipac(platform::db::Connection& db, const QString& texto);
bool GuardaUsuariosPacs(platform::db::Connection& db, const QString& texto);

// Widens the table's PASSWORDPAC to varchar(200), room for an encrypted password; false when
// the table or column is missing or cannot be changed.
bool AnchaPasswordPac(platform::db::Connection& db, const QString& tabla);

// The main window's load: the list, then the addresses (skipped after a malformed list), then
// the accounts of `rfc`. Silent; a service that is not configured is not called.
void ActualizaMultipac(platform::db::Connection& db);
void ActualizaURLMultipac(platform::db::Connection& db);
void ActualizaUsuariosPacs(platform::db::Connection& db, const QString& rfc);

}  // namespace stamping
