// The texts of the connection dialog's boxes, as the connection set-up reads and fills them.
#pragma once

#include <QString>

#include "shell/Session.h"

namespace shell {

struct CajasAltaAteb {
    // Connection: the data folder, the login and password (unused by the embedded engine)
    // and the master database.
    QString txtServerName, txtUserName, txtPassword, txtDatabase;
    // The principal taxpayer.
    QString txtRFC, txtanombrede, txtDireccion, txtNumExterior, txtNumInterior, txtColonia,
        txtCiudad, txtDelegacion, txtEstado, txtPais, txtCodigoPostal, txtEmail;
};

// The street with its numbers: a number counts when it is not blank and is appended as typed.
// Only the form with both numbers has a blank after "Ext."; none has one after "Int.".
QString ComponeCalle(const QString& calle, const QString& numExterior, const QString& numInterior);

// The eight address boxes as they stand (the street box alone for Calle).
Domicilio DomicilioDeCajas(const CajasAltaAteb& cajas);

}  // namespace shell
