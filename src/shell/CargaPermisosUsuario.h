// Loads the signed-in user's rights from USUARIOS into the session.
#pragma once

#include <QStringList>

namespace shell {

// The right columns of USUARIOS, in their order, with the all-rights flag last.
const QStringList& ColumnasPermisos();

// Overwrites session().PermisosUsuario with the rights of session().sUsuario.
// An unknown login or a failed read leaves every right at 0; a failed read returns false with
// the connection's words in `error`.
bool CargaPermisosUsuario(QString* error = nullptr);

}  // namespace shell
