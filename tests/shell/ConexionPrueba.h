// A temporary local data folder and settings file for the connection set-up tests, with the
// session's connection values put back to a first start's.
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"

namespace conexionprueba {

class ConexionPrueba : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ajustes = dir.filePath("ajustes.ini");
        datos = dir.filePath("datos");
        platform::Settings::useFile(ajustes);
        reiniciaSesion();
        shell::session().sCarpetaDatosLocal = datos;
    }
    void TearDown() override {
        reiniciaSesion();
        lector.close();
    }

    static void reiniciaSesion() {
        auto& s = shell::session();
        s.cnBaseDatos.close();
        s.cnBaseDatos.setDataFolder(platform::db::Connection::defaultDataFolder());
        s.sServidor.clear();
        s.sUsuarioBD.clear();
        s.sPasswordBD.clear();
        s.sBaseDatos.clear();
        s.sNombreRegistrado.clear();
        s.sRFCRegistrado.clear();
        s.DomicilioRegistrado = {};
        s.ConexionLocal = false;
        s.sCarpetaDatosLocal.clear();
        s.DatosContribuyente.clear();
        s.sNombrePc.clear();
    }

    // A connection of the test's own on a database of the data folder.
    platform::db::Connection& abre(const QString& base = schema::kMasterDatabase) {
        lector.setDataFolder(datos);
        EXPECT_TRUE(lector.open(base)) << lector.lastError().toStdString();
        return lector;
    }
    QString maestra() const { return QDir(datos).filePath(schema::kMasterDatabase + ".sqlite3"); }

    static QByteArray huella(const QString& archivo) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

    QTemporaryDir dir;
    QString ajustes, datos;
    platform::db::Connection lector{"conexionprueba"};
};

}  // namespace conexionprueba
