// The payroll complement fragment from the loaded document.
#include "payroll/GeneraComplementoNomina12.h"

#include "payroll/EscritorXmlCfdi.h"
#include "cfdi/CargaComprobanteNomina.h"

namespace payroll {

// Gives the payroll fragment only for the type "NOMINA"; any other type returns empty without
// querying or touching `error`.
QString GeneraComplementoNomina12(platform::db::Connection& db, const QString& serie,
                                  long long folio, const QString& tipoDocumento, QString* error) {
    if (tipoDocumento != QLatin1String("NOMINA")) return {};
    QString motivo;
    const auto comprobante = cfdi::CargaComprobanteNomina(db, serie, folio, &motivo);
    if (!comprobante) {
        // A failed load also returns empty, so only `error` tells a failure from a skipped type.
        if (error) *error = motivo;
        return {};
    }
    return FragmentoNomina12(comprobante->complemento.nomina);
}

}  // namespace payroll
