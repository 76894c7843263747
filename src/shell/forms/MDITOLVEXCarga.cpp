// The main window's load, its child windows and its closing.
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "schema/ActualizaBaseDatosEmpresa.h"
#include "shell/CargaEmpresaSesion.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/MDITOLVEX.h"
#include "shell/forms/ModEstandarSistema.h"

namespace {

// Closes the frame of a child window once the window itself has been closed (its own exit
// button), so that no empty frame is left behind.
class CierraMarco : public QObject {
public:
    CierraMarco(QWidget* ventana, QMdiSubWindow* marco) : QObject(ventana), marco_(marco) {}

protected:
    bool eventFilter(QObject* obj, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            const QPointer<QWidget> ventana = static_cast<QWidget*>(obj);
            // After the window has handled its close: it may have refused it.
            QTimer::singleShot(0, marco_, [ventana, marco = marco_] {
                if (marco && (!ventana || !ventana->isVisible())) marco->close();
            });
        }
        return false;
    }

private:
    QPointer<QMdiSubWindow> marco_;
};

// The frame holding `ventana`, directly or through the scroll area it was put in.
QMdiSubWindow* marcoDe(QWidget* ventana) {
    QWidget* padre = ventana->parentWidget();
    if (auto* marco = qobject_cast<QMdiSubWindow*>(padre)) return marco;
    if (padre)
        if (auto* desliza = qobject_cast<QScrollArea*>(padre->parentWidget()))
            if (desliza->widget() == ventana)
                return qobject_cast<QMdiSubWindow*>(desliza->parentWidget());
    return nullptr;
}

}  // namespace

void MDITOLVEX::Muestra(const shell::Servicios& servicios) {
    Form_Load(servicios);
    // The whole screen also where no window manager maximises it.
    if (const QScreen* pantalla = screen()) setGeometry(pantalla->availableGeometry());
    showMaximized();
}

void MDITOLVEX::Form_Load(const shell::Servicios& otros) {
    shell::Session& s = shell::session();
    // Every later step reports its own failures; a failed switch shows there.
    s.cnBaseDatos.use(s.sBaseDatosEmpresa);

    schema::LoadHooks pasos;
    pasos.loadCompanyRow = [] { shell::CargaEmpresaSesion(); };
    pasos.showCompany = [this, &s] {
        paneles_[1]->setText(QStringLiteral("Contribuyente: ") + s.sNombreEmpresa);
    };
    pasos.ReportaActualizacion = otros.ReportaActualizacion;
    pasos.AsignaFormatoCliente = otros.AsignaFormatoCliente;
    pasos.ActualizaListaPacs = otros.ActualizaListaPacs;
    pasos.ActualizaUrlsPacs = otros.ActualizaUrlsPacs;
    pasos.ActualizaUsuariosPacs = otros.ActualizaUsuariosPacs;
    pasos.VerificaCatalogos40 = otros.VerificaCatalogos40;
    pasos.VerificaDenominacion = otros.VerificaDenominacion;
    schema::ActualizaBaseDatosEmpresa(s.cnBaseDatos, pasos);
}

void MDITOLVEX::muestraHija(QWidget* ventana) {
    if (!ventana) return;
    auto* marco = marcoDe(ventana);
    if (!marco || marco->mdiArea() != mdiArea) {
        // A window that chose its own title-bar buttons keeps them in its frame.
        const Qt::WindowFlags propias = ventana->windowFlags();
        const QSize area = mdiArea->viewport()->size();
        // Content larger than the client area (less the frame) scrolls inside its frame.
        const int borde = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        const QSize cabe =
            area - QSize(borde, borde + style()->pixelMetric(QStyle::PM_TitleBarHeight));
        const QSize pide = ventana->sizeHint().expandedTo(ventana->minimumSize());
        QWidget* contenido = ventana;
        if (!area.isEmpty() && (pide.width() > cabe.width() || pide.height() > cabe.height())) {
            auto* desliza = new QScrollArea;
            desliza->setWidgetResizable(true);
            desliza->setFrameShape(QFrame::NoFrame);
            desliza->setWindowTitle(ventana->windowTitle());
            connect(ventana, &QWidget::windowTitleChanged, desliza, &QWidget::setWindowTitle);
            desliza->setWidget(ventana);
            desliza->resize(pide.boundedTo(cabe));
            contenido = desliza;
        }
        marco =
            mdiArea->addSubWindow(contenido, propias.testFlag(Qt::CustomizeWindowHint)
                                                 ? (propias & ~Qt::WindowType_Mask) | Qt::SubWindow
                                                 : Qt::WindowFlags());
        marco->setWindowIcon(ventana->windowIcon());
        ventana->installEventFilter(new CierraMarco(ventana, marco));
        marco->adjustSize();
        // A scrolled window takes all the room it needs that the area has.
        if (contenido != ventana) {
            const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            marco->resize(pide +
                          QSize(borde + barra,
                                borde + barra + style()->pixelMetric(QStyle::PM_TitleBarHeight)));
        }
        // No larger than the client area, at the corner or centred.
        if (!area.isEmpty()) marco->resize(marco->size().boundedTo(area));
        const bool esquina = ventana->property(shell::Ventanas::kPropiedadColocacion).toString() ==
                             QLatin1String(shell::Ventanas::kEsquina);
        marco->move(esquina ? QPoint(0, 0)
                            : QPoint(std::max(0, (area.width() - marco->width()) / 2),
                                     std::max(0, (area.height() - marco->height()) / 2)));
    }
    ventana->show();
    marco->show();
    if (marco->isMinimized()) marco->showNormal();
    mdiArea->setActiveSubWindow(marco);
    marco->raise();
}

void MDITOLVEX::encuadraHijas() {
    const QSize area = mdiArea->viewport()->size();
    if (area.isEmpty()) return;
    for (QMdiSubWindow* marco : mdiArea->subWindowList()) {
        if (!marco->isVisible() || marco->isMaximized() || marco->isMinimized()) continue;
        QRect g = marco->geometry();
        if (g.right() < area.width() && g.bottom() < area.height()) continue;
        // Moved in first, made smaller only as far as it must.
        g.setSize(
            g.size().boundedTo(area).expandedTo(marco->minimumSizeHint().boundedTo(g.size())));
        g.moveTo(std::max(0, std::min(g.x(), area.width() - g.width())),
                 std::max(0, std::min(g.y(), area.height() - g.height())));
        marco->setGeometry(g);
    }
}

void MDITOLVEX::colocaSuperior(QWidget* ventana) {
    // Only its first opening: afterwards it stays where the operator left it.
    if (!ventana || ventana->property("colocada").toBool()) return;
    ventana->setProperty("colocada", true);
    const QRect area(mdiArea->mapToGlobal(QPoint(0, 0)), mdiArea->size());
    const QSize tam = ventana->frameGeometry().size().boundedTo(area.size());
    if (ventana->width() > area.width() || ventana->height() > area.height())
        ventana->resize(ventana->size().boundedTo(area.size()));
    const bool esquina = ventana->property(shell::Ventanas::kPropiedadColocacion).toString() ==
                         QLatin1String(shell::Ventanas::kEsquina);
    ventana->move(esquina
                      ? area.topLeft()
                      : area.topLeft() + QPoint(std::max(0, (area.width() - tam.width()) / 2),
                                                std::max(0, (area.height() - tam.height()) / 2)));
}

// Closing the frame by any means ends the program without a question.
void MDITOLVEX::closeEvent(QCloseEvent* event) {
    event->accept();
    ModEstandar::FinPrograma();
}
