// Widens the company's stored passwords so an encrypted one fits.
#pragma once

#include "platform/Db.h"

namespace schema {

// VARSIS's PASSWORDCORREO and PASSWORDPAC become varchar(200): they hold the encrypted form of
// what the operator types (a prefix, nonce, tag and base64), longer than the typed password and
// than varchar(50). The rows stay; columns already that wide are left alone. A failure shows
// the database's reason.
void AnchaPasswordsEmpresa(platform::db::Connection& db);

}  // namespace schema
