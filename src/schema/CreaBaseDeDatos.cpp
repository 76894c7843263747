// Creation of the master database and of a further company's database, and the next company
// number.
#include "schema/CreaBaseDeDatos.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <exception>

#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"

namespace schema {

namespace {

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

bool dataFolderWritable(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// Builds the steps and runs them; hashing the default password may throw.
bool createWithBaseSchema(platform::db::Connection& db, const QString& name, bool master,
                          const QString& returnTo, QString* error) {
    std::vector<SchemaStep> steps;
    try {
        steps = baseSchemaSteps(master);
    } catch (const std::exception& e) {
        return fail(error, QStringLiteral("No se pudo crear la base de datos %1: %2")
                               .arg(name, QString::fromUtf8(e.what())));
    }
    return createDatabaseWith(db, name, steps, returnTo, error);
}

}  // namespace

CreationResult CreaBaseDeDatos(platform::db::Connection& db) {
    CreationResult result;
    result.sNombrePc = QSysInfo::machineHostName();
    if (!dataFolderWritable(db.dataFolder())) {
        result.error =
            QStringLiteral("No se puede escribir en la carpeta de datos %1").arg(db.dataFolder());
        return result;
    }
    result.ConexionLocal = true;
    if (db.databaseExists(kMasterDatabase)) {
        db.close();
        return result;
    }
    result.created = createWithBaseSchema(db, kMasterDatabase, true, QString(), &result.error);
    return result;
}

QString companyDatabaseName(int numeroEmpresa) {
    return kMasterDatabase + QString::number(numeroEmpresa);
}

std::optional<int> nextCompanyNumber(platform::db::Connection& db, QString* error) {
    if (!db.attach(kMasterDatabase)) {
        fail(error, db.lastError());
        return std::nullopt;
    }
    // The number is what follows the master's name; the master's own row gives 0.
    platform::db::Cursor c = db.query(
        QStringLiteral("SELECT CAST(substr(DBASE, ?) AS INTEGER) AS NoEmpresa FROM %1.EMPRESAS "
                       "ORDER BY NoEmpresa DESC LIMIT 1")
            .arg(kMasterDatabase),
        {int(kMasterDatabase.size()) + 1});
    if (!c.ok()) {
        fail(error, c.error());
        return std::nullopt;
    }
    if (!c.next() || c.isNull("NoEmpresa")) return 1;
    return int(c.integer("NoEmpresa")) + 1;
}

bool CreaBaseDeDatosEmpresa(platform::db::Connection& db, int numeroEmpresa,
                            const QString& sBaseDatosEmpresa, QString* error) {
    if (numeroEmpresa < 1)
        return fail(error, QStringLiteral("Número de empresa no válido: %1").arg(numeroEmpresa));
    return createWithBaseSchema(db, companyDatabaseName(numeroEmpresa), false, sBaseDatosEmpresa,
                                error);
}

}  // namespace schema
