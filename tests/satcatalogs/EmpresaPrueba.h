// A company database built once by the schema and copied for each test, open on the session's
// one connection, as the main window leaves it for the catalogue windows.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/Db.h"
#include "platform/Settings.h"
#include "satcatalogs/LibroSat.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/Session.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

// The template database is built once per suite. Each test copies it into its own folder and opens
// the copy on the session's connection, so code that goes through shell::session() works on the
// same database the test reads.
class EmpresaPrueba : public ::testing::Test {
protected:
    // Settings point at a file in the template folder before the database is created, and the
    // ScriptedPrompt stays in scope while ActualizaBaseDatosEmpresa runs on the open connection.
    static void SetUpTestSuite() {
        plantilla_ = std::make_unique<QTemporaryDir>();
        platform::db::Connection cn(QStringLiteral("plantilla_empresa_catalogos"));
        cn.setDataFolder(plantilla_->path());
        platform::Settings::useFile(plantilla_->filePath(QStringLiteral("ajustes.ini")));
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase));
        test::ScriptedPrompt p;
        schema::ActualizaBaseDatosEmpresa(cn, {});
        cn.close();
    }
    // Resetting the QTemporaryDir deletes the template folder.
    static void TearDownTestSuite() { plantilla_.reset(); }

    void SetUp() override {
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla_->path(), schema::kMasterDatabase, dir.path(),
                                    schema::kMasterDatabase, &error))
            << error.toStdString();
        // The session connection lives across tests, so it is closed before its data folder is
        // switched to this test's copy.
        db.close();
        db.setDataFolder(dir.path());
        ASSERT_TRUE(db.open(schema::kMasterDatabase));
    }
    // Closed here because dir is destroyed along with the fixture and removes the folder the
    // database lives in.
    void TearDown() override { db.close(); }

    QString libro(const librosat::Hojas& hojas, const char* nombre = "catalogos.xlsx") {
        const QString ruta = dir.filePath(QString::fromUtf8(nombre));
        QString error;
        EXPECT_TRUE(librosat::escribe(ruta, hojas, &error)) << error.toStdString();
        return ruta;
    }
    // Each row becomes its columns' text joined by '|', e.g. "01|Efectivo", so a whole result
    // compares as one QStringList.
    QStringList filas(const QString& sql) {
        QStringList r;
        auto c = db.query(sql);
        EXPECT_TRUE(c.ok()) << sql.toStdString() << ": " << c.error().toStdString();
        while (c.next()) {
            QStringList v;
            for (int i = 0; i < c.columnCount(); ++i) v << c.text(i);
            r << v.join('|');
        }
        return r;
    }
    long long cuenta(const QString& tabla) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla)->toLongLong();
    }
    // Every row of a table, to tell that a failed import left it exactly as it was.
    QStringList todo(const QString& tabla) {
        return filas(QStringLiteral("SELECT * FROM ") + tabla);
    }

    QTemporaryDir dir;
    platform::db::Connection& db = shell::session().cnBaseDatos;

private:
    static inline std::unique_ptr<QTemporaryDir> plantilla_;
};
