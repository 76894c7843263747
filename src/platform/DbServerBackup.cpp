// Backup and restore of one database of the server engine through PostgreSQL's own programs.
#include "platform/DbServerBackup.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/Db.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace serverbackup {

namespace {

// A program of the PostgreSQL client, found on the path.
QString program(const QString& name, QString* error) {
    // Returns the full path, or an empty string when the program is not on the path; `error` is
    // written only in that case, so callers test the returned path rather than the error.
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty() && error)
        *error =
            QStringLiteral("No se encontró el programa %1 (paquete postgresql-client)").arg(name);
    return path;
}

// Who the programs sign in as: the connection's own address, the password in the environment
// of the child alone (never on a command line, which every user of the computer may read).
QProcessEnvironment environment(const ServerAddress& server) {
    // Starts from the process's environment and removes every variable beginning with "PG", so the
    // user's own libpq settings cannot add to or override the address set below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        if (key.startsWith(QLatin1String("PG"))) env.remove(key);
    env.insert(QStringLiteral("PGHOST"), server.host);
    env.insert(QStringLiteral("PGPORT"), QString::number(server.port));
    env.insert(QStringLiteral("PGUSER"), server.login);
    env.insert(QStringLiteral("PGDATABASE"), server.database);
    env.insert(QStringLiteral("PGSSLMODE"), server.sslMode);
    // libpq gives up on a connection attempt after 10 seconds instead of waiting indefinitely.
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("velsario"));
    // With an empty password no PGPASSWORD is set; the callers pass --no-password, so the program
    // fails instead of prompting for one.
    if (!server.password.isEmpty()) env.insert(QStringLiteral("PGPASSWORD"), server.password);
    return env;
}

// The child's standard error, decoded in the local 8-bit encoding and trimmed, used as the
// program's own words in error messages.
QString words(QProcess& p) { return QString::fromLocal8Bit(p.readAllStandardError()).trimmed(); }

// Runs to its end; false with the program's own words when it failed.
bool finished(QProcess& p, const QString& name, QString* error) {
    // Both waits use -1, meaning no time limit: the calling thread blocks until the child has
    // started and then until it exits.
    if (!p.waitForStarted(-1)) {
        if (error) *error = QStringLiteral("No se pudo iniciar %1: %2").arg(name, p.errorString());
        return false;
    }
    p.waitForFinished(-1);
    // Success needs a normal exit and exit code 0; a crashed child has CrashExit status and counts
    // as a failure whatever its code.
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
    if (error) {
        // The program's words are appended only when it wrote something, e.g. "pg_dump terminó con
        // error 1: <stderr>".
        const QString said = words(p);
        *error = QStringLiteral("%1 terminó con error %2%3")
                     .arg(name)
                     .arg(p.exitCode())
                     .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    }
    return false;
}

}  // namespace

