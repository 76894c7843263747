// The registration of a further company: the duplicate check, and its database, settings row
// and registry row written together.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace shell {

// The boxes of the new-company window as typed.
struct DatosAltaContribuyente {
    QString RFC, Nombre, Calle, NumExterior, NumInterior, Colonia, Ciudad, Delegacion, Estado, Pais,
        CodigoPostal, Correo;
};

enum class Duplicado {
    No,
    RFC,     // the RFC is already registered
    Nombre,  // the name is already registered
    Falla,   // the registry could not be read
};

// Looks the trimmed RFC, then the trimmed name, up in the master's EMPRESAS.
Duplicado ContribuyenteDuplicado(const DatosAltaContribuyente& datos, QString* error = nullptr);

// Gives the company the next number, creates its database whole with its VARSIS row, then adds
// its EMPRESAS row. All or nothing: on any failure no database file and no row of this
// registration is left, and `error` says why. An existing database file is never replaced nor
// removed: the number goes past it, and `sinRegistro` receives the company databases that
// EMPRESAS does not list. A number another workstation takes meanwhile stays its own: this
// company takes the next free one. The number on success.
std::optional<int> RegistraContribuyente(const DatosAltaContribuyente& datos,
                                         QString* error = nullptr,
                                         QStringList* sinRegistro = nullptr);

// Called, when set, once a registration has chosen its company's number and before it creates
// the database: for tests that take the number meanwhile, as another workstation may.
std::function<void(int numero)>& AntesDeCrearLaBase();

}  // namespace shell
