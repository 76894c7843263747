// The report viewer: a top-level window over a report's pages with the toolbar its layout
// configures, a ruler in inches, printing, copying and export.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "platform/Report.h"
#include "printing/HerramientasVisor.h"

class QPrinter;
class QScrollArea;
class QToolBar;

namespace printing {
class VistaPaginas;
class ReglaVisor;
}  // namespace printing

class FrmVisorReporte : public QMainWindow {
    Q_OBJECT
public:
    // Opens a viewer that owns the report; the report is run when it has no pages yet and its
    // toolbar configured as the layouts do at report start. Modeless, maximised, deleted on close.
    static FrmVisorReporte* Muestra(std::shared_ptr<platform::report::Report> reporte);

    explicit FrmVisorReporte(std::shared_ptr<platform::report::Report> reporte,
                             QWidget* parent = nullptr);
    ~FrmVisorReporte() override;

    const std::shared_ptr<platform::report::Report>& reporte() const { return reporte_; }
    const printing::HerramientasVisor& herramientas() const { return herramientas_; }
    int paginaActual() const;
    void muestraPagina(int index);
    bool reglaVisible() const;
    // Prints every page on `printer` (the toolbar's print asks the system's dialog first). A print
    // to a file replaces a link at the file's name rather than writing through it; what keeps the
    // file from its name is told in words.
    bool imprime(QPrinter& printer);

public Q_SLOTS:
    void ActiveReport_ToolbarClick(int id);
    void ActiveReport_KeyPress(int keyCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void construyeBarra();
    void actualizaBarra();
    void herramientaEstandar(int id);

    std::shared_ptr<platform::report::Report> reporte_;
    printing::HerramientasVisor herramientas_;
    QToolBar* barra_ = nullptr;
    QScrollArea* area_ = nullptr;
    printing::VistaPaginas* vista_ = nullptr;
    printing::ReglaVisor* regla_ = nullptr;
};
