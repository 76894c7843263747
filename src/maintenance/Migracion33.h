// Migration of the older payroll database (CFDIKEST, a database of the older layout in the data
// folder) into a current database of the same taxpayer: the target's schema upgrade, then table
// by table, missing tables and columns added, shorter columns widened, and the rows copied by one
// INSERT ... SELECT across the attached databases, each table's delete and insert one transaction.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Db.h"

namespace maintenance {

inline const QString kBaseOrigenMigracion = QStringLiteral("CFDIKEST");

struct DatosVarsis {
    QString RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, DELEGACION, ESTADO, PAIS, CP;
};
// The first VARSIS row of `base`, trimmed; nullopt when it has none or the read failed (then
// `error` says why).
std::optional<DatosVarsis> LeeVarsisDe(platform::db::Connection& cn, const QString& base,
                                       QString* error);

// A series of the source with its document folder and the highest folio stored under it.
struct SerieOrigen {
    QString serie, ruta;
    long long folioActual = 0;
};
std::vector<SerieOrigen> SeriesDe(platform::db::Connection& cn, const QString& base);

// The registered company databases (DBASE of CFDIKESTA's EMPRESAS), in the order stored.
QStringList BasesRegistradas(platform::db::Connection& cn, QString* error);

// Whether a database of that name exists in the data folder.
bool ExisteBase(const platform::db::Connection& cn, const QString& base);

// The lines of the status list.
struct Avisos {
    std::function<void(const QString&)> AgregaMensaje;
    std::function<void(const QString&)> ReemplazaMensaje;
};

// What the window knows when "Migrar" is pressed.
struct PeticionMigracion {
    QString origen, destino;  // origen empty: the source lookup failed
    QString rfcOrigen, contribuyenteOrigen, rfcDestino, contribuyenteDestino;
    QString leyendaOrigen;  // the source frame's caption, the message of a missing source
};

enum class FinMigracion { Rechazada, Declinada, DetenidaEnEsquema, Terminada };

// A whole run: the checks (shown through the prompt service), the target's schema upgrade with
// `sBaseDatosEmpresa` set to the target meanwhile, then the copy. The connection is left on
// `sBaseDatosEmpresa`.
FinMigracion EjecutaMigracion(platform::db::Connection& cn, const PeticionMigracion& p,
                              QString& sBaseDatosEmpresa, const Avisos& avisos);

}  // namespace maintenance
