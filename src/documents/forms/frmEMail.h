// The progress window of one prepared mail (the browser's "Enviar Documento"): it sends as soon
// as it is shown, lists the progress and closes with a message.
#pragma once

#include <memory>

#include "documents/AjustesCorreo.h"
#include "documents/clsCDOmail.h"
#include "documents/forms/VentanaCorreo.h"

class frmEMail : public VentanaCorreo {
    Q_OBJECT

public:
    explicit frmEMail(QWidget* parent = nullptr);

    // The twelve values, set before the window is shown.
    QString VServer, VFrom, VAddress, VSubject, VMensaje, VArchivoPDF, VArchivoXML, VPort;
    QString VUsuarioCorreo, VPasswordCorreo;
    bool VAuthentication = false;
    bool VSSL = false;

    void asignaValores(const documents::ValoresEnvio& v);

public Q_SLOTS:
    void EnviaCorreo();
    void oMail_Status(const QString& linea);
    void oMail_EnvioCompleto();
    void oMail_Error(const QString& Descripcion, const QVariant& numero);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<clsCDOmail> oMail;
    bool enviado_ = false;
};

namespace documents {

// Mails a stored receipt's PDF and XML with the configured subject and body before the given
// ones; returns when the progress window has closed. Changes nothing in the database.
void EnviaCorreoDocumento(const QString& direccion, const QString& asunto, const QString& mensaje,
                          const QString& archivoPDF, const QString& archivoXML);

}  // namespace documents
