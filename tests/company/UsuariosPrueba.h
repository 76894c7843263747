// Ground of the user list and editor tests: a company database after the main window's schema
// steps (USUARIOS in its rights layout with its administrator) in a temporary data folder,
// signed in as that administrator, with helpers to add users and to drive the windows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "company/UsuariosSistema.h"
#include "company/forms/FrmUsuarios.h"
#include "company/forms/brwusuarios.h"
#include "platform/Db.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/MotorPrueba.h"

namespace pruebausuarios {

using test::control;
using test::pulsa;
using test::str;
using test::teclea;

// Clears the box, then types through teclea so the widget's own key handling applies to the text.
// A box that is not found is skipped without failing.
inline void escribe(QWidget* ventana, const QString& caja, const QString& texto) {
    if (auto* l = control<QLineEdit>(ventana, caja)) {
        l->clear();
        teclea(l, texto);
    }
}

// Gives an empty string when the window has no line edit of that name.
inline QString texto(QWidget* ventana, const QString& caja) {
    auto* l = control<QLineEdit>(ventana, caja);
    return l ? l->text() : QString();
}

// The grid's rows as "LOGIN|NOMBRE".
inline QStringList listados(QWidget* lista) {
    QStringList r;
    auto* g = control<QTableView>(lista, "DGRIDCLIENTE");
    if (!g) return r;
    // Reads columns 0 and 1 of each row in the model's order. A window without the grid gives an
    // empty list.
    for (int f = 0; f < g->model()->rowCount(); ++f)
        r << g->model()->index(f, 0).data().toString() + '|' +
                 g->model()->index(f, 1).data().toString();
    return r;
}

class UsuariosPrueba : public ::testing::Test {
protected:
    // The database is made once per suite; each test works on its own copy.
    static void SetUpTestSuite() {
        // The template lives in a suite-wide temporary folder, with settings pointed at a file
        // there. The schema is created and the company update steps are applied once. The
        // connection is then closed so that each test copies a finished database.
        plantilla_ = std::make_unique<QTemporaryDir>();
        platform::Settings::useFile(plantilla_->filePath(QStringLiteral("ajustes.ini")));
        platform::db::Connection cn(QStringLiteral("plantilla_usuarios"));
        cn.setDataFolder(plantilla_->path());
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
        schema::ActualizaBaseDatosEmpresa(cn, {});
        cn.close();
    }
    // Destroying the QTemporaryDir removes the template folder along with its database.
    static void TearDownTestSuite() { plantilla_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Each test points settings at its own folder and copies the template's master database
        // into it, so no test sees another's rows or settings.
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla_->path(), schema::kMasterDatabase, dir.path(),
                                    schema::kMasterDatabase, &error))
            << error.toStdString();
        // The session's connection is reused: closed, pointed at the copy, then reopened. The
        // windows under test query through the session, so this is the database they see.
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        cn.setDataFolder(dir.path());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
        // The copy must hold exactly one user, the administrator, active and with p_todo at 1,
        // before the test signs in as it.
        ASSERT_EQ(consulta("SELECT login, p_todo, activado FROM USUARIOS"),
                  QStringList{"ADMIN|1|1"});
        entra("ADMIN");
    }

    void TearDown() override {
        // The editor is a long-lived instance, so it is hidden explicitly. Every visible top-level
        // window is closed and pending deferred deletions are processed. The session's login,
        // rights and connection folder are then reset so the next test starts signed out.
        FrmUsuarios::Instancia()->hide();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto& s = shell::session();
        s.sUsuario.clear();
        s.PermisosUsuario.clear();
        s.cnBaseDatos.close();
        s.cnBaseDatos.setDataFolder(platform::db::Connection::defaultDataFolder());
    }

    // Signs in as `login`: the rights come from its row, as the sign-in loads them.
    void entra(const QString& login) {
        // The login must be set before CargaPermisosUsuario runs, because the rights are loaded
        // for whatever login the session holds at that moment.
        shell::session().sUsuario = login;
        shell::CargaPermisosUsuario();
    }

    // A user written straight into the table, with the given rights at 1.
    void usuario(const QString& login, const QString& nombre, const QStringList& derechos,
                 int activado = 1) {
        company::DatosUsuario d;
        d.login = login;
        // The password is the login in lower case, so tests can derive it. Each named right is
        // stored as 1, and anything other than Hecho from AgregaUsuario stops the test.
        d.password = login.toLower();
        d.nombre = nombre;
        d.activado = activado;
        for (const QString& r : derechos) d.derechos.insert(r, 1);
        ASSERT_EQ(company::AgregaUsuario(cn(), d), company::ResultadoUsuario::Hecho);
    }

    platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
    void ejecuta(const QString& sql, const platform::db::Params& params = {}) {
        // A failed statement stops the test and reports both the SQL and the connection's last
        // error.
        ASSERT_TRUE(cn().exec(sql, params)) << str(sql) << ": " << str(cn().lastError());
    }
    QStringList consulta(const QString& sql, const platform::db::Params& params = {}) {
        QStringList r;
        auto c = cn().query(sql, params);
        EXPECT_TRUE(c.ok()) << str(sql) << ": " << str(c.error());
        while (c.next()) {
            QStringList valores;
            for (int i = 0; i < c.columnCount(); ++i)
                valores << (c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i));
            r << valores.join('|');
        }
        return r;
    }
    QString password(const QString& login) {
        return cn().scalar("SELECT password FROM USUARIOS WHERE login = ?", {login})->toString();
    }
    // The right columns of a user that hold 1.
    QStringList concedidos(const QString& login) {
        QStringList r;
        auto c = cn().query("SELECT * FROM USUARIOS WHERE login = ?", {login});
        // A login with no row gives an empty list. The "p_" prefix is matched without regard to
        // case, and a right is listed only when its value is exactly 1.
        if (!c.next()) return r;
        for (int i = 0; i < c.columnCount(); ++i)
            if (c.columnName(i).startsWith("p_", Qt::CaseInsensitive) && c.integer(i) == 1)
                r << c.columnName(i);
        return r;
    }

    brwusuarios* abreLista() {
        lista = brwusuarios::Muestra();
        return lista;
    }
    FrmUsuarios* editor() { return FrmUsuarios::Instancia(); }
    void marca(const QString& columna, bool valor = true) {
        // Looks up the editor's checkbox for a rights column by name. If none exists, the test
        // stops and names the column.
        QCheckBox* c = editor()->CasillaDe(columna);
        ASSERT_NE(c, nullptr) << str(columna);
        c->setChecked(valor);
    }
    // Selects the list's row of `login`.
    void selecciona(const QString& login) {
        auto* g = control<QTableView>(lista, "DGRIDCLIENTE");
        // Every row whose login column equals the text becomes current in turn. No match leaves
        // the selection as it was.
        for (int f = 0; f < g->model()->rowCount(); ++f)
            if (g->model()->index(f, 0).data().toString() == login)
                g->setCurrentIndex(g->model()->index(f, 0));
    }

    QTemporaryDir dir;
    QPointer<brwusuarios> lista;

private:
    // Inline static, so SetUpTestSuite, each SetUp and TearDownTestSuite all share the same
    // template folder.
    static inline std::unique_ptr<QTemporaryDir> plantilla_;
};

}  // namespace pruebausuarios
