// The capture window's frame: header band, the two tab sets, the detail frames and the footer.
#include "payroll/forms/FrmNomina.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/NumberBox.h"
#include "catalogs/forms/Twips.h"
#include "payroll/forms/CajaImporte.h"
#include "shell/forms/PanelDesplazable.h"
#include "shell/forms/TecleoFecha.h"

using catalogs::forms::CheckableDateEdit;
using catalogs::forms::NumberBox;
using catalogs::forms::twips;
using payroll::forms::CajaImporte;
using payroll::forms::kPatronDinero;

namespace {

// A combo named `nombre` under `padre`. Editable ones accept typed text, but NoInsert keeps that
// text out of the item list, so the catalogue entries are never extended by typing.
QComboBox* combo(QWidget* padre, const QString& nombre, bool editable) {
    auto* c = new QComboBox(padre);
    c->setObjectName(nombre);
    c->setEditable(editable);
    if (editable) c->setInsertPolicy(QComboBox::NoInsert);
    // Long catalogue entries must not widen the window past the screen.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps each combo at least eight characters wide, however short its entries are.
    c->setMinimumContentsLength(8);
    return c;
}

// A line edit under `padre`, named `nombre`. Nothing else is set, so its length and input rules
// stay at Qt's defaults.
QLineEdit* texto(QWidget* padre, const QString& nombre) {
    auto* t = new QLineEdit(padre);
    t->setObjectName(nombre);
    return t;
}

// With autoDefault off, the button never becomes the default one that Enter presses while a box
// has the focus.
QPushButton* boton(QWidget* padre, const QString& nombre, const QString& titulo) {
    auto* b = new QPushButton(titulo, padre);
    b->setObjectName(nombre);
    b->setAutoDefault(false);
    return b;
}

// Puts a caption and its box in the next cell pair of a grid layout with `pares` pairs a row.
void par(QGridLayout* l, int& n, int pares, const QString& titulo, QWidget* caja, int ancho = 1) {
    // `n` counts pairs, and each pair takes a caption column and a box column. With `pares` 5 and
    // `n` 7 the pair lands in row 1, with the caption at column 4 and the box at column 5.
    const int fila = n / pares, col = (n % pares) * 2;
    auto* etiqueta = new QLabel(titulo);
    etiqueta->setBuddy(caja);
    l->addWidget(etiqueta, fila, col);
    // A wider pair spans `ancho * 2 - 1` columns. With `ancho` 2 the box covers three columns, and
    // `n` advances by 2, so the following pair skips those cells.
    l->addWidget(caja, fila, col + 1, 1, ancho * 2 - 1);
    n += ancho;
}

// Tight margins and spacing so the many small groups of the window fit on one screen.
QGridLayout* rejilla(QWidget* w) {
    auto* l = new QGridLayout(w);
    l->setContentsMargins(4, 4, 4, 4);
    l->setHorizontalSpacing(4);
    l->setVerticalSpacing(2);
    return l;
}

}  // namespace

// Builds every widget before aplicaFiltros and conecta run, so both find the whole form in place.
FrmNomina::FrmNomina(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent, Qt::Window), servicios_(servicios) {
    setObjectName(QStringLiteral("FrmNomina"));
    setWindowTitle(QStringLiteral("Captura de Nomina"));
    construye();
    aplicaFiltros();
    conecta();
}

// The box is parented to the window itself. The layout that later receives it moves it to that
// layout's widget, as Qt does for any widget added to a layout.
NumberBox* FrmNomina::numero(const QString& nombre, int decimales) {
    auto* n = new NumberBox(decimales, this);
    n->setObjectName(nombre);
    return n;
}

// An amount box with the given display pattern, at least 95 pixels wide so totals are not clipped.
CajaImporte* FrmNomina::importe(const QString& nombre, const QString& patron) {
    auto* c = new CajaImporte(patron, this);
    c->setObjectName(nombre);
    c->setMinimumWidth(95);
    return c;
}

// The column count comes from the headers. Each width is in twips: 0 hides the column and a
// positive value sets its width. For example, {500, 1000, 1800, 700, 0} shows four columns and
// hides the fifth. Columns beyond the widths list keep Qt's default width.
void FrmNomina::encabezaGrid(QTableWidget* grid, const QStringList& encabezados,
                             const QList<int>& anchos) {
    grid->setColumnCount(int(encabezados.size()));
    grid->setHorizontalHeaderLabels(encabezados);
    for (int c = 0; c < anchos.size(); ++c) {
        grid->setColumnHidden(c, anchos[c] == 0);
        if (anchos[c] > 0) grid->setColumnWidth(c, twips(anchos[c]));
    }
}

// Every grid starts with one empty row and is read-only, selecting one whole row at a time. Rows
// are 20 pixels high with no row numbers, and the last column stretches to the grid's width.
QTableWidget* FrmNomina::creaGrid(const QString& nombre, const QStringList& encabezados,
                                  const QList<int>& anchos) {
    auto* g = new QTableWidget(1, int(encabezados.size()), this);
    g->setObjectName(nombre);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(20);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    encabezaGrid(g, encabezados, anchos);
    return g;
}

