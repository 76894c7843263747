// Starting and reading the local update service.
#include "ServidorActualizacion.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace pruebaactualizacion {

// Each call returns the same path, because the function-local static QTemporaryDir is created on
// the first call and lives until the program exits.
QString carpetaCaConfiable() {
    static QTemporaryDir dir;
    return dir.path();
}

// This is a separate static from the one in carpetaCaConfiable, so the two folders always differ.
QString carpetaCaAjena() {
    static QTemporaryDir dir;
    return dir.path();
}

// The constructor writes the script's JSON config into its own temporary folder, starts the
// script, then blocks until the script writes its port to the file named under "puerto". The
// "bitacora" path is the log that peticiones() reads back.
ServidorActualizacion::ServidorActualizacion(const QJsonObject& rutas, const QString& caDir) {
    const QString puerto = dir_.filePath(QStringLiteral("puerto"));
    const QJsonObject config{{"ca_dir", caDir},
                             {"puerto", puerto},
                             {"bitacora", dir_.filePath(QStringLiteral("bitacora.jsonl"))},
                             {"rutas", rutas}};
    QFile f(dir_.filePath(QStringLiteral("config.json")));
    // EXPECT rather than ASSERT because googletest's fatal assertions cannot be used in a
    // constructor, so a failure is recorded and construction goes on.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(config).toJson());
    f.close();
    proceso_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's interpreter: the install script puts the server's libraries there.
    proceso_.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(MAINTENANCE_TEST_DIR "/servidor_actualizacion.py"), f.fileName()});
    // This polls at most 1500 times with 20 ms sleeps, about 30 s, and stops early once the port
    // file appears or the process has exited.
    for (int i = 0; i < 1500 && !QFile::exists(puerto); ++i) {
        if (proceso_.state() == QProcess::NotRunning) break;
        QThread::msleep(20);
    }
    QFile p(puerto);
    // If the file never appeared, readAll on the unopened file gives empty bytes, toInt gives 0,
    // and base() then points at port 0.
    EXPECT_TRUE(p.open(QIODevice::ReadOnly)) << "the update service did not start";
    puerto_ = p.readAll().toInt();
}

// The process is killed and waited for before the members, including the temporary folder, are
// destroyed.
ServidorActualizacion::~ServidorActualizacion() {
    proceso_.kill();
    proceso_.waitForFinished();
}

QString ServidorActualizacion::base() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(puerto_);
}

// The log has one JSON object per line. Blank lines are skipped, a missing log gives an empty
// list, and a line that is not valid JSON yields a Peticion of empty fields.
QList<Peticion> ServidorActualizacion::peticiones() const {
    QList<Peticion> lista;
    QFile f(const_cast<QTemporaryDir&>(dir_).filePath(QStringLiteral("bitacora.jsonl")));
    if (!f.open(QIODevice::ReadOnly)) return lista;
    for (const QByteArray& linea : f.readAll().split('\n')) {
        if (linea.trimmed().isEmpty()) continue;
        const QJsonObject o = QJsonDocument::fromJson(linea).object();
        lista.push_back({o["metodo"].toString(), o["ruta"].toString(), o["cuerpo"].toString(),
                         o["cabeceras"].toObject()});
    }
    return lista;
}

}  // namespace pruebaactualizacion
