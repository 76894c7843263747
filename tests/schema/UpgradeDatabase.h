// A company database as a new company gets it (base schema and employee table), for the
// schema upgrade's tests, with readers of its rows and of the whole database.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "platform/Db.h"
#include "schema/ActualizaEstructuraBD.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaTablaTrabajadores.h"
#include "support/Catalogo.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

// Readable failures: texts and lists of rows print as text, one row a line.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* os) {
    *os << "\n  " << lines.join(QStringLiteral("\n  ")).toStdString();
}

namespace test {

class UpgradeDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        db.setDataFolder(dir.path());
        newCompanyDatabase(QStringLiteral("EMPRESA"));
    }

    // Creates database `name` with the base schema and the employee table, and switches to it.
    void newCompanyDatabase(const QString& name) {
        QString error;
        ASSERT_TRUE(
            schema::createDatabaseWith(db, name, schema::baseSchemaSteps(false), name, &error))
            << error.toStdString();
        ASSERT_EQ(db.databaseName(), name);
        ScriptedPrompt quiet;
        schema::CreaTablaTrabajadores(db);
        ASSERT_TRUE(db.tableExists("TRABAJADORES"));
    }

    void exec(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(db.exec(sql, params))
            << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    // Runs the upgrade expecting no message box (the scripted prompt fails the test on one).
    void upgradeQuietly() {
        ScriptedPrompt prompt;
        schema::ActualizaEstructuraBD(db);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }

    // Each row of the query as its values joined by '|'; NULL reads "<null>".
    QStringList rows(const QString& sql, const platform::db::Params& params = {}) {
        QStringList result;
        auto c = db.query(sql, params);
        EXPECT_TRUE(c.ok()) << sql.toStdString() << ": " << c.error().toStdString();
        while (c.next()) {
            QStringList values;
            for (int i = 0; i < c.columnCount(); ++i)
                values << (c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i));
            result << values.join('|');
        }
        return result;
    }

    QString one(const QString& sql, const platform::db::Params& params = {}) {
        const QStringList r = rows(sql, params);
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }

    // Everything the database holds: each object's definition and storage page, then each
    // table's rows with the storage class of every value, counters included.
    QStringList dump() {
        // The embedded engine's catalogue also tells a table rebuilt with the same definition.
        QStringList lines =
            test::enServidor()
                ? test::definiciones(db)
                : rows(
                      "SELECT type, name, tbl_name, rootpage, sql FROM sqlite_master "
                      "ORDER BY type, name");
        const QStringList tables =
            test::enServidor()
                ? db.tables()
                : rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        for (const QString& table : tables) {
            auto c = db.query(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
            EXPECT_TRUE(c.ok()) << table.toStdString();
            while (c.next()) {
                QStringList values{table};
                for (int i = 0; i < c.columnCount(); ++i)
                    values << (c.value(i).isNull()
                                   ? QStringLiteral("NULL")
                                   : QString::fromLatin1(c.value(i).typeName()) + ':' + c.text(i));
                lines << values.join('|');
            }
        }
        return lines;
    }

    // A column as the upgrade's probes see it: "type length position".
    QString column(const QString& table, const QString& name) {
        const auto info = db.columnInfo(table, name);
        if (!info) return QStringLiteral("<missing>");
        return QStringLiteral("%1 %2 %3").arg(info->dataType).arg(info->length).arg(info->position);
    }

    QTemporaryDir dir;
    platform::db::Connection db{"actualizaestructura"};
};

}  // namespace test
