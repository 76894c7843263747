// The CFDI 4.0 column step.
#include "schema/AgregaColumnas40.h"

#include "schema/ColumnList.h"
#include "schema/Upgrade.h"

namespace schema {

namespace {

struct Column40 {
    const char* table;
    const char* column;
    const char* type;
};

// Each column has its own probe: a series registry that has its document type but lacks the
// certificate number still gets the number's column.
constexpr Column40 kColumns[] = {
    {"VARSIS", "Denominacion", "VARCHAR(300)"},
    {"VARSIS", "FacAtrAdquirente", "VARCHAR(10)"},
    {"CLAFIEL", "TIPO_DOCUMENTO", "VARCHAR(20)"},
    {"CLAFIEL", "SUCURSAL", "VARCHAR(20)"},
    {"CLAFIEL", "CERTIFICADO", "VARCHAR(20)"},
    {"NOMINAS", "VersionCFDI", "VARCHAR(20)"},
    {"NOMINAS", "RegimenFiscalReceptor", "VARCHAR(20)"},
    {"NOMINAS", "Exportacion", "VARCHAR(20)"},
    {"DETNOMINA", "ObjetoImp", "VARCHAR(20)"},
    {"CAT_USOCFDI", "C_REGIMENFISCALRECEPTOR", "VARCHAR(200)"},
    {"TRABAJADORES", "RegimenFiscalReceptor", "VARCHAR(20)"},
};

}  // namespace

void AgregaColumnas40(platform::db::Connection& db) {
    Upgrade up(db);
    for (const Column40& c : kColumns) {
        const QString table = QLatin1String(c.table);
        // Failures are not reported: a missing table's ALTER fails and the next column follows.
        const auto probe = up.column(table, QLatin1String(c.column));
        if (probe && !*probe)
            up.addColumn(table, QLatin1String(c.column), columnDefinition(QLatin1String(c.type)));
    }
}

}  // namespace schema
