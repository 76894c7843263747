// A new company database (base schema only), its own settings file, and small readers, for the
// tests of the main window's schema steps.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchemaCreation.h"
#include "support/ScriptedPrompt.h"

// Readable failures: texts and lists of rows print as text, one row a line (the same printers
// as the other schema tests').
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& lines, std::ostream* os) {
    *os << "\n  " << lines.join(QStringLiteral("\n  ")).toStdString();
}

namespace loadtest {

class CompanyLoadDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::useFile(dir.filePath("settings.ini"));
        db.setDataFolder(dir.path());
        newCompany(QStringLiteral("EMPRESA"));
    }

    // Creates another company database with the base schema and switches to it.
    void newCompany(const QString& name) {
        QString error;
        ASSERT_TRUE(
            schema::createDatabaseWith(db, name, schema::baseSchemaSteps(false), name, &error))
            << error.toStdString();
    }

    // The whole schema side of the load, expecting no box.
    void loadQuietly(const schema::LoadHooks& hooks = {}) {
        test::ScriptedPrompt prompt;
        schema::ActualizaBaseDatosEmpresa(db, hooks);
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }

    void exec(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(db.exec(sql, params))
            << sql.toStdString() << ": " << db.lastError().toStdString();
    }

    // Each row as its values joined by '|'; NULL reads "<null>".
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

    // The columns of a table as "NAME type", in order.
    QStringList layout(const QString& table) {
        QStringList columns;
        for (const auto& c : db.columns(table)) columns << c.name + ' ' + c.declaredType;
        return columns;
    }

    QTemporaryDir dir;
    platform::db::Connection db{"companyload"};
};

}  // namespace loadtest