// The header band takes ten caption/box pairs, five per row, with the generic RFC choice in an
// eleventh column beside them.
QWidget* FrmNomina::construyeEncabezado() {
    auto* banda = new QWidget(this);
    auto* l = rejilla(banda);
    int n = 0;
    cmbSucursal = combo(banda, QStringLiteral("cmbSucursal"), false);
    txtSerie = combo(banda, QStringLiteral("txtSerie"), true);
    cmbDocumento = combo(banda, QStringLiteral("cmbDocumento"), false);
    // The document type offers a single item, Nomina.
    cmbDocumento->addItem(QStringLiteral("Nomina"));
    CmbUCfdi = combo(banda, QStringLiteral("CmbUCfdi"), true);
    txtMetodoPago = combo(banda, QStringLiteral("txtMetodoPago"), true);
    txtRegimen = texto(banda, QStringLiteral("txtRegimen"));
    txtLugarExpedicion = texto(banda, QStringLiteral("txtLugarExpedicion"));
    cmbTipoMoneda = combo(banda, QStringLiteral("cmbTipoMoneda"), false);
    cmbTipoMoneda->addItems({QStringLiteral("MXN"), QStringLiteral("USD"), QStringLiteral("EUR")});
    // The exchange rate keeps four decimal places.
    tdbTipoCambio = numero(QStringLiteral("tdbTipoCambio"), 4);
    txtNumCtaPag = texto(banda, QStringLiteral("txtNumCtaPag"));
    // The ten calls fill `n` from 0 to 9, so with five pairs a row they take rows 0 and 1 and
    // columns 0 to 9. For example, the seventh pair (`n` 6) goes to row 1, column 2.
    par(l, n, 5, QStringLiteral("Sucursal:"), cmbSucursal);
    par(l, n, 5, QStringLiteral("Serie:"), txtSerie);
    par(l, n, 5, QStringLiteral("Tipo de Documento"), cmbDocumento);
    par(l, n, 5, QStringLiteral("Uso Cfdi:*"), CmbUCfdi);
    par(l, n, 5, QStringLiteral("Método de Pago:*"), txtMetodoPago);
    par(l, n, 5, QStringLiteral("Regimen Fiscal:"), txtRegimen);
    par(l, n, 5, QStringLiteral("Lugar de Expedicion:*"), txtLugarExpedicion);
    par(l, n, 5, QStringLiteral("Tipo de Moneda:"), cmbTipoMoneda);
    par(l, n, 5, QStringLiteral("Tipo de Cambio:"), tdbTipoCambio);
    par(l, n, 5, QStringLiteral("Num. Cta."), txtNumCtaPag);
    auto* generico = new QGroupBox(QStringLiteral("RFC Genérico"), banda);
    auto* lg = new QHBoxLayout(generico);
    lg->setContentsMargins(4, 0, 4, 0);
    optNacional = new QRadioButton(QStringLiteral("Nacional"), generico);
    optNacional->setObjectName(QStringLiteral("optNacional"));
    optExtranjero = new QRadioButton(QStringLiteral("Extranjero"), generico);
    optExtranjero->setObjectName(QStringLiteral("optExtranjero"));
    lg->addWidget(optNacional);
    lg->addWidget(optExtranjero);
    // Column 10 is the first one free after the five pairs. The group spans both rows of the band.
    l->addWidget(generico, 0, 10, 2, 1);
    return banda;
}

