// The calls that the start-up and the main window's load make into other subsystems; each
// subsystem fills its own at start-up, and an empty one is skipped.
#pragma once

#include <functional>

namespace shell {

struct Servicios {
    // Sign-in window's load, after the connection set-up: the program-update check. It ends
    // the program itself (ModEstandar's TerminaSistema) when the operator refuses the update.
    std::function<void()> VerificaActualizacion;
    // The main window's load, in the order it calls them.
    std::function<void()> ReportaActualizacion;
    std::function<void()> AsignaFormatoCliente;
    std::function<void()> ActualizaListaPacs;
    std::function<void()> ActualizaUrlsPacs;
    std::function<void()> ActualizaUsuariosPacs;
    std::function<void()> VerificaCatalogos40;
    std::function<void()> VerificaDenominacion;
};

// The services of this run.
Servicios& servicios();

}  // namespace shell
