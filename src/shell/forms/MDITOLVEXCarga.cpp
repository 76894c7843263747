// The main window's load, its child windows and its closing.
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "schema/ActualizaBaseDatosEmpresa.h"
#include "shell/CargaEmpresaSesion.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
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

}  // namespace

void MDITOLVEX::Muestra() {
    Form_Load();
    // The whole screen also where no window manager maximises it.
    if (const QScreen* pantalla = screen()) setGeometry(pantalla->availableGeometry());
    showMaximized();
}

void MDITOLVEX::Form_Load() {
    shell::Session& s = shell::session();
    // Every later step reports its own failures; a failed switch shows there.
    s.cnBaseDatos.use(s.sBaseDatosEmpresa);

    schema::LoadHooks pasos;
    pasos.loadCompanyRow = [] { shell::CargaEmpresaSesion(); };
    pasos.showCompany = [this, &s] {
        paneles_[1]->setText(QStringLiteral("Contribuyente: ") + s.sNombreEmpresa);
    };
    const shell::Servicios& otros = shell::servicios();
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
    auto* marco = qobject_cast<QMdiSubWindow*>(ventana->parentWidget());
    if (!marco || marco->mdiArea() != mdiArea) {
        marco = mdiArea->addSubWindow(ventana);
        marco->setWindowIcon(ventana->windowIcon());
        ventana->installEventFilter(new CierraMarco(ventana, marco));
        marco->adjustSize();
    }
    ventana->show();
    marco->show();
    if (marco->isMinimized()) marco->showNormal();
    mdiArea->setActiveSubWindow(marco);
    marco->raise();
}

// Closing the frame by any means ends the program without a question.
void MDITOLVEX::closeEvent(QCloseEvent* event) {
    event->accept();
    ModEstandar::FinPrograma();
}
