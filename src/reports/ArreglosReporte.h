// The five lists of columns a payroll report shows (general data, perceptions, deductions,
// incapacities, other payments): each a ticked key with its description, in the order the
// report window collected them. Process-wide: each report replaces them.
#pragma once

#include <QString>
#include <vector>

namespace reports {

struct ColumnaReporte {
    QString clave;
    QString descripcion;
};

struct ArreglosReporte {
    std::vector<ColumnaReporte> ArregloRepDatosGenerales;
    std::vector<ColumnaReporte> ArregloRepPercepciones;
    std::vector<ColumnaReporte> ArregloRepDeducciones;
    std::vector<ColumnaReporte> ArregloRepIncapacidades;
    std::vector<ColumnaReporte> ArregloRepOtrosPagos;

    long NumRepDatosGenerales() const { return static_cast<long>(ArregloRepDatosGenerales.size()); }
    long NumRepPercepciones() const { return static_cast<long>(ArregloRepPercepciones.size()); }
    long NumRepDeducciones() const { return static_cast<long>(ArregloRepDeducciones.size()); }
    long NumRepIncapacidades() const { return static_cast<long>(ArregloRepIncapacidades.size()); }
    long NumRepOtrosPagos() const { return static_cast<long>(ArregloRepOtrosPagos.size()); }
};

// The lists of the run.
ArreglosReporte& Arreglos();
// Replaces the five lists by new empty ones.
void CreaArreglosReporte();

}  // namespace reports
