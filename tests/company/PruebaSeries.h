// Ground of the series registry tests: a company with its taxpayer and a branch, a signed-in
// operator with chosen rights, the windows' controls by name, and typing into them.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Clock.h"
#include "schema/ActualizaTablaUsuarios.h"
#include "seal/ClaveLlave.h"
#include "seal/PruebaSat.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "support/Controles.h"

namespace pruebaseries {

using test::pulsa;
using test::teclea;

inline const QString kEku = QStringLiteral("ESCUELA KEMPER URGATE SA DE CV");

template <typename T = QWidget>
T* control(QWidget* ventana, const QString& nombre) {
    T* c = ventana->findChild<T*>(nombre);
    EXPECT_NE(c, nullptr) << nombre.toStdString();
    return c;
}

inline QString texto(QWidget* ventana, const QString& caja) {
    auto* c = control<QLineEdit>(ventana, caja);
    return c ? c->text() : QString();
}

class EmpresaSeries : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        ejecuta(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC) VALUES (?, ?)"),
                {kEku, QStringLiteral("EKU9003173C9")});
        ejecuta(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL) VALUES ('MATRIZ')"));
        salida = ruta(QStringLiteral("xml"));
        QDir().mkpath(salida);
        platform::Clock::set(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
        auto& s = shell::session();
        s.sUsuario = QStringLiteral("OPERADOR");
        schema::ActualizaTablaUsuarios(cn());
        derechos({QStringLiteral("p_todo")});
    }
    void TearDown() override {
        auto& s = shell::session();
        s.sUsuario.clear();
        s.PermisosUsuario.clear();
        EmpresaPrueba::TearDown();
    }
    // The signed-in operator holds exactly these rights, in USUARIOS as in the session.
    void derechos(const QStringList& concedidos) {
        ejecuta(QStringLiteral("DELETE FROM USUARIOS WHERE login = ?"),
                {shell::session().sUsuario});
        QStringList columnas = {QStringLiteral("login"), QStringLiteral("password"),
                                QStringLiteral("sucursal"), QStringLiteral("Activado")};
        platform::db::Params valores = {shell::session().sUsuario, QStringLiteral("-"), 1, 1};
        for (const QString& c : shell::ColumnasPermisos()) {
            columnas << c;
            valores.push_back(concedidos.contains(c, Qt::CaseInsensitive) ? 1 : 0);
        }
        ejecuta(QStringLiteral("INSERT INTO USUARIOS (%1) VALUES (%2)")
                    .arg(columnas.join(QLatin1Char(',')),
                         QStringList(columnas.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                valores);
        shell::CargaPermisosUsuario();
    }
    // A stored series with the EKU files in the program folder, as a save leaves it.
    void serieGuardada(const QString& serie, const QString& ruta = QString()) {
        instala(QStringLiteral("EKU9003173C9.cer"));
        instala(QStringLiteral("EKU9003173C9.key"));
        ejecuta(
            QStringLiteral("INSERT INTO CLAFIEL (SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, ARCHIVOCER, "
                           "CLAVE, RUTA, SERIE, SERVIDOR, CERTIFICADO) VALUES ('MATRIZ', "
                           "'Nominas', 'EKU9003173C9.key', 'EKU9003173C9.cer', ?, ?, ?, ?, "
                           "'30001000000500003416')"),
            {seal::GuardaClaveLlave(pruebasat::kPassword), ruta.isEmpty() ? salida : ruta, serie,
             ruta.isEmpty() ? salida : ruta});
    }
    QString valor(const QString& columna, const QString& serie) {
        const auto v = cn().scalar(
            QStringLiteral("SELECT %1 FROM CLAFIEL WHERE SERIE = ?").arg(columna), {serie});
        return v ? v->toString() : QStringLiteral("<ninguna>");
    }
    long long series() {
        const auto v = cn().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL"));
        return v ? v->toLongLong() : -1;
    }

    QString salida;
};

}  // namespace pruebaseries
