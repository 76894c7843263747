// Work a test runs in a fresh process of its own binary.
#include "support/ProcesoPropio.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>

namespace test {

namespace {

// This variable is set in the child's environment, and its presence is what makes
// esProcesoPropio() take over main().
const char* const kNombre = "VELSARIO_TEST_OWN_PROCESS";
const char* const kEntrada = "VELSARIO_TEST_OWN_PROCESS_INPUT";
// The marker lets the child print other output first: the result is whatever follows the last
// marker.
const QByteArray kMarca = "@@resultado@@";

QMap<QByteArray, TrabajoPropio>& trabajos() {
    // A function-local static is built on first call, so registrations made from namespace-scope
    // initialisers in other files find it ready, whatever their order.
    static QMap<QByteArray, TrabajoPropio> t;
    return t;
}

}  // namespace

bool registraTrabajoPropio(const char* nombre, TrabajoPropio trabajo) {
    // A second registration under the same name replaces the first.
    trabajos().insert(nombre, std::move(trabajo));
    return true;
}

std::unique_ptr<QProcess> preparaProcesoPropio(const char* nombre, const QByteArray& entrada,
                                               const QMap<QString, QString>& entorno) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kNombre), QLatin1String(nombre));
    // The input is Base64-encoded so that any bytes can travel in an environment variable.
    env.insert(QLatin1String(kEntrada), QString::fromLatin1(entrada.toBase64()));
    for (auto it = entorno.begin(); it != entorno.end(); ++it) env.insert(it.key(), it.value());
    p->setProcessEnvironment(env);
    // The child's stderr goes to the test's stderr; only stdout is read back.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setProgram(QCoreApplication::applicationFilePath());
    return p;
}

std::unique_ptr<QProcess> arrancaProcesoPropio(const char* nombre, const QByteArray& entrada,
                                               const QMap<QString, QString>& entorno) {
    auto p = preparaProcesoPropio(nombre, entrada, entorno);
    p->start();
    return p;
}

std::optional<QByteArray> leeProcesoPropio(QProcess& p) {
    // A crash or any nonzero exit, such as 125 from OtroUsuario's child, gives nullopt.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    const QByteArray salida = p.readAllStandardOutput();
    const qsizetype i = salida.lastIndexOf(kMarca);
    if (i < 0) return std::nullopt;
    return QByteArray::fromBase64(salida.mid(i + kMarca.size()).trimmed());
}

std::optional<QByteArray> correEnProcesoPropio(const char* nombre, const QByteArray& entrada) {
    const auto p = arrancaProcesoPropio(nombre, entrada);
    if (!p->waitForFinished(120000)) return std::nullopt;
    return leeProcesoPropio(*p);
}

bool esProcesoPropio(int* codigo) {
    const QByteArray nombre = qgetenv(kNombre);
    if (nombre.isEmpty()) return false;
    const auto t = trabajos().find(nombre);
    if (t == trabajos().end()) {
        *codigo = 2;
        return true;
    }
    const QByteArray salida = (*t)(QByteArray::fromBase64(qgetenv(kEntrada)));
    // A work returning "7" prints @@resultado@@Nw== and a newline, flushed at once.
    std::fputs((kMarca + salida.toBase64() + '\n').constData(), stdout);
    std::fflush(stdout);
    *codigo = 0;
    return true;
}

}  // namespace test
