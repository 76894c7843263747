// The SAT catalogue tables of CFDI 3.3; their column names are the SAT workbooks' headers.
#include "schema/Cfdi33Tables.h"
#include "schema/ColumnList.h"

namespace schema {

// Returns 18 catalogue tables, built anew on each call and in the order listed. No item carries
// NOT NULL or IDENTITY, so columnList sets neither flag on any of their columns.
std::vector<TableDef> cfdi33CatalogueTables() {
    // Most tables pair a C_ key with a description. CAT_PATENTEADUANAL and CAT_TIPOFACTOR have a
    // single column. CAT_TASAOCUOTA stores its minimum as varchar(20) but its maximum as
    // decimal(19,6). The key column of CAT_TIPOCADENAPAGO is named C_TIPOCADENA.
    return {
        tableOf("CAT_ADUANA", "C_ADUANA varchar(10), DESCRIPCION varchar(200)"),
        tableOf("CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV varchar(20), DESCRIPCION varchar(200)"),
        tableOf("CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD varchar(20), NOMBRE varchar(200)"),
        tableOf("CAT_CODIGOPOSTAL",
                "C_CODIGOPOSTAL varchar(10), C_ESTADO varchar(10), "
                "C_MUNICIPIO varchar(10), C_LOCALIDAD varchar(10)"),
        tableOf("CAT_FORMAPAGO", "C_FORMAPAGO varchar(10), DESCRIPCION varchar(200)"),
        tableOf("CAT_IMPUESTO", "C_IMPUESTO varchar(10), DESCRIPCION varchar(100)"),
        tableOf("CAT_METODOPAGO", "C_METODOPAGO varchar(10), DESCRIPCION varchar(200)"),
        tableOf("CAT_MONEDA",
                "C_MONEDA varchar(10), DESCRIPCION varchar(200), DECIMALES int, "
                "PORCENTAJEVARIACION int"),
        tableOf("CAT_NUMPEDIMENTOADUANA",
                "C_ADUANA varchar(10), PATENTE varchar(10), "
                "EJERCICIO varchar(10), CANTIDAD varchar(10)"),
        tableOf("CAT_PAIS", "C_PAIS varchar(10), DESCRIPCION varchar(100)"),
        tableOf("CAT_PATENTEADUANAL", "C_PATENTEADUANAL varchar(10)"),
        tableOf("CAT_REGIMENFISCAL", "C_REGIMENFISCAL varchar(10), DESCRIPCION varchar(200)"),
        tableOf("CAT_TASAOCUOTA",
                "RANGOOFIJO varchar(20), C_TASAOCUOTA_VALORMINIMO varchar(20), "
                "C_TASAOCUOTA_VALORMAXIMO decimal(19,6), IMPUESTO varchar(10), "
                "FACTOR varchar(10), TRASLADO varchar(10), RETENCION varchar(10)"),
        tableOf("CAT_TIPODECOMPROBANTE",
                "C_TIPODECOMPROBANTE varchar(10), DESCRIPCION varchar(50), "
                "VALORMAXIMO decimal(19,6), VALORMAXIMONDS decimal(19,6)"),
        tableOf("CAT_TIPOFACTOR", "C_TIPOFACTOR varchar(20)"),
        tableOf("CAT_TIPORELACION", "C_TIPORELACION varchar(10), DESCRIPCION varchar(100)"),
        tableOf("CAT_USOCFDI", "C_USOCFDI varchar(10), DESCRIPCION varchar(200)"),
        tableOf("CAT_TIPOCADENAPAGO", "C_TIPOCADENA varchar(10), DESCRIPCION varchar(200)"),
    };
}

}  // namespace schema
