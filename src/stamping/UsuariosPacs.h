// The company's accounts at the PACs (USUARIOSPACS) as the operator looks at and corrects them:
// the list with its search, and the change of one account's password and contract.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "platform/Db.h"

namespace stamping {

struct CuentaUsuarioPac {
    QString rfc, pac, usuario;
    bool conPassword = false;       // the column is not Null
    bool passwordGuardada = false;  // it holds a password (shown masked)
    QString contrato;
};

// The columns the list can be searched by.
// Passwords are not among them: a search that matched a prefix would tell them a character at a
// time.
inline const QStringList kColumnasBusquedaPac = {QStringLiteral("PAC"),
                                                 QStringLiteral("USUARIOPAC")};
// The widest values the columns take, in characters.
inline constexpr int kLargoUsuarioPac = 50;
inline constexpr int kLargoPasswordPac = 50;
inline constexpr int kLargoContratoPac = 99;

// The accounts in PAC order. With a search column of the list above, only the rows whose column
// begins with `texto` ("%" and "_" keep their LIKE meaning; a Null column never matches). Stored
// passwords are never decrypted here. nullopt with the database's message in
// `error` when the table cannot be read or the column is not one of the list.
std::optional<std::vector<CuentaUsuarioPac>> ListaUsuariosPacs(platform::db::Connection& db,
                                                               const QString& columna,
                                                               const QString& texto,
                                                               QString* error);

// Changes the contract and, when `password` is not empty, the password (stored encrypted) of the
// account of `rfc` at `pac`; other rows, of that PAC too, are left alone. False with the reason
// in `error` when nothing could be stored.
bool ModificaUsuarioPac(platform::db::Connection& db, const QString& rfc, const QString& pac,
                        const QString& password, const QString& contrato, QString* error);

}  // namespace stamping
