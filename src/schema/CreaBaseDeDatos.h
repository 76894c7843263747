// Creation of the master database and of a further company's database, and the next company
// number.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace schema {

// What the connection dialog learns from making sure the master database exists.
struct CreationResult {
    bool ConexionLocal = false;  // the data folder exists or could be made, and is writable
    QString sNombrePc;           // the computer name
    bool created = false;        // the master database was created by this call
    QString error;               // why the master database is not there; empty on success
    bool ok() const { return error.isEmpty(); }
};

// Makes sure the master database exists with the base schema and EMPRESAS, creating it only
// when it is missing, all or nothing. The connection is left closed: the start-up opens it
// afterwards with the stored settings.
CreationResult CreaBaseDeDatos(platform::db::Connection& db);

// The master database's name followed by the company number: CFDIKESTA1, CFDIKESTA2, ...
QString companyDatabaseName(int numeroEmpresa);

// One more than the highest number that follows the master's name in DBASE of the master's
// EMPRESAS, compared as numbers (the master's own row reads as 0); 1 when there is none.
// Attaches the master database to the open connection.
std::optional<int> nextCompanyNumber(platform::db::Connection& db, QString* error = nullptr);

// Creates the company's database with the base schema less EMPRESAS and the default user, all
// or nothing, and leaves the connection on `sBaseDatosEmpresa` (closed when it is empty). An
// existing database of that name is never replaced: the call fails and leaves it untouched.
bool CreaBaseDeDatosEmpresa(platform::db::Connection& db, int numeroEmpresa,
                            const QString& sBaseDatosEmpresa, QString* error = nullptr);

}  // namespace schema
