// The CFDI 3.3 table step: order and boxes of its 34 tables.
#include "schema/CreaTablasCFDI33.h"

#include <QHash>

#include "schema/Cfdi33Tables.h"
#include "schema/CreateIfMissing.h"

namespace schema {

namespace {

// Chooses the text of a failed existence probe: the shared FACVORN text, CFDIVORNF's own text, or
// none.
enum class Probe { Facvorn, Cfdivornf, None };

// One step row: the table name, which probe text it uses, and the box titles for a failed probe
// and a failed CREATE. Plain char pointers let kOrder be constexpr.
struct Entry {
    const char* table;
    Probe probe;
    const char* probeTitle;
    const char* createTitle;
};

// Place, probe box and titles of each table, as the step has always reported them.
constexpr Entry kOrder[] = {
    {"CAT_ADUANA", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_CLAVEPRODSERV", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_CLAVEUNIDAD", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_CODIGOPOSTAL", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_FORMAPAGO", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_IMPUESTO", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_METODOPAGO", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_MONEDA", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_NUMPEDIMENTOADUANA", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_PAIS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_PATENTEADUANAL", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_REGIMENFISCAL", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_TASAOCUOTA", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_TIPODECOMPROBANTE", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_TIPOFACTOR", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_TIPORELACION", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"CAT_USOCFDI", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"COMP_RELACIONADOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"IMPUESTOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"TEMP_IMPUESTOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"TEMP_DATOSADUANALES", Probe::Facvorn, "TOLVEXFACF", "TOLVEXCFDI"},
    {"DATOS_RESPONSE", Probe::Facvorn, "TOLVEXFACF", "TOLVEXCFDI"},
    {"CAT_TIPOCADENAPAGO", Probe::Facvorn, "TOLVEXCFDI", "TOLVEXCFDI"},
    {"RECEPCION_PAGOS", Probe::Facvorn, "TOLVEXCFDI", "TOLVEXCFDI"},
    {"PAGOS_DETDR", Probe::Cfdivornf, "TOLVEXCFDI", "TOLVEXCFDI"},
    {"PAGOS_IMPUESTOS", Probe::Cfdivornf, "TOLVEXCFDI", "TOLVEXCFDI"},
    {"IMPUESTOS_ARTICULOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"PAGOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"DETPAGOS", Probe::Facvorn, "TOLVEXFACF", "TOLVEXFACF"},
    {"COMP_INTERESES", Probe::Facvorn, "TOLVEX", "TOLVEXCFDI"},
    {"COMP_PAGOS_EXTRANJERO", Probe::Facvorn, "TOLVEX", "TOLVEXCFDI"},
    {"TEMP_PAGOS_DETDR", Probe::Cfdivornf, "TOLVEXCFDI", "TOLVEXCFDI"},
    {"PACS", Probe::None, "", "TOLVEXCFDI"},
    {"USUARIOSPACS", Probe::None, "", "TOLVEXCFDI"},
};

// With None, control falls out of the switch and returns an empty QString. Only PACS and
// USUARIOSPACS use None, and their probe title is empty too.
QString probeText(Probe p) {
    switch (p) {
        case Probe::Facvorn:
            return kFacvornProbeFailed;
        case Probe::Cfdivornf:
            return QStringLiteral(
                "Ha ocurrio un Error al procesar la conexion a CFDIVORNF para el Create Table");
        case Probe::None:
            break;
    }
    return {};
}

}  // namespace

// Derived from kOrder, so the published list and the creation order cannot drift apart. It holds
// 34 names, CAT_ADUANA first and USUARIOSPACS last.
const QStringList& cfdi33TableOrder() {
    // The lambda is invoked at once, so the list is filled a single time, on the first call.
    static const QStringList order = [] {
        QStringList names;
        for (const Entry& e : kOrder) names << QLatin1String(e.table);
        return names;
    }();
    return order;
}

// Creation order comes from kOrder, not from how the three layout groups are arranged. The layouts
// are only used to look up each table by name.
void CreaTablasCFDI33(platform::db::Connection& db) {
    QHash<QString, TableDef> layouts;
    // QHash::insert replaces an existing key. So if a name appeared in more than one group, the
    // later group's layout would win.
    for (auto group : {cfdi33CatalogueTables, cfdi33DocumentTables, cfdi33PaymentTables})
        for (TableDef& t : group()) layouts.insert(t.name, std::move(t));

    Upgrade up(db);
    // Each table gets its own report and its own call, so the titles can differ from row to row.
    for (const Entry& e : kOrder) {
        const CreateReport report{probeText(e.probe), QLatin1String(e.probeTitle), kCreateFailed,
                                  QLatin1String(e.createTitle)};
        // For example, PAGOS_DETDR probes with the CFDIVORNF text under TOLVEXCFDI. COMP_INTERESES
        // probes under TOLVEX but reports a failed CREATE under TOLVEXCFDI.
        createIfMissing(up, layouts.value(QLatin1String(e.table)), report);
    }
}

}  // namespace schema
