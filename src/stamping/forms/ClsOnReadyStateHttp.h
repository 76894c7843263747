// Controls the stamping status window around one PAC request; also the waiter that runs the
// request off the user-interface thread while the window holds the application.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "stamping/EsperaPeticion.h"
#include "stamping/forms/FrmTimbrarStatus.h"

namespace stamping {

class ClsOnReadyStateHttp : public QObject {
    Q_OBJECT
public:
    ClsOnReadyStateHttp();
    ~ClsOnReadyStateHttp() override;

    // Takes the window, titles it with the caption and centres it on the screen; does not show it.
    void Init(FrmTimbrarStatus* ventana);
    // 1 shows the window with six blanks and the caption; 0 closes it; another value shows it
    // empty. Nothing happens without a window.
    void setValue(int valor);
    int Value() const { return valor_; }
    void setCaption(const QString& caption);
    QString Caption() const { return caption_; }
    void Terminar();

private:
    void RedibujaEstado();
    QPointer<FrmTimbrarStatus> m_FrmTimbrarStatus;
    int valor_ = 0;
    QString caption_;
};

// The waiter of a program with windows: the request runs on its own thread while the status
// window shows, application-modal and on top, so nothing else can start meanwhile.
// Its espera is the stamping::Espera the program passes down.
class EsperaVentana {
public:
    void espera(const QString& leyenda, const std::function<void()>& peticion);
};

}  // namespace stamping
