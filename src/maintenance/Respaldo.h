// Backup of the company database into the data folder's Backup folder (on a database server,
// through the server's own dump), its copy to the operator's file, and the restore of a
// database of this system from such a file.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace maintenance {

// The outcome of one step: empty error when it went well.
struct Resultado {
    bool ok = false;
    QString error;
};

// The backup folder that plays the server's: "Backup" in the data folder.
QString CarpetaRespaldoSQL(const platform::db::Connection& cn);
// db + ".bak" in that folder.
QString RutaRespaldoSQL(const platform::db::Connection& cn, const QString& db);

// Writes the company database `db` (the connection's current one) as db + ".bak" in the backup
// folder; an older file is replaced only by a complete new one.
Resultado CreaRespaldo(platform::db::Connection& cn, const QString& db);

// Copies the backup file to `destino`, replacing a file of that name only with a complete copy.
Resultado CopiaRespaldo(const QString& origen, const QString& destino);

// Whether `archivo` is a backup of a database of this system (it holds every table this program
// gives a new database) that the connection's engine can restore; the reason when not.
Resultado RevisaArchivoRespaldo(const platform::db::Connection& cn, const QString& archivo);

// Replaces database `db` by the copy in `archivo` after checking it: a backup of this company
// (its RFC is the one the registry gives `db`) that holds every document `db` holds stamped,
// cancelled or pending at a PAC, the same way. A refused or failed restore leaves `db` as it was
// and the connection open on it.
Resultado RestauraRespaldo(platform::db::Connection& cn, const QString& db, const QString& archivo);

}  // namespace maintenance
