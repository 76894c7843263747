// Starting and reading the local PAC service.
#include "ServidorPac.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include "payroll/SatTools.h"
#include "support/PuertoCerrado.h"

namespace pruebapac {

// The static QTemporaryDir is created on the first call and lives until the process exits, so
// every server and test in the run shares one CA folder and each call returns the same path.
QString carpetaCa() {
    static QTemporaryDir dir;
    return dir.path();
}

int puertoCerrado() { return pruebas::puertoCerrado(); }

// `dir_` is declared before `archivoEstado_`, so it already exists when this initializer reads its
// path. A given `carpetaEstado` lets a later server read the stamps an earlier one issued into the
// same state file.
ServidorPac::ServidorPac(const QString& pac, const QJsonObject& esperado,
                         const QJsonArray& respuestas, const QString& caDir,
                         const QJsonObject& recuperacion, const QJsonObject& directorio,
                         const QString& carpetaEstado)
    : archivoEstado_(QDir(carpetaEstado.isEmpty() ? dir_.path() : carpetaEstado)
                         .filePath(QStringLiteral("timbres.json"))) {
    // The server writes its listening port into this file, and the loop below treats the file's
    // appearance as the sign that it is ready.
    const QString puerto = dir_.filePath(QStringLiteral("puerto"));
    const QJsonObject config{{"pac", pac},
                             {"ca_dir", caDir},
                             {"puerto", puerto},
                             {"bitacora", dir_.filePath(QStringLiteral("bitacora.jsonl"))},
                             {"csd", satprueba::carpetaSat() + QStringLiteral("/csd")},
                             {"esperado", esperado},
                             {"respuestas", respuestas},
                             {"recuperacion", recuperacion},
                             {"directorio", directorio},
                             {"estado", archivoEstado_},
                             {"conexiones", dir_.filePath(QStringLiteral("conexiones"))}};
    QFile f(dir_.filePath(QStringLiteral("config.json")));
    // A failed open records a test failure but does not stop the constructor, so the server then
    // starts with a config file that is missing or empty.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(config).toJson());
    f.close();
    // The server's stderr goes to the test's own output, while its stdout stays in the QProcess
    // buffer.
    proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the install script puts the server's libraries there.
    proceso_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(STAMPING_TEST_DIR "/servidor_pac.py"), f.fileName()});
    // Polls every 20 ms for at most 1500 rounds, about 30 seconds, and stops early if the
    // interpreter has already exited.
    for (int i = 0; i < 1500 && !QFile::exists(puerto); ++i) {
        if (proceso_.state() == QProcess::NotRunning) break;
        QThread::msleep(20);
    }
    QFile p(puerto);
    // If the port file never appeared, the failure is recorded and `puerto_` stays 0, because
    // reading an unopened file yields nothing.
    EXPECT_TRUE(p.open(QIODevice::ReadOnly)) << "the PAC service did not start";
    puerto_ = p.readAll().toInt();
}

// Waiting after the kill keeps the process from writing into `dir_` while QTemporaryDir deletes it
// as the members are destroyed.
ServidorPac::~ServidorPac() {
    proceso_.kill();
    proceso_.waitForFinished();
}

QString ServidorPac::direccion(const QString& ruta) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(puerto_).arg(ruta);
}

std::vector<Peticion> ServidorPac::peticiones() const {
    std::vector<Peticion> lista;
    QFile f(const_cast<QTemporaryDir&>(dir_).filePath(QStringLiteral("bitacora.jsonl")));
    // Before the server has logged anything, there is no file and the list is empty.
    if (!f.open(QIODevice::ReadOnly)) return lista;
    // The log holds one JSON object per line, so the blank piece after the final newline is
    // skipped.
    for (const QByteArray& linea : f.readAll().split('\n')) {
        if (linea.trimmed().isEmpty()) continue;
        // A line that is not valid JSON gives an empty object, and its request is listed with
        // empty strings and zeros.
        const QJsonObject o = QJsonDocument::fromJson(linea).object();
        Peticion p{o["ruta"].toString(),   o["soapAction"].toString(), o["tipo"].toString(),    {},
                   o["timbre"].toString(), o["conexion"].toInt(),      o["segundos"].toDouble()};
        for (const auto& v : o["problemas"].toArray()) p.problemas << v.toString();
        lista.push_back(p);
    }
    return lista;
}

int ServidorPac::conexiones() const {
    QFile f(const_cast<QTemporaryDir&>(dir_).filePath(QStringLiteral("conexiones")));
    // A missing counter file counts as zero connections.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toInt() : 0;
}

QJsonObject ServidorPac::estado() const {
    QFile f(archivoEstado_);
    // A missing or unreadable state file gives an empty object, so `emitidos()` returns 0 and
    // `uuidsEmitidos()` returns an empty list.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

int ServidorPac::emitidos() const { return estado()["emitidos"].toInt(); }

QStringList ServidorPac::uuidsEmitidos() const {
    QStringList uuids;
    const QJsonObject timbres = estado()["timbres"].toObject();
    // Takes the UUID of each entry under "timbres", in the object's key order.
    for (const auto& t : timbres) uuids << t.toObject()["UUID"].toString();
    return uuids;
}

}  // namespace pruebapac
