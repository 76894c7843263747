// The offer that follows the generation of a receipt: mail its XML and PDF to the worker, and
// mark the receipt as mailed once the mailing has been attempted (never when it could not be: a
// mail password this session cannot open, or a file's name that was a link, refused; the receipt
// stays to be mailed).
#pragma once

#include <memory>
#include <optional>

#include "documents/AjustesCorreo.h"
#include "documents/clsCDOmail.h"
#include "documents/forms/VentanaCorreo.h"

class QPushButton;
class QRadioButton;

class frmEMailAutomatico : public VentanaCorreo {
    Q_OBJECT

public:
    explicit frmEMailAutomatico(QWidget* parent = nullptr);

    // The receipt just generated, set before the window is shown.
    QString serie;
    long long FOLIO = 0;

    // Shows the offer modally for the receipt and returns when it has closed.
    static void Muestra(const QString& serie, long long folio);

public Q_SLOTS:
    // Reads the receipt and the mail settings; runs when the window is shown.
    void Form_Load();
    void CmdEnviarDocumentos_Click();
    void cmdSalir_Click();
    void oMail_Status(const QString& linea);
    void oMail_EnvioCompleto();
    void oMail_Error(const QString& Descripcion, const QVariant& numero,
                     clsCDOmail::TipoFalla tipo = clsCDOmail::TipoFalla::Otra);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void EnviaCorreo();

    QPushButton* CmdEnviarDocumentos;
    QPushButton* cmdSalir;
    std::unique_ptr<clsCDOmail> oMail;
    std::optional<documents::ValoresEnvio> valores_;
    QString errorCarga_;
    bool cargado_ = false;
    bool enlace_ = false;  // the mail stopped at an attachment whose name is a link
};
