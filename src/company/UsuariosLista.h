// The listing of the user list window: login and name of USUARIOS, narrowed by a part of the
// name or of the login.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace company {

enum class FiltroUsuarios {
    Todos,        // every user, in the table's order
    OrdenNombre,  // every user, by name
    PorNombre,    // the names holding the text, by name
    PorLogin,     // the logins holding the text, by name
};

// The filter that the search-field text asks for: "NOMBRE" or "LOGIN" in any case choose their
// column, any other word lists every user. An empty field searches by name, except on
// activation with an empty search text, which lists every user by name.
FiltroUsuarios FiltroSegunCampo(const QString& campo, const QString& texto, bool activacion);

struct ConsultaUsuarios {
    QString sql;
    platform::db::Params params;
};

// The statement of the filter; the search text is taken literally (an apostrophe, % or _ finds
// itself).
ConsultaUsuarios ConsultaListaUsuarios(FiltroUsuarios filtro, const QString& texto);

}  // namespace company
