// What the connection dialog's server box names: a data folder of the embedded engine, or a
// database server given as host[:port].
#pragma once

#include <QString>

#include "platform/DbServer.h"

namespace TOLVEX {

struct CajaServidor {
    enum class Motor {
        Integrado,  // a folder, or nothing: the embedded files
        Servidor,   // host[:port]: the database server
        Invalido,   // neither; `error` says why
    };
    Motor motor = Motor::Integrado;
    QString carpeta;  // Integrado: the text as typed (blank: the local data folder)
    QString host;     // Servidor: a name, an IPv4 or an IPv6 address (without brackets)
    int puerto = 5432;
    QString error;  // Invalido: the operator's message
};

inline constexpr int kPuertoServidor = 5432;

// Reads the box. A text with a '/' or starting with '~' or '.' is a folder; "equipo",
// "equipo:5433", "192.168.0.10:5433", "[::1]:5433" or "::1" name a server.
CajaServidor InterpretaServidor(const QString& texto);

// True when the box names a database server.
inline bool EsServidor(const QString& texto) {
    return InterpretaServidor(texto).motor == CajaServidor::Motor::Servidor;
}

// The settings beside the dialog's boxes: the server database that holds the program's
// databases, and libpq's sslmode ("prefer" takes TLS when the server offers it; "require" or
// "verify-full" insist on it).
inline const QString kAjusteBaseServidor = QStringLiteral("ServerDatabase");
inline const QString kAjusteModoSsl = QStringLiteral("SslMode");
inline const QString kBaseServidor = QStringLiteral("velsario");
inline const QString kModoSsl = QStringLiteral("prefer");

// The server the box names, signed in to with `usuario` and `password`, its database and
// sslmode from the settings.
platform::db::ServerAddress DireccionServidor(const CajaServidor& caja, const QString& usuario,
                                              const QString& password);

// Why a server connection failed, as the operator is told it: what to correct, where (never
// the password) and the server's own words.
QString DescribeFallaServidor(const platform::db::ServerAddress& servidor,
                              platform::db::ServerFailure falla, const QString& texto);

}  // namespace TOLVEX
