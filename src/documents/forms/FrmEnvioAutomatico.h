// The mailing of the day's receipts after an import: every receipt stamped today and not yet
// mailed goes to its worker, one message each, and is marked; the ones that failed are listed.
// A mail password this session cannot open stops it before any is sent or marked; a receipt
// whose file's name is a link is listed, neither sent nor marked.
#pragma once

#include <QStringList>
#include <memory>

#include "documents/EnvioAutomatico.h"
#include "documents/clsCDOmail.h"
#include "documents/forms/VentanaCorreo.h"

class QLabel;
class QPushButton;
class QRadioButton;

class FrmEnvioAutomatico : public VentanaCorreo {
    Q_OBJECT

public:
    // `leyenda`: the head line in place of the success line (a run that did not stamp every
    // receipt); empty keeps it.
    explicit FrmEnvioAutomatico(QWidget* parent = nullptr, const QString& leyenda = {});

    // Shows a new window modally and returns when it has closed.
    static void Muestra(const QString& leyenda = {});

    // Reads the settings and sends one message through CORREO.
    void EnvioCorreoAutomatico(const QString& eMail, const QString& sSubject,
                               const QString& sMensaje, const QString& sRutaPDF,
                               const QString& sRutaXML);

public Q_SLOTS:
    void Form_Load();
    void CmdEnviarDocumentos_Click();
    void cmdSalir_Click();
    void CORREO_Status(const QString& linea);
    void CORREO_Error(const QString& Descripcion, const QVariant& numero,
                      clsCDOmail::TipoFalla tipo = clsCDOmail::TipoFalla::Otra);

private:
    void enviaRecibos();
    void avisaNoEnviados();

    QPushButton* CmdEnviarDocumentos;
    QPushButton* cmdSalir;
    QLabel* Status;
    std::unique_ptr<clsCDOmail> CORREO;
    QString errorActual_;
    bool enlaceActual_ = false;  // the current mail stopped at an attachment that is a link
    QStringList noEnviados_;
};
