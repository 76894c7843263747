// What logic code has to tell the operator travels back in its results as boxes, never shown
// where it arises (a worker thread must not open a window): whoever called shows them, in the
// order they were added.
#pragma once

#include <QString>
#include <vector>

namespace platform {

enum class Tono { Ninguno, Informacion, Aviso, Error };

// One message box: its text, its title (empty for the application's) and its icon.
struct Caja {
    QString texto;
    QString titulo;
    Tono tono = Tono::Ninguno;
};
using Cajas = std::vector<Caja>;

inline void AgregaCaja(Cajas& cajas, const QString& texto, Tono tono = Tono::Ninguno,
                       const QString& titulo = {}) {
    cajas.push_back({texto, titulo, tono});
}
// `mas` after `cajas`, in their order.
inline void AgregaCajas(Cajas& cajas, const Cajas& mas) {
    cajas.insert(cajas.end(), mas.begin(), mas.end());
}

// Shows the boxes through the prompt service, in order, each with an OK button. For the
// interface thread.
void PresentaCajas(const Cajas& cajas);

}  // namespace platform
