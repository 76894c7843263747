// The payroll complement's part of the original string from the loaded complement.
#include "cfdi/GeneraCadenaComplementoNomina.h"

#include "cfdi/LeeNomina12.h"
#include "cfdi/RecorridoNodos.h"

namespace cfdi {

// Reads the receipt through LeeNomina12 and then hands it to CadenaComplementoNomina, so a saved
// receipt and one already loaded give exactly the same text.
QString GeneraCadenaComplementoNomina(platform::db::Connection& db, const QString& serie,
                                      long long folio, const QString& tipoDocumento,
                                      QString* error) {
    // Any other kind returns empty before the database is touched, and `error` is left as it was.
    if (tipoDocumento != QLatin1String("NOMINA")) return {};
    QString motivo;
    const auto nomina = LeeNomina12(db, serie, folio, &motivo);
    if (!nomina) {
        if (error) *error = motivo;
        return {};
    }
    return CadenaComplementoNomina(*nomina);
}

QString CadenaComplementoNomina(const nomina12::Nomina& nomina) {
    RecorridoCadena cadena;
    // Each node's recorre appends a bar and the collapsed value for every attribute it passes.
    // Absent optional attributes and soloXml ones add nothing.
    nomina.recorre(cadena);
    return cadena.texto();
}

}  // namespace cfdi
