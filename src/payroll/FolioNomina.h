// The series and the next folio under which a captured receipt is saved.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace payroll {

// The document tables of a document type: "Nomina" saves into NOMINAS and DETNOMINA.
struct TablasDocumento {
    QString TablaDocumento, TablaDetalle;
    QString palabra;  // the type's word in the messages: "NOMINAS"
};
// Empty tables for a type the system does not save.
TablasDocumento TablasDeDocumento(const QString& documento);

// The series when the branch holds it in CLAFIEL; nullopt after the warning "No ha ingresado la
// Serie en Formato de Impresion para ..." otherwise; nullopt too when the registry cannot be read,
// after a warning with the connection's sentence (or the reason) instead.
std::optional<QString> ValidaSerieSucursal(platform::db::Connection& db, const QString& documento,
                                           const QString& sucursal, const QString& serie);

struct Folio {
    long long folio = 0;  // 0: the series is not in the registry (after its warning)
    TablasDocumento tablas;
};

// The highest folio of the series over every branch plus one (1 when there is none): a series
// has one branch at a time, and a moved series goes on from its highest folio; every stored
// receipt counts, cancelled ones too, so a freed folio comes back only when it was the highest;
// and the folios a bulk run holds in its record (IMPCORRIDA) are skipped. nullopt, with the reason
// in `error`, when the type is not one the system saves or a query fails.
std::optional<Folio> traefolio(platform::db::Connection& db, const QString& documento,
                               const QString& sucursal, const QString& SerieDocumento,
                               QString* error = nullptr);

}  // namespace payroll
