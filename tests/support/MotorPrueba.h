// The engine the suite runs on. Without VELSARIO_TEST_PG, the embedded engine's files in each
// test's data folder; with it (a libpq connection string of a server where the tests may create
// and drop databases), every data folder a connection is given becomes a database of that
// server of its own, made on first use and dropped when the test process ends.
#pragma once

#include <QSqlDatabase>
#include <QString>

#include "platform/DbServer.h"

namespace test {

// Called once by the test entry point, before any test. False, with the reason in `error`,
// when VELSARIO_TEST_PG is set and its server cannot be used: the suite must then fail.
bool preparaMotorPrueba(QString* error);
// Drops what preparaMotorPrueba() and the tests made on the server.
void terminaMotorPrueba();

// True when the suite runs on the server.
bool enServidor();
// Keeps `carpeta`'s databases in its files even when the suite runs on the server: for the
// tests that set both engines side by side.
void mantieneArchivos(const QString& carpeta);

// Puts a copy of database `base` of folder `origen` in folder `destino` as `nombre`, replacing
// one of that name: the file on the embedded engine, the schema on the server. For the fixtures
// that build a database once and hand each test a copy. The source must not be in the middle
// of a write. False with the reason in `error`.
bool copiaBase(const QString& origen, const QString& base, const QString& destino,
               const QString& nombre, QString* error = nullptr);

// A connection of the driver's own, named `conexion`, to the server `a` names, opened: for the
// harness and the tests that act as the server's administrator.
QSqlDatabase abrePostgres(const QString& conexion, const platform::db::ServerAddress& a);

}  // namespace test

// Skips a test that only makes sense on the embedded engine, saying why.
#define SOLO_MOTOR_EMBEBIDO(razon)                                                        \
    do {                                                                                  \
        if (::test::enServidor()) GTEST_SKIP() << "Solo en el motor embebido: " << razon; \
    } while (0)
