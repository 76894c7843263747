// The warning after a stamp from a PAC's test service, which the SAT does not recognise.
#pragma once

#include <QString>

#include "platform/Cajas.h"

namespace pugi {
class xml_document;
}

namespace stamping {

// When the stamp's root element carries Leyenda="Timbre de prueba" exactly.
bool EsTimbrePrueba(const QString& timbre);
// Adds the "Alerta De Timbrado" box to `cajas` for such a stamp.
void ValidaTimbrePrueba(const QString& timbre, platform::Cajas& cajas);
inline void AvisaTimbrePrueba(const QString& timbre, platform::Cajas& cajas) {
    ValidaTimbrePrueba(timbre, cajas);
}
// The same box when the answer's servicioTimbrado/mensaje, trimmed, reads
// "*** generado en modo de pruebas ***".
void ValidaMensajePrueba(const pugi::xml_document& respuesta, platform::Cajas& cajas);

}  // namespace stamping
