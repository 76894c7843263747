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
    // Why the master database is not usable (the folder, the file and the engine's or the
    // system's words); empty on success.
    QString error;
    // The error is what holds the master's name there (a creation that does not end, a link, a
    // pipe): nothing at that folder goes on until someone acts on it, so it is told at once.
    bool diceYa = false;
    bool ok() const { return error.isEmpty(); }
};

// Makes sure the master database exists with the base schema and EMPRESAS: created whole when
// it is missing (a missing data folder is made owner-only), completed with the base tables it
// lacks when an older creation was cut short, never replaced. Temporary files of creations
// that were cut short are removed first. The connection is left closed: the start-up opens it
// afterwards with the stored settings.
CreationResult CreaBaseDeDatos(platform::db::Connection& db);

// The master database's name followed by the company number: CFDIKESTA1, CFDIKESTA2, ...
QString companyDatabaseName(int numeroEmpresa);

// One more than the highest number that follows the master's name in DBASE of the master's
// EMPRESAS, compared as numbers (the master's own row reads as 0), 1 when there is none, and
// past every name a file of the data folder already takes. Attaches the master database to
// the open connection.
std::optional<int> nextCompanyNumber(platform::db::Connection& db, QString* error = nullptr);

// The company databases of the data folder that EMPRESAS does not list (left by a registration
// that was cut short), by name. Attaches the master database to the open connection.
std::optional<QStringList> unregisteredCompanyDatabases(platform::db::Connection& db,
                                                        QString* error = nullptr);

// Creates the company's database with the base schema less EMPRESAS and the default user, all
// or nothing, and leaves the connection on `sBaseDatosEmpresa` (closed when it is empty). An
// existing database of that name is never replaced: the call fails and leaves it untouched.
bool CreaBaseDeDatosEmpresa(platform::db::Connection& db, int numeroEmpresa,
                            const QString& sBaseDatosEmpresa, QString* error = nullptr);

}  // namespace schema
