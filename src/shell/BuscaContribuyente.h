// The lookup of a taxpayer's data in the settings rows of the other databases of a data folder.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/Db.h"

namespace shell {

// Holds its own connection, apart from the shared one. The rows found go to the session's
// DatosContribuyente.
class BuscaContribuyente {
public:
    BuscaContribuyente();
    ~BuscaContribuyente();

    // Connects to database `baseDatos` of the data folder `servidor`; "master" connects to the
    // folder itself. The embedded engine has no logins: `usuario` and `password` are not used.
    bool AbreConexionCFD(const QString& servidor, const QString& usuario, const QString& password,
                         const QString& baseDatos);
    void CerrarConeccioncnTOLVEXFAC();

    // The databases of the folder whose names start like those of the vendor's invoicing
    // products, in name order.
    QStringList BasesCandidatas() const;
    // Tries each candidate until one holds the RFC; false when none does or on any failure.
    bool ObtenerDatosDeBDExistentes(const QString& rfc);
    // Reads the settings rows of `baseDatos` with the RFC. False when there is none, more than
    // five, a Null among the fifteen values, or no VARSIS; the rows are kept only on success.
    bool LLenarDatosContribuyente(const QString& baseDatos, const QString& rfc);

    // Set once a lookup found data; never cleared.
    bool DatosContribuyenteObtenidos() const { return obtenidos_; }

private:
    std::unique_ptr<platform::db::Connection> cnTOLVEXFAC_;
    bool conectada_ = false;
    bool obtenidos_ = false;
};

}  // namespace shell
