// Reading a receipt's payroll complement alone.
#include "cfdi/LeeNomina12.h"

#include "cfdi/CargaNomina12.h"

namespace cfdi {

std::optional<nomina12::Nomina> LeeNomina12(platform::db::Connection& db, const QString& serie,
                                            long long folio, QString* error) {
    // The subquery attaches an RFC from one VARSIS row as the column EMPRESA_RFC. The company's
    // RFC thus comes with the receipt row in a single query.
    auto n = db.query(QStringLiteral("SELECT NOMINAS.*, (SELECT RFC FROM VARSIS LIMIT 1) AS "
                                     "EMPRESA_RFC FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    // A query that ran but found no row means the receipt does not exist. A failed query reports
    // the database's own message instead.
    if (!n.ok() || !n.next()) {
        if (error)
            *error =
                n.ok() ? QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio)
                       : QStringLiteral("No se pudo leer NOMINAS: ") + n.error();
        return std::nullopt;
    }
    // The cursor is passed positioned on the receipt row. CargaNomina12 reads the detail rows and
    // may fail on its own, filling `error`.
    return CargaNomina12(db, n, serie, folio, n.text("EMPRESA_RFC"), error);
}

}  // namespace cfdi
