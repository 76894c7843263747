// Related documents, tax lines, customs work rows, stamping responses and the PAC tables.
#include "schema/Cfdi33Tables.h"
#include "schema/ColumnList.h"

namespace schema {

// Returns 8 tables, built anew on each call. Together with the 18 catalogue tables and the 8
// payment tables, this makes the 34 tables of the group.
std::vector<TableDef> cfdi33DocumentTables() {
    // TEMP_IMPUESTOS has the tax columns of IMPUESTOS but no SERIE or FOLIO; it adds FOLIO_Temp
    // and QUIEN, as TEMP_DATOSADUANALES also does. In DATOS_RESPONSE, every column but SERIE and
    // FOLIO is varchar(8000). The ID column of PACS is a plain int without IDENTITY, so it is not
    // marked as the table's counter.
    return {
        tableOf("COMP_RELACIONADOS",
                "FOLIO int, SERIE varchar(10), TIPORELACION varchar(200), UUID varchar(100), "
                "FECHA datetime"),
        tableOf(
            "IMPUESTOS",
            "SERIE varchar(10), FOLIO int, CONTROL int, PARTIDA int, ARTICULO varchar(25), "
            "RETENCIONOTRASLADO varchar(10), BASE decimal(19,6), IMPUESTO varchar(10), "
            "DESCRIPCIONIMPUESTO varchar(100), TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6), "
            "IMPORTE decimal(19,6)"),
        tableOf("TEMP_IMPUESTOS",
                "CONTROL int, PARTIDA int, ARTICULO varchar(25), RETENCIONOTRASLADO varchar(10), "
                "BASE decimal(19,6), IMPUESTO varchar(10), DESCRIPCIONIMPUESTO varchar(100), "
                "TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6), IMPORTE decimal(19,6), "
                "FOLIO_Temp int, QUIEN varchar(20)"),
        tableOf(
            "TEMP_DATOSADUANALES",
            "FOLIO int, SERIE varchar(50), ARTICULO varchar(25), NOPEDIMENTO varchar(30), "
            "FECHAPEDIMENTO varchar(30), ADUANA varchar(200), PATENTE varchar(200), CONTROL int, "
            "PARTIDA int, NOPEDIMENTOCONCATENADO varchar(200), FOLIO_Temp int, QUIEN varchar(20)"),
        tableOf("DATOS_RESPONSE",
                "SERIE varchar(10), FOLIO int, ENCABEZADO varchar(8000), TRACKID varchar(8000), "
                "REQUESTDATETIME varchar(8000), IPCALLER varchar(8000), CLIENTEID varchar(8000), "
                "ESTATUS varchar(8000), ID varchar(8000), DETAIL varchar(8000), AMBIENTE "
                "varchar(8000), "
                "XMLNS varchar(8000), CFDIID varchar(8000), FECHAHORA varchar(8000), "
                "RFCEMISOR varchar(8000), RFCRECEPTOR varchar(8000)"),
        tableOf(
            "IMPUESTOS_ARTICULOS",
            "PARTIDA int, IDARTICULO int, ARTICULO varchar(25), RETENCIONOTRASLADO varchar(10), "
            "IMPUESTO varchar(10), TIPOFACTOR varchar(20), TASAOCUOTA decimal(19,6)"),
        tableOf("PACS",
                "ID int, PAC varchar(50), PARTIDA int, PRINCIPAL int, URLSOAP text, URLPOST text, "
                "URLSOAPCAN text, URLPOSTCAN text, URLSOAPRET text, URLPOSTRET text, "
                "URLSOAPRETCAN text, URLPOSTRETCAN text, USUARIOPAC varchar(50), "
                "PASSWORDPAC varchar(50)"),
        tableOf(
            "USUARIOSPACS",
            "RFC varchar(50), PAC varchar(50), USUARIOPAC varchar(50), PASSWORDPAC varchar(50), "
            "CONTRATO varchar(8000)"),
    };
}

}  // namespace schema
