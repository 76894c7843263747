// The registry of the windows that the shell opens by name.
#include "shell/Ventanas.h"

#include <QHash>

namespace shell::Ventanas {

namespace {

struct Registro {
    Tipo tipo = Tipo::Hija;
    Abridor abre;
};

QHash<QString, Registro>& registros() {
    static QHash<QString, Registro> r;
    return r;
}

Colocador& colocador() {
    static Colocador c;
    return c;
}

}  // namespace

void registra(const QString& nombre, Tipo tipo, Abridor abre) {
    registros().insert(nombre, {tipo, std::move(abre)});
}

bool registrada(const QString& nombre) {
    const auto it = registros().constFind(nombre);
    return it != registros().constEnd() && it->abre;
}

void olvidaTodas() { registros().clear(); }

void ponColocador(Colocador coloca) { colocador() = std::move(coloca); }

bool abre(const QString& nombre) {
    if (!registrada(nombre)) return false;
    // A copy: the opener may register further windows while it runs.
    const Registro r = registros().value(nombre);
    QWidget* ventana = r.abre();
    if (ventana && colocador()) colocador()(ventana, r.tipo);
    return true;
}

}  // namespace shell::Ventanas