// Writes one schema of the server database to `file` in pg_dump's custom format, signing in with
// the address's environment; the result and the error come from finished().
bool dump(const ServerAddress& server, const QString& schema, const QString& file, QString* error) {
    const QString pgDump = program(QStringLiteral("pg_dump"), error);
    if (pgDump.isEmpty()) return false;
    QProcess p;
    p.setProcessEnvironment(environment(server));
    // Standard output is thrown away because the dump goes to the file named by --file.
    p.setStandardOutputFile(QProcess::nullDevice());
    // The schema name is a checked identifier; a pattern of its exact name.
    p.start(pgDump, {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--schema=") + schema, QStringLiteral("--file=") + file});
    return finished(p, QStringLiteral("pg_dump"), error);
}

// Lists the dump's table of contents with pg_restore --list, which reads only the file and does
// not connect to a server, so no sign-in environment is set.
std::optional<DumpContents> contents(const QString& file, QString* error) {
    const QString pgRestore = program(QStringLiteral("pg_restore"), error);
    if (pgRestore.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(pgRestore, {QStringLiteral("--list"), file});
    if (!finished(p, QStringLiteral("pg_restore"), error)) return std::nullopt;
    DumpContents c;
    // "216; 1259 16390 TABLE cfdikesta varsis operador", "5; 2615 16385 SCHEMA - cfdikesta
    // operador"
    static const QRegularExpression entry(
        QStringLiteral(R"(^\d+;\s+\d+\s+\d+\s+(SCHEMA|TABLE)\s+(\S+)\s+(\S+))"));
    // The listing is read only after the child has exited and is split into lines; lines that do
    // not match the pattern, such as those beginning with ';', are skipped.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const auto m = entry.match(line);
        if (!m.hasMatch()) continue;
        // In the SCHEMA example the second token is "-" and the third is "cfdikesta", the schema;
        // in the TABLE example the third token is "varsis", the table. So captured(3) is the name
        // in both cases.
        if (m.captured(1) == QLatin1String("SCHEMA"))
            c.schemas << m.captured(3);
        else
            c.tables << m.captured(3);
    }
    return c;
}

// Undoes COPY text-format escapes: \b \f \n \r \t \v, \x with one or two hex digits, one to three
// octal digits, and any other escaped character taken literally. For example, a backslash followed
// by "101" becomes 'A' (1·64 + 0·8 + 1 = 65), and a doubled backslash becomes one backslash.
QString copyField(const QString& field) {
    // A field with no backslash is returned unchanged, without being copied character by
    // character.
    if (!field.contains(u'\\')) return field;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // A backslash that is the last character has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar e = field[++i];
        switch (e.unicode()) {
            case 'b':
                out += QChar(8);
                break;
            case 'f':
                out += QChar(12);
                break;
            case 'n':
                out += QChar(10);
                break;
            case 'r':
                out += QChar(13);
                break;
            case 't':
                out += QChar(9);
                break;
            case 'v':
                out += QChar(11);
                break;
            case 'x': {
                int n = 0, v = 0;
                while (n < 2 && i + 1 < field.size() && isxdigit(field[i + 1].toLatin1()))
                    v = v * 16 + QString(field[++i]).toInt(nullptr, 16), ++n;
                // "\x" followed by no hex digit yields the letter x; "\x4g" yields the character
                // with code 4 followed by g.
                out += n ? QChar(v) : QChar(u'x');
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int v = e.unicode() - '0', n = 1;
                    while (n < 3 && i + 1 < field.size() && field[i + 1] >= u'0' &&
                           field[i + 1] <= u'7')
                        v = v * 8 + (field[++i].unicode() - '0'), ++n;
                    out += QChar(v);
                } else {
                    out += e;
                }
        }
    }
    return out;
}

// Turns one table of a dump into rows of text, one field for each asked column in the asked order.
// pg_restore writes the data as an SQL script to standard output (--file=-), and the COPY block of
// that script is parsed.
std::optional<std::vector<QStringList>> tableRows(const QString& file, const QString& schema,
                                                  const QString& table, const QStringList& columns,
                                                  QString* error) {
    const QString pgRestore = program(QStringLiteral("pg_restore"), error);
    if (pgRestore.isEmpty()) return std::nullopt;
    QProcess p;
    // Only the data, as text on the standard output: nothing reaches a server.
    p.start(pgRestore,
            {QStringLiteral("--data-only"), QStringLiteral("--schema=") + schema,
             QStringLiteral("--table=") + table.toLower(), QStringLiteral("--file=-"), file});
    if (!p.waitForStarted(-1)) {
        if (error)
            *error = QStringLiteral("No se pudo iniciar pg_restore: %1").arg(p.errorString());
        return std::nullopt;
    }
    QByteArray salida;
    // Standard output is drained while the child runs, so a large table cannot fill the pipe and
    // stall the child; the one-second wait makes the loop check the state again even when no
    // output arrives.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        salida += p.readAllStandardOutput();
    }
    // Collects whatever arrived between the last read and the child's exit.
    salida += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("pg_restore terminó con error %1: %2")
                         .arg(p.exitCode())
                         .arg(words(p));
        return std::nullopt;
    }
    std::vector<QStringList> rows;
    // The script holds a line such as "COPY schema.table (a, b) FROM stdin;", then one
    // tab-separated line per row, ending with a line holding only "\.".
    const QList<QByteArray> lines = salida.split('\n');
    static const QRegularExpression copy(
        QStringLiteral(R"(^COPY\s+\S+\s+\((.*)\)\s+FROM\s+stdin;$)"));
    QList<int> positions;  // of each asked column in the dump's rows; -1 when it has none
    bool inData = false;
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (!inData) {
            const auto m = copy.match(line);
            if (!m.hasMatch()) continue;
            QStringList dumped;
            // Column names lose their double quotes, with doubled quotes inside made single, and
            // are upper-cased, so asked names match regardless of case.
            for (QString c : m.captured(1).split(QLatin1Char(','))) {
                c = c.trimmed();
                if (c.startsWith(u'"') && c.endsWith(u'"') && c.size() >= 2)
                    c = c.mid(1, c.size() - 2)
                            .replace(QStringLiteral("\"\""), QStringLiteral("\""));
                dumped << c.toUpper();
            }
            positions.clear();
            // Asking for {"Nombre", "Alta"} from a dump listing (id, nombre) gives positions {1,
            // -1}; indexOf returns -1 for a column the dump does not have.
            for (const QString& c : columns) positions << dumped.indexOf(c.toUpper());
            inData = true;
            continue;
        }
        // Reading stops at the first end-of-data marker, so only the first COPY block in the
        // output is used.
        if (line == QLatin1String("\\.")) break;
        const QStringList fields = line.split(u'\t');
        QStringList row;
        for (int at : positions) {
            // A column the dump lacks, or a line with too few fields, is treated like COPY's \N,
            // so it becomes a null QString just as a stored null does.
            const QString f = at >= 0 && at < fields.size() ? fields[at] : QStringLiteral("\\N");
            row << (f == QLatin1String("\\N") ? QString() : copyField(f));
        }
        rows.push_back(row);
    }
    return rows;
}

