// The report viewer window.
#include "printing/forms/FrmVisorReporte.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "platform/FilesPrivate.h"
#include "platform/Prompt.h"
#include "printing/forms/frmDestinoExportar.h"

namespace printing {

// The pages at the chosen zoom: one page, or two side by side.
class VistaPaginas : public QWidget {
public:
    // paintEvent fills its whole rect with gray before drawing, so Qt need not clear the
    // background first.
    explicit VistaPaginas(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // The view shares the report's pages. pagina is the zero-based first page shown, and varias
    // asks for two pages side by side. The default zoom of 96/1440 makes one inch (1440 twips) 96
    // pixels.
    std::shared_ptr<const platform::report::Document> doc;
    int pagina = 0;
    bool varias = false;
    double zoom = 96.0 / 1440;  // pixels per twip

    // The width is one or two pages, plus a 20 px gap before, between and after them. The height
    // adds 20 px above and below. For example, a page 12240 twips wide at the default zoom is 816
    // px, so two pages give 1632 + 60 = 1692 px.
    QSize sizeHint() const override {
        if (!doc) return {400, 400};
        const int pages = varias && doc->pages.size() > 1 ? 2 : 1;
        return QSize(static_cast<int>(doc->width * zoom) * pages + 20 * (pages + 1),
                     static_cast<int>(doc->height * zoom) + 40);
    }

    // Growing to at least the size of the widget it sits in keeps the gray filling the visible
    // area when the pages are smaller than the window.
    void actualiza() {
        resize(sizeHint().expandedTo(parentWidget() ? parentWidget()->size() : QSize()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!doc || doc->pages.empty()) return;
        const double w = doc->width * zoom, h = doc->height * zoom;
        const int pages = varias && doc->pages.size() > 1 ? 2 : 1;
        // Centres the pages but never closer than 20 px to the left edge. ReglaVisor repeats this
        // formula, so the two must change together or the ruler stops lining up.
        double x = std::max(20.0, (width() - pages * w - (pages - 1) * 20) / 2);
        for (int i = 0; i < pages; ++i) {
            // The index is clamped to the last page. In two-page mode on the last page, the second
            // index equals pagina and the loop stops, so one page is drawn.
            const int index = std::min<int>(pagina + i, static_cast<int>(doc->pages.size()) - 1);
            if (i > 0 && index == pagina) break;
            const QRectF target(x, 20, w, h);
            // A dark copy offset by 3 px under the page serves as its shadow.
            p.fillRect(target.translated(3, 3), QColor(60, 60, 60));
            platform::report::paintPage(p, *doc, index, target);
            x += w + 20;
        }
    }
};

// A ruler in inches over the page.
class ReglaVisor : public QWidget {
public:
    // The ruler does not own the view. On every paint it reads the view's doc, zoom, varias and
    // width.
    ReglaVisor(QWidget* parent, VistaPaginas* vista) : QWidget(parent), vista_(vista) {
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(250, 250, 235));
        if (!vista_->doc) return;
        // One inch in pixels: 1440 twips times the view's pixels per twip.
        const double inch = 1440 * vista_->zoom;
        const double w = vista_->doc->width * vista_->zoom;
        const int pages = vista_->varias && vista_->doc->pages.size() > 1 ? 2 : 1;
        const double pageLeft =
            std::max(20.0, (vista_->width() - pages * w - (pages - 1) * 20) / 2);
        // Moves the page's left edge from the view's coordinates into the ruler's through the
        // window. Horizontal scrolling shifts the view, and with it the ruler's zero; the
        // constructor repaints the ruler on each scroll.
        const double origin = pageLeft + vista_->mapTo(window(), QPoint(0, 0)).x() -
                              mapTo(window(), QPoint(0, 0)).x();
        p.setPen(Qt::black);
        QFont f = font();
        f.setPointSize(7);
        p.setFont(f);
        // One tick per eighth of an inch. For example, a page 12240 twips wide is 8.5 in, giving
        // ticks 0 to 68 and the labels 1 to 8 at the whole inches.
        const int eighths = static_cast<int>(vista_->doc->width / 1440.0 * 8);
        for (int i = 0; i <= eighths; ++i) {
            const double x = origin + i * inch / 8;
            // 12 px at whole inches, 8 px at half inches and 4 px at the other eighths.
            const int tick = i % 8 == 0 ? 12 : i % 4 == 0 ? 8 : 4;
            p.drawLine(QPointF(x, height() - tick), QPointF(x, height()));
            if (i % 8 == 0 && i > 0) p.drawText(QPointF(x + 2, 10), QString::number(i / 8));
        }
        p.drawLine(0, height() - 1, width(), height() - 1);
    }

private:
    VistaPaginas* vista_;
};

}  // namespace printing

using printing::HerramientasVisor;

FrmVisorReporte* FrmVisorReporte::Muestra(std::shared_ptr<platform::report::Report> reporte) {
    auto* visor = new FrmVisorReporte(std::move(reporte));
    // Without a window manager a maximised window keeps its size: ask for the screen outright.
    if (QScreen* pantalla = QGuiApplication::primaryScreen())
        visor->setGeometry(pantalla->availableGeometry());
    visor->showMaximized();
    return visor;
}

// Order matters here. The toolbar tools are configured from the report before the bar is built.
// The report runs only when it has no pages yet, and a failed run shows its error, but the window
// still opens, showing no pages.
FrmVisorReporte::FrmVisorReporte(std::shared_ptr<platform::report::Report> reporte, QWidget* parent)
    : QMainWindow(parent),
      reporte_(std::move(reporte)),
      herramientas_(HerramientasVisor::estandar()) {
    setObjectName(QStringLiteral("FrmVisorReporte"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(reporte_->caption);
    ModEstandar::ConfiguraVisorReporte(herramientas_, *reporte_);
    if (!reporte_->pages()) {
        QString error;
        if (!reporte_->run(&error))
            platform::prompt().message(error, reporte_->caption, platform::Icon::Critical);
    }
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    area_ = new QScrollArea(central);
    area_->setObjectName(QStringLiteral("arvMain"));
    vista_ = new printing::VistaPaginas(area_);
    // The view keeps its own reference to the pages read now, so pages produced by a later run of
    // the report are not shown.
    vista_->doc = reporte_->pages();
    area_->setWidget(vista_);
    area_->setAlignment(Qt::AlignHCenter);
    regla_ = new printing::ReglaVisor(central, vista_);
    regla_->setObjectName(QStringLiteral("Regla"));
    layout->addWidget(regla_);
    layout->addWidget(area_);
    setCentralWidget(central);
    // Horizontal scrolling moves the page under a fixed ruler, so the ruler must repaint to move
    // its ticks.
    connect(area_->horizontalScrollBar(), &QScrollBar::valueChanged, regla_,
            qOverload<>(&QWidget::update));
    barra_ = addToolBar(QStringLiteral("Toolbar"));
    barra_->setObjectName(QStringLiteral("Toolbar"));
    barra_->setMovable(false);
    // Needs barra_ created and herramientas_ configured, both done above.
    construyeBarra();
    regla_->setVisible(reporte_->rulerVisible);
    resize(1000, 700);
    // Sizes the view only after the window has its size, so the gray area fills it.
    vista_->actualiza();
    actualizaBarra();
}

FrmVisorReporte::~FrmVisorReporte() = default;

int FrmVisorReporte::paginaActual() const { return vista_->pagina; }

bool FrmVisorReporte::reglaVisible() const { return reporte_->rulerVisible; }

// Does nothing when the document has no pages. Otherwise it clamps the index into range, returns
// to the top of the page and refreshes the status line.
void FrmVisorReporte::muestraPagina(int index) {
    const auto doc = reporte_->pages();
    if (!doc || doc->pages.empty()) return;
    vista_->pagina = std::clamp(index, 0, static_cast<int>(doc->pages.size()) - 1);
    vista_->actualiza();
    area_->verticalScrollBar()->setValue(0);
    actualizaBarra();
}

void FrmVisorReporte::construyeBarra() {
    barra_->clear();
    // Each tool becomes a separator or an action. The action stores the tool's id in its data so
    // actualizaBarra can find the ruler action again.
    for (const printing::Herramienta& t : herramientas_.tools()) {
        if (t.separator) {
            barra_->addSeparator();
            continue;
        }
        QString texto = t.caption;
        if (texto.isEmpty()) {
            // Tools without a caption show a short sign, their tooltip says what they do.
            switch (t.id) {
                case printing::kImprimir:
                    texto = QStringLiteral("Imprimir");
                    break;
                case printing::kRegla:
                    texto = QStringLiteral("Regla");
                    break;
                case printing::kInicio:
                    texto = QStringLiteral("|◀");
                    break;
                case printing::kFin:
                    texto = QStringLiteral("▶|");
                    break;
                default:
                    texto = t.tooltip;
            }
        }
        QAction* a = barra_->addAction(texto);
        a->setToolTip(t.tooltip);
        // Only the ruler tool toggles; every other tool is a plain button.
        a->setCheckable(t.id == printing::kRegla);
        a->setChecked(t.checked);
        a->setEnabled(t.enabled);
        a->setData(t.id);
        const int id = t.id;
        // The id is captured by value because t lives only for this loop step.
        connect(a, &QAction::triggered, this, [this, id] { ActiveReport_ToolbarClick(id); });
    }
}

void FrmVisorReporte::actualizaBarra() {
    const auto doc = reporte_->pages();
    const int count = doc ? static_cast<int>(doc->pages.size()) : 0;
    // Shows the page number counting from one, and "0 de 0" when there are no pages.
    statusBar()->showMessage(
        QStringLiteral("Página %1 de %2").arg(count ? vista_->pagina + 1 : 0).arg(count));
    for (QAction* a : barra_->actions()) {
        const int id = a->data().toInt();
        // Keeps the ruler action's check mark equal to the tool's state, which
        // ActiveReport_ToolbarClick flips.
        if (id == printing::kRegla) a->setChecked(herramientas_.porId(id)->checked);
    }
    regla_->update();
}

// Export, ruler and first/last page are handled here. Every other id goes to herramientaEstandar,
// which ignores ids it does not know.
void FrmVisorReporte::ActiveReport_ToolbarClick(int id) {
    const auto doc = reporte_->pages();
    switch (id) {
        case printing::kExportar:
            frmDestinoExportar::Muestra(reporte_);
            return;
        // The tool's state and the report's rulerVisible flip together. The report keeps the
        // choice, which reglaVisible reads.
        case printing::kRegla: {
            printing::Herramienta* t = herramientas_.porId(id);
            t->checked = !t->checked;
            reporte_->rulerVisible = t->checked;
            regla_->setVisible(reporte_->rulerVisible);
            actualizaBarra();
            return;
        }
        case printing::kInicio:
            muestraPagina(0);
            return;
        case printing::kFin:
            // With no document this asks for page 0, and muestraPagina returns without change.
            muestraPagina(doc ? static_cast<int>(doc->pages.size()) - 1 : 0);
            return;
        default:
            herramientaEstandar(id);
    }
}

// Does nothing without a page document. Each case ends with a ruler repaint, since zoom and page
// mode move the page.
void FrmVisorReporte::herramientaEstandar(int id) {
    const auto doc = reporte_->pages();
    if (!doc) return;
    switch (id) {
        case printing::kImprimir: {
            QPrinter printer(QPrinter::HighResolution);
            printer.setDocName(reporte_->caption);
            QPrintDialog dialogo(&printer, this);
            // Limits the dialog's page range to the document's pages, counting from one.
            dialogo.setMinMax(1, static_cast<int>(doc->pages.size()));
            if (dialogo.exec() == QDialog::Accepted) imprime(printer);
            break;
        }
        case printing::kCopiar:
            QApplication::clipboard()->setImage(
                platform::report::renderPage(*doc, vista_->pagina, 150));
            break;
        case printing::kUnaPagina:
            vista_->varias = false;
            vista_->actualiza();
            break;
        case printing::kVariasPaginas:
            vista_->varias = true;
            vista_->actualiza();
            break;
        case printing::kAlejar:
            // Each step divides or multiplies the zoom by 1.25, kept between 0.02 and 0.5 pixels
            // per twip. For example, from 96/1440 ≈ 0.0667, zooming out gives ≈ 0.0533.
            vista_->zoom = std::max(0.02, vista_->zoom / 1.25);
            vista_->actualiza();
            break;
        case printing::kAcercar:
            vista_->zoom = std::min(0.5, vista_->zoom * 1.25);
            vista_->actualiza();
            break;
        case printing::kTamano:
            // Fit the page's width to the window.
            vista_->zoom = std::max(0.02, (area_->viewport()->width() - 40.0) / doc->width);
            vista_->actualiza();
            break;
        case printing::kAnterior:
            muestraPagina(vista_->pagina - 1);
            break;
        case printing::kSiguiente:
            muestraPagina(vista_->pagina + 1);
            break;
        case printing::kIrAPagina: {
            const auto texto = platform::prompt().input(
                QStringLiteral("Página (1 a %1):").arg(doc->pages.size()),
                QStringLiteral("Ir a la página"), QString::number(vista_->pagina + 1));
            if (texto) {
                bool ok = false;
                // The user types a page counting from one. Text that is not a number, or a
                // cancelled prompt, changes nothing. muestraPagina clamps the rest, so 99 in a
                // three-page document shows page 3.
                const int n = texto->trimmed().toInt(&ok);
                if (ok) muestraPagina(n - 1);
            }
            break;
        }
        default:
            break;
    }
    regla_->update();
}

bool FrmVisorReporte::imprime(QPrinter& printer) {
    const auto doc = reporte_->pages();
    if (!doc || doc->pages.empty()) return false;
    printer.setFullPage(true);
    // A page not of the letter size gets a custom size in points: twips divided by 20, since a
    // point is 20 twips.
    printer.setPageSize(
        doc->width == platform::report::kLetterWidth &&
                doc->height == platform::report::kLetterHeight
            ? QPageSize(QPageSize::Letter)
            : QPageSize(QSizeF(doc->width / 20.0, doc->height / 20.0), QPageSize::Point));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    int first = 0, last = static_cast<int>(doc->pages.size()) - 1;
    // fromPage counts from one, and 0 means no range was entered. For example, asking for pages 2
    // to 5 of a three-page document prints indexes 1 to 2.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(last, printer.toPage() - 1);
    }
    // Qt opens a file it prints to by its name, which the user chose in any folder (one others
    // may write among them): it prints into a folder of this process's own, under the same file
    // name so that the format stays the one the name asks for, and the file reaches the chosen
    // name through the one writer, which replaces a link there rather than writing through it.
    const QString archivo = printer.outputFileName();
    std::optional<platform::files::PrivateFolder> aparte;
    if (!archivo.isEmpty()) {
        aparte.emplace();
        if (!aparte->isValid()) {
            platform::prompt().message(aparte->errorString(), reporte_->caption,
                                       platform::Icon::Critical);
            return false;
        }
        printer.setOutputFileName(aparte->filePath(QFileInfo(archivo).fileName()));
    }
    // The path Qt actually writes, which is the private copy's path when printing to a file, or
    // empty otherwise.
    const QString impreso = printer.outputFileName();
    QPainter p;
    bool ok = p.begin(&printer);
    if (ok) {
        // Each page is painted to fill the printer's full page in device pixels at the printer's
        // resolution, with margins set to zero above.
        const QRectF page = printer.pageLayout().fullRectPixels(printer.resolution());
        for (int i = first; i <= last; ++i) {
            // Every page after the first needs a new sheet before it is painted.
            if (i > first) printer.newPage();
            platform::report::paintPage(p, *doc, i, QRectF(0, 0, page.width(), page.height()),
                                        false);
        }
        ok = p.end();
    }
    // Printing to a device ends here with the painter's result.
    if (archivo.isEmpty()) return ok;
    // Gives the printer back the file name the user chose, so the messages and later use see that
    // name, not the private one.
    printer.setOutputFileName(archivo);
    QString error;
    if (!ok)
        error = QStringLiteral("No se puede escribir %1").arg(QDir::toNativeSeparators(archivo));
    // In a folder the office's group shares, the group opens it as it opens an exported PDF.
    else if (platform::files::publishStaged(impreso, archivo, &error, true))
        return true;
    platform::prompt().message(error, reporte_->caption, platform::Icon::Critical);
    return false;
}

void FrmVisorReporte::ActiveReport_KeyPress(int keyCode) {
    // 27 is the Escape key code, which keyPressEvent sends; any other code is ignored.
    if (keyCode == 27) close();
}

void FrmVisorReporte::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        ActiveReport_KeyPress(27);
        return;
    }
    // Keys other than Escape keep their default handling.
    QMainWindow::keyPressEvent(event);
}
