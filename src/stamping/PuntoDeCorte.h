// Named moments of a stamping at which a test has this process killed, to show that a crash
// there loses no stamp and doubles none.
#pragma once

namespace stamping {

// Kills this process at once (SIGKILL) when the environment variable VELSARIO_CORTE_TIMBRADO
// names `momento`; does nothing otherwise. Moments: "antes-de-enviar" (the pending mark is
// committed, the request not yet sent), "respuesta-recibida" (a PAC's answer has arrived,
// nothing of it is stored), "timbre-guardado" (the stamp is stored, the XML not yet rewritten).
void PuntoDeCorte(const char* momento);

}  // namespace stamping
