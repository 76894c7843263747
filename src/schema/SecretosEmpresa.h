// The company's secrets at sign-in: the key they are sealed with, and the values a user sealed
// under an own key before there was one for every user of the databases.
#pragma once

#include "platform/Db.h"

namespace schema {

// The columns that keep the company's secrets (a series' key password, the mail and PAC
// accounts), as table and column.
struct ColumnaSecreta {
    const char* tabla;
    const char* columna;
};
inline constexpr ColumnaSecreta kColumnasSecretas[] = {{"CLAFIEL", "CLAVE"},
                                                       {"VARSIS", "PASSWORDCORREO"},
                                                       {"VARSIS", "PASSWORDPAC"},
                                                       {"PACS", "PASSWORDPAC"},
                                                       {"USUARIOSPACS", "PASSWORDPAC"}};

// On the embedded engine, adopts the data folder's key (made by the first sign-in), with the
// master database's permission bits and group; a server's was adopted when it connected. When
// it cannot be read or made, one box names the file, and no secret is stored until it can be.
// True when the secrets can be stored.
bool AdoptaClaveSecretos(platform::db::Connection& db);

// Seals again under the adopted key every value of those columns that this OS user sealed
// under an own key, so that the others need not type it again; a value another user sealed so
// waits for that user's sign-in. A value changed meanwhile by another session is left as that
// session stored it. A failure shows the database's reason.
void ResellaSecretosEmpresa(platform::db::Connection& db);

}  // namespace schema
