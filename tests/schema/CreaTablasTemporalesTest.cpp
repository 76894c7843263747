// The staging step: the import tables come back empty at every load, IMPNOMI takes the joined
// sheets by position, an import in progress keeps its rows, and the work tables are completed.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <cstring>
#include <optional>

#include "CompanyLoadDatabase.h"
#include "platform/DbLock.h"
#include "schema/CreaTablasTemporales.h"
#include "schema/StagingTablesLock.h"
#include "support/ArchivoPerdido.h"

namespace {

class CreaTablasTemporalesTest : public loadtest::CompanyLoadDatabase {
protected:
    void runStep() {
        test::ScriptedPrompt prompt;
        schema::CreaTablasTemporales(db);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    QStringList names(const QString& table) {
        QStringList n;
        for (const auto& c : db.columns(table)) n << c.name;
        return n;
    }
    enum class Clase { Texto, Numero, Fecha };
    static Clase clase(const platform::db::ColumnInfo& info) {
        static const QStringList numbers = {"int",        "bigint",  "smallint", "tinyint",
                                            "bit",        "decimal", "numeric",  "money",
                                            "smallmoney", "float",   "real"};
        static const QStringList dates = {"datetime", "date", "smalldatetime", "datetime2"};
        const QString t = info.dataType.toLower();
        return numbers.contains(t) ? Clase::Numero
               : dates.contains(t) ? Clase::Fecha
                                   : Clase::Texto;
    }
    // What fill() puts in a column: "<prefix><column>" in a text column (RFC apart), a number of
    // its own in a numeric one, a day of its own in a date, so that every column is told apart.
    static QString expected(const platform::db::ColumnInfo& info, const QString& prefix) {
        if (info.name == QLatin1String("RFC")) return QStringLiteral("RFC1");
        const int n = (prefix.startsWith('2') ? 2000 : 1000) + info.position;
        switch (clase(info)) {
            case Clase::Numero:
                return QString::number(n);
            case Clase::Fecha:
                return QDate(2000, 1, 1).addDays(n).toString(Qt::ISODate);
            case Clase::Texto:
                break;
        }
        // Within the column's length, which the server holds to.
        return info.charLength > 0 ? (prefix + info.name).left(info.charLength)
                                   : prefix + info.name;
    }
    // The text of a value as expected() gives it, whatever the engine's form of that type.
    static QString read(const QVariant& v, const platform::db::ColumnInfo& info) {
        switch (clase(info)) {
            case Clase::Numero:
                return QString::number(qRound64(v.toDouble()));
            case Clase::Fecha:
                return v.toString().left(10);
            case Clase::Texto:
                break;
        }
        return v.toString();
    }
    // One row told apart column by column (expected()).
    void fill(const QString& table, const QString& prefix) {
        const QStringList columns = names(table);
        platform::db::Params values;
        QStringList marks;
        for (const auto& info : db.columns(table)) {
            const QString v = expected(info, prefix);
            switch (clase(info)) {
                case Clase::Numero:
                    values.push_back(v.toLongLong());
                    break;
                case Clase::Fecha:
                    values.push_back(QDateTime(QDate::fromString(v, Qt::ISODate), QTime(0, 0)));
                    break;
                case Clase::Texto:
                    values.push_back(v);
                    break;
            }
            marks << QStringLiteral("?");
        }
        exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, columns.join(','), marks.join(',')),
             values);
    }
    int count(const QString& table) {
        return rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).value(0).toInt();
    }
};

