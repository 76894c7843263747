// What each toolbar button and menu entry of the main window opens, and the right it needs.
#pragma once

#include <QString>
#include <optional>

#include "shell/Session.h"

namespace shell {

struct ReglaToolbar {
    QString derecho;              // the right column; empty: open to every user
    bool soloTodo = false;        // only the all-rights flag p_todo itself grants it
    QString ventana;              // the window it opens; empty: nothing
    bool rechazoCallado = false;  // without the right nothing happens and nothing is said
};

// The toolbar's buttons by index (1 to 15); nullopt for the close button (14), which asks
// before it ends the program, and for an index that is not a button.
std::optional<ReglaToolbar> ReglaBoton(int indice);
// A menu entry by its text; an unknown text opens nothing.
ReglaToolbar ReglaMenu(const QString& entrada);

// Granted by the right's own flag or by p_todo, each only when it is 1.
bool Autorizado(const ReglaToolbar& regla, const Permisos& permisos);

// The refusal shown to a user without the right.
QString TextoSinPermiso(const QString& login);

// The windows of the shell itself that the toolbar opens.
inline const QString kVentanaNuevoContribuyente = QStringLiteral("frmAltaAtebNuevoContribuyente");
inline const QString kVentanaAcercaDe = QStringLiteral("frmAbout");

}  // namespace shell
