// The payroll catalogue step.
#include "schema/CreaTablasCatalogosNomina.h"

#include "schema/ColumnList.h"
#include "schema/CreateIfMissing.h"

namespace schema {

namespace {

// One payroll catalogue: its table name, its column list, and the text of its create-failure box.
struct Catalogue {
    const char* table;
    const char* columns;
    const char* failure;
};

// Holds nine entries. CAT_CODIGOPOSTAL and CAT_REGIMENFISCAL are also in the CFDI 3.3 step's list.
// Because createIfMissing leaves an existing table alone, whichever step creates them first fixes
// their columns.
constexpr Catalogue kCatalogues[] = {
    {"CAT_CODIGOPOSTAL",
     "C_CODIGOPOSTAL varchar(10), C_ESTADO varchar(100), C_MUNICIPIO varchar(100), C_LOCALIDAD "
     "varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo de Códigos Postales"},
    {"CAT_ESTADOS", "C_ESTADO varchar(50), C_PAIS varchar(50), C_DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo de Estados"},
    {"CAT_ORIGENRECURSO", "C_ORIGENRECURSO varchar(10), DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo de Origen Recurso"},
    {"CAT_PERIODICIDADPAGO", "C_PERIODICIDADPAGO varchar(10), DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo Periodicidad Pago"},
    {"CAT_REGIMENFISCAL", "C_REGIMENFISCAL varchar(10), DESCRIPCION varchar(200)",
     "Ha ocurrio un Error al crear la tabla del catálogo Régimen Fiscal"},
    {"CAT_TIPOCONTRATO", "C_TIPOCONTRATO varchar(10), DESCRIPCION varchar(200)",
     "Ha ocurrio un Error al crear la tabla del catálogo Tipo Contrato"},
    {"CAT_TIPOHORAS", "C_TIPOHORAS varchar(10), DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo Tipo Horas Extras"},
    {"CAT_TIPOJORNADA", "C_TIPOJORNADA varchar(10), DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo Tipo Jornada"},
    {"CAT_TIPONOMINA", "C_TIPONOMINA varchar(10), DESCRIPCION varchar(100)",
     "Ha ocurrio un Error al crear la tabla del catálogo Tipo Nómina"},
};

}  // namespace

// A failure on one catalogue does not stop the loop. Each missing table is still attempted.
void CreaTablasCatalogosNomina(platform::db::Connection& db) {
    Upgrade up(db);
    const QString title = QStringLiteral("VELSARIO");
    // The failure texts contain accented letters, so they are read as UTF-8 rather than Latin-1.
    // Every probe failure shows the shared FACVORN text, and every box is titled VELSARIO.
    for (const Catalogue& c : kCatalogues)
        createIfMissing(up, tableOf(QLatin1String(c.table), QLatin1String(c.columns)),
                        {kFacvornProbeFailed, title, QString::fromUtf8(c.failure), title});
}

}  // namespace schema
