// The process-wide values of one run: the one connection, the sign-in values
// and the results shared between subsystems. No subsystem keeps a copy.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "platform/Db.h"

class QWidget;

namespace shell {

// Address and e-mail of the installation's principal taxpayer.
struct Domicilio {
    QString Calle, Colonia, Ciudad, Delegacion, Estado, Pais, CodigoPostal, Correo;
};

// The signed-in user's rights: one integer per p_ column of USUARIOS, keyed case-blind.
class Permisos {
public:
    void clear() { values_.clear(); }
    void set(const QString& column, int value) { values_[column.toLower()] = value; }
    int value(const QString& column) const { return values_.value(column.toLower(), 0); }
    // Granted when its own flag or p_todo is 1.
    bool granted(const QString& column) const { return value(column) == 1 || value("p_todo") == 1; }
    bool todo() const { return value("p_todo") == 1; }
    int size() const { return static_cast<int>(values_.size()); }

private:
    QMap<QString, int> values_;
};

// The session's values but its connection.
struct ValoresSesion {
    // Connection settings.
    QString sServidor, sUsuarioBD, sPasswordBD, sBaseDatos;
    // The chosen company.
    QString sBaseDatosEmpresa, sNombreEmpresa;
    // Principal taxpayer (later: RFC of the company in use).
    QString sNombreRegistrado, sRFCRegistrado;
    Domicilio DomicilioRegistrado;
    QString sAplicacion = QStringLiteral("VELSARIO");
    // Whether the local data folder was usable when the connection dialog loaded.
    bool ConexionLocal = false;
    // The local data folder that plays the local server; empty: the application's data folder.
    QString sCarpetaDatosLocal;
    // Why the start-up has no connection: the local master database's trouble found by the
    // dialog's load, and the last failed connection attempt's; empty when there was none.
    QString causaCarga, causaConexion;
    // Up to five taxpayer rows (EMPRESA .. REMITENTE of VARSIS) found by the lookups.
    std::vector<std::array<QString, 15>> DatosContribuyente;

    // Signed-in user and computer, the QUIEN and DONDE of audited writes.
    QString sUsuario, sNombrePc;
    Permisos PermisosUsuario;
    QWidget* frmPrincipal = nullptr;

    // The last insert's failure, for the capture's save.
    QString sErrorInsercion;

    // Whether the customer receipt layouts apply.
    bool FormatoCliente = false;
};

struct Session : ValoresSesion {
    platform::db::Connection cnBaseDatos;
};

// The session of this run, the program's windows' own: the code that bulk runs reach on their
// worker threads takes what it needs of it as arguments, read on the calling thread.
Session& session();

}  // namespace shell
