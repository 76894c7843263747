// Opens the windows that the start-up reminders ask for once the main window is on the screen.
#pragma once

#include <QString>

// Queues the window registered as `ventana`; the queue opens, in order, as soon as the main
// window is visible (at once when there is none). The reminders run inside the main window's
// load, before it has its size, and their message boxes run the event loop meanwhile.
void AbreTrasCarga(const QString& ventana);
