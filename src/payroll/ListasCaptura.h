// The lists of the capture window that come from the company's tables: branches, a branch's
// fiscal data and payroll series, the workers and the catalogues shown as "key description".
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Db.h"

namespace payroll {

// Each returns nullopt, with the database's message in `error`, when the table cannot be read.
std::optional<QStringList> Sucursales(platform::db::Connection& cn, QString* error = nullptr);

struct DatosSucursal {
    QString Regimen, Cp;
};
std::optional<DatosSucursal> LeeDatosSucursal(platform::db::Connection& cn, const QString& sucursal,
                                              QString* error = nullptr);

// The branch's series of payroll documents, in stored order; a blank series reads " ".
std::optional<QStringList> SeriesNominaSucursal(platform::db::Connection& cn,
                                                const QString& sucursal, QString* error = nullptr);

struct Trabajador {
    long long id = 0;
    QString texto;
};
enum class OrdenTrabajadores { PorRFC, PorNombre };
// Workers with a non-empty RFC (or name), ordered by it.
std::optional<std::vector<Trabajador>> ListaTrabajadores(platform::db::Connection& cn,
                                                         OrdenTrabajadores orden,
                                                         QString* error = nullptr);

enum class CatalogoCaptura { RegimenContratacion, Bancos, RiesgoPuesto, TipoIncapacidad };
// "CLAVE DESCRIPCION" entries in ID order; a NULL description leaves the key and one blank.
std::optional<QStringList> EntradasCatalogo(platform::db::Connection& cn, CatalogoCaptura catalogo,
                                            QString* error = nullptr);

// The stamped UUID of a stored document by its series and folio: nullopt, with the database's
// message in `error`, when the query failed; an empty `uuid` with `existe` when the document is
// stored unstamped.
struct UuidDocumento {
    bool existe = false;
    QString uuid;
};
std::optional<UuidDocumento> BuscaUuid(platform::db::Connection& cn, const QString& serie,
                                       long long folio, QString* error = nullptr);

// The worker rows whose column (RFC or NOMBRE) equals `texto`, restricted to `id` when given,
// in stored order, each as column name to value.
std::optional<std::vector<std::vector<std::pair<QString, QVariant>>>> BuscaTrabajador(
    platform::db::Connection& cn, OrdenTrabajadores columna, const QString& texto,
    std::optional<long long> id, QString* error = nullptr);

}  // namespace payroll
