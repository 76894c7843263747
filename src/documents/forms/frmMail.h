// The mail progress window: one message with a document's PDF and XML sent through the
// program's mail sender while the window lists its status lines and the percentage sent; the
// outcome shows in a box that closes itself, then the window closes.
#pragma once

#include <QWidget>
#include <memory>

#include "documents/clsCDOmail.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmMail : public QWidget {
    Q_OBJECT

public:
    explicit frmMail(QWidget* parent = nullptr);
    ~frmMail() override;

    // A new window, to be deleted on closing, shown at once.
    static frmMail* Muestra();

    // Set by the opener before the window is shown.
    QString VServer, VPort, VFrom, VAddress, VSubject, VMensaje;
    QString VUsuarioCorreo, VPasswordCorreo;
    bool VAuthentication = false;
    QString VArchivoPDF, VArchivoXML;

    // How long the outcome box stays when nobody answers it.
    static constexpr int kIntervaloMensaje = 2000;

    // The failure as the window words it: the sender's kinds and the older English
    // explanations in Spanish, anything else cleaned.
    static QString Explicacion(const QString& descripcion, clsCDOmail::TipoFalla tipo);

    clsCDOmail* CORREO() const { return CORREO_.get(); }

public Q_SLOTS:
    void Form_Load();
    void Form_Activate();
    void Command1_Click();
    void CORREO_Status(const QString& linea);
    void CORREO_Progreso(int porcentaje);
    void CORREO_EnvioCompleto();
    void CORREO_Error(const QString& Descripcion, const QVariant& numero,
                      clsCDOmail::TipoFalla tipo);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void MensajeTemporizado(const QString& texto, const QString& titulo);
    void construye();

    std::unique_ptr<clsCDOmail> CORREO_;
    QListWidget* lstStatus;
    QLabel* lblStatus;
    QLabel* lblProgress;
    QPushButton* Command1;
    bool cargado_ = false, iniciado_ = false;
};
