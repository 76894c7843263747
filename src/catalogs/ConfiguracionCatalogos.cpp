// The seven payroll catalogue windows described as data.
#include "catalogs/ConfiguracionCatalogos.h"

#include <map>

namespace catalogs {

namespace {

// Builds one field from positional arguments in the order of CampoCatalogo's members. `entero` and
// `grande` default to false, so most calls pass only six values.
CampoCatalogo campo(const QString& control, const QString& etiqueta, const QString& columna,
                    int longitud, int celda, int requerido, bool entero = false,
                    bool grande = false) {
    CampoCatalogo c;
    c.control = control, c.etiqueta = etiqueta, c.columna = columna;
    c.longitud = longitud, c.celda = celda, c.requerido = requerido;
    c.entero = entero, c.grande = grande;
    return c;
}

// Shared by regimen() and otrosPagos() as the caption for an empty list.
const QString kSinRegistrosClientes = QStringLiteral("Actualización de Registros de Clientes");

// `celda` indexes `columnas`, and 0 is ID. Here celda 1 copies CLAVE and celda 2 copies
// DESCRIPCION into the two boxes on modify and delete. `requerido` 0 then 1 checks the key before
// the description.
ConfiguracionCatalogo regimen() {
    ConfiguracionCatalogo c;
    c.catalogo = Catalogo::RegimenDeContratacion, c.tabla = "REGIMENDECONTRATACION";
    c.ventana = "frmGridRegimenDeContratacion";
    c.titulo = "Cátalogo de Regimen de Contratación";
    c.ancho = 7575, c.alto = 6390, c.ajustable = true, c.textoAgregar = "&Agregarr";
    // `anchos` holds one width per entry of `columnas`, so the two lists must keep the same
    // length.
    c.columnas = {"ID", "CLAVE", "DESCRIPCION"}, c.anchos = {700, 1500, 2500};
    c.opciones = {{"Clave", "CLAVE"}, {"Descripcion", "DESCRIPCION"}};
    c.cajaBusqueda = "Text1", c.grid = "DataGrid1", c.tituloSinRegistros = kSinRegistrosClientes;
    c.dialogo = "frmRegimenDeContratacion", c.tipo = TipoDialogo::Guardar;
    c.tituloDialogo = "Regimen de Contratación", c.anchoDialogo = 6105, c.altoDialogo = 4410;
    c.tituloAgregar = "Agregando un Regimen de Contratación";
    c.tituloModificar = "Modificando un Regimen de Contratación";
    c.tituloEliminar = "Eliminando un Regimen de Contratación";
    c.marco = "Datos de Regimen de Contratación";
    c.campos = {
        campo("txtClaveRegimen", "Clave:", "CLAVE", 100, 1, 0),
        campo("txtDescripcionRegimen", "Descripción:", "DESCRIPCION", 190, 2, 1, false, true)};
    return c;
}

// Three fields, with celda 1 to 3 matching list columns CLAVE, NOMBRECORTO and NOMBRE. The
// required checks run in the same order, 0, 1, 2.
ConfiguracionCatalogo bancos() {
    ConfiguracionCatalogo c;
    c.catalogo = Catalogo::Bancos, c.tabla = "BANCOS";
    c.ventana = "frmGridBancos", c.titulo = "Cátalogo de Bancos";
    c.ancho = 11130, c.alto = 6330, c.ajustable = true, c.textoAgregar = "&Agregarr";
    // The same column list also forms the listing statement, "SELECT ID,CLAVE,NOMBRECORTO,NOMBRE
    // FROM BANCOS".
    c.columnas = {"ID", "CLAVE", "NOMBRECORTO", "NOMBRE"}, c.anchos = {700, 1500, 2500, 8000};
    c.opciones = {{"Clave", "CLAVE"}, {"NombreCorto", "NOMBRECORTO"}, {"Nombre", "NOMBRE"}};
    c.cajaBusqueda = "Text1", c.grid = "DataGrid1";
    c.tituloSinRegistros = "Actualización de Registros de Bancos";
    c.dialogo = "frmBancos", c.tipo = TipoDialogo::Guardar;
    c.tituloDialogo = "Bancos", c.anchoDialogo = 6015, c.altoDialogo = 3195;
    c.tituloAgregar = "Agregando un Registro de Banco";
    c.tituloModificar = "Modificando un Registro de Banco";
    c.tituloEliminar = "Eliminando un Registro de Banco";
    c.marco = "Datos Bancos";
    c.campos = {campo("txtClaveBanco", "Clave:", "CLAVE", 100, 1, 0),
                campo("txtnombrecorto", "Nombre Corto:", "NOMBRECORTO", 190, 2, 1),
                campo("txtnombre", "Nombre Largo:", "NOMBRE", 190, 3, 2, false, true)};
    return c;
}

// Only this catalogue marks its key as whole-number. On save it is bound as a number, and on
// search it is cast to text before the LIKE.
ConfiguracionCatalogo riesgo() {
    ConfiguracionCatalogo c;
    c.catalogo = Catalogo::RiesgoPuesto, c.tabla = "RIESGOPUESTO";
    c.ventana = "frmGridRiesgoPuesto", c.titulo = "Cátalogo de Riesgo de Puesto";
    c.ancho = 7545, c.alto = 6345, c.ajustable = true, c.textoAgregar = "&Agregarr";
    c.columnas = {"ID", "CLAVE", "DESCRIPCION"}, c.anchos = {700, 1500, 2500};
    c.opciones = {{"Clave", "CLAVE"}, {"Descripcion", "DESCRIPCION"}};
    c.cajaBusqueda = "Text1", c.grid = "DataGrid1";
    c.tituloSinRegistros = "Actualización de Registros de Puestos";
    c.dialogo = "frmRiesgoPuesto", c.tipo = TipoDialogo::Guardar;
    c.tituloDialogo = "Riesgo de Puesto", c.anchoDialogo = 6030, c.altoDialogo = 4380;
    c.tituloAgregar = "Agregando un Riesgo de Puesto";
    c.tituloModificar = "Modificando un Riesgo de Puesto";
    c.tituloEliminar = "Eliminando un Riesgo de Puesto";
    c.marco = "Datos de Riesgo de Puesto";
    // The key column holds a whole number: nine digits always fit it.
    c.campos = {
        campo("txtClavePuesto", "Clave:", "CLAVE", 9, 1, 0, true),
        campo("txtDescripcionPuesto", "Descripción:", "DESCRIPCION", 190, 2, 1, false, true)};
    return c;
}

// The perception and deduction windows differ only in names and in the order of their fields.
ConfiguracionCatalogo tipos(Catalogo catalogo) {
    // Any value other than TipoPercepcion gets the deduction names, so this must only be called
    // with the two type catalogues.
    const bool percepcion = catalogo == Catalogo::TipoPercepcion;
    ConfiguracionCatalogo c;
    c.catalogo = catalogo, c.tabla = percepcion ? "TIPOPERCEPCION" : "TIPODEDUCCION";
    c.ventana = percepcion ? "frmGridTipoPercepcion" : "frmGridTipoDeduccion";
    c.titulo = percepcion ? "Catálogo de Percepciones" : "Catálogo de Deducciones";
    // Neither type window sets `ajustable`, so both stay at the default false.
    c.ancho = 9105, c.alto = 6390, c.textoAgregar = "&Agregar";
    c.columnas = {"ID", "TIPO", "CLAVE", "CONCEPTO"}, c.anchos = {700, 1500, 2500, 3800};
    c.opciones = {{"Clave", "CLAVE"}, {"Concepto", "CONCEPTO"}};
    // False for deductions, so that window does not choose the first search option at load or
    // activation.
    c.eligeOpcion = percepcion;
    c.cajaBusqueda = "Text1", c.grid = "DataGrid1", c.tieneSalir = true;
    c.dialogo = percepcion ? "frmTipoPercepcion" : "frmTipoDeduccion";
    c.tipo = TipoDialogo::Aceptar;
    c.tituloDialogo = percepcion ? "Percepciones" : "Deducciones";
    // Percepcion gives a 7290 by 2550 dialog, deduccion gives 7275 by 2340.
    c.anchoDialogo = percepcion ? 7290 : 7275, c.altoDialogo = percepcion ? 2550 : 2340;
    const QString cosa = percepcion ? "Percepcion" : "Deduccion";
    c.tituloAgregar = "Agregando " + cosa;
    c.tituloModificar = "Modificando " + cosa;
    c.tituloEliminar = "Eliminando " + cosa;
    // Each field keeps its own `celda` and `requerido` whatever its tab order. In the deduction
    // order (clave, tipo, concepto), TIPO is still filled from list column 1 and checked first.
    // Save binds values in `campos` order, so a deduction's values arrive as clave, tipo,
    // concepto.
    const CampoCatalogo tipo = campo("txtTipo", "Tipo:", "TIPO", 50, 1, 0);
    const CampoCatalogo clave = campo("txtClave", "Clave:", "CLAVE", 50, 2, 1);
    const CampoCatalogo concepto = campo("txtConcepto", "Concepto:", "CONCEPTO", 500, 3, 2);
    c.campos = percepcion ? QList<CampoCatalogo>{tipo, clave, concepto}
                          : QList<CampoCatalogo>{clave, tipo, concepto};
    return c;
}

// No `tituloSinRegistros` and no `marco`: Modificar on an empty list does nothing, and the fields
// have no frame. Both the "Concepto" option and the txtConcepto box use the DESCRIPCION column.
ConfiguracionCatalogo incapacidad() {
    ConfiguracionCatalogo c;
    c.catalogo = Catalogo::TipoIncapacidad, c.tabla = "TIPOINCAPACIDAD";
    c.ventana = "frmGridTipoIncapacidad", c.titulo = "Catálogo de Incapacidades";
    c.ancho = 9105, c.alto = 6390, c.textoAgregar = "&Agregar";
    c.columnas = {"ID", "CLAVE", "DESCRIPCION"}, c.anchos = {700, 1500, 2500};
    c.opciones = {{"Clave", "CLAVE"}, {"Concepto", "DESCRIPCION"}};
    c.cajaBusqueda = "Text1", c.grid = "DataGrid1", c.tieneSalir = true;
    c.dialogo = "frmTipoIncapacidad", c.tipo = TipoDialogo::Aceptar;
    c.tituloDialogo = "Incapacidades", c.anchoDialogo = 7290, c.altoDialogo = 2475;
    c.tituloAgregar = "Agregando Incapacidad";
    c.tituloModificar = "Modificando Incapacidad";
    c.tituloEliminar = "Eliminando Incapacidad";
    c.campos = {campo("txtClave", "Clave:", "CLAVE", 50, 1, 0),
                campo("txtConcepto", "Concepto:", "DESCRIPCION", 500, 2, 1)};
    return c;
}

// Uses its own search box and grid names instead of Text1 and DataGrid1. Its description column is
// wider, at 5000 twips.
ConfiguracionCatalogo otrosPagos() {
    ConfiguracionCatalogo c;
    c.catalogo = Catalogo::OtrosPagos, c.tabla = "TIPOOTROPAGO";
    c.ventana = "frmGridOtrosPagos", c.titulo = "Catalogo de Otros Pagos";
    c.ancho = 7575, c.alto = 6390, c.textoAgregar = "&Agregar";
    c.columnas = {"ID", "CLAVE", "DESCRIPCION"}, c.anchos = {700, 1500, 5000};
    c.opciones = {{"Clave", "CLAVE"}, {"Descripcion", "DESCRIPCION"}};
    c.cajaBusqueda = "txtOPago", c.grid = "DataGridOPagos";
    c.tituloSinRegistros = kSinRegistrosClientes;
    c.dialogo = "frmTipoOtrosPagos", c.tipo = TipoDialogo::Guardar;
    c.tituloDialogo = "Tipo de Otros Pagos", c.anchoDialogo = 6105, c.altoDialogo = 4410;
    c.tituloAgregar = "Agregando un Tipo de Otro Pago";
    c.tituloModificar = "Modificando un Tipo de Otro Pago";
    c.tituloEliminar = "Eliminando un Tipo de Otro Pago";
    c.marco = "Datos de Tipos de Otros Pagos";
    c.campos = {
        campo("txtClaveOPago", "Clave:", "CLAVE", 100, 1, 0),
        campo("txtDescripcionOPago", "Descripción:", "DESCRIPCION", 190, 2, 1, false, true)};
    return c;
}

}  // namespace

// Built once on first call. The order is the display order of the seven catalogues.
const QList<Catalogo>& Catalogos() {
    static const QList<Catalogo> todos = {Catalogo::RegimenDeContratacion,
                                          Catalogo::Bancos,
                                          Catalogo::RiesgoPuesto,
                                          Catalogo::TipoPercepcion,
                                          Catalogo::TipoDeduccion,
                                          Catalogo::TipoIncapacidad,
                                          Catalogo::OtrosPagos};
    return todos;
}

// The map is built once on first use, and the returned references stay valid for the rest of the
// program. `at` throws std::out_of_range for a value missing from the map; all seven enumerators
// are present.
const ConfiguracionCatalogo& Configuracion(Catalogo catalogo) {
    static const std::map<Catalogo, ConfiguracionCatalogo> configuraciones = {
        {Catalogo::RegimenDeContratacion, regimen()},
        {Catalogo::Bancos, bancos()},
        {Catalogo::RiesgoPuesto, riesgo()},
        {Catalogo::TipoPercepcion, tipos(Catalogo::TipoPercepcion)},
        {Catalogo::TipoDeduccion, tipos(Catalogo::TipoDeduccion)},
        {Catalogo::TipoIncapacidad, incapacidad()},
        {Catalogo::OtrosPagos, otrosPagos()},
    };
    return configuraciones.at(catalogo);
}

}  // namespace catalogs
