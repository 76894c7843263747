// Base layout of the returns, customs, addenda, delivery, article and customer tables.
#include "schema/BaseSchemaGroups.h"

namespace schema::groups {

namespace {

// The lower-case names sucursal, serie, serieanterior and FOLIOanterior are kept as written. The
// four flagged columns include CLIENTE, the audit columns sit before the totals rather than at the
// end, and no key name is given.
TableDef ncrDevolucion() {
    return {"NCRDEVOLUCION",
            {{"CANCELADA", "bit"},
             {"sucursal", "varchar(3)", true},
             {"CLIENTE", "int", true},
             {"FOLIO", "int", true},
             {"serie", "varchar(10)", true},
             {"serieanterior", "varchar(10)"},
             {"FOLIOanterior", "int"},
             {"VENDEDOR", "smallint"},
             {"ATIENDE", "varchar(200)"},
             {"FECHA", "datetime"},
             {"CORREO", "varchar(50)"},
             {"MONEDA", "varchar(4)"},
             {"RFC", "varchar(20)"},
             {"NOMBRE", "varchar(200)"},
             {"DIRECCION", "varchar(200)"},
             {"COLONIA", "varchar(200)"},
             {"CIUDAD", "varchar(200)"},
             {"ESTADO", "varchar(200)"},
             {"DELEGACION", "varchar(200)"},
             {"CP", "varchar(6)"},
             {"PLAZO", "int"},
             {"TIPOCAMBIO", "money"},
             {"OBSERVACIONES", "text"},
             {"POLIZA", "varchar(15)"},
             {"QUIEN", "varchar(25)"},
             {"QUE", "varchar(1)"},
             {"CUANDO", "datetime"},
             {"DONDE", "varchar(20)"},
             {"SUBTOTAL", "money"},
             {"TOTALIMPUESTO", "money"},
             {"TOTAL", "money"},
             {"GENFACTURA", "varchar(50)"},
             {"INGRESOPOR", "varchar(200)"}}};
}

// Rows are tied to a document line by FOLIO, SERIE and ARTICULO, with no flagged column and no
// key.
TableDef datosAduanales() {
    return {"DATOSADUANALES",
            {{"FOLIO", "int"},
             {"SERIE", "varchar(50)"},
             {"ARTICULO", "varchar(25)"},
             {"NOPEDIMENTO", "varchar(30)"},
             {"FECHAPEDIMENTO", "varchar(30)"},
             {"ADUANA", "varchar(200)"}}};
}

// One row per field of an addenda, holding a name and value against the document line FOLIO,
// SERIE, PARTIDA.
TableDef addenda() {
    return {"ADDENDA",
            {{"FOLIO", "int"},
             {"SERIE", "varchar(50)"},
             {"PARTIDA", "int"},
             {"NOMBREADDENDA", "varchar(20)"},
             {"NOMCAMPO", "varchar(100)"},
             {"VALORCAMPO", "varchar(200)"}}};
}

// Registered addenda layouts, with no flagged column and no key.
TableDef registroAddenda() {
    return {"REGISTROADDENDA",
            {{"TIPO", "int"},
             {"EMPRESA", "varchar(150)"},
             {"PARTIDA", "int"},
             {"NOMBREADDENDA", "varchar(150)"},
             {"NOMBRESECCION", "varchar(50)"},
             {"NOMBRECOLUMNA", "varchar(50)"},
             {"GRUPO", "int"},
             {"DATO", "varchar(150)"}}};
}

// Three plain columns with no key.
TableDef opcionesEntrega() {
    return {"OPCIONESENTREGA", {{"TIENDA", "int"}, {"NUMERO", "int"}, {"NOMBRE", "varchar(250)"}}};
}

TableDef datosAdendaSor() {
    // Starts with no columns; the loop fills them.
    TableDef t{"DATOSADENDASOR", {}};
    // 26 columns, all varchar(50), including amounts such as SUBTOTAL and TOTAL, so they are
    // stored as text.
    for (const char* name : {"SERIE",
                             "FOLIO",
                             "PROVEEDOR",
                             "REMISION",
                             "CONSECUTIVO",
                             "FECHAREMISION",
                             "TIENDA",
                             "MONEDA",
                             "TIPOBULTO",
                             "ENTREGAMERCANCIA",
                             "CUMPLEFISCALES",
                             "CANTIDADBULTOS",
                             "SUBTOTAL",
                             "DESCUENTO",
                             "IEPS",
                             "IVA",
                             "OTROSIMPUESTOS",
                             "TOTAL",
                             "CANTIDADPEDIDOS",
                             "FECHAENTREGAMCIA",
                             "CITA",
                             "FOLIOENTRADA",
                             "PEDIDO",
                             "FOLIOPEDIDO",
                             "CANTIDADARTICULOSPED",
                             "PEDIDOEMITIDO"})
        t.columns.push_back({name, "varchar(50)"});
    // Columns come out in the order the list gives them.
    return t;
}

// ID sets both extra flags, as in CLIENTES and TIPOOTROPAGO.
TableDef articulos() {
    return {"ARTICULOS",
            {{"ID", "int", true, true},
             {"ARTICULO", "varchar(25)"},
             {"DESCRIPCION", "varchar(1500)"},
             {"UNIDAD", "varchar(10)"},
             {"PRECIO", "money"}}};
}

// Same ID pattern as ARTICULOS, then the customer's address and terms.
TableDef clientes() {
    return {"CLIENTES",
            {{"ID", "int", true, true},
             {"CONTRIBUYENTE", "varchar(200)"},
             {"RFC", "varchar(15)"},
             {"DIRECCION", "varchar(200)"},
             {"COLONIA", "varchar(200)"},
             {"CIUDAD", "varchar(200)"},
             {"DELEGACION", "varchar(100)"},
             {"CP", "varchar(50)"},
             {"ESTADO", "varchar(100)"},
             {"PAIS", "varchar(150)"},
             {"PLAZO", "int"},
             {"CORREO", "varchar(500)"}}};
}

}  // namespace

// The order of this list is the order in which these tables reach the schema's table list.
std::vector<TableDef> invoicingExtraTables() {
    return {ncrDevolucion(),   datosAduanales(), addenda(),   registroAddenda(),
            opcionesEntrega(), datosAdendaSor(), articulos(), clientes()};
}

}  // namespace schema::groups
