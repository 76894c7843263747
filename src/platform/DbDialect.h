// The server's dialect: what the program's SQLite statements become on PostgreSQL (used by
// the database layer only).
#pragma once

#include <QString>
#include <QStringList>

namespace platform::db {

// The statement as PostgreSQL takes it. A CREATE TABLE or ALTER TABLE ... ADD comes back with
// the statements that record each column's declared name and SQL Server type after it.
QString translateForServer(const QString& sql);

// The server's type for a declared SQL Server type: "varchar(30)" stays, "money" is
// numeric(19,4), "datetime" ISO text as on the embedded engine, "image" bytea, ...
QString serverType(const QString& declared);

// What a column's comment records: its name as declared and its SQL Server type, which the
// catalogue probes read back.
QString columnNote(const QString& name, const QString& declared);
// The two halves of a column's note; false when the comment is not one.
bool readColumnNote(const QString& note, QString* name, QString* declared);
// The declared SQL Server type a server type stands for, when a column carries no note.
QString declaredFromServerType(const QString& serverType);

// Splits a table definition's body at its top-level commas (quotes, brackets and parentheses
// kept whole); shared by both engines' readers of DDL.
QStringList splitItems(const QString& body);

// Quoted as a server identifier, folded to lower case as unquoted names are.
QString serverIdentifier(const QString& name);

}  // namespace platform::db