// Builds the labour data page: the employee's RFC and name at the top, the load and clear
// commands, and the fiscal fields in two pairs per row.
QWidget* FrmNomina::construyeLaborables() {
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    v->setContentsMargins(2, 2, 2, 2);
    auto* arriba = new QHBoxLayout;
    txtRFC = combo(pagina, QStringLiteral("txtRFC"), true);
    txtNombreCliente = combo(pagina, QStringLiteral("txtNombreCliente"), true);
    arriba->addWidget(new QLabel(QStringLiteral("RFC:*")));
    arriba->addWidget(txtRFC, 2);
    arriba->addWidget(new QLabel(QStringLiteral("Nombres(s):*")));
    arriba->addWidget(txtNombreCliente, 4);
    v->addLayout(arriba);
    auto* comandos = new QHBoxLayout;
    comandos->addWidget(boton(pagina, QStringLiteral("CmdCargarDatosNomina"),
                              QStringLiteral("Cargar Datos Nomina")));
    comandos->addWidget(
        boton(pagina, QStringLiteral("CmdBorrarDatos"), QStringLiteral("Borrar Datos Nomina")));
    // The checkbox only sits in the command row here; nothing in this file connects it to the
    // related-documents tab.
    ChkRelacionados = new QCheckBox(QStringLiteral("Documentos Relacionados"), pagina);
    ChkRelacionados->setObjectName(QStringLiteral("ChkRelacionados"));
    comandos->addWidget(ChkRelacionados);
    comandos->addStretch();
    v->addLayout(comandos);

    auto* Frame3 = new QGroupBox(QStringLiteral("Datos Fiscales"), pagina);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    // Its boxes scroll within the tab on a short screen, so the tabs below keep their room.
    auto* fiscales = new shell::forms::PanelDesplazable(Frame3, pagina);
    fiscales->setObjectName(QStringLiteral("desplazaFiscales"));
    fiscales->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A stretch of 1 gives the fiscal panel the page's spare height, so the rows above it keep
    // their natural size.
    v->addWidget(fiscales, 1);
    auto* l = rejilla(Frame3);
    int n = 0;
    // Both lambdas capture `l` and `n` by reference, so every call advances the same pair counter.
    // The boxes made by `t` are named but not kept in members.
    auto t = [&](const QString& nombre, const QString& titulo) {
        par(l, n, 2, titulo, texto(Frame3, nombre));
    };
    // `destino` is a reference to a member or local pointer, and it is set before `par` runs, so
    // the caller can fill the combo right after the call.
    auto c = [&](QComboBox*& destino, const QString& nombre, const QString& titulo) {
        destino = combo(Frame3, nombre, true);
        par(l, n, 2, titulo, destino);
    };
    t(QStringLiteral("TxtNumEmpleado"), QStringLiteral("No. Empleado:"));
    t(QStringLiteral("TxtCURP"), QStringLiteral("CURP:"));
    t(QStringLiteral("TxtNumSeguridadSocial"), QStringLiteral("No. Seguridad Social:"));
    t(QStringLiteral("TxtRegistroPatronal"), QStringLiteral("Registro Patronal:"));
    t(QStringLiteral("TxtDepartamento"), QStringLiteral("Departamento:"));
    t(QStringLiteral("TxtPuesto"), QStringLiteral("Puesto:"));
    t(QStringLiteral("TxtCLABE"), QStringLiteral("CLABE:"));
    c(TxtBanco, QStringLiteral("TxtBanco"), QStringLiteral("Banco:"));
    c(TxtRiesgoPuesto, QStringLiteral("TxtRiesgoPuesto"), QStringLiteral("Riesgo Puesto:"));
    c(CmbTipoRegimen, QStringLiteral("CmbTipoRegimen"), QStringLiteral("Tipo Regimen:"));
    c(CmbTipoContrato, QStringLiteral("CmbTipoContrato"), QStringLiteral("Tipo Contrato:"));
    c(CmbTipoJornada, QStringLiteral("CmbTipoJornada"), QStringLiteral("Tipo Jornada:"));
    c(CmbPeriodicidadPago, QStringLiteral("CmbPeriodicidadPago"),
      QStringLiteral("Periodicidad Pago:"));
    // Starts as nullptr. The call to `c` on the next line must set it before addItems can use it.
    QComboBox* sindicalizado = nullptr;
    c(sindicalizado, QStringLiteral("CmbSindicalizado"), QStringLiteral("Sindicalizado:"));
    sindicalizado->addItems({QStringLiteral("Sí"), QStringLiteral("No")});
    c(CmbTNomi, QStringLiteral("CmbTNomi"), QStringLiteral("Tipo de Nomina:"));
    c(CmbEntFed, QStringLiteral("CmbEntFed"), QStringLiteral("Entidad Federativa:*"));
    t(QStringLiteral("txtRfcLabora"), QStringLiteral("RFC Labora:"));
    // The salary and time boxes keep four decimals; the days paid box keeps three.
    par(l, n, 2, QStringLiteral("Porcentaje Tiempo:"), numero(QStringLiteral("TDBPorTiempo"), 4));
    par(l, n, 2, QStringLiteral("Salario Diario Int.:"),
        numero(QStringLiteral("TDBSalarioDiarioIntegrado"), 4));
    par(l, n, 2, QStringLiteral("Salario Base Cot.:"),
        numero(QStringLiteral("TDBSalarioBaseCotApor"), 4));
    par(l, n, 2, QStringLiteral("Días Pagados:"), numero(QStringLiteral("TDBNumDiasPagados"), 3));
    t(QStringLiteral("TxtAntiguedad"), QStringLiteral("Antigüedad:"));
    // A date box of the checkable kind, unlike the three payment dates below, which come from
    // CajaFecha.
    DTPFechaInicioRelLaboral = new CheckableDateEdit(Frame3);
    DTPFechaInicioRelLaboral->setObjectName(QStringLiteral("DTPFechaInicioRelLaboral"));
    par(l, n, 2, QStringLiteral("Inicio Rel. Laboral:"), DTPFechaInicioRelLaboral);
    DTPFechaInicialPago = shell::forms::CajaFecha(Frame3, QStringLiteral("DTPFechaInicialPago"));
    DTPFechaFinalPago = shell::forms::CajaFecha(Frame3, QStringLiteral("DTPFechaFinalPago"));
    DTPFechaPago = shell::forms::CajaFecha(Frame3, QStringLiteral("DTPFechaPago"));
    par(l, n, 2, QStringLiteral("Fecha Inicial Pago:"), DTPFechaInicialPago);
    par(l, n, 2, QStringLiteral("Fecha Final Pago:"), DTPFechaFinalPago);
    par(l, n, 2, QStringLiteral("Fecha de Pago:"), DTPFechaPago);
    // Each item begins with its two-digit catalogue code, followed by a description.
    CmbTipoContrato->addItems(
        {QStringLiteral("01 Contrato de trabajo por tiempo indeterminado"),
         QStringLiteral("02 Contrato de trabajo para obra determinada"),
         QStringLiteral("03 Contrato de trabajo por tiempo determinado"),
         QStringLiteral("04 Contrato de trabajo por temporada"),
         QStringLiteral("05 Contrato de trabajo sujeto a prueba"),
         QStringLiteral("06 Contrato de trabajo con capacitación inicial"),
         QStringLiteral("07 Modalidad de contratación por pago de hora laborada"),
         QStringLiteral("08 Modalidad de trabajo por comisión laboral"),
         QStringLiteral("09 Modalidades de contratación donde no existe relación de trabajo"),
         QStringLiteral("10 Jubilación, pensión, retiro"), QStringLiteral("99 Otro contrato")});
    CmbTipoJornada->addItems({QStringLiteral("01 Diurno"), QStringLiteral("02 Nocturno"),
                              QStringLiteral("03 Mixta"), QStringLiteral("04 Por Hora"),
                              QStringLiteral("05 Reducida"), QStringLiteral("06 Continuada"),
                              QStringLiteral("07 Partida"), QStringLiteral("08 Por turnos"),
                              QStringLiteral("99 Otra Jornada")});
    CmbPeriodicidadPago->addItems({QStringLiteral("01 Diario"), QStringLiteral("02 Semanal"),
                                   QStringLiteral("03 Catorcenal"), QStringLiteral("04 Quincenal"),
                                   QStringLiteral("05 Mensual"), QStringLiteral("06 Bimestral"),
                                   QStringLiteral("07 Unidad Obra"), QStringLiteral("08 Comisión"),
                                   QStringLiteral("09 Precio Alzado"), QStringLiteral("10 Decenal"),
                                   QStringLiteral("99 Otra periodicidad")});
    return pagina;
}

