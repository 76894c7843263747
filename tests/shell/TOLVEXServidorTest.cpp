// Tests of how the server box names the engine: a folder or nothing keeps the embedded files,
// host[:port] names a database server, anything else is refused with a message.
#include <gtest/gtest.h>

#include "shell/TOLVEXServidor.h"

namespace {

using TOLVEX::CajaServidor;
using Motor = CajaServidor::Motor;

TEST(InterpretaServidor, NamesTheEngineFromWhatTheBoxHolds) {
    struct Caso {
        QString texto;
        Motor motor;
        QString host;
        int puerto;
    };
    const Caso casos[] = {
        // The embedded files: nothing, or a folder however it is written.
        {"", Motor::Integrado, "", 5432},
        {"   ", Motor::Integrado, "", 5432},
        {"/home/ana/.local/share/TOLVEX/VELSARIO", Motor::Integrado, "", 5432},
        {"/srv/datos velsario/", Motor::Integrado, "", 5432},
        {"~/datos", Motor::Integrado, "", 5432},
        {"./datos", Motor::Integrado, "", 5432},
        {"datos/empresa", Motor::Integrado, "", 5432},
        // A server: a name or an address, with or without its port.
        {"localhost", Motor::Servidor, "localhost", 5432},
        {" servidor-oficina ", Motor::Servidor, "servidor-oficina", 5432},
        {"db.oficina.example.mx:5433", Motor::Servidor, "db.oficina.example.mx", 5433},
        {"192.168.0.10", Motor::Servidor, "192.168.0.10", 5432},
        {"192.168.0.10:65535", Motor::Servidor, "192.168.0.10", 65535},
        {"127.0.0.1:1", Motor::Servidor, "127.0.0.1", 1},
        {"::1", Motor::Servidor, "::1", 5432},
        {"[::1]", Motor::Servidor, "::1", 5432},
        {"[fe80::1]:6543", Motor::Servidor, "fe80::1", 6543},
        // Neither.
        {"equipo:", Motor::Invalido, "", 5432},
        {"equipo:0", Motor::Invalido, "", 5432},
        {"equipo:65536", Motor::Invalido, "", 5432},
        {"equipo:54a", Motor::Invalido, "", 5432},
        {"equipo:-1", Motor::Invalido, "", 5432},
        {"PC\\tolvexcfdi", Motor::Invalido, "", 5432},
        {"mi equipo", Motor::Invalido, "", 5432},
        {"-equipo", Motor::Invalido, "", 5432},
        {"equipo..mx", Motor::Invalido, "", 5432},
        {"[::1", Motor::Invalido, "", 5432},
        {"[::1]5433", Motor::Invalido, "", 5432},
        {"[equipo]:5433", Motor::Invalido, "", 5432},
        {"a:b:c", Motor::Invalido, "", 5432},
        {"equipo;host=otro", Motor::Invalido, "", 5432},
        {"equipo password=x", Motor::Invalido, "", 5432},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        const CajaServidor r = TOLVEX::InterpretaServidor(c.texto);
        EXPECT_EQ(r.motor, c.motor);
        EXPECT_EQ(r.host, c.host);
        EXPECT_EQ(r.puerto, c.puerto);
        EXPECT_EQ(r.error.isEmpty(), c.motor != Motor::Invalido) << r.error.toStdString();
        EXPECT_EQ(TOLVEX::EsServidor(c.texto), c.motor == Motor::Servidor);
        // A folder is kept exactly as typed: its blanks may be part of its name.
        if (c.motor == Motor::Integrado) EXPECT_EQ(r.carpeta, c.texto);
    }
}

TEST(InterpretaServidor, TheMessagesNameWhatWasTyped) {
    EXPECT_EQ(TOLVEX::InterpretaServidor("equipo:99999").error,
              "El puerto \"99999\" del servidor equipo no es válido (1 a 65535)");
    EXPECT_EQ(TOLVEX::InterpretaServidor("PC\\tolvexcfdi").error,
              "El servidor \"PC\\tolvexcfdi\" no es una carpeta de datos ni un servidor de base "
              "de datos (equipo o equipo:puerto)");
}

}  // namespace