TEST_F(CreaTablasTemporalesTest, ImpnomiTakesTheJoinedSheetsByPosition) {
    runStep();
    fill("IMPNOMIEXPORTA", "1:");
    fill("IMPNOMIEXPORTA2", "2:");
    // As the import joins them: receipt columns and detail columns of the first sheet around
    // the amounts of the second, with no column list on IMPNOMI.
    const QStringList sheet1 = names("IMPNOMIEXPORTA");
    const QStringList sheet2 = names("IMPNOMIEXPORTA2");
    ASSERT_EQ(sheet1.size(), 109);
    ASSERT_EQ(sheet2.size(), 190);
    QStringList select;
    for (const QString& c : sheet1.mid(0, 72)) select << "e." + c;
    for (const QString& c : sheet2.mid(1, 188)) select << "x." + c;
    for (const QString& c : sheet1.mid(72)) select << "e." + c;
    exec("INSERT INTO IMPNOMI SELECT " + select.join(',') +
         " FROM IMPNOMIEXPORTA e JOIN IMPNOMIEXPORTA2 x ON x.RFC = e.RFC");

    // Each IMPNOMI column holds what its sheet's column of the same name was given.
    QHash<QString, QString> given;
    // Names compared case-blind: the server hands a result's column names folded to lower case.
    for (const auto& info : db.columns("IMPNOMIEXPORTA"))
        given[info.name.toUpper()] = expected(info, "1:");
    for (const auto& info : db.columns("IMPNOMIEXPORTA2"))
        if (sheet2.mid(1, 188).contains(info.name))
            given[info.name.toUpper()] = expected(info, "2:");
    QHash<QString, platform::db::ColumnInfo> impnomi;
    for (const auto& info : db.columns("IMPNOMI")) impnomi[info.name.toUpper()] = info;
    auto c = db.query("SELECT * FROM IMPNOMI");
    ASSERT_TRUE(c.next());
    ASSERT_EQ(c.columnCount(), 297);
    for (int i = 0; i < c.columnCount(); ++i) {
        // The server hands back unquoted names folded to lower case.
        const QString column = c.columnName(i).toUpper();
        ASSERT_TRUE(given.contains(column)) << column.toStdString();
        EXPECT_EQ(read(c.value(i), impnomi[column]), given[column]) << column.toStdString();
    }
}

TEST_F(CreaTablasTemporalesTest, EveryLoadLeavesTheStagingTablesEmptyInTheCurrentLayout) {
    runStep();
    for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"}) fill(table, "x");
    // An older IMPNOMIEXPORTA without IMPNOMI beside it, and the obsolete IMPTEXTO.
    exec("DROP TABLE IMPNOMI");
    exec("ALTER TABLE IMPNOMIEXPORTA ADD COLUMN VIEJA int");
    exec("CREATE TABLE IMPTEXTO (A int)");
    const QStringList layout = names("IMPNOMIEXPORTA2");

    runStep();
    for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_FALSE(names("IMPNOMIEXPORTA").contains("VIEJA"));
    EXPECT_EQ(names("IMPNOMI").size(), 297);
    EXPECT_EQ(names("IMPNOMIEXPORTA2"), layout);
    EXPECT_FALSE(db.tableExists("IMPTEXTO"));
}

// IMPNOMI gets an index on series and folio, no key; a later load only reads the catalogue.
TEST_F(CreaTablasTemporalesTest, TheStagedReceiptsAreIndexedBySeriesAndFolioOnce) {
    runStep();
    QStringList indices;
    for (const auto& i : db.indexes("IMPNOMI"))
        indices << i.columns.join(',') + (i.primary ? " primary" : "") +
                       (i.unique ? " unique" : "");
    EXPECT_EQ(indices, QStringList({"SERIE,FOLIO"}));
    QStringList cambios;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        const QString inicio = sql.trimmed().section(' ', 0, 0).toUpper();
        if (inicio == "CREATE" || inicio == "DROP" || inicio == "ALTER") cambios << sql;
    });
    runStep();
    db.setStatementObserver({});
    EXPECT_EQ(cambios, QStringList());
}