// Builds the recipient's address page. It has one caption/box pair per row, and the trailing
// stretch keeps the group at the top of the tab.
QWidget* FrmNomina::construyePersonales() {
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    auto* Frame1 = new QGroupBox(QStringLiteral("Datos Receptor"), pagina);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    v->addWidget(Frame1);
    v->addStretch();
    auto* l = rejilla(Frame1);
    int n = 0;
    const std::pair<const char*, const char*> cajas[] = {
        {"txtDireccion", "Dirección:"},
        {"txtColonia", "Colonia:"},
        {"txtCiudad", "Ciudad:"},
        {"txtDelegacion", "Delegación:"},
        {"txtEstado", "Estado:"},
        {"txtCodigoPostal", "Código Postal:"},
        {"txtPais", "País:"},
        {"txtCorreoElectronico", "Correo Electrónico:"},
        {"txtObservaciones", "Observaciones:"}};
    // Nine boxes are created from the table in its order. Each keeps only its object name, with no
    // member pointer.
    for (const auto& [nombre, titulo] : cajas)
        par(l, n, 1, QString::fromUtf8(titulo), texto(Frame1, QLatin1String(nombre)));
    // The box is reached by name, since no member holds it. It starts with MEXICO as the default
    // country.
    Frame1->findChild<QLineEdit*>(QStringLiteral("txtPais"))->setText(QStringLiteral("MEXICO"));
    return pagina;
}

