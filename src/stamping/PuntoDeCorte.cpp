// The kill points of a stamping.
#include "stamping/PuntoDeCorte.h"

#include <QByteArray>
#include <csignal>

namespace stamping {

void PuntoDeCorte(const char* momento) {
    static const QByteArray elegido = qgetenv("VELSARIO_CORTE_TIMBRADO");
    if (!elegido.isEmpty() && elegido == momento) std::raise(SIGKILL);
}

}  // namespace stamping
