// DFACTURE's service of the stamping tests, started on 127.0.0.1 for a benchmark.
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "platform/Db.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "stamping/AjustesPac.h"

// DFACTURE's service on 127.0.0.1 (the stamping tests' own), stamping every document it gets
// with the SAT's test certificate; the company's settings and directory pointed at it. Its
// answer time is its own process's, outside this one's; it says how long it took over each
// request, and how many connections it accepted.
class PacLocal {
public:
    explicit PacLocal(platform::db::Connection& cn) {
        const QString puerto = dir_.filePath(QStringLiteral("puerto"));
        const QJsonObject config{
            {"pac", "DFACTURE"},
            {"ca_dir", dir_.path()},
            {"puerto", puerto},
            {"bitacora", dir_.filePath(QStringLiteral("bitacora.jsonl"))},
            {"conexiones", dir_.filePath(QStringLiteral("conexiones"))},
            {"csd", QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd")},
            {"esperado",
             QJsonObject{{"soapAction", "http://tempuri.org/IWSTimbradoSOAP/TimbrarCFDI33"},
                         {"espacio", "http://tempuri.org/"},
                         {"usuario", "REVENDEDOR1"},
                         {"password", "Secreta1"}}},
            {"respuestas", QJsonArray{QJsonObject{{"tipo", "100"}}}},
            {"recuperacion", QJsonObject{}},
            {"directorio", QJsonObject{}}};
        QFile f(dir_.filePath(QStringLiteral("config.json")));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(QJsonDocument(config).toJson());
        f.close();
        // Debian's interpreter: the install script puts the server's libraries there.
        proceso_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(STAMPING_TEST_DIR "/servidor_pac.py"), f.fileName()});
        for (int i = 0; i < 1500 && !QFile::exists(puerto); ++i) {
            if (proceso_.state() == QProcess::NotRunning) return;
            QThread::msleep(20);
        }
        QFile p(puerto);
        if (!p.open(QIODevice::ReadOnly)) return;
        const int numero = p.readAll().toInt();
        using namespace stamping;
        platform::secrets::setKeyFile(dir_.filePath(QStringLiteral("clave")));
        platform::tls::setExtraCaFile(dir_.filePath(QStringLiteral("ca.pem")));
        platform::Settings::setValue(
            kSeccionAjustes, kAjusteDfactureDireccion,
            QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(numero));
        platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureEspacio,
                                     QStringLiteral("http://tempuri.org/"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteDfactureUsuario,
                                     QStringLiteral("REVENDEDOR1"));
        listo_ = GuardaAjusteSecreto(kAjusteDfacturePassword, QStringLiteral("Secreta1")) &&
                 cn.exec(QStringLiteral("DELETE FROM TOLVEX_MULTIPAC")) &&
                 cn.exec(QStringLiteral("INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) "
                                        "VALUES (1, 'DFACTURE', 1, 1)"));
    }
    ~PacLocal() {
        proceso_.kill();
        proceso_.waitForFinished();
        platform::secrets::setKeyFile({});
    }
    bool listo() const { return listo_; }
    // The service's own mean time per request, in milliseconds.
    double msPorPeticion() const {
        QFile f(dir_.filePath(QStringLiteral("bitacora.jsonl")));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        double total = 0;
        int peticiones = 0;
        for (const QByteArray& linea : f.readAll().split('\n')) {
            if (linea.trimmed().isEmpty()) continue;
            total += QJsonDocument::fromJson(linea).object()["segundos"].toDouble();
            ++peticiones;
        }
        return peticiones ? 1000 * total / peticiones : 0;
    }
    int conexiones() const {
        QFile f(dir_.filePath(QStringLiteral("conexiones")));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toInt() : 0;
    }

private:
    QTemporaryDir dir_;
    QProcess proceso_;
    bool listo_ = false;
};
