// The one session of the run.
#include "shell/Session.h"

namespace shell {

namespace {
thread_local Session* propiaDelHilo = nullptr;
}  // namespace

Session::Session(const ValoresSesion& valores, const QString& conexion)
    : ValoresSesion(valores), cnBaseDatos(conexion) {
    frmPrincipal = nullptr;
}

SesionDeHilo::SesionDeHilo(Session& propia) : anterior_(propiaDelHilo) { propiaDelHilo = &propia; }

SesionDeHilo::~SesionDeHilo() { propiaDelHilo = anterior_; }

Session& session() {
    if (propiaDelHilo) return *propiaDelHilo;
    // Never destroyed: Qt's connection registry may be gone before static
    // destructors run; the application closes the connection on quit instead.
    static Session* s = new Session;
    return *s;
}

}  // namespace shell
