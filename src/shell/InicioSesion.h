// The sign-in's work on the databases: the companies to list, the company chosen, and the
// lookup and password check of the user who signs in.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace shell {

// A registered company whose database cannot be opened or read, and why.
struct EmpresaNoLegible {
    QString nombre;
    QString base;
    QString causa;  // the folder, the file and the engine's words
};

// The names of the master's EMPRESAS whose own database's VARSIS carries the same name
// (case-blind), in the registry's order. A company whose database is missing or unreadable, or
// whose VARSIS has no row or a Null name, is left out; the rest are still listed. Those left
// out because their database could not be opened or read go to `noLegibles`. A registry that
// cannot be read lists nothing and says why in `error`.
QStringList EmpresasDisponibles(QList<EmpresaNoLegible>* noLegibles = nullptr,
                                QString* error = nullptr);

// The company chosen by name: the first EMPRESAS row with it gives the session's database and
// the shared connection switches to it. On failure the session has no company and `error`
// says why.
bool EligeEmpresa(const QString& nombre, QString* error = nullptr);

struct UsuarioActivo {
    QString login;
    QString nombre;                   // a Null reads as empty
    std::optional<QString> password;  // the stored hash; nullopt when the row holds none
};

enum class EstadoBusqueda { Encontrado, NoExiste, Falla };

struct BusquedaUsuario {
    EstadoBusqueda estado = EstadoBusqueda::Falla;
    UsuarioActivo usuario;  // when found
    QString error;          // when it failed
};

// Looks `login` up among the active users of the company on the shared connection: ACTIVO = 1,
// or ACTIVADO = 1 in a USUARIOS without ACTIVO. The login is a bound value.
BusquedaUsuario BuscaUsuarioActivo(const QString& login);

// The typed password against the stored hash, case-blind; no stored password never matches.
bool PasswordValida(const QString& tecleado, const std::optional<QString>& guardado);

}  // namespace shell
