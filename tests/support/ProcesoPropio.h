// Work a test runs in a fresh process of its own binary: under limits the test process must
// not take (a file size limit, another user), with windows that a forked copy could not paint.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace test {

using TrabajoPropio = std::function<QByteArray(const QByteArray& entrada)>;

// Registers `trabajo` under `nombre`; meant for a namespace-scope initialiser.
bool registraTrabajoPropio(const char* nombre, TrabajoPropio trabajo);

// Runs the work registered as `nombre` in a new process of this binary with `entrada`; what it
// returned, or nullopt when the process failed.
std::optional<QByteArray> correEnProcesoPropio(const char* nombre, const QByteArray& entrada);

// Starts the work registered as `nombre` in a new process of this binary with `entrada` and the
// environment variables `entorno` added, and returns at once: the caller waits for it, or kills
// it; what the work returned is then leeProcesoPropio()'s.
std::unique_ptr<QProcess> arrancaProcesoPropio(const char* nombre, const QByteArray& entrada,
                                               const QMap<QString, QString>& entorno = {});
// The process that arrancaProcesoPropio() starts, not started yet: for a caller that sets more
// of it first (another user); start() runs it.
std::unique_ptr<QProcess> preparaProcesoPropio(const char* nombre, const QByteArray& entrada,
                                               const QMap<QString, QString>& entorno = {});
// What the work of a finished process returned; nullopt when it did not return.
std::optional<QByteArray> leeProcesoPropio(QProcess& proceso);

// For main(): when this process was started to run such work, runs it and returns true.
bool esProcesoPropio(int* codigo);

}  // namespace test
