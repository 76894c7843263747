// Ground of the payroll catalogue tests: a company database after the main window's schema
// steps (payroll catalogues seeded) in a temporary data folder on the session's connection, and
// the windows' controls by name.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/MotorPrueba.h"

namespace pruebacatalogos {

using test::control;
using test::pulsa;
using test::str;
using test::teclea;

// Clears the box and then passes the text to teclea rather than setText, so the box's own input
// filtering applies, e.g. "6a-7" typed into a job risk key reads "67"; a missing box is skipped
// silently.
inline void escribe(QWidget* ventana, const QString& caja, const QString& texto) {
    if (auto* l = control<QLineEdit>(ventana, caja)) {
        l->clear();
        teclea(l, texto);
    }
}

// Gives an empty string when no line edit of that name exists, so a wrong name reads as an empty
// box.
inline QString texto(QWidget* ventana, const QString& caja) {
    auto* l = control<QLineEdit>(ventana, caja);
    return l ? l->text() : QString();
}

// Precondition: the control must exist, since its result is dereferenced directly; true only when
// the Base colour is exactly RGB 255, 255, 128.
inline bool amarilla(QWidget* ventana, const QString& caja) {
    return control(ventana, caja)->palette().color(QPalette::Base) == QColor(255, 255, 128);
}

// The rows a list's grid shows, each as its cells joined by '|', hidden columns left out.
inline QStringList filas(QWidget* ventana, const QString& grid) {
    QStringList r;
    auto* g = control<QTableView>(ventana, grid);
    // A missing grid yields no rows rather than failing.
    if (!g) return r;
    const auto* m = g->model();
    // Reads the model, not the painted view, so every row counts, whether or not it is scrolled
    // into sight.
    for (int f = 0; f < m->rowCount(); ++f) {
        QStringList celdas;
        for (int c = 0; c < m->columnCount(); ++c)
            if (!g->isColumnHidden(c)) celdas << m->index(f, c).data().toString();
        // A row whose visible cells are 999 and Mi Banco becomes "999|Mi Banco".
        r << celdas.join('|');
    }
    return r;
}

// Visible header texts in column order, skipping hidden columns by the same rule as filas, so each
// entry lines up with the cells of a row.
inline QStringList encabezados(QWidget* ventana, const QString& grid) {
    QStringList r;
    auto* g = control<QTableView>(ventana, grid);
    if (!g) return r;
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (!g->isColumnHidden(c)) r << g->model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

// Fixture shared by the catalogue tests: a seeded template database built once per suite, then a
// fresh copy opened on the session connection for each test, with the clock pinned.
class CatalogosPrueba : public ::testing::Test {
protected:
    // The company database is made once per suite; each test works on its own copy.
    static void SetUpTestSuite() {
        // The template folder outlives each test and is deleted in TearDownTestSuite.
        plantilla_ = std::make_unique<QTemporaryDir>();
        // A separately named connection, so building the template leaves the session connection
        // untouched.
        platform::db::Connection cn(QStringLiteral("plantilla_catalogos"));
        cn.setDataFolder(plantilla_->path());
        // Settings go to a file inside the template folder before the database is created, so the
        // schema steps write nowhere else.
        platform::Settings::useFile(plantilla_->filePath(QStringLiteral("ajustes.ini")));
        // Order matters: create the database, open the master database, then run the company
        // update, which seeds the payroll catalogues.
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
        schema::ActualizaBaseDatosEmpresa(cn, {});
        // Closed so the database files can be copied by each test's SetUp.
        cn.close();
    }
    static void TearDownTestSuite() { plantilla_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own settings file, so values written by one test are never seen by
        // the next.
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla_->path(), schema::kMasterDatabase, dir.path(),
                                    schema::kMasterDatabase, &error))
            << error.toStdString();
        // The session connection is closed before its data folder changes and reopened afterwards,
        // so it points at this test's copy.
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        cn.setDataFolder(dir.path());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
        // Every test runs with the clock fixed at 4 June 2025, 10:00.
        platform::Clock::set(QDateTime(QDate(2025, 6, 4), QTime(10, 0)));
    }

    void TearDown() override {
        // Closes every visible top-level window, including dialogs left open by a failed test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) w->close();
        // Delivers pending deferred deletions now, so widgets released with deleteLater are
        // destroyed before the connection closes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        // Restores the default data folder and the real clock, so nothing from the test leaks into
        // later suites.
        cn.setDataFolder(platform::db::Connection::defaultDataFolder());
        platform::Clock::reset();
    }

    platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
    // ASSERT inside a helper returns only from the helper; the calling test goes on after the
    // failure is reported.
    void ejecuta(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(cn().exec(sql, params)) << str(sql) << ": " << str(cn().lastError());
    }
    // Each row of the query as its values joined by '|'; NULL reads "<null>".
    QStringList consulta(const QString& sql, const platform::db::Params& params = {}) {
        QStringList r;
        auto c = cn().query(sql, params);
        // EXPECT rather than ASSERT: a failing query is reported and yields an empty list, and the
        // test continues.
        EXPECT_TRUE(c.ok()) << str(sql) << ": " << str(c.error());
        while (c.next()) {
            QStringList valores;
            for (int i = 0; i < c.columnCount(); ++i)
                valores << (c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i));
            r << valores.join('|');
        }
        return r;
    }
    // consulta() over the columns of `tabla`, its decimal and money columns as their value reads,
    // without the scale's trailing zeros that one engine writes and the other does not.
    QStringList consultaDe(const QString& tabla, const QString& sql) {
        QStringList r;
        auto c = cn().query(sql);
        EXPECT_TRUE(c.ok()) << str(sql) << ": " << str(c.error());
        // Matches only plain decimals with a point, such as "-12.50"; integers like "100" have no
        // point and keep their zeros.
        static const QRegularExpression decimal(QStringLiteral(R"(^-?[0-9]+\.[0-9]*$)"));
        while (c.next()) {
            QStringList valores;
            for (int i = 0; i < c.columnCount(); ++i) {
                QString v = c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i);
                // Column info is looked up per cell by column name; a column unknown to tabla, or
                // of another type, is left as read.
                const auto info = cn().columnInfo(tabla, c.columnName(i));
                if (info &&
                    (info->dataType == QLatin1String("money") ||
                     info->dataType == QLatin1String("decimal")) &&
                    decimal.match(v).hasMatch()) {
                    while (v.endsWith(u'0')) v.chop(1);
                    if (v.endsWith(u'.')) v.chop(1);
                }
                valores << v;
            }
            r << valores.join('|');
        }
        return r;
    }
    long long cuenta(const QString& tabla) {
        // The table name is pasted straight into the SQL, so it must be a plain table name.
        return cn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla)->toLongLong();
    }

    // This test's data folder and settings file, removed when the fixture is destroyed.
    QTemporaryDir dir;

private:
    // Static and shared by every test in the suite; filled by SetUpTestSuite and freed by
    // TearDownTestSuite.
    static inline std::unique_ptr<QTemporaryDir> plantilla_;
};

}  // namespace pruebacatalogos