// Replaces one schema of the server database with the contents of a dump: the old schema is
// renamed aside, the dump's statements recreate it, and the aside copy is dropped.
bool restore(const ServerAddress& server, const QString& schema, const QString& file,
             QString* error, const QStringList& first) {
    const QString pgRestore = program(QStringLiteral("pg_restore"), error);
    // psql is searched for only when pg_restore was found, so the error names the first missing
    // program.
    const QString psql = pgRestore.isEmpty() ? QString() : program(QStringLiteral("psql"), error);
    if (psql.isEmpty()) return false;
    // The aside name includes this process's id.
    const QString aside =
        QStringLiteral("velsario_restoring_%1").arg(QCoreApplication::applicationPid());
    // pg_restore turns the whole file into statements first: a file that cannot be read whole
    // must change nothing. The statements hold the company's data: an owner-only folder.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error) *error = QStringLiteral("No se pudo crear una carpeta temporal");
        return false;
    }
    // Only the owner may read, write or enter the folder holding the generated statements.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString statements = dir.filePath(QStringLiteral("restaura.sql"));
    QProcess script;
    // The whole file: its one schema was checked by the caller, and a schema filter here
    // would leave out the schema's own creation.
    script.start(pgRestore, {QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                             QStringLiteral("--file=") + statements, file});
    // If the file cannot be turned into statements, the function returns here, before anything is
    // sent to the server.
    if (!finished(script, QStringLiteral("pg_restore"), error)) return false;
    // psql runs them in one transaction between the setting aside and the dropping of the old
    // schema. The names are checked identifiers.
    QProcess load;
    load.setProcessEnvironment(environment(server));
    load.setStandardOutputFile(QProcess::nullDevice());
    // --single-transaction wraps every command and the file in one transaction, and ON_ERROR_STOP
    // makes psql stop at the first error with a nonzero exit. The transaction is then not
    // committed, so the old schema stays as it was. --no-psqlrc keeps the user's startup file out
    // of the run.
    QStringList arguments{QStringLiteral("--no-psqlrc"),
                          QStringLiteral("--quiet"),
                          QStringLiteral("--no-password"),
                          QStringLiteral("--set=ON_ERROR_STOP=1"),
                          QStringLiteral("--single-transaction"),
                          QStringLiteral("--command=SET LOCAL lock_timeout = '30s'")};
    // The caller's statements run first, inside the same transaction, before the rename.
    for (const QString& statement : first) arguments << QStringLiteral("--command=") + statement;
    arguments << QStringLiteral("--command=ALTER SCHEMA %1 RENAME TO %2").arg(schema, aside)
              << QStringLiteral("--file=") + statements
              << QStringLiteral("--command=DROP SCHEMA %1 CASCADE").arg(aside);
    load.start(psql, arguments);
    return finished(load, QStringLiteral("psql"), error);
}

}  // namespace serverbackup

