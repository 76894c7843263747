// The company's mail settings (the mail columns of VARSIS) and the twelve values of one mail.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

class clsCDOmail;

namespace documents {

// The first VARSIS row, with the defaults of a NULL column. User, password and port read NULL
// as empty; the password stays as stored (encrypted).
struct AjustesCorreo {
    QString SERVER, MAIL;
    bool REQUIEREAUTENTICACION = false;
    QString USUARIOCORREO, PASSWORDCORREO, PUERTOCORREO;
    bool SSL = false;
    QString PROVEEDORCORREO = QStringLiteral("Otro");
    QString ASUNTOCORREO = QStringLiteral("Envío de Comprobante Fiscal Digital");
    QString MENSAJECORREO;
};

// nullopt, with the database's reason in `error`, when VARSIS cannot be read. No row gives the
// defaults (nothing configured).
std::optional<AjustesCorreo> LeeAjustesCorreo(platform::db::Connection& db,
                                              QString* error = nullptr);

// The port as its leading number, written back without blanks ("0" when there is none).
QString PuertoTexto(const QString& puerto);

// The values a mailing window hands to the sender.
struct ValoresEnvio {
    QString VServer, VFrom, VAddress, VSubject, VMensaje, VArchivoPDF, VArchivoXML, VPort;
    QString VUsuarioCorreo, VPasswordCorreo;
    bool VAuthentication = false;
    bool VSSL = false;
};

// The server part of the values from the settings (server, sender, port, log-in, SSL).
ValoresEnvio ValoresServidor(const AjustesCorreo& a);

// Copies the values into the sender's properties; without log-in, user and password go empty.
void AsignaValores(clsCDOmail& correo, const ValoresEnvio& v);

}  // namespace documents
