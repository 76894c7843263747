// The chosen company's registry row, loaded when the main window opens.
#pragma once

namespace shell {

// Reads the master's EMPRESAS row named like the session's company, other than the master's
// own: its RFC becomes sRFCRegistrado, its name sNombreEmpresa, and the application code is set
// again. Without such a row (the principal company) the session keeps its values. The name is
// a bound value. True when a row was found.
bool CargaEmpresaSesion();

}  // namespace shell
