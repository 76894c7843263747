// A PAC's SOAP service on 127.0.0.1 over HTTPS with the test's own CA (servidor_pac.py), and
// what it received.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace pruebapac {

struct Peticion {
    QString ruta, soapAction, tipo;
    QStringList problemas;  // what the server found wrong in the request
    QString timbre;         // the stamp element it issued, when it issued one
    int conexion = 0;       // the connection it came on, numbered from 1 in order of arrival
    double segundos = 0;    // the server's own time on it
};

class ServidorPac {
public:
    // `esperado`: what the PAC checks (account, SOAP action, namespace, the file sent);
    // `respuestas`: its answers in order, the last one repeating. `caDir` holds the CA: the
    // shared one of the tests, or another that the client does not trust. `carpetaEstado` keeps
    // the stamps it issued, for a server started again on it; by default a folder of its own.
    ServidorPac(const QString& pac, const QJsonObject& esperado, const QJsonArray& respuestas,
                const QString& caDir, const QJsonObject& recuperacion = {},
                const QJsonObject& directorio = {}, const QString& carpetaEstado = {});
    ~ServidorPac();
    QString direccion(const QString& ruta = QStringLiteral("/servicio")) const;
    std::vector<Peticion> peticiones() const;
    // The connections it accepted: each one a TLS handshake.
    int conexiones() const;
    // The folder of its log, where a service may keep what it received and sent.
    QString carpeta() const { return dir_.path(); }
    // The stamps it has issued (on its state folder, by every server run on it): how many, and
    // their UUIDs.
    int emitidos() const;
    QStringList uuidsEmitidos() const;

private:
    QJsonObject estado() const;

    QTemporaryDir dir_;
    QString archivoEstado_;
    QProcess proceso_;
    int puerto_ = 0;
};

// The folder of the CA every test trusts (created by the first server).
QString carpetaCa();
// A port on 127.0.0.1 on which nothing listens.
int puertoCerrado();

}  // namespace pruebapac
