// Ground of the employee catalogue tests: a company database with its payroll catalogues in a
// temporary data folder on the session's connection, a signed-in operator, a fixed date, and
// the editor's boxes by name.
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
#include <QTemporaryDir>
#include <memory>

#include "catalogs/forms/FrmDatosTrabajador.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "platform/Settings.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/MotorPrueba.h"

namespace pruebatrabajadores {

using test::pulsa;
using test::str;
using test::teclea;

// Wednesday 4 June 2025.
inline const QDate kHoy(2025, 6, 4);

template <typename T = QWidget>
T* control(QWidget* ventana, const QString& nombre) {
    T* c = ventana->findChild<T*>(nombre);
    EXPECT_NE(c, nullptr) << str(nombre);
    return c;
}

// Types `texto` into a box key by key, as an operator does.

// The text box or the list's edit line of `caja`.
inline QLineEdit* linea(QWidget* ventana, const QString& caja) {
    QWidget* w = control(ventana, caja);
    if (auto* lista = qobject_cast<QComboBox*>(w)) return lista->lineEdit();
    return qobject_cast<QLineEdit*>(w);
}

// Empties the box and types `texto` into it.
inline void escribe(QWidget* ventana, const QString& caja, const QString& texto) {
    QLineEdit* l = linea(ventana, caja);
    if (!l) return;
    l->clear();
    teclea(l, texto);
}

// Puts `texto` into the box as the program would (no keystroke filter).
inline void pon(QWidget* ventana, const QString& caja, const QString& texto) {
    if (QLineEdit* l = linea(ventana, caja)) l->setText(texto);
}

inline QString texto(QWidget* ventana, const QString& caja) {
    QWidget* w = control(ventana, caja);
    if (auto* lista = qobject_cast<QComboBox*>(w)) return lista->currentText();
    if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
    return {};
}

// Whether the box holds the focus of its window (a list's edit line counts as the list).
inline bool enfocada(QWidget* ventana, const QString& caja) {
    QWidget* w = control(ventana, caja);
    QWidget* f = ventana->focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}

inline bool amarilla(QWidget* ventana, const QString& caja) {
    return control(ventana, caja)->palette().color(QPalette::Base) == QColor(255, 255, 128);
}

class TrabajadoresPrueba : public ::testing::Test {
protected:
    // The company database is made once, with the whole load's schema and the catalogues a
    // company imports from the SAT; each test works on its own copy.
    static void SetUpTestSuite() {
        plantilla_ = std::make_unique<QTemporaryDir>();
        platform::db::Connection cn(QStringLiteral("plantilla_trabajadores"));
        cn.setDataFolder(plantilla_->path());
        platform::Settings::useFile(plantilla_->filePath(QStringLiteral("ajustes.ini")));
        ASSERT_TRUE(schema::CreaBaseDeDatos(cn).ok());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
        schema::ActualizaBaseDatosEmpresa(cn, {});
        const char* filas[] = {
            "INSERT INTO CAT_TIPOCONTRATO (C_TIPOCONTRATO, DESCRIPCION) VALUES "
            "('01', 'Contrato de trabajo por tiempo indeterminado'), ('03', 'Contrato de "
            "trabajo por tiempo determinado')",
            "INSERT INTO CAT_TIPOJORNADA (C_TIPOJORNADA, DESCRIPCION) VALUES ('01', 'Diurna'), "
            "('02', 'Nocturna')",
            "INSERT INTO CAT_PERIODICIDADPAGO (C_PERIODICIDADPAGO, DESCRIPCION) VALUES "
            "('04', 'Quincenal'), ('05', 'Mensual')",
            "INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES "
            "('JAL', 'MEX', 'Jalisco'), ('CMX', 'MEX', 'Ciudad de México')",
            "INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES "
            "('03', 'Transferencia electrónica de fondos'), ('99', 'Por definir')",
        };
        for (const char* sql : filas) ASSERT_TRUE(cn.exec(QString::fromUtf8(sql))) << sql;
        cn.close();
    }
    static void TearDownTestSuite() { plantilla_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::Settings::useFile(dir.filePath(QStringLiteral("ajustes.ini")));
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla_->path(), schema::kMasterDatabase, dir.path(),
                                    schema::kMasterDatabase, &error))
            << error.toStdString();
        reabre();
        platform::Clock::set(QDateTime(kHoy, QTime(10, 0)));
        auto& s = shell::session();
        s.sUsuario = QStringLiteral("OPERADOR");
        derechos({QStringLiteral("p_todo")});
    }

    void TearDown() override {
        auto& s = shell::session();
        s.sUsuario.clear();
        s.PermisosUsuario.clear();
        s.cnBaseDatos.close();
        s.cnBaseDatos.setDataFolder(platform::db::Connection::defaultDataFolder());
        platform::Clock::reset();
    }

    // Opens the connection on the test's copy, as the program's start does.
    void reabre() {
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        cn.setDataFolder(dir.path());
        ASSERT_TRUE(cn.open(schema::kMasterDatabase)) << str(cn.lastError());
    }

    // The signed-in operator's rights: exactly these are 1.
    void derechos(const QStringList& concedidos) {
        auto& p = shell::session().PermisosUsuario;
        p.clear();
        for (const QString& d : concedidos) p.set(d, 1);
    }

    platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
    void ejecuta(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(cn().exec(sql, params)) << str(sql) << ": " << str(cn().lastError());
    }
    // The first column of the first row as text; "<none>" without a row, "<null>" for NULL.
    QString uno(const QString& sql, const platform::db::Params& params = {}) {
        auto c = cn().query(sql, params);
        EXPECT_TRUE(c.ok()) << str(c.error());
        if (!c.next()) return QStringLiteral("<none>");
        return c.value(0).isNull() ? QStringLiteral("<null>") : c.text(0);
    }
    long long cuenta(const QString& tabla) {
        return cn().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + tabla)->toLongLong();
    }
    // The first row's columns joined by '|', "<null>" for NULL, "<none>" without a row. The
    // numbers of decimal and money columns as their value reads, without the scale's trailing
    // zeros that one engine writes and the other does not.
    QString fila(const QString& sql, const platform::db::Params& params = {}) {
        auto c = cn().query(sql, params);
        EXPECT_TRUE(c.ok()) << str(c.error());
        if (!c.next()) return QStringLiteral("<none>");
        static const QRegularExpression decimal(QStringLiteral(R"(^-?[0-9]+\.[0-9]*$)"));
        QStringList valores;
        for (int i = 0; i < c.columnCount(); ++i) {
            QString v = c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i);
            const auto info = cn().columnInfo(QStringLiteral("TRABAJADORES"), c.columnName(i));
            const bool numerica = info && (info->dataType == QLatin1String("money") ||
                                           info->dataType == QLatin1String("decimal"));
            if (numerica && decimal.match(v).hasMatch()) {
                while (v.endsWith(u'0')) v.chop(1);
                if (v.endsWith(u'.')) v.chop(1);
            }
            valores << v;
        }
        return valores.join(u'|');
    }

    // An editor for a new employee, loaded and shown.
    std::unique_ptr<FrmDatosTrabajador> abreAlta() {
        auto f = std::make_unique<FrmDatosTrabajador>();
        f->Accion = 1;
        f->Form_Load();
        f->show();
        QApplication::processEvents();
        return f;
    }

    // Fills every box the save requires, as an operator types it; the lists keep the entries
    // the load chose.
    static void llenaValido(QWidget* f) {
        escribe(f, QStringLiteral("txtNombreCliente"), QStringLiteral("JUAN PEREZ LOPEZ"));
        escribe(f, QStringLiteral("txtRFC"), QStringLiteral("PELJ800101AB1"));
        escribe(f, QStringLiteral("txtDireccion"), QStringLiteral("AV JUAREZ 100"));
        escribe(f, QStringLiteral("txtColonia"), QStringLiteral("CENTRO"));
        escribe(f, QStringLiteral("txtCiudad"), QStringLiteral("GUADALAJARA"));
        escribe(f, QStringLiteral("txtEstado"), QStringLiteral("JALISCO"));
        escribe(f, QStringLiteral("txtCodigoPostal"), QStringLiteral("44100"));
        escribe(f, QStringLiteral("TxtNumEmpleado"), QStringLiteral("0001"));
        escribe(f, QStringLiteral("TxtCURP"), QStringLiteral("PELJ800101HJCRPN09"));
        escribe(f, QStringLiteral("CmbSindicalizado"), QStringLiteral("No"));
        escribe(f, QStringLiteral("CmbClavEntFed"), QStringLiteral("JAL"));
    }

    QTemporaryDir dir;

private:
    static inline std::unique_ptr<QTemporaryDir> plantilla_;
};

}  // namespace pruebatrabajadores
