// What the connection dialog's server box names: a data folder of the embedded engine, or a
// database server given as host[:port].
#pragma once

#include <QString>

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

}  // namespace TOLVEX
