// The series certificate-number step.
#include "schema/ActualizaCertificadoClaFiel.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Pki.h"
#include "platform/SharedFolderFile.h"

namespace schema {

namespace {

// A number longer than this is skipped rather than written.
constexpr int kNumberWidth = 20;

// Backslashes become slashes and relative names resolve against programFolder; an empty name or a
// file that cannot be opened gives nullopt, and the caller then uses the shared number.
std::optional<QString> numberFromFile(const QString& programFolder, QString name) {
    name = name.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty()) return std::nullopt;
    // The copies live beside the databases, which others may write: a link there is not followed.
    QFile file;
    if (!platform::files::openEntryToRead(
            file, QDir::isAbsolutePath(name) ? name : QDir(programFolder).filePath(name), nullptr))
        return std::nullopt;
    return platform::pki::certificateNumber(file.readAll());
}

// The number shared by rows whose own file cannot be read: the registry's first number, or
// the newest active approval's.
QString sharedNumber(platform::db::Connection& db) {
    // Without ORDER BY, which row counts as first is left to the database; a value of only spaces
    // counts as missing.
    const auto first = db.scalar(QStringLiteral("SELECT CERTIFICADO FROM CLAFIEL LIMIT 1"));
    if (first && !first->toString().trimmed().isEmpty()) return first->toString();
    // APROBACION may be absent, and then the empty text is returned.
    if (!db.tableExists(QStringLiteral("APROBACION"))) return {};
    const auto approved = db.scalar(QStringLiteral(
        "SELECT CERTIFICADO FROM APROBACION WHERE ACTIVO = 1 ORDER BY CUANDO DESC LIMIT 1"));
    return approved ? approved->toString() : QString();
}

}  // namespace

void ActualizaCertificadoClaFiel(platform::db::Connection& db, const QString& programFolder) {
    // Databases without the column are left alone.
    if (!db.columnExists(QStringLiteral("CLAFIEL"), QStringLiteral("CERTIFICADO"))) return;
    const QString emptyNumber = QStringLiteral("(CERTIFICADO IS NULL OR TRIM(CERTIFICADO) = '')");
    QStringList files;
    {
        // One entry per distinct file name among rows lacking a number; NULL and '' fall together
        // as ''. A failed query ends the step without a message.
        platform::db::Cursor c = db.query(
            QStringLiteral(
                "SELECT DISTINCT COALESCE(archivocer, '') AS ARCHIVO FROM CLAFIEL WHERE ") +
            emptyNumber);
        if (!c.ok()) return;
        while (c.next()) files << c.text(0);
    }
    if (files.isEmpty()) return;
    // Looked up once, and only when some row needs a number.
    const QString shared = sharedNumber(db);
    for (const QString& file : files) {
        // Rows that share a file get one number in a single UPDATE: two rows with "a.cer" both
        // take that file's number.
        const QString number = numberFromFile(programFolder, file).value_or(shared);
        if (number.size() > kNumberWidth) continue;
        // The WHERE repeats the empty-number test, so rows that already have a number are never
        // overwritten.
        db.exec(QStringLiteral(
                    "UPDATE CLAFIEL SET CERTIFICADO = ? WHERE COALESCE(archivocer, '') = ? AND ") +
                    emptyNumber,
                {number, file});
    }
}

}  // namespace schema
