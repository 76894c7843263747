// A database server for the tests that need one: the server of VELSARIO_TEST_PG (a libpq
// connection string of a login that may create roles and databases), with a login and a
// server database of the test's own, both dropped at the end.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <optional>

#include "platform/DbServer.h"
#include "platform/Settings.h"
#include "shell/TOLVEXServidor.h"
#include "support/MotorPrueba.h"

namespace servidorprueba {

inline const char* const kVariable = "VELSARIO_TEST_PG";

// Skips the test (with the reason) when no server is named; fails it when the one named
// cannot be used.
#define VELSARIO_REQUIERE_SERVIDOR(servidor)                                                      \
    do {                                                                                          \
        if (qEnvironmentVariableIsEmpty(servidorprueba::kVariable))                               \
            GTEST_SKIP() << "needs a database server: set VELSARIO_TEST_PG (scripts/pg-cluster)"; \
        QString por_que_no;                                                                       \
        ASSERT_TRUE((servidor).prepara(&por_que_no)) << por_que_no.toStdString();                 \
    } while (0)

class ServidorPrueba {
public:
    ServidorPrueba() = default;
    ServidorPrueba(const ServidorPrueba&) = delete;
    ServidorPrueba& operator=(const ServidorPrueba&) = delete;
    ~ServidorPrueba() { limpia(); }

    // Makes the login and its database; false with the reason when the server cannot be used.
    bool prepara(QString* error) {
        const auto a = platform::db::ServerAddress::fromConnectionString(
            QString::fromLocal8Bit(qgetenv(kVariable)), error);
        if (!a) return false;
        admin = *a;
        static QAtomicInt n;
        const QString nombre =
            QStringLiteral("velsario_t%1_%2").arg(::getpid()).arg(n.fetchAndAddRelaxed(1));
        usuario = nombre;
        base = nombre;
        password = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The dialog reaches the server over TCP: a socket folder in the box would name the
        // embedded files.
        host = admin.host.startsWith(u'/') ? QStringLiteral("127.0.0.1") : admin.host;
        if (!ejecuta(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(usuario, password),
                     error))
            return false;
        creado = true;
        if (!ejecuta(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(base, usuario), error))
            return false;
        // The program finds its server database in the settings.
        platform::Settings::setValue("VELSARIO", TOLVEX::kAjusteBaseServidor, base);
        return true;
    }

    // What the operator types in the server box.
    QString caja() const { return QStringLiteral("%1:%2").arg(host).arg(admin.port); }

    platform::db::ServerAddress direccion() const {
        platform::db::ServerAddress a = admin;
        a.host = host;
        a.login = usuario;
        a.password = password;
        a.database = base;
        return a;
    }

    // The schemas of the test's server database: the program's databases, lower case.
    QStringList esquemas() {
        QStringList r;
        consulta(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' "
                                "AND nspname NOT IN ('information_schema', 'public') ORDER BY 1"),
                 &r);
        return r;
    }

    // One column of a query run in the test's server database as the test's login.
    bool consulta(const QString& sql, QStringList* filas, QString* error = nullptr) {
        bool ok = false;
        {
            QSqlDatabase db =
                test::abrePostgres(QStringLiteral("servidorprueba-consulta"), direccion());
            QSqlQuery q(db);
            ok = db.isOpen() && q.exec(sql);
            if (!ok && error) *error = (db.isOpen() ? q.lastError() : db.lastError()).text();
            while (ok && q.next()) *filas << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("servidorprueba-consulta"));
        return ok;
    }

    // A statement run in the test's server database as the test's login.
    bool ejecutaEnBase(const QString& sql, QString* error = nullptr) {
        QStringList nada;
        return consulta(sql, &nada, error);
    }

    platform::db::ServerAddress admin;
    QString host, usuario, password, base;

private:
    bool ejecuta(const QString& sql, QString* error) {
        bool ok = false;
        {
            QSqlDatabase db = test::abrePostgres(QStringLiteral("servidorprueba-admin"), admin);
            QSqlQuery q(db);
            ok = db.isOpen() && q.exec(sql);
            if (!ok && error)
                *error = QStringLiteral("%1: %2").arg(
                    sql.section(u' ', 0, 2), (db.isOpen() ? q.lastError() : db.lastError()).text());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("servidorprueba-admin"));
        return ok;
    }

    void limpia() {
        if (!creado) return;
        ejecuta(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(base), nullptr);
        ejecuta(QStringLiteral("DROP ROLE IF EXISTS %1").arg(usuario), nullptr);
        creado = false;
    }

    bool creado = false;
};

}  // namespace servidorprueba