// Builds the related-documents page: series, folio and search in one row, the UUID below, the
// three commands, then the single-column grid of UUIDs.
QWidget* FrmNomina::construyeRelacionados() {
    auto* pagina = new QWidget;
    auto* v = new QVBoxLayout(pagina);
    auto* Frame15 = new QGroupBox(QStringLiteral("Comprobantes Relacionados "), pagina);
    Frame15->setObjectName(QStringLiteral("Frame15"));
    v->addWidget(Frame15);
    auto* l = rejilla(Frame15);
    txtSerieRelacionado = texto(Frame15, QStringLiteral("txtSerieRelacionado"));
    txtFolioRelacionado = texto(Frame15, QStringLiteral("txtFolioRelacionado"));
    txtUUID = texto(Frame15, QStringLiteral("txtUUID"));
    // The search button has no text; it shows the style's standard file-contents icon and a
    // tooltip instead.
    auto* busca = boton(Frame15, QStringLiteral("cmdBuscaRelacionado"), QString());
    busca->setIcon(busca->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    busca->setToolTip(QStringLiteral("Buscar"));
    l->addWidget(new QLabel(QStringLiteral("Serie:")), 0, 0);
    l->addWidget(txtSerieRelacionado, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Folio:")), 0, 2);
    l->addWidget(txtFolioRelacionado, 0, 3);
    l->addWidget(busca, 0, 4);
    l->addWidget(new QLabel(QStringLiteral("UUID:")), 1, 0);
    l->addWidget(txtUUID, 1, 1, 1, 4);
    auto* botones = new QHBoxLayout;
    botones->addWidget(
        boton(Frame15, QStringLiteral("cmdAgregaRelacionado"), QStringLiteral("Agregar")));
    botones->addWidget(
        boton(Frame15, QStringLiteral("cmdModificaRelacionado"), QStringLiteral("Modificar")));
    botones->addWidget(
        boton(Frame15, QStringLiteral("cmdEliminaRelacionado"), QStringLiteral("Eliminar")));
    botones->addStretch();
    l->addLayout(botones, 2, 0, 1, 5);
    // The grid has a single column, 7330 twips wide. Since it is the last column, it also
    // stretches to fill the grid.
    MSFGrelacionados =
        creaGrid(QStringLiteral("MSFGrelacionados"), {QStringLiteral("UUID")}, {7330});
    l->addWidget(MSFGrelacionados, 3, 0, 1, 5);
    return pagina;
}

// Builds the perception frame: the grid across four columns, the command buttons in a fifth
// column, and three totals below.
QGroupBox* FrmNomina::construyePercepciones() {
    auto* f = new QGroupBox(QStringLiteral("Percepciones"), this);
    f->setObjectName(QStringLiteral("Frame4"));
    auto* l = rejilla(f);
    MSFlexGridPercepciones =
        creaGrid(QStringLiteral("MSFlexGridPercepciones"),
                 {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                  QStringLiteral("ImpGrav"), QStringLiteral("ImpExen")},
                 {500, 1000, 1800, 700, 700});
    l->addWidget(MSFlexGridPercepciones, 0, 0, 1, 4);
    auto* botones = new QVBoxLayout;
    botones->addWidget(boton(f, QStringLiteral("CmdAgregarPercepcion"), QStringLiteral("Agregar")));
    botones->addWidget(
        boton(f, QStringLiteral("CmdModificarPercepcion"), QStringLiteral("Modificar")));
    botones->addWidget(boton(f, QStringLiteral("CmdBorrarPercepcion"), QStringLiteral("Borrar")));
    botones->addStretch();
    l->addLayout(botones, 0, 4);
    TDBTotalGravadoPercepciones =
        importe(QStringLiteral("TDBTotalGravadoPercepciones"), kPatronDinero);
    TDBTotalExentoPercepciones =
        importe(QStringLiteral("TDBTotalExentoPercepciones"), kPatronDinero);
    TDBNTotalPercepciones = importe(QStringLiteral("TDBNTotalPercepciones"), kPatronDinero);
    // The counter starts at 2 so the totals fall below the grid. With two pairs a row, `n` 2 goes
    // to row 1, column 0; `n` 3 to row 1, column 2; `n` 4 to row 2, column 0.
    int n = 2;
    par(l, n, 2, QStringLiteral("Total Gravado:"), TDBTotalGravadoPercepciones);
    par(l, n, 2, QStringLiteral("Total Exento:"), TDBTotalExentoPercepciones);
    par(l, n, 2, QStringLiteral("Total Percepciones:"), TDBNTotalPercepciones);
    return f;
}

// Builds the deduction frame with the same layout as perceptions, adding the ISR concept, the ISR
// amount and the discount reason above the totals.
QGroupBox* FrmNomina::construyeDeducciones() {
    auto* f = new QGroupBox(QStringLiteral("Deducciones"), this);
    f->setObjectName(QStringLiteral("Frame5"));
    auto* l = rejilla(f);
    // The fifth width is 0, so the ImpExen column exists in the grid but is hidden.
    MSFlexGridDeducciones =
        creaGrid(QStringLiteral("MSFlexGridDeducciones"),
                 {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                  QStringLiteral("Importe"), QStringLiteral("ImpExen")},
                 {500, 1000, 1800, 700, 0});
    l->addWidget(MSFlexGridDeducciones, 0, 0, 1, 4);
    auto* botones = new QVBoxLayout;
    botones->addWidget(boton(f, QStringLiteral("CmdAgregarDeduccion"), QStringLiteral("Agregar")));
    botones->addWidget(
        boton(f, QStringLiteral("CmdModificarDeduccion"), QStringLiteral("Modificar")));
    botones->addWidget(boton(f, QStringLiteral("CmdBorrarDeduccion"), QStringLiteral("Borrar")));
    botones->addStretch();
    l->addLayout(botones, 0, 4);
    // The ISR concept box starts filled with ISR.
    txtconceptoisr = texto(f, QStringLiteral("txtconceptoisr"));
    txtconceptoisr->setText(QStringLiteral("ISR"));
    TDBNImporteISR = importe(QStringLiteral("TDBNImporteISR"), kPatronDinero);
    txtMotDesctoDeducciones = texto(f, QStringLiteral("txtMotDesctoDeducciones"));
    TDBTotalGravadoDeducciones =
        importe(QStringLiteral("TDBTotalGravadoDeducciones"), kPatronDinero);
    TDBTotalExentoDeducciones = importe(QStringLiteral("TDBTotalExentoDeducciones"), kPatronDinero);
    TDBNTotalDeducciones = importe(QStringLiteral("TDBNTotalDeducciones"), kPatronDinero);
    // Six pairs from `n` 2 to 7 fill rows 1 to 3 beneath the grid, two pairs per row.
    int n = 2;
    par(l, n, 2, QStringLiteral("Concepto ISR"), txtconceptoisr);
    par(l, n, 2, QStringLiteral("Importe ISR"), TDBNImporteISR);
    par(l, n, 2, QStringLiteral("Motivo Descto"), txtMotDesctoDeducciones);
    par(l, n, 2, QStringLiteral("Total Imp. Retenidos:"), TDBTotalGravadoDeducciones);
    par(l, n, 2, QStringLiteral("Total Otras Deducciones:"), TDBTotalExentoDeducciones);
    par(l, n, 2, QStringLiteral("Total Deducciones:"), TDBNTotalDeducciones);
    return f;
}

// Builds the other-payments frame: its grid, three commands and a single total.
QGroupBox* FrmNomina::construyeOtrosPagos() {
    auto* f = new QGroupBox(QStringLiteral("Otros Pagos"), this);
    f->setObjectName(QStringLiteral("Frame8"));
    auto* l = rejilla(f);
    MSFlexGridOtrosPagos = creaGrid(QStringLiteral("MSFlexGridOtrosPagos"),
                                    {QStringLiteral("Tipo"), QStringLiteral("Clave"),
                                     QStringLiteral("Concepto"), QStringLiteral("Importe")},
                                    {500, 500, 1800, 700});
    l->addWidget(MSFlexGridOtrosPagos, 0, 0, 1, 4);
    auto* botones = new QVBoxLayout;
    botones->addWidget(boton(f, QStringLiteral("CmdAgregarOtrosPagos"), QStringLiteral("Agregar")));
    botones->addWidget(
        boton(f, QStringLiteral("CmdModificarOtrosPagos"), QStringLiteral("Modificar")));
    botones->addWidget(boton(f, QStringLiteral("CmdQuitarOtrosPagos"), QStringLiteral("Quitar")));
    botones->addStretch();
    l->addLayout(botones, 0, 4);
    TDBTOPagos = importe(QStringLiteral("TDBTOPagos"), kPatronDinero);
    // Starting at 3 places the only total at row 1, column 2, which is the right half of the row
    // below the grid.
    int n = 3;
    par(l, n, 2, QStringLiteral("Total Otros Pagos:"), TDBTOPagos);
    return f;
}

// Builds the second tab set with five pages in this order: incapacity, overtime, other payments,
// retirement and severance.
QTabWidget* FrmNomina::construyeSSTab2() {
    auto* tab = new QTabWidget(this);
    tab->setObjectName(QStringLiteral("SSTab2"));
    // Each page gets a margin-tight layout holding one group box named `marco`. The tab is added
    // at once, and the group is returned for the caller to fill.
    auto pagina = [&](const QString& titulo, const QString& marco) {
        auto* p = new QWidget;
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(2, 2, 2, 2);
        auto* f = new QGroupBox(p);
        f->setObjectName(marco);
        v->addWidget(f);
        tab->addTab(p, titulo);
        return f;
    };
    // Incapacities.
    {
        auto* f = pagina(QStringLiteral("Datos Incapacidad"), QStringLiteral("Frame7"));
        auto* l = rejilla(f);
        CmbTipoIncapacidad = combo(f, QStringLiteral("CmbTipoIncapacidad"), true);
        TDBDiasIncapacidad = numero(QStringLiteral("TDBDiasIncapacidad"), 0);
        TDBDescuentoIncapacidad = numero(QStringLiteral("TDBDescuentoIncapacidad"), 2);
        int n = 0;
        par(l, n, 1, QStringLiteral("Tipo Incapacidad:"), CmbTipoIncapacidad);
        par(l, n, 1, QStringLiteral("Días Incapacidad:"), TDBDiasIncapacidad);
        par(l, n, 1, QStringLiteral("Descuento:"), TDBDescuentoIncapacidad);
        MSFlexGridIncapacidad =
            creaGrid(QStringLiteral("MSFlexGridIncapacidad"),
                     {QStringLiteral("Dias Incapacidad"), QStringLiteral("Tipo Incapacidad"),
                      QStringLiteral("Descuento")},
                     {1500, 1500, 2000});
        // The grid spans rows 0 to 3 of column 2, beside the three one-per-row pairs in columns 0
        // and 1.
        l->addWidget(MSFlexGridIncapacidad, 0, 2, 4, 1);
        auto* b = new QVBoxLayout;
        b->addWidget(boton(f, QStringLiteral("CmdAgregarIncapacidad"), QStringLiteral("Agregar")));
        b->addWidget(boton(f, QStringLiteral("CmdBorrarIncapacidad"), QStringLiteral("Borrar")));
        b->addStretch();
        l->addLayout(b, 0, 3, 4, 1);
        // Column 2 takes all the spare width, so only the grid grows when the tab widens.
        l->setColumnStretch(2, 1);
    }
    // Overtime.
    {
        auto* f = pagina(QStringLiteral("Datos Hrs Extra"), QStringLiteral("Frame6"));
        auto* l = rejilla(f);
        CmbTipoHorasExtra = combo(f, QStringLiteral("CmbTipoHorasExtra"), true);
        TDBDiasExtras = numero(QStringLiteral("TDBDiasExtras"), 0);
        TDBHorasExtra = numero(QStringLiteral("TDBHorasExtra"), 0);
        TDBImportePagadoHorasExtras = numero(QStringLiteral("TDBImportePagadoHorasExtras"), 2);
        int n = 0;
        par(l, n, 1, QStringLiteral("Tipo Horas:"), CmbTipoHorasExtra);
        par(l, n, 1, QStringLiteral("Días:"), TDBDiasExtras);
        par(l, n, 1, QStringLiteral("Horas Extra:"), TDBHorasExtra);
        par(l, n, 1, QStringLiteral("Importe Pagado:"), TDBImportePagadoHorasExtras);
        // The fifth width is 0, so the Partida de Percepcion column is kept but hidden.
        MSFlexGridHorasExtra = creaGrid(
            QStringLiteral("MSFlexGridHorasExtra"),
            {QStringLiteral("Dias"), QStringLiteral("Tipo Horas"), QStringLiteral("Horas Extra"),
             QStringLiteral("Importe Pagado"), QStringLiteral("Partida de Percepcion")},
            {500, 1500, 1500, 1500, 0});
        l->addWidget(MSFlexGridHorasExtra, 0, 2, 5, 1);
        auto* b = new QVBoxLayout;
        b->addWidget(boton(f, QStringLiteral("CmdAgregarHorasExtra"), QStringLiteral("Agregar")));
        b->addWidget(boton(f, QStringLiteral("CmdBorrarHorasExtra"), QStringLiteral("Borrar")));
        b->addStretch();
        l->addLayout(b, 0, 3, 5, 1);
        l->setColumnStretch(2, 1);
    }
    // Other payments: subsidy and compensation.
    {
        auto* f = pagina(QStringLiteral("Datos Otros Pagos"), QStringLiteral("FrameOtros"));
        auto* h = new QHBoxLayout(f);
        h->setContentsMargins(2, 2, 2, 2);
        auto* Frame11 = new QGroupBox(QStringLiteral("Reg. Subsidio"), f);
        Frame11->setObjectName(QStringLiteral("Frame11"));
        auto* l1 = rejilla(Frame11);
        int n = 0;
        // The subsidy box is not stored in a member; it is only named TDBSubCausado.
        par(l1, n, 1, QStringLiteral("S. Causado:"), numero(QStringLiteral("TDBSubCausado"), 2));
        MSFlexGridSubCausado =
            creaGrid(QStringLiteral("MSFlexGridSubCausado"),
                     {QStringLiteral("Clave"), QStringLiteral("S. Causado")}, {700, 1000});
        // Three lines in view under its header.
        MSFlexGridSubCausado->setMinimumHeight(
            MSFlexGridSubCausado->horizontalHeader()->sizeHint().height() +
            3 * MSFlexGridSubCausado->verticalHeader()->defaultSectionSize() +
            2 * MSFlexGridSubCausado->frameWidth());
        // The grid sits under the subsidy pair, in rows 1 and 2 across columns 0 and 1, with the
        // buttons in column 2.
        l1->addWidget(MSFlexGridSubCausado, 1, 0, 2, 2);
        l1->addWidget(
            boton(Frame11, QStringLiteral("CmdAgregarSubsidio"), QStringLiteral("Agregar")), 0, 2);
        l1->addWidget(boton(Frame11, QStringLiteral("CmdBorrarSubsidio"), QStringLiteral("Borrar")),
                      1, 2);
        auto* Frame12 = new QGroupBox(QStringLiteral("Compensación"), f);
        Frame12->setObjectName(QStringLiteral("Frame12"));
        auto* l2 = rejilla(Frame12);
        n = 0;
        // Three pairs a row put all three compensation boxes in row 0, across columns 0 to 5.
        par(l2, n, 3, QStringLiteral("S. a Favor:"), numero(QStringLiteral("TDBSalFav"), 2));
        par(l2, n, 3, QStringLiteral("Año:"), numero(QStringLiteral("TDBAnio"), 0));
        par(l2, n, 3, QStringLiteral("Rem.:"), numero(QStringLiteral("TDBRemSalFav"), 2));
        MSFlexGridCSF = creaGrid(QStringLiteral("MSFlexGridCSF"),
                                 {QStringLiteral("Clave"), QStringLiteral("S. a Favor"),
                                  QStringLiteral("Año"), QStringLiteral("Rem. Sal. Fav.")},
                                 {700, 1000, 1000, 1000});
        // The grid spans the six columns of those pairs. The buttons take column 6 on the right.
        l2->addWidget(MSFlexGridCSF, 1, 0, 2, 6);
        l2->addWidget(boton(Frame12, QStringLiteral("CmbAgregarCSF"), QStringLiteral("Agregar")), 0,
                      6);
        l2->addWidget(boton(Frame12, QStringLiteral("CmbQuitarCSF"), QStringLiteral("Quitar")), 1,
                      6);
        // The subsidy and compensation groups share the tab's width in a 2 to 3 ratio.
        h->addWidget(Frame11, 2);
        h->addWidget(Frame12, 3);
    }
    // Retirement.
    {
        auto* f = pagina(QStringLiteral("Datos Jub. Pensión"), QStringLiteral("Frame9"));
        auto* l = rejilla(f);
        OpContado = new QRadioButton(QStringLiteral("Contado"), f);
        OpContado->setObjectName(QStringLiteral("OpContado"));
        OpParcial = new QRadioButton(QStringLiteral("Parcialidades"), f);
        OpParcial->setObjectName(QStringLiteral("OpParcial"));
        // The payment-type choice sits in column 0, with one radio button on each of the first two
        // rows.
        l->addWidget(OpContado, 0, 0);
        l->addWidget(OpParcial, 1, 0);
        Frame14 = new QGroupBox(QStringLiteral("Jubilacion de contado"), f);
        Frame14->setObjectName(QStringLiteral("Frame14"));
        auto* l14 = rejilla(Frame14);
        int n = 0;
        auto* totExhib = numero(QStringLiteral("TDBTotExhib"), 2);
        par(l14, n, 1, QStringLiteral("Total Una Exhibición:"), totExhib);
        Frame13 = new QGroupBox(QStringLiteral("Jubilacion por parcialidades"), f);
        Frame13->setObjectName(QStringLiteral("Frame13"));
        auto* l13 = rejilla(Frame13);
        n = 0;
        auto* totParcial = numero(QStringLiteral("TDBTotParcial"), 2);
        auto* montDiario = numero(QStringLiteral("TDBMontDiario"), 2);
        par(l13, n, 2, QStringLiteral("Total Parcialidad:"), totParcial);
        par(l13, n, 2, QStringLiteral("Monto Diario:"), montDiario);
        l->addWidget(Frame14, 0, 1, 2, 1);
        l->addWidget(Frame13, 0, 2, 2, 1);
        auto* acum = numero(QStringLiteral("TDBJubAcum"), 2);
        auto* noAcum = numero(QStringLiteral("TDBJubNoAcum"), 2);
        // `n` 4 with two pairs a row places both income boxes in row 2, below the radio buttons
        // and the two frames, at columns 0 to 3.
        n = 4;
        par(l, n, 2, QStringLiteral("Ingreso Acumulable:"), acum);
        par(l, n, 2, QStringLiteral("Ingreso No Acumulable:"), noAcum);
        // Both detail frames start hidden.
        Frame13->hide();
        Frame14->hide();
        // Keeps the five retirement boxes in this order: lump sum, partial total, daily amount,
        // accumulable and non-accumulable.
        cajasJubilacion = {totExhib, totParcial, montDiario, acum, noAcum};
    }
    // Severance.
    {
        auto* f = pagina(QStringLiteral("Datos Indemnización"), QStringLiteral("Frame10"));
        auto* l = rejilla(f);
        int n = 0;
        // Each entry gives the object name, caption and decimals of one severance box.
        const std::tuple<const char*, const char*, int> cajas[] = {
            {"TDBTotPagado", "Total Pagado:", 2},
            {"TDBAnioServ", "Años de Servicio:", 2},
            {"TDBUltSueldo", "Último Sueldo:", 2},
            {"TDBIndemAcum", "Ingreso Acumulable:", 2},
            {"TDBIndemNoAcum", "Ingreso No Acumulable:", 2}};
        // Three pairs a row put the first three boxes in row 0 and the last two in row 1. Each box
        // is also appended to `cajasIndemnizacion` in table order.
        for (const auto& [nombre, titulo, dec] : cajas) {
            auto* caja = numero(QLatin1String(nombre), dec);
            par(l, n, 3, QString::fromUtf8(titulo), caja);
            cajasIndemnizacion << caja;
        }
    }
    return tab;
}

// Builds the footer: the total to pay, the amount in words, the three commands, and the
// required-fields note on a second row.
QWidget* FrmNomina::construyePie() {
    auto* pie = new QWidget(this);
    auto* l = rejilla(pie);
    // A caption: the clearing of the form's text boxes must not empty it.
    auto* TxtTotalAPagar = new QLabel(QStringLiteral("Total a Pagar:"), pie);
    TxtTotalAPagar->setObjectName(QStringLiteral("TxtTotalAPagar"));
    // The total uses its own display pattern, kPatronTotal, rather than the money pattern of the
    // frame totals.
    tdbTotal = importe(QStringLiteral("tdbTotal"), payroll::forms::kPatronTotal);
    txtImporteLetra = texto(pie, QStringLiteral("txtImporteLetra"));
    // The amount in words is read-only and cannot be typed into.
    txtImporteLetra->setReadOnly(true);
    l->addWidget(TxtTotalAPagar, 0, 0);
    l->addWidget(tdbTotal, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Importe con letra:")), 0, 2);
    l->addWidget(txtImporteLetra, 0, 3);
    // Column 3, the amount in words, takes all the spare width, so the buttons stay at their
    // natural size on the right.
    l->setColumnStretch(3, 1);
    l->addWidget(boton(pie, QStringLiteral("cmdGenerar"), QStringLiteral("Generar Documento")), 0,
                 4);
    l->addWidget(boton(pie, QStringLiteral("cmdPreview"), QStringLiteral("Vista Previa")), 0, 5);
    l->addWidget(boton(pie, QStringLiteral("cmdSalir"), QStringLiteral("&Salir")), 0, 6);
    l->addWidget(new QLabel(QStringLiteral(" * Campos Obligatorios")), 1, 0, 1, 3);
    return pie;
}

// Stacks the header band, the scrolling middle and the footer. The middle puts the two tab sets on
// the left and the three detail frames on the right.
void FrmNomina::construye() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    QWidget* encabezado = construyeEncabezado();
    v->addWidget(encabezado);
    auto* medio = new QHBoxLayout;
    auto* izquierda = new QVBoxLayout;
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(construyeLaborables(), QStringLiteral("Datos Laborables"));
    SSTab1->addTab(construyePersonales(), QStringLiteral("Datos Personales"));
    SSTab1->addTab(construyeRelacionados(), QStringLiteral("Documentos Relacionados"));
    // The first tab set gets three parts of the left column's height and the second tab set gets
    // two.
    izquierda->addWidget(SSTab1, 3);
    SSTab2 = construyeSSTab2();
    izquierda->addWidget(SSTab2, 2);
    auto* derecha = new QVBoxLayout;
    // The perception and deduction frames get three parts each and other payments two.
    derecha->addWidget(construyePercepciones(), 3);
    derecha->addWidget(construyeDeducciones(), 3);
    derecha->addWidget(construyeOtrosPagos(), 2);
    // Both halves of the middle get equal width.
    medio->addLayout(izquierda, 1);
    medio->addLayout(derecha, 1);
    // The middle scrolls when the screen is shorter than the form, so the totals and the
    // command buttons below it stay in reach.
    auto* cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("cuerpoCaptura"));
    medio->setContentsMargins(0, 0, 0, 0);
    cuerpo->setLayout(medio);
    auto* desplaza = new QScrollArea(this);
    desplaza->setObjectName(QStringLiteral("desplazaCaptura"));
    desplaza->setFrameShape(QFrame::NoFrame);
    // The body is resized with the scroll area, so only vertical scrolling occurs. The horizontal
    // bar is off.
    desplaza->setWidgetResizable(true);
    desplaza->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    desplaza->setWidget(cuerpo);
    desplaza->setMinimumHeight(200);
    // With no horizontal bar, the scroll area is kept at least as wide as the body's minimum, so
    // no column is cut off.
    desplaza->setMinimumWidth(cuerpo->minimumSizeHint().width());
    v->addWidget(desplaza, 1);
    QWidget* pie = construyePie();
    v->addWidget(pie);
    // Opens at its whole height; the main window bounds it to its client area.
    alturaCompleta_ = encabezado->sizeHint().height() + cuerpo->sizeHint().height() +
                      pie->sizeHint().height() + 2 * v->spacing() + 8;
    // Sizes the window through the overridden sizeHint, which includes the full height. The sum
    // adds the three parts' hints, two gaps between them and 8 pixels for the 4-pixel top and
    // bottom margins. With a spacing of 2 that adds 12 pixels.
    resize(sizeHint());
}

// Keeps Qt's width but never reports less height than `alturaCompleta_`, because the scroll area's
// own hint can be shorter than its content. For example, a computed 600 and a full 900 give 900.
QSize FrmNomina::sizeHint() const {
    const QSize propia = QWidget::sizeHint();
    return {propia.width(), std::max(propia.height(), alturaCompleta_)};
}
