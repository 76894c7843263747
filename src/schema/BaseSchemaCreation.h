// Filling a new database with the base schema and its default user, all or nothing.
#pragma once

#include <QString>
#include <vector>

#include "platform/Db.h"

namespace schema {

// One statement of the base schema with its bound values.
struct SchemaStep {
    QString sql;
    platform::db::Params params;
};

// Settings section and key of the default user's initial password, and its default.
inline const QString kSettingsSection = QStringLiteral("VELSARIO");
inline const QString kDefaultAdminPasswordKey = QStringLiteral("DefaultAdminPassword");
inline const QString kDefaultAdminPasswordFallback = QStringLiteral("vekto");
QString defaultAdminPassword();

// The statements that build the base schema in creation order, the default user's row
// included; EMPRESAS only for the master database. Throws when the password cannot be hashed.
std::vector<SchemaStep> baseSchemaSteps(bool masterDatabase);

// Creates database `name` and runs `steps` in it in one transaction. On any failure the new
// database's files are removed, so a later attempt starts clean; an existing database is
// refused and left untouched. Afterwards the connection is switched to `returnTo` (which may
// be the new database itself), or closed when it is empty or was the database that failed.
// `holder`, when given, says who has the name afterwards: ThisCreation only when this call made
// the database (also when it then failed to return to `returnTo`); Another when a database or
// creation of another process or workstation had it first or took it meanwhile.
bool createDatabaseWith(platform::db::Connection& db, const QString& name,
                        const std::vector<SchemaStep>& steps, const QString& returnTo,
                        QString* error, platform::db::NameHolder* holder = nullptr);

// Removes a database whole (its file with the journal companions, or its schema on the
// server); for undoing a creation.
bool removeDatabaseFiles(platform::db::Connection& db, const QString& name);

}  // namespace schema
