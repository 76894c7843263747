// Creation of the master database and of a further company's database, and the next company
// number.
#include "schema/CreaBaseDeDatos.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/DbStray.h"
#include "schema/AnchaQuienDonde.h"
#include "schema/BaseSchema.h"
#include "schema/BaseSchemaCreation.h"

namespace schema {

namespace {

bool fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Where database `name` is: the server's schema, or the data folder's file.
QString donde(const platform::db::Connection& db, const QString& name) {
    if (const auto& server = db.server())
        return QStringLiteral("Servidor: %1:%2, base de datos %3\nEsquema: %4")
            .arg(server->host)
            .arg(server->port)
            .arg(server->database, name.toLower());
    return QStringLiteral("Carpeta de datos: %1\nArchivo: %2")
        .arg(db.dataFolder(), db.fileFor(name));
}

// What went wrong with a database, with where it is and the engine's or system's words.
QString problem(const platform::db::Connection& db, const QString& what, const QString& name,
                const QString& text) {
    return QStringLiteral("%1 %2.\n%3\n%4").arg(what, name, donde(db, name), text);
}

// Why the data folder cannot hold the databases; empty when it can. A missing folder is
// created, open to its owner only.
QString dataFolderProblem(platform::db::Connection& db) {
    const QString folder = db.dataFolder();
    if (folder.trimmed().isEmpty()) return QStringLiteral("No hay carpeta de datos");
    if (!QFileInfo(folder).isDir() && !db.ensureDataFolder())
        return QStringLiteral("No se pudo crear la carpeta de datos %1: %2")
            .arg(folder, db.lastError());
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("No se puede escribir en la carpeta de datos %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// The base tables that an interrupted creation did not make, in creation order; nullopt with
// the reason when the database cannot be read.
std::optional<std::vector<const TableDef*>> missingTables(platform::db::Connection& db,
                                                          QString* error) {
    if (!db.isOpen()) {
        *error = QStringLiteral("No hay conexión abierta");
        return std::nullopt;
    }
    const QStringList present = db.tables();
    if (present.isEmpty() && !db.lastError().isEmpty()) {
        *error = db.lastError();
        return std::nullopt;
    }
    std::vector<const TableDef*> missing;
    for (const TableDef& t : baseSchemaTables())
        if (!present.contains(t.name, Qt::CaseInsensitive)) missing.push_back(&t);
    return missing;
}

// Completes a master database that lacks base tables: only what is missing is created, and the
// default user only in a users table made here. Nothing that holds rows is replaced.
QString completeMaster(platform::db::Connection& db) {
    const auto report = [&](const QString& what, const QString& text) {
        return problem(db, what, kMasterDatabase, text);
    };
    if (!db.open(kMasterDatabase))
        return report(QStringLiteral("No se pudo abrir la base de datos"), db.lastError());
    QString error;
    const auto missing = missingTables(db, &error);
    if (!missing) return report(QStringLiteral("No se pudo leer la base de datos"), error);
    if (missing->empty()) return {};
    // Only an intact file is completed; a damaged one is reported and left as it is.
    const QString check = db.integrityCheck();
    if (check != QLatin1String("ok"))
        return report(QStringLiteral("Está dañada la base de datos"), check);
    const QString incomplete = QStringLiteral("No se pudo completar la base de datos");
    std::vector<SchemaStep> steps;
    try {
        steps = baseSchemaSteps(true);
    } catch (const std::exception& e) {
        return report(incomplete, QString::fromUtf8(e.what()));
    }
    platform::db::Transaction tx(db);
    bool usersMade = false;
    for (const TableDef* t : *missing) {
        if (!db.exec(createStatement(*t))) return report(incomplete, db.lastError());
        usersMade =
            usersMade || t->name.compare(QStringLiteral("USUARIOS"), Qt::CaseInsensitive) == 0;
    }
    // The default user's row is the one step with values.
    for (const SchemaStep& step : steps) {
        if (!usersMade || step.params.empty()) continue;
        if (!db.exec(step.sql, step.params)) return report(incomplete, db.lastError());
    }
    if (!tx.commit()) return report(incomplete, db.lastError());
    return {};
}

// Builds the steps and runs them; hashing the default password may throw.
bool createWithBaseSchema(platform::db::Connection& db, const QString& name, bool master,
                          const QString& returnTo, QString* error,
                          platform::db::NameHolder* holder = nullptr) {
    std::vector<SchemaStep> steps;
    try {
        steps = baseSchemaSteps(master);
    } catch (const std::exception& e) {
        return fail(error, QStringLiteral("No se pudo crear la base de datos %1: %2")
                               .arg(name, QString::fromUtf8(e.what())));
    }
    return createDatabaseWith(db, name, steps, returnTo, error, holder);
}

// How long a first start waits for the master another workstation or process is making: it
// takes a second or two; a creation stopped is given up on.
constexpr int kEsperaMaestraMs = 60000;
// How often the wait asks whether the rival creation died: its file unlocked is swept.
constexpr int kBarridoMs = 250;

// Why a wait for the master ended.
enum class FinEspera { Hecha, Libre, Agotada, Ajeno };

// Waits while another creation of the master holds its name: Hecha once the master is whole (the
// name is given only to a complete one); Libre when the name was freed (the other creation failed,
// or died and its files were swept); Ajeno, with the words in `ajeno`, when what holds the name
// is no creation (a link, a pipe); Agotada when the time ran out.
FinEspera esperaMaestra(platform::db::Connection& db, QString* ajeno) {
    QElapsedTimer reloj;
    reloj.start();
    QElapsedTimer barrido;
    barrido.start();
    for (;;) {
        *ajeno = platform::db::strayAtName(db, kMasterDatabase);
        if (!ajeno->isEmpty()) return FinEspera::Ajeno;
        if (db.databaseExists(kMasterDatabase)) return FinEspera::Hecha;
        if (!db.nameTaken(kMasterDatabase)) return FinEspera::Libre;
        if (reloj.elapsed() >= kEsperaMaestraMs) return FinEspera::Agotada;
        // A creation that died leaves its file unlocked: the sweep, alone in the folder, tells it
        // from one alive and removes it.
        if (barrido.elapsed() >= kBarridoMs) {
            db.removeUnfinishedCreations();
            barrido.restart();
            continue;
        }
        QThread::msleep(50);
    }
}

QString dondeMaestra(const platform::db::Connection& db) { return donde(db, kMasterDatabase); }

// The company number of a database name; 0 for the master, nullopt for any other name.
std::optional<int> numberOf(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^%1([0-9]{0,9})$").arg(kMasterDatabase),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(name.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
}

}  // namespace

CreationResult CreaBaseDeDatos(platform::db::Connection& db) {
    CreationResult result;
    // DONDE holds one label of a host name; a longer name is kept to what the column takes.
    result.sNombrePc = QSysInfo::machineHostName().left(kLargoDonde);
    db.close();
    result.error = dataFolderProblem(db);
    if (!result.error.isEmpty()) return result;
    result.ConexionLocal = true;
    db.removeUnfinishedCreations();
    // What is no database nor creation at the master's names is named at once, never waited on.
    if (const QString ajeno = platform::db::strayAtName(db, kMasterDatabase); !ajeno.isEmpty()) {
        result.error = QStringLiteral("%1\n%2").arg(ajeno, dondeMaestra(db));
        result.diceYa = true;
        return result;
    }
    if (db.databaseExists(kMasterDatabase)) {
        result.error = completeMaster(db);
        db.close();
        return result;
    }
    QString error;
    // Two first starts at once: the one that loses the name waits for the other's master.
    for (int intento = 0; intento < 3; ++intento) {
        platform::db::NameHolder tiene = platform::db::NameHolder::None;
        result.created = createWithBaseSchema(db, kMasterDatabase, true, QString(), &error, &tiene);
        if (result.created) return result;
        if (tiene != platform::db::NameHolder::Another) break;
        QString ajeno;
        switch (esperaMaestra(db, &ajeno)) {
            case FinEspera::Hecha:
                result.error = completeMaster(db);
                db.close();
                return result;
            case FinEspera::Libre:
                continue;
            case FinEspera::Ajeno:
                result.error = QStringLiteral("%1\n%2").arg(ajeno, dondeMaestra(db));
                result.diceYa = true;
                return result;
            case FinEspera::Agotada:
                result.error =
                    QStringLiteral(
                        "Otra estación de trabajo o proceso está creando la base de datos %1 y no "
                        "terminó en %2 segundos: su archivo %3 sigue en uso. Vuelva a abrir el "
                        "programa en un momento; si sigue igual, quien administra la carpeta de "
                        "datos debe ver qué proceso lo tiene abierto.\n%4")
                        .arg(kMasterDatabase)
                        .arg(kEsperaMaestraMs / 1000)
                        .arg(QDir::toNativeSeparators(
                            platform::db::creationFileOf(db, kMasterDatabase)))
                        .arg(dondeMaestra(db));
                result.diceYa = true;
                return result;
        }
    }
    result.error = QStringLiteral("%1\n%2").arg(error, dondeMaestra(db));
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
    int next = 1;
    if (c.next() && !c.isNull("NoEmpresa")) next = int(c.integer("NoEmpresa")) + 1;
    if (!c.ok()) {
        fail(error, c.error());
        return std::nullopt;
    }
    // A file left by an interrupted registration keeps its name: the number goes past it.
    while (db.nameTaken(companyDatabaseName(next))) ++next;
    return next;
}

std::optional<QStringList> unregisteredCompanyDatabases(platform::db::Connection& db,
                                                        QString* error) {
    if (!db.attach(kMasterDatabase)) {
        fail(error, db.lastError());
        return std::nullopt;
    }
    platform::db::Cursor c =
        db.query(QStringLiteral("SELECT DBASE FROM %1.EMPRESAS").arg(kMasterDatabase));
    QSet<int> registered;
    while (c.next())
        if (const auto n = numberOf(c.text(0))) registered.insert(*n);
    if (!c.ok()) {
        fail(error, c.error());
        return std::nullopt;
    }
    QStringList orphans;
    for (const QString& name : db.databases()) {
        const auto n = numberOf(name);
        if (n && *n > 0 && !registered.contains(*n)) orphans << name;
    }
    return orphans;
}

bool CreaBaseDeDatosEmpresa(platform::db::Connection& db, int numeroEmpresa,
                            const QString& sBaseDatosEmpresa, QString* error) {
    if (numeroEmpresa < 1)
        return fail(error, QStringLiteral("Número de empresa no válido: %1").arg(numeroEmpresa));
    return createWithBaseSchema(db, companyDatabaseName(numeroEmpresa), false, sBaseDatosEmpresa,
                                error);
}

}  // namespace schema
