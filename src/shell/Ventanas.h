// The windows of other subsystems that the shell opens by name: each subsystem registers the
// opener of its windows at start-up, so the shell needs no link to them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace shell::Ventanas {

enum class Tipo {
    Hija,      // opens inside the main window
    Superior,  // an ordinary top-level window
};

// Shows the window's one instance (creating it when needed) and returns it.
using Abridor = std::function<QWidget*()>;

// Registers (or replaces) the opener of the window `nombre`.
void registra(const QString& nombre, Tipo tipo, Abridor abre);
bool registrada(const QString& nombre);
// Forgets every opener (tests).
void olvidaTodas();

// Places an opened window: a child inside the main window, brought forward; a top-level one
// over the main window the first time it opens. The main window installs it; without one a
// window stays where its opener put it.
using Colocador = std::function<void(QWidget*, Tipo)>;
void ponColocador(Colocador coloca);

// The property a window sets to "esquina" to open at the top left corner of the main window's
// client area; without it a window opens centred over that area.
inline constexpr const char* kPropiedadColocacion = "colocacion";
inline constexpr const char* kEsquina = "esquina";

// Opens the window registered as `nombre`; false, and nothing visible, when there is none.
bool abre(const QString& nombre);

}  // namespace shell::Ventanas
