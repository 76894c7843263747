// The report viewer's toolbar as a list of tools read and changed by position, as the report
// layouts configure it.
#pragma once

#include <QString>
#include <vector>

namespace platform::report {
class Report;
}

namespace printing {

struct Herramienta {
    int id = 0;
    QString caption;
    QString tooltip;
    bool checked = false;
    bool separator = false;
    bool enabled = true;
};

// IDs of the viewer's own tools; the ones the layouts add are 5, 8, 17 and 20.
enum IdHerramienta {
    kContenido = 1000,
    kImprimir,
    kCopiar,
    kBuscar,
    kUnaPagina,
    kVariasPaginas,
    kAlejar,
    kAcercar,
    kTamano,
    kAnterior,
    kSiguiente,
    kIrAPagina,
    kAtras,
    kAdelante,
    kSeparador = -1,
    kExportar = 5,
    kRegla = 8,
    kInicio = 17,
    kFin = 20
};

class HerramientasVisor {
public:
    // The standard tools: 0 contents, 2 print, 4 copy, 6 find, 8 one page, 9 several pages,
    // 11 zoom out, 12 zoom in, 13 zoom size, 15 previous, 16 next, 17 go to page, 19 back,
    // 20 forward; separators between the groups.
    static HerramientasVisor estandar();

    int count() const { return static_cast<int>(tools_.size()); }
    Herramienta& item(int position) { return tools_.at(position); }
    const Herramienta& item(int position) const { return tools_.at(position); }
    Herramienta& insert(int position, const QString& caption);
    Herramienta* porId(int id);
    const std::vector<Herramienta>& tools() const { return tools_; }

private:
    std::vector<Herramienta> tools_;
};

}  // namespace printing

namespace ModEstandar {

// Spanish tooltips and the four tools of the program (Exportar, Regla, Inicio, Fin); the
// ruler tool starts checked when the report shows its ruler; the printer prints every page.
void ConfiguraVisorReporte(printing::HerramientasVisor& herramientas,
                           platform::report::Report& reporte);

}  // namespace ModEstandar
