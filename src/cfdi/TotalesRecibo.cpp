// Reading a stored receipt's figures through the complement's own loader.
#include "cfdi/TotalesRecibo.h"

#include "cfdi/CargaNomina12.h"

namespace cfdi {

std::optional<TotalesRecibo> LeeTotalesRecibo(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error) {
    // Which detail tables hold rows of the receipt, so that empty ones are not read.
    auto n = db.query(
        QStringLiteral(
            "SELECT N.*, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_PERCEPCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESJUBILACION WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_JUBILACION, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION "
            "WHERE SERIE = ? AND FOLIO = ?) AS HAY_SEPARACION, "
            "EXISTS (SELECT 1 FROM DETNOMINADEDUCCIONES WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_DEDUCCIONES, "
            "EXISTS (SELECT 1 FROM DETNOMINAPERCEPCIONESOTROSPAGOS WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_OTROSPAGOS, "
            "EXISTS (SELECT 1 FROM DETNOMINAINCAPACIDAD WHERE SERIE = ? AND FOLIO = ?) "
            "AS HAY_INCAPACIDADES, "
            "(SELECT RFC FROM VARSIS LIMIT 1) AS EMPRESA_RFC "
            "FROM NOMINAS N WHERE N.SERIE = ? AND N.FOLIO = ?"),
        {serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie, folio, serie,
         folio});
    if (!n.ok()) {
        if (error) *error = QStringLiteral("No se pudo leer NOMINAS: ") + n.error();
        return std::nullopt;
    }
    if (!n.next()) {
        if (error)
            *error = QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio);
        return std::nullopt;
    }
    auto nomina = CargaNomina12(db, n, serie, folio, n.text("EMPRESA_RFC"), error);
    if (!nomina) return std::nullopt;
    TotalesRecibo t{std::move(*nomina), {}};
    t.importes = ImportesDeNomina(t.nomina);
    return t;
}

}  // namespace cfdi
