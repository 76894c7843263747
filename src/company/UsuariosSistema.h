// The system users of USUARIOS: one user's login, name, active flag and rights read, added,
// changed and deleted, with the password kept as a hash.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"
#include "schema/UsuariosTable.h"

namespace company {

// Widths of the text columns; the editor's boxes take no more.
inline constexpr int kLargoLogin = schema::kLargoLoginUsuario;
inline constexpr int kLargoPassword = schema::kLargoPasswordUsuario;
inline constexpr int kLargoNombre = 200;

// The rights the editor reads and writes, in the table's order, p_todo first: every right
// column but p_importar_documentos, which is always written 0.
const QStringList& DerechosUsuario();

struct DatosUsuario {
    QString login;
    // Typed in plain text and stored only as its hash; never read back. Empty when modifying
    // keeps the stored one.
    QString password;
    QString nombre;
    int activado = 0;
    QMap<QString, int> derechos;  // by right column as DerechosUsuario() spells it; missing is 0
    int derecho(const QString& columna) const { return derechos.value(columna, 0); }
};

enum class ResultadoUsuario {
    Hecho,
    Falla,                // the database refused; its message is in the error
    SinLogin,             // adding without a login
    LoginExistente,       // adding a login that is already there
    NoExiste,             // the login is no longer there
    UsuarioEnSesion,      // deleting the signed-in user
    UltimoAdministrador,  // deleting the last active user with every right
};

// The user of that login (the first row when the table holds it twice), the password left
// empty; nullopt when there is none (`error` then says why when the read failed).
std::optional<DatosUsuario> LeeUsuario(platform::db::Connection& cn, const QString& login,
                                       QString* error = nullptr);

ResultadoUsuario AgregaUsuario(platform::db::Connection& cn, const DatosUsuario& datos,
                               QString* error = nullptr);
// Changes every row of the login that was loaded; the login itself never changes.
ResultadoUsuario ModificaUsuario(platform::db::Connection& cn, const QString& loginCargado,
                                 const DatosUsuario& datos, QString* error = nullptr);
// Deletes the rows of the login that was loaded, unless it is the signed-in user or the last
// active user with every right.
ResultadoUsuario EliminaUsuario(platform::db::Connection& cn, const QString& loginCargado,
                                const QString& usuarioEnSesion, QString* error = nullptr);

// The right that adding (1), modifying (2) or deleting (3) a user asks for; empty otherwise.
QString DerechoAccionUsuarios(int accion);

}  // namespace company
