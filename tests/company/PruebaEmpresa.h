// Ground of the company data window tests: a company database with the whole upgraded schema in
// a temporary data folder, the regime and origin catalogues, a signed-in operator, the window
// opened as the toolbar opens it, and readers of the stored rows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <ostream>

#include "company/forms/frmEmpresasuc.h"
#include "platform/Clock.h"
#include "platform/Db.h"
#include "schema/ActualizaBaseDatosEmpresa.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "seal/PruebaSat.h"
#include "shell/Session.h"
#include "support/Controles.h"
#include "support/MotorPrueba.h"
#include "support/ScriptedPrompt.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace pruebaempresa {

using test::teclea;

inline const QString kOtra = QStringLiteral("CFDIKESTA1");

// The master database with every schema step of the main window's load, made once per run and
// copied for each test (the steps take a while).
inline QString plantilla() {
    static QTemporaryDir carpeta;
    static const QString archivo = [] {
        platform::db::Connection db(QStringLiteral("plantilla_empresa"));
        db.setDataFolder(carpeta.path());
        const auto creada = schema::CreaBaseDeDatos(db);
        EXPECT_TRUE(creada.ok()) << creada.error.toStdString();
        EXPECT_TRUE(db.open(schema::kMasterDatabase));
        {
            test::ScriptedPrompt quieto;
            schema::ActualizaBaseDatosEmpresa(db, {});
            EXPECT_TRUE(quieto.shown().empty()) << quieto.messages().join('\n').toStdString();
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db.close();
        return carpeta.path();
    }();
    return archivo;
}

template <typename T = QWidget>
T* control(QWidget* ventana, const QString& nombre) {
    T* c = ventana ? ventana->findChild<T*>(nombre) : nullptr;
    EXPECT_NE(c, nullptr) << nombre.toStdString();
    return c;
}

// Typing, key by key, as the operator does.

// Pasting from the clipboard at the cursor.
inline void pega(QLineEdit* caja, const QString& texto) {
    QApplication::clipboard()->setText(texto);
    caja->paste();
}

class Empresa : public pruebasat::CarpetaPrueba {
protected:
    void SetUp() override {
        CarpetaPrueba::SetUp();
        datos = dir.filePath(QStringLiteral("datos"));
        ASSERT_TRUE(QDir().mkpath(datos));
        abreBase(schema::kMasterDatabase);
        auto& s = shell::session();
        s.sUsuario = QStringLiteral("OPERADOR");
        s.sNombrePc = QStringLiteral("PC-NOMINAS");
        platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(10, 30)));
    }

    void TearDown() override {
        cierraVentana();
        auto& s = shell::session();
        s.cnBaseDatos.close();
        s.cnBaseDatos.setDataFolder(platform::db::Connection::defaultDataFolder());
        s.sUsuario.clear();
        s.sNombrePc.clear();
        s.sBaseDatosEmpresa.clear();
        CarpetaPrueba::TearDown();
    }

    // Puts a copy of the upgraded database in the data folder under `nombre` and uses it, with
    // the regime and origin catalogues filled.
    void abreBase(const QString& nombre) {
        auto& cn = shell::session().cnBaseDatos;
        cn.close();
        // Copied before the connection is pointed at the folder: on the server a folder nobody
        // uses yet gets a whole copy of the template database, far sooner than a dump.
        QString error;
        ASSERT_TRUE(test::copiaBase(plantilla(), schema::kMasterDatabase, datos, nombre, &error))
            << error.toStdString();
        cn.setDataFolder(datos);
        QFile::setPermissions(cn.fileFor(nombre), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(cn.open(nombre)) << cn.lastError().toStdString();
        shell::session().sBaseDatosEmpresa = nombre;
        ejecuta(QStringLiteral("DELETE FROM CAT_REGIMENFISCAL"));
        ejecuta(QStringLiteral("DELETE FROM CAT_ORIGENRECURSO"));
        ejecuta(QStringLiteral(
            "INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES "
            "('601', 'General de Ley Personas Morales'), "
            "('603', 'Personas Morales con Fines no Lucrativos'), "
            "('612', 'Personas Físicas con Actividades Empresariales y Profesionales')"));
        ejecuta(
            QStringLiteral("INSERT INTO CAT_ORIGENRECURSO (C_ORIGENRECURSO, DESCRIPCION) VALUES "
                           "('IP', 'Ingresos propios'), ('IF', 'Ingreso federales'), "
                           "('IM', 'Ingresos mixtos')"));
    }

    platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

    void ejecuta(const QString& sql, const platform::db::Params& params = {}) {
        ASSERT_TRUE(cn().exec(sql, params))
            << sql.toStdString() << ": " << cn().lastError().toStdString();
    }

    // A stored company as the company creation leaves it, with a branch, both with the values
    // given as column = value pairs.
    void empresaGuardada(const QVariantMap& varsis, const QVariantMap& sucursal = {}) {
        QVariantMap v{{QStringLiteral("CONTRIBUYENTE"), QStringLiteral("ESCUELA KEMPER URGATE")},
                      {QStringLiteral("RFC"), QStringLiteral("EKU9003173C9")}};
        v.insert(varsis);
        inserta(QStringLiteral("VARSIS"), v);
        if (!sucursal.isEmpty()) inserta(QStringLiteral("SUCURSALES"), sucursal);
    }

    void inserta(const QString& tabla, const QVariantMap& valores) {
        QStringList marcas;
        platform::db::Params p;
        for (auto it = valores.begin(); it != valores.end(); ++it) {
            marcas << QStringLiteral("?");
            p.emplace_back(it.value());
        }
        ejecuta(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(tabla, valores.keys().join(','), marcas.join(',')),
                p);
    }

    // A table's rows, each as "COLUMN=value" pairs in column order; NULL reads <null>.
    QStringList volcado(const QString& tabla) {
        QStringList filas;
        // By the primary key: where a row sits in the file is one engine's matter (the server
        // moves an updated row).
        QStringList clave;
        for (const auto& i : cn().indexes(tabla))
            if (i.primary) clave = i.columns;
        if (clave.isEmpty()) clave << QStringLiteral("1");  // a table of one row (VARSIS)
        auto c =
            cn().query(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabla, clave.join(',')));
        EXPECT_TRUE(c.ok()) << c.error().toStdString();
        while (c.next()) {
            QStringList valores;
            for (int i = 0; i < c.columnCount(); ++i)
                valores << c.columnName(i).toUpper() + '=' +
                               (c.value(i).isNull() ? QStringLiteral("<null>") : c.text(i));
            filas << valores.join('|');
        }
        return filas;
    }

    // One stored value of the first row; <null> for NULL, <ninguna> without a row.
    QString valor(const QString& tabla, const QString& columna) {
        auto c = cn().query(QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(columna, tabla));
        EXPECT_TRUE(c.ok()) << c.error().toStdString();
        if (!c.next()) return QStringLiteral("<ninguna>");
        return c.value(0).isNull() ? QStringLiteral("<null>") : c.text(0);
    }

    long long filas(const QString& tabla) {
        const auto n = cn().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabla));
        return n ? n->toLongLong() : -1;
    }

    // The window as the toolbar shows it.
    frmEmpresasuc* abre() {
        ventana = frmEmpresasuc::Muestra();
        return ventana;
    }

    void cierraVentana() {
        if (ventana) ventana->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QLineEdit>
    T* c(const QString& nombre) {
        return control<T>(ventana, nombre);
    }

    QString texto(const QString& caja) {
        auto* w = c<QWidget>(caja);
        if (auto* l = qobject_cast<QLineEdit*>(w)) return l->text();
        if (auto* cb = qobject_cast<QComboBox*>(w)) return cb->currentText();
        return QStringLiteral("<no es caja>");
    }

    void pon(const QString& caja, const QString& valor) {
        if (auto* l = c(caja)) l->setText(valor);
    }

    void guarda() {
        if (auto* b = c<QPushButton>(QStringLiteral("CmdGuardar"))) b->click();
    }

    // The window's content for a valid new company, as an operator types it.
    void llenaEmpresaNueva() {
        pon(QStringLiteral("txtEmpresa"), QStringLiteral("KEMPER"));
        pon(QStringLiteral("txtDenominacion"), QStringLiteral("ESCUELA KEMPER URGATE"));
        pon(QStringLiteral("txtContribuyente"), QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"));
        pon(QStringLiteral("txtRFC"), QStringLiteral("EKU9003173C9"));
        pon(QStringLiteral("txtDireccion"), QStringLiteral("AV. REFORMA 100"));
        pon(QStringLiteral("txtColonia"), QStringLiteral("JUAREZ"));
        pon(QStringLiteral("txtCiudad"), QStringLiteral("CIUDAD DE MEXICO"));
        pon(QStringLiteral("txtDelegacion"), QStringLiteral("CUAUHTEMOC"));
        pon(QStringLiteral("txtEstado"), QStringLiteral("CIUDAD DE MEXICO"));
        pon(QStringLiteral("txtPais"), QStringLiteral("MEXICO"));
        pon(QStringLiteral("txtCP"), QStringLiteral("06600"));
        c<QComboBox>(QStringLiteral("CmbRfiscal"))->setCurrentIndex(0);
    }

    QString datos;
    QPointer<frmEmpresasuc> ventana;
};

}  // namespace pruebaempresa
