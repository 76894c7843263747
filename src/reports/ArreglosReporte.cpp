// The process-wide report column lists.
#include "reports/ArreglosReporte.h"

namespace reports {

ArreglosReporte& Arreglos() {
    static ArreglosReporte a;
    return a;
}

void CreaArreglosReporte() { Arreglos() = {}; }

}  // namespace reports
