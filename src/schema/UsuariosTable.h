// The users table in its rights layout: login data, activation flag and one right per action.
#pragma once

#include <QStringList>

#include "schema/BaseSchema.h"

namespace schema {

// What a login and a password may hold: the login column's width, and the plain password the
// users' editor takes before it is hashed. The sign-in takes as much.
inline constexpr int kLargoLoginUsuario = 20;
inline constexpr int kLargoPasswordUsuario = 20;

// The 37 right columns in column order, p_todo (every right) first.
const QStringList& userRightColumns();

// USUARIOS as the users step creates it: id, login, password, nombre, sucursal, Activado, the
// rights, and PIMPORTACAT, which the CFDI 3.3 column step would otherwise append at the next
// load. password holds a salted hash, hence wider than the 20 characters of a plain password.
const TableDef& usuariosTable();

}  // namespace schema
