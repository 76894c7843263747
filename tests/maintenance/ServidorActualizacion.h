// The vendor's update service and download folder on 127.0.0.1 over HTTPS
// (servidor_actualizacion.py), and what it received.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pruebaactualizacion {

struct Peticion {
    QString metodo, ruta, cuerpo;
    QJsonObject cabeceras;
};

class ServidorActualizacion {
public:
    // `rutas`: {path: {"estado", "cuerpo", "espera"}}; `caDir` the CA its certificate comes from.
    ServidorActualizacion(const QJsonObject& rutas, const QString& caDir);
    ~ServidorActualizacion();
    QString base() const;
    QList<Peticion> peticiones() const;

private:
    QTemporaryDir dir_;
    QProcess proceso_;
    int puerto_ = 0;
};

// The CA the tests trust, and another they do not.
QString carpetaCaConfiable();
QString carpetaCaAjena();

}  // namespace pruebaactualizacion
