// Shared ground of the seal and company tests: the SAT's test CSDs, the openssl tool, and a
// company database in a temporary data folder on the session's connection.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/Clock.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "schema/AgregaColumnas40.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/Session.h"

namespace pruebasat {

inline const QString kPassword = QStringLiteral("12345678a");

// The SAT's test CSDs, kept with the tests.
inline QString carpetaCsd() { return QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd"); }
// "EKU9003173C9.cer", "AAA010101AAA.key", ...
inline QString csd(const QString& nombre) { return QDir(carpetaCsd()).filePath(nombre); }

inline QByteArray lee(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool escribe(const QString& ruta, const QByteArray& datos) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

// Runs the openssl tool; the exit code, with its error output in `salida` when it fails.
inline int openssl(const QStringList& argumentos, QString* salida = nullptr) {
    QProcess p;
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(60000)) return -1;
    if (salida)
        *salida = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A temporary folder with its own settings file and secret key; the clock is put back after.
class CarpetaPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        platform::secrets::setKeyFile(dir.filePath(QStringLiteral("claves/secreto.key")));
    }
    void TearDown() override {
        platform::Clock::reset();
        platform::secrets::setKeyFile({});
    }
    QString ruta(const QString& nombre) const { return dir.filePath(nombre); }

    QTemporaryDir dir;
};

// Adds a company database (the base schema and the CFDI 4.0 columns) in `datos/`, open on the
// session's connection, which is the program folder of the key and certificate files.
class EmpresaPrueba : public CarpetaPrueba {
protected:
    void SetUp() override {
        CarpetaPrueba::SetUp();
        datos = dir.filePath(QStringLiteral("datos"));
        ASSERT_TRUE(QDir().mkpath(datos));
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        cn.setDataFolder(datos);
        const auto creada = schema::CreaBaseDeDatos(cn);
        ASSERT_TRUE(creada.ok()) << creada.error.toStdString();
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << cn.lastError().toStdString();
        schema::AgregaColumnas40(cn);
        ASSERT_TRUE(cn.columnExists(QStringLiteral("CLAFIEL"), QStringLiteral("CERTIFICADO")));
    }
    void TearDown() override {
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        cn.setDataFolder(platform::db::Connection::defaultDataFolder());
        CarpetaPrueba::TearDown();
    }
    platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
    void ejecuta(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(cn().exec(sql, params)) << cn().lastError().toStdString();
    }
    // Copies one of the SAT's files into the program folder.
    void instala(const QString& nombre, const QString& como = QString()) {
        const QString destino = QDir(datos).filePath(como.isEmpty() ? nombre : como);
        QFile::remove(destino);
        ASSERT_TRUE(QFile::copy(csd(nombre), destino));
        QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    QString datos;
};

}  // namespace pruebasat
