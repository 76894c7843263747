// A data folder with the master database and further companies, the settings a later start
// reads, and the session as the sign-in leaves it; the program's end is recorded, not done.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <ostream>

#include "ConexionPrueba.h"
#include "platform/Secrets.h"
#include "schema/BaseSchemaCreation.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/ModValidaAltaAtebAjustes.h"
#include "shell/Servicios.h"
#include "shell/TOLVEXConexion.h"
#include "shell/Ventanas.h"
#include "shell/forms/ModEstandarSistema.h"

// Readable failures: texts print as text, lists one entry a line.
#ifndef VELSARIO_PRINTTO_QSTRING
#define VELSARIO_PRINTTO_QSTRING
// gtest picks these PrintTo overloads when a check on QString or QStringList fails; the QString
// one is guarded by a macro so the same definition can appear in more than one header included
// together.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}
#endif
inline void PrintTo(const QStringList& lineas, std::ostream* os) {
    *os << "\n  " << lineas.join(QStringLiteral("\n  ")).toStdString();
}

namespace sesionprueba {

inline const QString kPrincipal = QStringLiteral("ACME SA");
inline const QString kRfcPrincipal = QStringLiteral("ACM010101AB1");

// Each test starts with the master database CFDIKESTA created in the folder datos, ACME SA in its
// VARSIS and EMPRESAS rows, the settings saved, and the session connected to it.
class SesionPrueba : public conexionprueba::ConexionPrueba {
protected:
    void SetUp() override {
        ConexionPrueba::SetUp();
        limpiaSesion();
        // Each call to end the program only increments finales, so a test can count ends without
        // the process stopping.
        ModEstandar::PonFinPrograma([this] { ++finales; });
        auto& cn = shell::session().cnBaseDatos;
        cn.setDataFolder(datos);
        const schema::CreationResult r = schema::CreaBaseDeDatos(cn);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ejecuta("CFDIKESTA", "INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC) VALUES (?, ?, ?)",
                {kPrincipal, kPrincipal, kRfcPrincipal});
        registra(kPrincipal, kRfcPrincipal, "CFDIKESTA");
        // What a later start finds in the settings store.
        shell::CajasAltaAteb c;
        c.txtServerName = datos;
        c.txtDatabase = QStringLiteral("CFDIKESTA");
        c.txtanombrede = kPrincipal;
        c.txtRFC = kRfcPrincipal;
        c.txtPais = QStringLiteral("MEXICO");
        QString error;
        ASSERT_TRUE(ModValidaAltaAteb::GuardaAjustes(c, &error)) << error.toStdString();
        ASSERT_TRUE(TOLVEX::AbreConexionBaseDatos(datos, {}, {}, "CFDIKESTA"));
    }

    // Undoes SetUp in reverse: the main window is deleted before the remaining top-level windows
    // are closed, and processEvents lets those closings run before the session is cleared and the
    // end hook removed.
    void TearDown() override {
        auto& s = shell::session();
        delete s.frmPrincipal;
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        QApplication::processEvents();
        limpiaSesion();
        ModEstandar::PonFinPrograma(nullptr);
        ConexionPrueba::TearDown();
    }

    // Static so it can run both before a test and after it; sAplicacion is set back to VELSARIO,
    // not cleared, and the window registry forgets every window and its placer.
    static void limpiaSesion() {
        auto& s = shell::session();
        s.frmPrincipal = nullptr;
        s.sBaseDatosEmpresa.clear();
        s.sNombreEmpresa.clear();
        s.sUsuario.clear();
        s.sAplicacion = QStringLiteral("VELSARIO");
        s.PermisosUsuario.clear();
        shell::Ventanas::olvidaTodas();
        shell::Ventanas::ponColocador(nullptr);
    }

    // A further company with its own database, settings row and registry row.
    void empresa(const QString& nombre, const QString& rfc, int numero) {
        // Uses its own connection name, not the session's connection.
        const QString base = schema::companyDatabaseName(numero);
        platform::db::Connection cn{"sesionprueba-crea"};
        cn.setDataFolder(datos);
        QString error;
        ASSERT_TRUE(
            schema::createDatabaseWith(cn, base, schema::baseSchemaSteps(false), QString(), &error))
            << error.toStdString();
        ejecuta(base, "INSERT INTO VARSIS (EMPRESA, CONTRIBUYENTE, RFC) VALUES (?, ?, ?)",
                {nombre, nombre, rfc});
        registra(nombre, rfc, base);
    }

    void registra(const QString& nombre, const QString& rfc, const QString& base) {
        ejecuta("CFDIKESTA", "INSERT INTO EMPRESAS (CONTRIBUYENTE, RFC, DBASE) VALUES (?, ?, ?)",
                {nombre, rfc, base});
    }

    // A user of the base layout in `base`; a null password stays NULL.
    void usuario(const QString& base, const QString& login, const QVariant& password,
                 int activado = 1, const QString& nombre = QStringLiteral("Usuario de prueba")) {
        // A null password is stored as NULL; any other text is stored as the hash from
        // hashPassword, never as typed.
        const QVariant guardado =
            password.isNull() ? QVariant()
                              : QVariant(platform::secrets::hashPassword(password.toString()));
        ejecuta(base,
                "INSERT INTO USUARIOS (LOGIN, PASSWORD, NOMBRE, PDOCUMENTOS, PTODOS, ACTIVADO) "
                "VALUES (?, ?, ?, 1, 1, ?)",
                {login, guardado, nombre, activado});
    }

    // Opens a fresh connection for every statement. Its ASSERTs end only this helper, not the
    // calling test, so callers go on after a failure that gtest has already recorded.
    void ejecuta(const QString& base, const QString& sql, const platform::db::Params& p = {}) {
        platform::db::Connection cn{"sesionprueba"};
        cn.setDataFolder(datos);
        ASSERT_TRUE(cn.open(base)) << cn.lastError().toStdString();
        ASSERT_TRUE(cn.exec(sql, p)) << sql.toStdString() << ": " << cn.lastError().toStdString();
    }

    // Each row becomes its columns joined by '|', a NULL shown as <null>: a row ('A', NULL, 'x')
    // reads "A|<null>|x". A database that will not open gives the single line <no abre> rather
    // than failing.
    QStringList filas(const QString& base, const QString& sql) {
        QStringList r;
        platform::db::Connection cn{"sesionprueba"};
        cn.setDataFolder(datos);
        if (!cn.open(base)) return {QStringLiteral("<no abre>")};
        auto c = cn.query(sql);
        EXPECT_TRUE(c.ok()) << c.error().toStdString();
        while (c.next()) {
            QStringList v;
            for (int i = 0; i < c.columnCount(); ++i)
                v << (c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i));
            r << v.join('|');
        }
        return r;
    }

    int finales = 0;  // how many times the program was ended
};

}  // namespace sesionprueba
