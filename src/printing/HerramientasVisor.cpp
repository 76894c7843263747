// The viewer's toolbar and its Spanish set-up.
#include "printing/HerramientasVisor.h"

#include "platform/Report.h"

namespace printing {

HerramientasVisor HerramientasVisor::estandar() {
    HerramientasVisor h;
    // Each call appends one tool at the end, unchecked, enabled and not a separator, so the order
    // of the calls below fixes every position the layouts later address.
    const auto tool = [&](int id, const char* caption, const char* tooltip) {
        h.tools_.push_back({id, QString::fromUtf8(caption), QString::fromUtf8(tooltip)});
    };
    // Separators carry kSeparador as their id and the separator flag, so porId never returns one.
    // They stay enabled.
    const auto separator = [&] { h.tools_.push_back({kSeparador, {}, {}, false, true}); };
    tool(kContenido, "Contenido", "Tabla de Contenido");
    separator();
    tool(kImprimir, "Imprimir...", "Imprimir");
    separator();
    tool(kCopiar, "Copiar", "Copiar");
    separator();
    tool(kBuscar, "Buscar", "Buscar");
    separator();
    tool(kUnaPagina, "Una Página", "Una Página");
    tool(kVariasPaginas, "Varias Páginas", "Varias Páginas");
    separator();
    tool(kAlejar, "Alejar", "Alejar");
    tool(kAcercar, "Acercar", "Acercar");
    tool(kTamano, "Tamaño", "Tamaño");
    separator();
    tool(kAnterior, "Anterior", "Página Anterior");
    tool(kSiguiente, "Siguiente", "Página Siguiente");
    tool(kIrAPagina, "Ir a...", "Ir a la página");
    separator();
    tool(kAtras, "Atrás", "Atrás");
    tool(kAdelante, "Adelante", "Adelante");
    // Contents, find, back and forward have nothing to act on in our reports.
    for (Herramienta& t : h.tools_)
        if (t.id == kContenido || t.id == kBuscar || t.id == kAtras || t.id == kAdelante)
            t.enabled = false;
    return h;
}

Herramienta& HerramientasVisor::insert(int position, const QString& caption) {
    Herramienta t;
    t.caption = caption;
    // The new tool keeps id 0 until the caller sets it, and every tool from `position` on moves
    // one place right. `position` must be at most count().
    return *tools_.insert(tools_.begin() + position, t);
}

Herramienta* HerramientasVisor::porId(int id) {
    for (Herramienta& t : tools_)
        if (!t.separator && t.id == id) return &t;
    return nullptr;
}

}  // namespace printing

namespace ModEstandar {

void ConfiguraVisorReporte(printing::HerramientasVisor& h, platform::report::Report& reporte) {
    // item() uses at(), so a position past the end throws std::out_of_range. Every position below
    // assumes the list estandar() builds.
    const auto tip = [&](int position, const char* text) {
        h.item(position).tooltip = QString::fromUtf8(text);
    };
    tip(0, "Tabla de Contenido");
    tip(2, "Imprimir el Reporte");
    h.item(2).caption.clear();
    tip(4, "Copiar al Portapapeles");
    {
        // Each insertion shifts the later tools: find moves from 6 to 7 here, then the Regla
        // insert at 8 pushes one page from 9 to 10. This is why the later positions exceed those
        // of estandar().
        auto& t = h.insert(5, QStringLiteral("Exportar"));
        t.tooltip = QStringLiteral("Exportar a Excel, PDF, RTF, HTML, TIFF o Texto");
        // insert() leaves id 0, so the id is set to the insert position, matching kExportar; the
        // same holds for 8, 17 and 20 below.
        t.id = 5;
    }
    tip(7, "Buscar");
    {
        auto& t = h.insert(8, QStringLiteral("Regla"));
        t.tooltip = QStringLiteral("Ver/Ocultar la regla");
        t.id = 8;
        t.caption.clear();
        t.checked = reporte.rulerVisible;
    }
    tip(10, "Una Página");
    tip(11, "Múltiples Páginas");
    tip(13, "Alejar");
    tip(14, "Acercar");
    tip(15, "Tamaño");
    {
        // Inicio lands between the separator now at 16 and Página Anterior, which moves to 18. Fin
        // at 20 then pushes Ir a la página to 21.
        auto& t = h.insert(17, QStringLiteral("Inicio"));
        t.tooltip = QStringLiteral("Ir al Inicio del Reporte");
        t.id = 17;
        t.caption.clear();
    }
    tip(18, "Página Anterior");
    tip(19, "Página Siguiente");
    {
        auto& t = h.insert(20, QStringLiteral("Fin"));
        t.tooltip = QStringLiteral("Ir al Final del Reporte");
        t.caption.clear();
        t.id = 20;
    }
    tip(21, "Ir a la página");
    tip(23, "Atrás");
    h.item(23).caption = QStringLiteral("Atrás");
    tip(24, "Adelante");
    h.item(24).caption = QStringLiteral("Adelante");
    // Both page bounds are set to -1, whatever an earlier print left in them.
    reporte.fromPage = -1;
    reporte.toPage = -1;
}

}  // namespace ModEstandar