namespace {

// Rows of a server dump; the database name is the dump's one schema, upper-cased, and the
// constructor expects `schemas` to have at least one entry.
class DumpRows : public BackupContents {
public:
    DumpRows(QString file, const serverbackup::DumpContents& c) : file_(std::move(file)) {
        database_ = c.schemas.first().toUpper();
        for (const QString& t : c.tables) tables_ << t.toUpper();
    }
    std::optional<std::vector<QStringList>> rows(const QString& table, const QStringList& columns,
                                                 QString* error) override {
        // The name is lower-cased again to match the schema name stored in the dump.
        return serverbackup::tableRows(file_, database_.toLower(), table, columns, error);
    }

private:
    QString file_;
};

// Rows of an embedded-engine backup, read from a copy of the file opened through a Connection
// whose data folder is a temporary folder of its own.
class FileRows : public BackupContents {
public:
    // Looked at as a database of a folder of its own, never in place.
    bool open(const QString& file, QString* error) {
        // The copy is always named REVISION, whatever the backup file is called, so open() can
        // open it by that name.
        const QString copy = dir_.filePath(QStringLiteral("REVISION.sqlite3"));
        if (!dir_.isValid()) {
            if (error) *error = QStringLiteral("No se pudo leer el archivo %1").arg(file);
            return false;
        }
        if (!files::copyToNew(file, copy, error)) return false;
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        look_.setDataFolder(dir_.path());
        if (!look_.open(QStringLiteral("REVISION"))) {
            if (error) *error = look_.lastError();
            return false;
        }
        for (const QString& t : look_.tables()) tables_ << t.toUpper();
        return true;
    }
    std::optional<std::vector<QStringList>> rows(const QString& table, const QStringList& columns,
                                                 QString* error) override {
        // The table name is placed into the SQL text, so it must be a valid name and one of the
        // backup's tables.
        if (!Connection::isValidDatabaseName(table) || !tables_.contains(table.toUpper())) {
            if (error) *error = QStringLiteral("El respaldo no tiene la tabla %1").arg(table);
            return std::nullopt;
        }
        QStringList held;
        for (const ColumnInfo& c : look_.columns(table)) held << c.name.toUpper();
        QStringList select;
        for (const QString& c : columns)
            select << (held.contains(c.toUpper()) ? c : QStringLiteral("NULL"));
        auto cursor =
            look_.query(QStringLiteral("SELECT %1 FROM %2").arg(select.join(u','), table));
        if (!cursor.ok()) {
            if (error) *error = cursor.error();
            return std::nullopt;
        }
        std::vector<QStringList> rows;
        while (cursor.next()) {
            QStringList row;
            for (int i = 0; i < columns.size(); ++i)
                row << (cursor.value(i).isNull() ? QString() : cursor.text(i));
            rows.push_back(row);
        }
        return rows;
    }

private:
    // dir_ is declared before look_, so look_ is destroyed first and the database is closed before
    // the folder is removed.
    QTemporaryDir dir_;
    Connection look_{QStringLiteral("velsario-backup-contents")};
};

}  // namespace

// A server connection reads the backup as a pg_dump file, which must hold exactly one schema; any
// other connection reads it as a database file.
std::unique_ptr<BackupContents> BackupContents::read(const Connection& cn, const QString& file,
                                                     QString* error) {
    if (cn.isServer()) {
        const auto c = serverbackup::contents(file, error);
        if (!c) return nullptr;
        if (c->schemas.size() != 1) {
            if (error)
                *error = QStringLiteral("El archivo %1 no es el respaldo de una base de datos")
                             .arg(file);
            return nullptr;
        }
        return std::make_unique<DumpRows>(file, *c);
    }
    auto contents = std::make_unique<FileRows>();
    if (!contents->open(file, error)) return nullptr;
    return contents;
}

// Lists the backup's tables, upper-cased; `database` receives the dump's schema name for a server
// connection and is left empty for a database file.
std::optional<QStringList> backupTables(const Connection& cn, const QString& file,
                                        QString* database, QString* error) {
    if (database) database->clear();
    if (cn.isServer()) {
        const auto c = serverbackup::contents(file, error);
        if (!c) return std::nullopt;
        if (c->schemas.size() != 1) {
            if (error)
                *error = QStringLiteral("El archivo %1 no es el respaldo de una base de datos")
                             .arg(file);
            return std::nullopt;
        }
        if (database) *database = c->schemas.first().toUpper();
        QStringList tables;
        for (const QString& t : c->tables) tables << t.toUpper();
        return tables;
    }
    // Looked at as a database of a folder of its own, never in place.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        if (error) *error = QStringLiteral("No se pudo leer el archivo %1").arg(file);
        return std::nullopt;
    }
    if (!files::copyToNew(file, dir.filePath(QStringLiteral("REVISION.sqlite3")), error))
        return std::nullopt;
    QFile::setPermissions(dir.filePath(QStringLiteral("REVISION.sqlite3")),
                          QFile::ReadOwner | QFile::WriteOwner);
    std::optional<QStringList> tables;
    {
        Connection look(QStringLiteral("velsario-backup-tables"));
        look.setDataFolder(dir.path());
        if (look.open(QStringLiteral("REVISION"))) {
            QStringList names;
            for (const QString& t : look.tables()) names << t.toUpper();
            tables = names;
        } else if (error) {
            *error = look.lastError();
        }
        look.close();
    }
    return tables;
}

}  // namespace platform::db
