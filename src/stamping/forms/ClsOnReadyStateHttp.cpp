// The status window's controller and the windowed waiter.
#include "stamping/forms/ClsOnReadyStateHttp.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QScreen>
#include <thread>

namespace stamping {

// The caption starts as the executable's file name without its last extension and stays so until
// setCaption.
ClsOnReadyStateHttp::ClsOnReadyStateHttp()
    : caption_(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()) {}

// Hides a window still held, so a controller going out of scope does not leave the status window
// up.
ClsOnReadyStateHttp::~ClsOnReadyStateHttp() { Terminar(); }

void ClsOnReadyStateHttp::Init(FrmTimbrarStatus* ventana) {
    m_FrmTimbrarStatus = ventana;
    if (!ventana) return;
    ventana->setWindowTitle(caption_);
    ventana->setWindowModality(Qt::ApplicationModal);
    if (const QScreen* pantalla = QGuiApplication::primaryScreen()) {
        const QRect r = pantalla->availableGeometry();
        // Centred in the available area: a 300-pixel-wide window on a 1366-pixel-wide area at x 0
        // starts at x = 533.
        ventana->move(r.x() + (r.width() - ventana->width()) / 2,
                      r.y() + (r.height() - ventana->height()) / 2);
    }
}

void ClsOnReadyStateHttp::setValue(int valor) {
    if (!m_FrmTimbrarStatus) return;
    // The synchronous repaint and processEvents make the line appear at once, before the caller
    // goes on to block.
    if (!m_FrmTimbrarStatus->isVisible()) m_FrmTimbrarStatus->show();
    valor_ = valor;
    RedibujaEstado();
    m_FrmTimbrarStatus->repaint();
    QCoreApplication::processEvents();
    if (valor == 0) Terminar();
}

void ClsOnReadyStateHttp::setCaption(const QString& caption) {
    caption_ = caption;
    if (m_FrmTimbrarStatus) m_FrmTimbrarStatus->setWindowTitle(caption);
}

// Clears the line before hiding, so the shared window shows no stale text the next time; dropping
// the pointer makes later setValue calls do nothing until Init.
void ClsOnReadyStateHttp::Terminar() {
    if (!m_FrmTimbrarStatus) return;
    m_FrmTimbrarStatus->setLinea(QString());
    m_FrmTimbrarStatus->hide();
    m_FrmTimbrarStatus = nullptr;
}

void ClsOnReadyStateHttp::RedibujaEstado() {
    const QString linea = caption_.isEmpty() ? QStringLiteral("      Timbrando Espere...   ")
                                             : QStringLiteral("      ") + caption_;
    m_FrmTimbrarStatus->setLinea(valor_ == 1 ? linea : QString());
}

// The caption is set before Init so the window is titled with the legend; the queued quit runs on
// this thread's loop, and if the request ends before exec starts it waits in the queue until exec
// delivers it.
void EsperaVentana::espera(const QString& leyenda, const std::function<void()>& peticion) {
    ClsOnReadyStateHttp estado;
    estado.setCaption(leyenda);
    estado.Init(FrmTimbrarStatus::instancia());
    QEventLoop espera;
    estado.setValue(1);
    std::thread hilo([&] {
        peticion();
        QMetaObject::invokeMethod(&espera, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // ExcludeUserInputEvents keeps clicks and keys from being handled while the request runs.
    espera.exec(QEventLoop::ExcludeUserInputEvents);
    hilo.join();
    estado.setValue(0);
    estado.Terminar();
}

}  // namespace stamping
