// The users table brought to its rights layout, keeping its users.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace schema {

// Setting (section VELSARIO) with the password of the administrator seeded into an empty
// users table, and its default.
inline const QString kRightsAdminPasswordKey = QStringLiteral("RightsAdminPassword");
inline const QString kRightsAdminPasswordDefault = QStringLiteral("ROTEL");

// When USUARIOS lacks p_visualizar_documentos, rebuilds it in the rights layout in one
// transaction: every user keeps login, password (stored as a hash), name and active flag, the
// all-rights flag becomes p_todo and the former rights carry over to their counterparts (0
// where there is none). Only when no user results is the administrator "ADMIN" seeded with
// every right. Shows nothing; a failure leaves the table as it was.
void ActualizaTablaUsuarios(platform::db::Connection& db);

// The older layout's flag that grants what a current right column grants (PTODOS for p_todo);
// empty when the older layout had none.
QString formerRightOf(const QString& right);

}  // namespace schema
