// What the two payroll report windows share: the worker boxes looking workers up among the
// stored receipts, and the filling of those boxes and the series list.
#pragma once

#include <QString>
#include <functional>

#include "shell/forms/CajasTrabajador.h"

class QComboBox;

namespace reports::forms {

// The boxes' look-ups by RFC and by name on the session's connection; `error` shows a failure.
shell::forms::CajasTrabajador::Opciones OpcionesCajasReporte(
    std::function<void(const QString&)> error);

// Fills the worker boxes and the series list (`sinVacias` leaves blank series out) and chooses
// the first of each; false, with the reason, when a list could not be read.
bool LlenaCombosReporte(shell::forms::CajasTrabajador& cajas, QComboBox* series, bool sinVacias,
                        QString* error);

}  // namespace reports::forms
