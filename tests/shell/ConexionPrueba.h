// A temporary local data folder and settings file for the connection set-up tests, with the
// session's connection values put back to a first start's.
#pragma once

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "EventosPrueba.h"
#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "support/MotorPrueba.h"

namespace conexionprueba {

// The connection dialog driven as the operator would: a taxpayer typed, a label clicked.
struct Contribuyente {
    QString rfc, nombre, calle, numExt, numInt, colonia, ciudad, delegacion, estado, pais, cp,
        correo;
};
inline const Contribuyente kAcme{
    "ACM010101AB1", "ACME SA",   "AV JUAREZ",  "12",     "B",     "CENTRO",
    "MONTERREY",    "MONTERREY", "NUEVO LEON", "MEXICO", "64000", "ventas@acme.com.mx"};

inline QLineEdit* caja(QWidget* w, const char* nombre) {
    auto* c = w->findChild<QLineEdit*>(QLatin1String(nombre));
    EXPECT_NE(c, nullptr) << nombre;
    return c;
}

inline void llena(QWidget* w, const Contribuyente& c) {
    caja(w, "txtRFC")->setText(c.rfc);
    caja(w, "txtanombrede")->setText(c.nombre);
    caja(w, "txtDireccion")->setText(c.calle);
    caja(w, "txtNumExterior")->setText(c.numExt);
    caja(w, "txtNumInterior")->setText(c.numInt);
    caja(w, "txtColonia")->setText(c.colonia);
    caja(w, "txtCiudad")->setText(c.ciudad);
    caja(w, "txtDelegacion")->setText(c.delegacion);
    caja(w, "txtEstado")->setText(c.estado);
    caja(w, "txtPais")->setText(c.pais);
    caja(w, "txtCodigoPostal")->setText(c.cp);
    caja(w, "txtEmail")->setText(c.correo);
}

inline int clic(QWidget* w, const char* etiqueta) {
    eventosprueba::clic(w->findChild<QLabel*>(QLatin1String(etiqueta)));
    return qobject_cast<QDialog*>(w)->result();
}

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
    // Whether the data folder holds database `base`, asked as the program asks.
    bool existeBase(const QString& base = schema::kMasterDatabase) const {
        platform::db::Connection cn{"conexionprueba-existe"};
        cn.setDataFolder(datos);
        return cn.databaseExists(base);
    }

    static QByteArray huella(const QString& archivo) {
        QFile f(archivo);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }
    // What database `base` holds: its file's bytes, or on the server every table's columns and
    // rows with the transaction that last wrote each. Empty when it cannot be read.
    QByteArray huellaBase(const QString& base = schema::kMasterDatabase) const {
        if (!test::enServidor()) return huella(QDir(datos).filePath(base + ".sqlite3"));
        platform::db::Connection cn{"conexionprueba-huella"};
        cn.setDataFolder(datos);
        if (!cn.open(base)) return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (const QString& tabla : cn.tables()) {
            h.addData(tabla.toUtf8() + '\n');
            auto c = cn.query(QStringLiteral("SELECT xmin::text AS escrita_en, * FROM ") + tabla);
            if (!c.ok()) return {};
            for (int i = 0; i < c.columnCount(); ++i) h.addData(c.columnName(i).toUtf8() + '\x1f');
            while (c.next())
                for (int i = 0; i < c.columnCount(); ++i)
                    h.addData((c.value(i).isNull() ? QByteArray("<null>") : c.text(i).toUtf8()) +
                              '\x1f');
        }
        return h.result();
    }

    QTemporaryDir dir;
    QString ajustes, datos;
    platform::db::Connection lector{"conexionprueba"};
};

}  // namespace conexionprueba
