// Base layout of the electronic document data and of the invoice and note headers and lines.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

using Columns = std::vector<ColumnDef>;

// Takes `a` by value and appends `b`; the header layouts below use it to stack the shared columns,
// a per-table tail and the audit columns.
Columns join(Columns a, const Columns& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 23 columns keyed on FOLIO and SERIE under PK_DATOSELECTRONICA; those two are also the only
// columns with the extra flag set.
TableDef datosElectronica() {
    // Documents are stored by a positional insert, so this order is part of the format.
    return {"DATOSELECTRONICA",
            {{"FOLIO", "int", true},
             {"SERIE", "varchar(5)", true},
             {"ANIOAPROB", "int"},
             {"NOAPROB", "varchar(50)"},
             {"CADENAORIG", "varchar(8000)"},
             {"SELLO", "varchar(5000)"},
             {"CERTIFICADO", "varchar(5000)"},
             {"SERIECERTIFICADO", "varchar(150)"},
             {"QUE", "varchar(1)"},
             {"QUIEN", "varchar(15)"},
             {"CUANDO", "datetime"},
             {"DONDE", "varchar(15)"},
             {"POLIZA", "int"},
             {"NOCERTIFICADO", "varchar(50)"},
             {"FACELEC", "int"},
             {"NOFOLIOS", "int"},
             {"GENERADOS", "int"},
             {"TIMBRADO", "varchar(2000)"},
             {"SELLOSAT", "varchar(1000)"},
             {"CERTIFICADOSAT", "varchar(50)"},
             {"FECHATIMBRADO", "varchar(50)"},
             {"UUID", "varchar(50)"},
             {"IMGCBBPAC", "image"}},
            "PK_DATOSELECTRONICA",
            {"FOLIO", "SERIE"}};
}

// Columns 1 to 42, shared by the invoice and the three note headers.
Columns headerColumns() {
    // The three flagged columns SUCURSAL, FOLIO and SERIE are the ones that kHeaderKey lists, so
    // every header has the same key columns.
    return {{"CANCELADA", "bit"},
            {"SUCURSAL", "varchar(10)", true},
            {"FOLIO", "int", true},
            {"SERIE", "varchar(10)", true},
            {"MONEDA", "char(4)"},
            {"TIPOCAMBIO", "money"},
            {"FECHA", "datetime"},
            {"SUBTOTAL", "money"},
            {"TOTALIMPUESTO", "money"},
            {"DESCUENTO", "money"},
            {"DESCRIPDESCUENTO", "varchar(50)"},
            {"TOTAL", "money"},
            {"IEPS", "money"},
            {"PORCENTAJEIEPS", "money"},
            {"CLIENTE", "varchar(50)"},
            {"NOMBRE", "varchar(200)"},
            {"DIRECCION", "varchar(200)"},
            {"COLONIA", "varchar(200)"},
            {"CIUDAD", "varchar(200)"},
            {"ESTADO", "varchar(100)"},
            {"DELEGACION", "varchar(100)"},
            {"CP", "varchar(10)"},
            {"RFC", "varchar(20)"},
            {"PAIS", "varchar(150)"},
            {"PLAZO", "int"},
            {"VENDEDOR", "int"},
            {"NOMVENDEDOR", "varchar(200)"},
            {"FOLIOANTERIOR", "int"},
            {"SERIEANTERIOR", "varchar(10)"},
            {"CORREO", "varchar(500)"},
            {"OBSERVACIONES", "varchar(5000)"},
            {"GENFACTURA", "varchar(2)"},
            {"INGRESOPOR", "varchar(200)"},
            {"PORCENTAJEIVA", "int"},
            {"PORCENTAJERETIVA", "int"},
            {"PORCENTAJERETISR", "int"},
            {"IMPUESTOPARTIDA", "int"},
            {"PAGARE", "varchar(100)"},
            {"GARANTIA", "varchar(2500)"},
            {"SERVICIO", "varchar(2500)"},
            {"PROMOCION", "varchar(500)"},
            {"CUPON", "varchar(500)"}};
}

// The audit columns that close every header.
Columns headerAudit() {
    // These are wider than the line layout's audit columns (QUIEN varchar(20) here against
    // varchar(15) there, QUE varchar against char).
    return {{"QUE", "varchar(1)"},
            {"QUIEN", "varchar(20)"},
            {"CUANDO", "datetime"},
            {"DONDE", "varchar(20)"}};
}

// The key lists SERIE before FOLIO, while the columns themselves run SUCURSAL, FOLIO, SERIE.
const QStringList kHeaderKey = {"SUCURSAL", "SERIE", "FOLIO"};

TableDef facturas() {
    // The invoice's own tail puts DESGLOCE and TIPOADD before the withholdings, giving 42 + 9 + 4
    // = 55 columns.
    Columns tail = {{"DESGLOCE", "int"},
                    {"TIPOADD", "int"},
                    {"RETIVA", "money"},
                    {"RETISR", "money"},
                    {"RETENCION1", "money"},
                    {"RETENCION2", "money"},
                    {"DESCRIPRET1", "varchar(50)"},
                    {"DESCRIPRET2", "varchar(50)"},
                    {"LETRA", "varchar(250)"}};
    // Only the key name differs from the notes' pattern; the key columns are the shared
    // kHeaderKey.
    return {"FACTURAS", join(join(headerColumns(), tail), headerAudit()), "PK_FACTURAS_1",
            kHeaderKey};
}

// The notes lack TIPOADD and bring the withholdings before DESGLOCE; the discount note lists
// RETISR before RETIVA.
TableDef note(const QString& name, const QString& key, bool isrFirst) {
    // With `isrFirst` true the tail starts RETISR, RETIVA, and otherwise RETIVA, RETISR; either
    // way a note has 42 + 8 + 4 = 54 columns.
    Columns tail = {{isrFirst ? "RETISR" : "RETIVA", "money"},
                    {isrFirst ? "RETIVA" : "RETISR", "money"},
                    {"RETENCION1", "money"},
                    {"RETENCION2", "money"},
                    {"DESCRIPRET1", "varchar(50)"},
                    {"DESCRIPRET2", "varchar(50)"},
                    {"DESGLOCE", "int"},
                    {"LETRA", "varchar(250)"}};
    // Each note has its own key name but the same three key columns.
    return {name, join(join(headerColumns(), tail), headerAudit()), key, kHeaderKey};
}

// Line tables take the shared line layout and are given no key.
TableDef lines(const QString& name) { return {name, invoiceLineColumns()}; }

}  // namespace