// Its tables are not touched, not even by an index they lack: on the server the index would wait
// for the import's writes. A later load makes it.
TEST_F(CreaTablasTemporalesTest, AnImportInProgressKeepsItsStagingRows) {
    runStep();
    for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"}) fill(table, "x");
    exec("DROP INDEX IX_IMPNOMI_SERIE_FOLIO");
    schema::StagingTablesLock importRun(db);
    ASSERT_TRUE(importRun.tryLock());

    runStep();
    for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
        EXPECT_EQ(count(table), 1) << table;
    EXPECT_TRUE(db.indexes("IMPNOMI").empty());

    importRun.unlock();
    runStep();
    for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
        EXPECT_EQ(count(table), 0) << table;
    EXPECT_EQ(db.indexes("IMPNOMI").size(), 1u);
}

// A lock this session cannot take may be held unseen: the staging tables stay as they are, as
// for a live import. Only when no holder was seen is it told, in one box naming the lock file and
// the reason.
TEST_F(CreaTablasTemporalesTest, AnImportLockThisSessionCannotTakeKeepsTheStagingRows) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString archivo = db.fileFor(db.databaseName()) + ".importacion.lock";
    struct Caso {
        const char* nombre;
        bool retenido;  // another session holds the lock
        bool carpeta;   // a folder at the lock file's path, else its write refused
        QString caja;   // empty: no box
    };
    const Caso casos[] = {
        {"held, its file not writable here", true, false, {}},
        {"free, its file not writable here", false, false, test::razonArchivo(archivo, EACCES)},
        {"a folder at its path", false, true, test::razonArchivo(archivo, EISDIR)},
    };
    runStep();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"}) fill(table, "x");
        exec("DROP INDEX IX_IMPNOMI_SERIE_FOLIO");
        QFile::remove(archivo);
        std::optional<schema::StagingTablesLock> importRun;
        if (caso.retenido) {
            importRun.emplace(db);
            ASSERT_TRUE(importRun->tryLock());
        }
        ASSERT_TRUE(test::vedaEscritura(archivo, caso.carpeta));
        {
            test::ScriptedPrompt prompt;
            if (!caso.caja.isEmpty()) prompt.answer(platform::Answer::Ok);
            schema::CreaTablasTemporales(db);
            if (caso.caja.isEmpty()) {
                EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
            } else {
                ASSERT_EQ(prompt.messages().size(), 1)
                    << prompt.messages().join('\n').toStdString();
                EXPECT_TRUE(prompt.messages().front().contains(caso.caja))
                    << prompt.messages().front().toStdString();
            }
        }
        for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
            EXPECT_EQ(count(table), 1) << table;
        EXPECT_TRUE(db.indexes("IMPNOMI").empty()) << "not even indexed";

        ASSERT_TRUE(test::devuelveEscritura(archivo, caso.carpeta));
        importRun.reset();
        runStep();
        for (const char* table : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
            EXPECT_EQ(count(table), 0) << table;
    }
}

TEST_F(CreaTablasTemporalesTest, MissingWorkTablesAreMadeAndPresentOnesKeepTheirRows) {
    exec("DROP TABLE TEMPNOMINAS");
    exec("INSERT INTO TEMPDETNOMINA (FOLIO, SERIE) VALUES (7, 'A')");
    runStep();
    const QStringList nominas = names("TEMPNOMINAS");
    EXPECT_EQ(nominas.size(), 86);
    EXPECT_EQ(nominas.mid(83), (QStringList{"MOREPREMI", "COMP_RELACIONADOS", "USOCFDI"}));
    EXPECT_TRUE(db.tableExists("TEMPCOMP_RELACIONADOS"));
    EXPECT_EQ(rows("SELECT FOLIO, SERIE FROM TEMPDETNOMINA"), QStringList{"7|A"});
}

TEST_F(CreaTablasTemporalesTest, ABaseSchemaHeaderGetsUsocfdiThenCompRelacionadosOnce) {
    runStep();
    EXPECT_EQ(names("TEMPNOMINAS").mid(83),
              (QStringList{"MOREPREMI", "USOCFDI", "COMP_RELACIONADOS"}));
    runStep();
    EXPECT_EQ(names("TEMPNOMINAS").size(), 86);
}

}  // namespace
