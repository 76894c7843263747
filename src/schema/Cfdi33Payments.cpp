// The payment-receipt tables of the invoicing schema that the company database carries.
#include "schema/Cfdi33Tables.h"
#include "schema/ColumnList.h"

namespace schema {

namespace {

// PAGOS is the only table in this file with a primary key. The text format that columnList reads
// knows only the NOT NULL and IDENTITY suffixes, so the key is set on the TableDef after parsing.
TableDef pagos() {
    // Adjacent string literals are joined, so "SERIE varchar(10) NOT " followed by "NULL, " reads
    // as "SERIE varchar(10) NOT NULL". SUCURSAL, FOLIO and SERIE, the three key columns, are the
    // only ones marked NOT NULL.
    TableDef t = tableOf(
        "PAGOS",
        "CANCELADA bit, SUCURSAL varchar(10) NOT NULL, FOLIO int NOT NULL, SERIE varchar(10) NOT "
        "NULL, "
        "MONEDA varchar(200), TIPOCAMBIO money, FECHA datetime, SUBTOTAL money, TOTALIMPUESTO "
        "money, "
        "DESCUENTO money, DESCRIPDESCUENTO varchar(50), TOTAL money, IEPS money, PORCENTAJEIEPS "
        "money, "
        "CLIENTE varchar(50), NOMBRE varchar(200), DIRECCION varchar(200), COLONIA varchar(200), "
        "CIUDAD varchar(200), ESTADO varchar(100), DELEGACION varchar(100), CP varchar(10), "
        "RFC varchar(20), PAIS varchar(150), PLAZO int, VENDEDOR int, NOMVENDEDOR varchar(200), "
        "FOLIOANTERIOR int, SERIEANTERIOR varchar(10), CORREO varchar(500), "
        "OBSERVACIONES varchar(5000), GENFACTURA varchar(2), INGRESOPOR varchar(200), "
        "PORCENTAJEIVA int, PORCENTAJERETIVA int, PORCENTAJERETISR int, IMPUESTOPARTIDA int, "
        "PAGARE varchar(100), GARANTIA varchar(2500), SERVICIO varchar(2500), PROMOCION "
        "varchar(500), "
        "CUPON varchar(500), DESGLOCE int, TIPOADD int, RETIVA money, RETISR money, RETENCION1 "
        "money, "
        "RETENCION2 money, DESCRIPRET1 varchar(50), DESCRIPRET2 varchar(50), LETRA varchar(250), "
        "QUE varchar(1), QUIEN varchar(20), CUANDO datetime, DONDE varchar(20), "
        "METODOPAGO varchar(200), LUGAREXPEDICION varchar(200), REGIMEN varchar(100), "
        "NUMCTAPAG varchar(100), FORMAPAGO varchar(200), TIPODECOMPROBANTE varchar(50), "
        "CONFIRMACION varchar(100), COMP_RELACIONADOS int, RESIDENCIAFISCAL varchar(100), "
        "NUMREGIDTRIB varchar(50), USOCFDI varchar(500), TOTALIMPUESTOSTRASLADADOS decimal(19,6), "
        "TOTALIMPUESTOSRETENIDOS decimal(19,6), ADDENDA varchar(20), COMPLEMENTO varchar(20)");
    t.primaryKeyName = QStringLiteral("PK_PAGOS_1");
    // The key lists SERIE before FOLIO, although FOLIO comes first among the columns. The key's
    // order is independent of the column order.
    t.primaryKey = QStringList{"SUCURSAL", "SERIE", "FOLIO"};
    return t;
}

}  // namespace

// Returns 8 tables, built anew on each call, with PAGOS fourth.
std::vector<TableDef> cfdi33PaymentTables() {
    // SERIE's width varies between these tables: varchar(50) in RECEPCION_PAGOS, varchar(5) in
    // PAGOS_DETDR and varchar(10) elsewhere. PAGOS_IMPUESTOS differs from IMPUESTOS in two ways:
    // BASE and IMPORTE are money, and TASAOCUOTA is decimal(18,6). TEMP_PAGOS_DETDR drops SERIE
    // and FOLIO and adds ESTA_EN_EL_SISTEMA, CONTROL_RP, FOLIO_Temp and QUIEN.
    return {
        tableOf(
            "RECEPCION_PAGOS",
            "SERIE varchar(50), FOLIO int, VERSION varchar(5), FECHAPAGO datetime, "
            "FORMADEPAGOP varchar(200), MONEDAP varchar(100), TIPOCAMBIOP decimal(18,6), "
            "MONTO decimal(18,2), NUMOPERACION varchar(50), RFCEMISORCTAORD varchar(13), "
            "NOMBANEXTORD varchar(500), CTAORDENANTE varchar(500), RFCEMISORCTABEN varchar(15), "
            "CTABENEFICIARIO varchar(500), TIPOCADPAGO varchar(50), CERTPAGO text, "
            "CADPAGO varchar(8000), SELLOPAGO varchar(8000), "
            "TOTALIMPUESTOSTRASLADADOS decimal(18,2), TOTALIMPUESTOSRETENIDOS decimal(18,2)"),
        tableOf("PAGOS_DETDR",
                "SERIE varchar(5), FOLIO int, PARTIDA int, IDDOCUMENTO varchar(50), SERIEF "
                "varchar(10), "
                "FOLIOF int, MONEDADR varchar(200), TIPOCAMBIODR decimal(18,6), "
                "METODOPAGODR varchar(200), NUMPARCIALIDAD int, IMPSALDOANT decimal(18,2), "
                "IMPPAGADO decimal(18,2), IMPSALDOINSOLUTO decimal(18,2)"),
        tableOf(
            "PAGOS_IMPUESTOS",
            "SERIE varchar(10), FOLIO int, CONTROL int, PARTIDA int, ARTICULO varchar(25), "
            "RETENCIONOTRASLADO varchar(10), BASE money, IMPUESTO varchar(10), "
            "DESCRIPCIONIMPUESTO varchar(100), TIPOFACTOR varchar(20), TASAOCUOTA decimal(18,6), "
            "IMPORTE money"),
        pagos(),
        tableOf("DETPAGOS",
                "FOLIO int, SERIE varchar(10), PARTIDA int, ARTICULO varchar(25), "
                "DESCRIPCION varchar(1500), CANTIDAD decimal(19,6), UNIDAD varchar(10), "
                "PRECIO decimal(19,6), IMPUESTO money, DESCUENTOART decimal(19,6), IMPORTE "
                "decimal(19,6), "
                "QUE char(1), QUIEN varchar(15), CUANDO datetime, DONDE varchar(20), "
                "CLAVEPRODSERV varchar(200), CLAVEUNIDAD varchar(200), CONTROL int, "
                "CLAVEPREDIAL varchar(200)"),
        tableOf("COMP_INTERESES",
                "FOLIO int, SERIE varchar(10), SistFinanciero varchar(20), RetiroAORESRetInt "
                "varchar(20), "
                "OperFinancDerivad varchar(20), MontIntNominal money, MontIntReal money, Perdida "
                "money"),
        tableOf(
            "COMP_PAGOS_EXTRANJERO",
            "FOLIO int, SERIE varchar(10), EsBenefEfectDelCobro varchar(20), "
            "PaisDeResidParaEfecFisc varchar(20), ConceptoPagoNoBeneficiario varchar(500), "
            "DescripcionConceptoNoBeneficiario varchar(1500), RFCBeneficiario varchar(14), "
            "CURPBeneficiario varchar(20), NomDenRazSocB varchar(350), "
            "ConceptoPagoBeneficiario varchar(500), DescripcionConceptoBeneficiario varchar(1500)"),
        tableOf("TEMP_PAGOS_DETDR",
                "PARTIDA int, IDDOCUMENTO varchar(50), SERIEF varchar(10), FOLIOF int, "
                "MONEDADR varchar(200), TIPOCAMBIODR decimal(18,6), METODOPAGODR varchar(200), "
                "NUMPARCIALIDAD int, IMPSALDOANT decimal(18,2), IMPPAGADO decimal(18,2), "
                "IMPSALDOINSOLUTO decimal(18,2), ESTA_EN_EL_SISTEMA bit, CONTROL_RP int, "
                "FOLIO_Temp int, QUIEN varchar(20)"),
    };
}

}  // namespace schema
