// The warning after a stamp from a PAC's test service, which the SAT does not recognise.
#pragma once

#include <QString>

namespace pugi {
class xml_document;
}

namespace stamping {

// When the stamp's root element carries Leyenda="Timbre de prueba" exactly.
bool EsTimbrePrueba(const QString& timbre);
// Shows "Alerta De Timbrado" through the prompt service for such a stamp.
void ValidaTimbrePrueba(const QString& timbre);
inline void AvisaTimbrePrueba(const QString& timbre) { ValidaTimbrePrueba(timbre); }
// The same warning when the answer's servicioTimbrado/mensaje, trimmed, reads
// "*** generado en modo de pruebas ***".
void ValidaMensajePrueba(const pugi::xml_document& respuesta);

}  // namespace stamping
