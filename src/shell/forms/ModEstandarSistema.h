// The start and the end of a signed-in session: the main window opened after the sign-in, and
// the program ended in order.
#pragma once

#include <functional>

#include "shell/Servicios.h"

namespace ModEstandar {

// After a successful sign-in: the connection set-up runs again (ending the program when it
// gives no connection), the main window is created, the connection is reopened on the master
// database, and the main window is shown, which runs its load with `servicios`.
void IniciaSistema(const shell::Servicios& servicios);

// Ends the program in order; a call made while it runs is ignored.
void TerminaSistema();

// Ends the program at once: every window is closed, the main window released and the event
// loop left. A call made while it runs is ignored.
void FinPrograma();

// Whether the program has been ended; the start-up looks before it enters the event loop.
bool ProgramaTerminado();

// Replaces how the program ends (tests record it); an empty function restores the default.
// Forgets that the program was ended.
void PonFinPrograma(std::function<void()> fin);

}  // namespace ModEstandar
