// Layouts of the foreign-trade complement tables and of their SAT catalogues.
#include "schema/ColumnList.h"
#include "schema/CreaTablasComercioExterior.h"

namespace schema {

// The returned vector is built anew on every call. Adjacent string literals are joined with
// nothing between them, so a piece that ends mid-column must end with a space ('CERTIFICADOORIGEN
// ' then 'varchar(1)'), and a piece that ends between columns must end with ', ', or the SQL runs
// two words together. All three tables carry SERIE varchar(10) and FOLIO int. The merchandise and
// specific-description rows also carry PARTIDA and NOIDENTIFICACION varchar(50), which tie a
// description to its merchandise line.
std::vector<TableDef> foreignTradeTables() {
    // The tables are returned in this order; no key or index is declared for any of them here.
    return {
        tableOf(
            "COMERCIOEXTERIOR",
            "SERIE varchar(10), FOLIO int, VERSION varchar(5), MOTIVOTRASLADO varchar(50), "
            "TIPOOPERACION varchar(50), CLAVEDEPEDIMENTO varchar(50), CERTIFICADOORIGEN "
            "varchar(1), "
            "NUMEROCERTIFICADOORIGEN varchar(50), NUMEROEXPORTADORCONFIABLE varchar(50), "
            "INCOTERM varchar(50), SUBDIVISION varchar(1), OBSERVACIONES varchar(300), "
            "TIPOCAMBIOUSD decimal(18,2), TOTALUSD decimal(18,2), ECURP varchar(20), "
            "ECALLE varchar(100), ENUMEXTERIOR varchar(50), ENUMINTERIOR varchar(50), "
            "ECOLONIA varchar(50), ELOCALIDAD varchar(50), EREFERENCIA varchar(100), "
            "EMUNICIPIO varchar(100), EESTADO varchar(50), EPAIS varchar(50), "
            "ECODIGOPOSTAL varchar(50), PNUMREGIDTRIB varchar(50), PRESIDENCIAFISCAL varchar(100), "
            "RNUMREGIDTRIB varchar(50), RCALLE varchar(100), RNUMEROEXTERIOR varchar(50), "
            "RNUMEROINTERIOR varchar(50), RCOLONIA varchar(120), RLOCALIDAD varchar(120), "
            "RREFERENCIA varchar(50), RMUNICIPIO varchar(120), RESTADO varchar(50), "
            "RPAIS varchar(50), RCODIGOPOSTAL varchar(12), DNUMREGIDTRIB varchar(50), "
            "DNOMBRE varchar(300), DCALLE varchar(100), DNUMEROEXTERIOR varchar(50), "
            "DNUMEROINTERIOR varchar(50), DCOLONIA varchar(120), DLOCALIDAD varchar(120), "
            "DREFERENCIA varchar(50), DMUNICIPIO varchar(120), DESTADO varchar(50), "
            "DPAIS varchar(50), DCODIGOPOSTAL varchar(12)"),
        tableOf("COMERCIOEXTERIORMERCANCIA",
                "SERIE varchar(10), FOLIO int, PARTIDA int, NOIDENTIFICACION varchar(50), "
                "FRACCIONARANCELARIA varchar(50), CANTIDADADUANA decimal(18,3), UNIDADADUANA "
                "varchar(50), "
                "VALORUNITARIOADUANA decimal(18,2), VALORDOLARES decimal(18,2)"),
        tableOf("DESCRIPCIONESESPECIFICAS",
                "SERIE varchar(10), FOLIO int, PARTIDA int, NOIDENTIFICACION varchar(50), "
                "MARCA varchar(50), MODELO varchar(50), SUBMODELO varchar(50), NUMEROSERIE "
                "varchar(50)"),
    };
}

// The catalogues are returned by value, in alphabetical order of table name. Most follow a C_ code
// column plus C_DESCRIPCION, but not all of them: CAT_INCOTERM has DESCRIPCION, CAT_UNIDADADUANA's
// code is C_UNIDADMEDIDA, and CAT_COLONIA uses CLAVECOLONIA, CLAVECP and DESCOLONIA. Code that
// loads or reads these must use the names exactly as written. Description widths range from
// varchar(100) to varchar(5000).
std::vector<TableDef> foreignTradeCatalogueTables() {
    // Each entry is only a name and a column list, with no key, so loading the same catalogue rows
    // twice would store them twice.
    return {
        tableOf("CAT_CLAVEPEDIMENTO", "C_CLAVEPEDIMENTO varchar(50), C_DESCRIPCION varchar(1000)"),
        tableOf("CAT_COLONIA",
                "CLAVECOLONIA varchar(50), CLAVECP varchar(50), DESCOLONIA varchar(1000)"),
        tableOf("CAT_ESTADOS",
                "C_ESTADO varchar(50), C_PAIS varchar(50), C_DESCRIPCION varchar(1000)"),
        tableOf("CAT_FRACCIONARANCELARIA",
                "C_FRACCIONARANCELARIA varchar(50), C_DESCRIPCION varchar(5000), C_CRITERIO "
                "varchar(50), "
                "C_UNIDAD varchar(50), C_IMPUESTO varchar(50), C_EXP varchar(50)"),
        tableOf("CAT_INCOTERM", "C_INCOTERM varchar(10), DESCRIPCION varchar(500)"),
        tableOf("CAT_LOCALIDAD",
                "C_LOCALIDAD varchar(50), C_ESTADO varchar(50), C_DESCRIPCION varchar(1000)"),
        tableOf("CAT_MOTIVOTRASLADO", "C_MOTIVOTRASLADO varchar(50), C_DESCRIPCION varchar(1000)"),
        tableOf("CAT_MUNICIPIO",
                "C_MUNICIPIO varchar(50), C_ESTADO varchar(50), C_DESCRIPCION varchar(5000)"),
        tableOf("CAT_TIPOOPERACION", "C_TIPOOPERACION varchar(50), C_DESCRIPCION varchar(1000)"),
        tableOf("CAT_UNIDADADUANA", "C_UNIDADMEDIDA varchar(50), C_DESCRIPCION varchar(100)"),
    };
}

}  // namespace schema
