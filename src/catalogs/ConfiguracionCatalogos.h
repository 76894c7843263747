// What sets the seven payroll catalogue windows apart: table, listing, search options, and the
// edit dialog with its fields and captions.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace catalogs {

enum class Catalogo {
    RegimenDeContratacion,
    Bancos,
    RiesgoPuesto,
    TipoPercepcion,
    TipoDeduccion,
    TipoIncapacidad,
    OtrosPagos,
};

// The save kind cleans and trims what is typed; the accept kind takes capitals as typed.
enum class TipoDialogo { Guardar, Aceptar };

// One search option of a list: the text shown and the column it searches.
struct OpcionBusqueda {
    QString texto;
    QString columna;
};

// One text field of an edit dialog, in tab order.
struct CampoCatalogo {
    QString control;      // objectName, also the name its required-field message gives
    QString etiqueta;     // label beside it
    QString columna;      // column it writes
    int longitud = 0;     // most characters: never more than the column holds
    int celda = 0;        // list column copied into it on modify and delete
    int requerido = 0;    // place in the order of the required-field checks
    bool entero = false;  // a whole-number column: digits only
    bool grande = false;  // a box several lines high
};

struct ConfiguracionCatalogo {
    Catalogo catalogo;
    QString tabla;
    // List window.
    QString ventana;
    QString titulo;
    int ancho = 0, alto = 0;  // twips
    bool ajustable = false;
    QString textoAgregar;
    QStringList columnas;
    QList<int> anchos;  // twips, one per column
    QList<OpcionBusqueda> opciones;
    bool eligeOpcion = true;  // the first option is chosen at load and at each activation
    QString cajaBusqueda;
    QString grid;
    bool tieneSalir = false;     // the hidden "Salir" that Esc presses
    QString tituloSinRegistros;  // empty: Modificar on an empty list does nothing
    // Edit dialog.
    QString dialogo;
    TipoDialogo tipo = TipoDialogo::Guardar;
    QString tituloDialogo;
    int anchoDialogo = 0, altoDialogo = 0;  // twips
    QString tituloAgregar, tituloModificar, tituloEliminar;
    QString marco;  // frame around the fields; empty: none
    QList<CampoCatalogo> campos;
};

const ConfiguracionCatalogo& Configuracion(Catalogo catalogo);
const QList<Catalogo>& Catalogos();

}  // namespace catalogs