// 15 columns, one row per line (PARTIDA) of the document named by FOLIO and SERIE; all four detail
// tables use exactly this order.
std::vector<ColumnDef> invoiceLineColumns() {
    return {{"FOLIO", "int"},
            {"SERIE", "varchar(10)"},
            {"PARTIDA", "int"},
            {"ARTICULO", "varchar(25)"},
            {"DESCRIPCION", "varchar(1500)"},
            {"CANTIDAD", "decimal(12,4)"},
            {"UNIDAD", "varchar(10)"},
            {"PRECIO", "money"},
            {"IMPUESTO", "money"},
            {"DESCUENTOART", "money"},
            {"IMPORTE", "money"},
            {"QUE", "char(1)"},
            {"QUIEN", "varchar(15)"},
            {"CUANDO", "datetime"},
            {"DONDE", "varchar(20)"}};
}

// Electronic data comes first, then the invoice and its three notes, then a line table for each;
// for example NOTASDESC is built with `isrFirst` set and pairs with DETNDESC.
std::vector<TableDef> invoicingTables() {
    return {datosElectronica(),
            facturas(),
            note("NOTASCARGO", "PK_CARGO_1", false),
            note("NOTASCRED", "PK_NCREDITO_1", false),
            note("NOTASDESC", "PK_NDESC_1", true),
            lines("DETFAC"),
            lines("DETNCARGO"),
            lines("DETNCRED"),
            lines("DETNDESC")};
}

}  // namespace schema::groups
