// The document search window for cancellation.
#include "cancellation/forms/frmCancelacionV20.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "cancellation/BusquedaCancelacion.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/forms/ModeloCancelacionV20.h"
#include "cancellation/forms/MuestraCajas.h"
#include "cancellation/forms/frmCancelacionMotivoV20.h"
#include "documents/BusquedaDocumentos.h"
#include "documents/ReconsultaCancelaciones.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/CajasTrabajador.h"
#include "shell/forms/TecleoFecha.h"
#include "shell/forms/VentanaUnica.h"

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;

// Divides by 15 and truncates, so the design sizes turn into pixels: twips(255) is 17,
// twips(12900) is 860 and twips(8400) is 560.
constexpr int twips(int t) { return t / 15; }
// The combo's only item, and the text cmbDocumento_Click compares against; the two status texts
// below are compared exactly with the grid's status cell, so any difference in spelling or accents
// makes a row fall into a different branch of the double click.
const QString kNomina = QStringLiteral("Nómina");
const QString kEnProceso = QStringLiteral("En Proceso De Cancelación");
const QString kCancelada = QStringLiteral("Cancelada");

// The one search window, kept in a function-local static. QPointer clears itself when the window
// object is destroyed, so Abierta returns null then and not a dangling pointer.
QPointer<frmCancelacionV20>& abierta() {
    static QPointer<frmCancelacionV20> unica;
    return unica;
}

// Each query reads the connection from the session at the moment it runs; none is cached in the
// form.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// Each label gets an object name, so it can be found by name like the other widgets.
QLabel* etiqueta(QWidget* padre, const char* nombre, const QString& texto) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    return l;
}

}  // namespace

// The customize hint with only the title and close hints leaves the window with a close button and
// no minimize or maximize button.
frmCancelacionV20::frmCancelacionV20(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      servicios_(servicios) {
    setObjectName(QStringLiteral("frmCancelacionV20"));
    setWindowTitle(QStringLiteral("Cancelación de Documentos V20"));
    // Created before construye, which hands the model to the grid view and sizes the columns from
    // it.
    modelo_ = new ModeloCancelacionV20(this);
    construye();
}

frmCancelacionV20* frmCancelacionV20::Abierta() { return abierta(); }

// The new window's parent is the session's main window; with Qt::Window set it still shows as a
// top-level window of its own.
frmCancelacionV20* frmCancelacionV20::Muestra(const shell::Servicios& servicios) {
    return shell::forms::MuestraUnica(abierta(), [&servicios] {
        return new frmCancelacionV20(servicios, shell::session().frmPrincipal);
    });
}

// Widgets come first, then the layouts that place them, then the column sizing and the fixed size,
// which need the finished layout, and the signal connections last.
void frmCancelacionV20::construye() {
    LblBusquedaPor =
        etiqueta(this, "LblBusquedaPor", QStringLiteral("Busqueda de Documentos por:"));
    // This bold copy of the label font is reused for lblNota further down.
    QFont negrita = LblBusquedaPor->font();
    negrita.setBold(true);
    LblBusquedaPor->setFont(negrita);

    cmbDocumento = new QComboBox(this);
    cmbDocumento->setObjectName(QStringLiteral("cmbDocumento"));
    cmbDocumento->addItem(kNomina);
    // Index -1 leaves the combo blank until Form_Load selects Nómina.
    cmbDocumento->setCurrentIndex(-1);

    shell::forms::CajasTrabajador::Opciones op;
    using Par = shell::forms::CajasTrabajador::Par;
    // Both lookups turn the worker found into the (rfc, nombre) pair the boxes take; no result
    // becomes nullopt, with any message left in error, and op.error shows such messages as
    // database errors.
    op.porRFC = [](const QString& texto, QString* error) -> std::optional<Par> {
        const auto t = cancellation::TrabajadorPorRFC(cn(), texto, error);
        if (!t) return std::nullopt;
        return Par{t->rfc, t->nombre};
    };
    op.porNombre = [](const QString& texto, QString* error) -> std::optional<Par> {
        const auto t = cancellation::TrabajadorPorNombre(cn(), texto, error);
        if (!t) return std::nullopt;
        return Par{t->rfc, t->nombre};
    };
    op.error = [this](const QString& texto) { errorBaseDatos(texto); };
    // The name and RFC combos are created by the CajasTrabajador helper; the form only fetches
    // them to set their lengths and place them in its layout.
    cajas_ = new shell::forms::CajasTrabajador(this, std::move(op));
    txtNombreCliente = cajas_->txtNombreCliente();
    txtRFC = cajas_->txtRFC();
    txtNombreCliente->lineEdit()->setMaxLength(200);
    txtRFC->lineEdit()->setMaxLength(15);

    txtSerie = new QComboBox(this);
    txtSerie->setObjectName(QStringLiteral("txtSerie"));
    // The operator can type a series that is not in the list, and NoInsert keeps Enter from adding
    // it to the list.
    txtSerie->setEditable(true);
    txtSerie->setInsertPolicy(QComboBox::NoInsert);
    shell::forms::AplicaMayusculas(txtSerie->lineEdit());
    TDBFolio = new QSpinBox(this);
    TDBFolio->setObjectName(QStringLiteral("TDBFolio"));
    // 0 is the lowest value and is passed to the filter unchanged.
    TDBFolio->setRange(0, 2147483647);
    TDBFolio->setButtonSymbols(QAbstractSpinBox::NoButtons);
    TDBFolio->setAlignment(Qt::AlignRight);
    CHKFECHA = new QCheckBox(this);
    CHKFECHA->setObjectName(QStringLiteral("CHKFECHA"));
    dtpfecha = shell::forms::CajaFecha(this, QStringLiteral("dtpfecha"));
    dtpfechafin = shell::forms::CajaFecha(this, QStringLiteral("dtpfechafin"));
    cmdbuscar = new QPushButton(QStringLiteral("Buscar"), this);
    cmdbuscar->setObjectName(QStringLiteral("cmdbuscar"));
    cmdSalir = new QPushButton(QStringLiteral("&Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));

    lblTitulo = etiqueta(this, "lblTitulo", QString());
    lblTitulo->setAlignment(Qt::AlignCenter);
    QFont titulo = lblTitulo->font();
    // The title is 1.6 times the base size, so a 9-point font becomes 14.4 points.
    titulo.setPointSizeF(titulo.pointSizeF() * 1.6);
    titulo.setBold(true);
    titulo.setItalic(true);
    lblTitulo->setFont(titulo);
    lblTitulo->setStyleSheet(QStringLiteral("color: rgb(0, 100, 0);"));

    GridDocumentos = new QTableView(this);
    GridDocumentos->setObjectName(QStringLiteral("GridDocumentos"));
    GridDocumentos->setModel(modelo_);
    // Read-only cells, and whole-row single selection, so a double click always points at one
    // document row.
    GridDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridDocumentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridDocumentos->setSelectionMode(QAbstractItemView::SingleSelection);
    GridDocumentos->verticalHeader()->hide();
    // 17 + 4 gives rows 21 pixels high.
    GridDocumentos->verticalHeader()->setDefaultSectionSize(twips(255) + 4);
    GridDocumentos->horizontalHeader()->setHighlightSections(false);
    GridDocumentos->horizontalHeader()->setStretchLastSection(true);
    GridDocumentos->setAlternatingRowColors(true);
    GridDocumentos->setWordWrap(false);

    lblNota = etiqueta(this, "lblNota", QStringLiteral("Importante:"));
    lblNota->setFont(negrita);
    lblNota2 = etiqueta(
        this, "lblNota2",
        QStringLiteral("De doble clic sobre el renglón del documento que desea cancelar."));

    // Three rows: type and name; RFC, series and folio; the date check, the range and the two
    // buttons. Columns 1 and 3 take the spare width.
    auto* filtros = new QGridLayout;
    filtros->addWidget(etiqueta(this, "Label5", QStringLiteral("Tipo de Documento")), 0, 0);
    filtros->addWidget(cmbDocumento, 0, 1);
    filtros->addWidget(etiqueta(this, "lblNombreCliente", QStringLiteral("Nombre/Razón Social:")),
                       0, 2);
    filtros->addWidget(txtNombreCliente, 0, 3, 1, 4);
    filtros->addWidget(etiqueta(this, "lblRFC", QStringLiteral("RFC:")), 1, 0);
    filtros->addWidget(txtRFC, 1, 1);
    filtros->addWidget(etiqueta(this, "Label1", QStringLiteral("Serie:")), 1, 2);
    filtros->addWidget(txtSerie, 1, 3);
    filtros->addWidget(etiqueta(this, "Label2", QStringLiteral("Folio:")), 1, 4);
    filtros->addWidget(TDBFolio, 1, 5, 1, 2);
    auto* marca = new QHBoxLayout;
    marca->addWidget(etiqueta(this, "Label3", QStringLiteral("Considerar fecha?:")));
    marca->addWidget(CHKFECHA);
    filtros->addLayout(marca, 2, 0, 1, 2);
    auto* fechas = new QHBoxLayout;
    fechas->addWidget(etiqueta(this, "lblfechas", QStringLiteral("Desde:")));
    fechas->addWidget(dtpfecha);
    fechas->addSpacing(12);
    fechas->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
    fechas->addWidget(dtpfechafin);
    fechas->addStretch(1);
    filtros->addLayout(fechas, 2, 2, 1, 3);
    filtros->addWidget(cmdbuscar, 2, 5);
    filtros->addWidget(cmdSalir, 2, 6);
    filtros->setColumnStretch(1, 1);
    filtros->setColumnStretch(3, 1);
    // Wide enough for a 13-character sample text, plus 40 pixels.
    txtRFC->setMinimumWidth(
        txtRFC->fontMetrics().horizontalAdvance(QStringLiteral("WWWW999999WWW")) + 40);

    auto* nota = new QHBoxLayout;
    nota->addWidget(lblNota);
    nota->addWidget(lblNota2, 1);

    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(LblBusquedaPor);
    raiz->addLayout(filtros);
    raiz->addWidget(lblTitulo);
    raiz->addWidget(GridDocumentos, 1);
    raiz->addLayout(nota);
    // Run once the layout exists, so the column widths are measured with the view's own fonts;
    // Form_Load runs it again.
    InicializaGridDocumentos();
    // Fixed at the layout's size hint, but never smaller than 860 by 560 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(twips(12900), twips(8400))));

    // activated fires only on a user's choice, not on setCurrentIndex, which is why Form_Load
    // calls cmbDocumento_Click itself.
    connect(cmbDocumento, &QComboBox::activated, this, &frmCancelacionV20::cmbDocumento_Click);
    connect(cmdbuscar, &QPushButton::clicked, this, &frmCancelacionV20::cmdbuscar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmCancelacionV20::cmdSalir_Click);
    connect(GridDocumentos, &QTableView::doubleClicked, this,
            &frmCancelacionV20::GridDocumentos_DblClick);
}

// --- Load and lists -------------------------------------------------------------------------

void frmCancelacionV20::Form_Load() {
    // Both ends of the range start at today, so ticking CHKFECHA alone searches a single day.
    dtpfecha->setDate(platform::Clock::today());
    dtpfechafin->setDate(platform::Clock::today());
    InicializaGridDocumentos();
    LlenaCombosTrabajadores();
    // Offered before the type is chosen, while the grid is still empty.
    ofreceReconsulta();
    // Selects Nómina, runs its handler by hand, then locks the combo, which holds only that one
    // type.
    cmbDocumento->setCurrentIndex(0);
    cmbDocumento_Click();
    cmbDocumento->setEnabled(false);
}

void frmCancelacionV20::InicializaGridDocumentos() {
    // Before the first search the grid holds no row at all.
    modelo_->limpia();
    ajustaColumnas();
}

void frmCancelacionV20::ajustaColumnas() {
    // The widths are in twips, and 0 hides the column. Width is the largest of the design width,
    // the caption plus 16 and every cell plus 16: a 1500-twip column is 100 pixels, but a
    // 120-pixel caption makes it 136.
    const QList<int>& anchos = ModeloCancelacionV20::Anchos();
    const QFontMetrics letra = GridDocumentos->fontMetrics();
    for (int i = 0; i < anchos.size(); ++i) {
        GridDocumentos->setColumnHidden(i, anchos[i] == 0);
        if (anchos[i] == 0) continue;
        // As wide as the design asks, and never narrower than its caption or its values.
        int ancho = std::max(twips(anchos[i]),
                             GridDocumentos->horizontalHeader()->fontMetrics().horizontalAdvance(
                                 ModeloCancelacionV20::Titulos()[i]) +
                                 16);
        // Every row is measured each time, so the cost grows with the size of the result.
        for (int f = 0; f < modelo_->rowCount(); ++f)
            ancho = std::max(ancho, letra.horizontalAdvance(modelo_->celda(f, i)) + 16);
        GridDocumentos->setColumnWidth(i, ancho);
    }
}

void frmCancelacionV20::LlenaCombosTrabajadores() {
    // Emptied first, so a failed read leaves empty boxes rather than the old lists.
    cajas_->Vacia();
    QString error;
    const auto listas = cancellation::LeeListasTrabajadores(cn(), &error);
    if (!listas) return errorBaseDatos(error);
    cajas_->PonListas(listas->rfcs, listas->nombres);
}

void frmCancelacionV20::ofreceReconsulta() {
    QString error;
    const auto docs = documents::DocumentosPorReconsultar(cn(), &error);
    if (!docs) return errorBaseDatos(error);
    // With no document to reconsult, no question is asked.
    if (docs->vacio()) return;
    // The one in process and, besides it, every request that got no answer.
    if (pregunta(documents::PreguntaReconsulta(
            *docs,
            QStringLiteral(
                "Si tiene Documentos con un Status \"En Proceso De Cancelación\", Puede "
                "mandar a Consultar Nuevamente su Estatus, ¿Desea Consultar el Status de sus "
                "Documentos.?"))))
        cancellation::forms::MuestraCajas(
            documents::ReconsultaDocumentos(cn(), *docs, servicios_.EsperaPac));
}

void frmCancelacionV20::cmbDocumento_Click() {
    // Any other text returns without touching TablaDocumento, which keeps its earlier value.
    if (cmbDocumento->currentText() != kNomina) return;
    lblTitulo->setText(QStringLiteral("NOMINA"));
    // The table name used by the search and by the internal cancellation, and passed on as
    // TipoDocumentoCan.
    TablaDocumento = QStringLiteral("NOMINAS");
    LlenaComboSeries();
}

void frmCancelacionV20::LlenaComboSeries() {
    txtSerie->clear();
    txtSerie->setEditText(QString());
    QString error;
    const auto series = cancellation::SeriesSucursales(cn(), &error);
    if (!series) return errorBaseDatos(error);
    txtSerie->addItems(*series);
    // Adding items to an empty combo selects the first one, so the selection and the edit text are
    // cleared again and the series filter starts blank.
    txtSerie->setCurrentIndex(-1);
    txtSerie->setEditText(QString());
}

// --- Search -------------------------------------------------------------------------------

bool frmCancelacionV20::ValidaBusqueda() {
    // Dates count only when CHKFECHA is ticked; equal dates pass, so one day can be searched.
    if (!CHKFECHA->isChecked() || dtpfecha->date() <= dtpfechafin->date()) return true;
    platform::prompt().message(
        QStringLiteral("La Fecha Inicial no puede ser mayor que la Fecha Final."), QString(),
        Icon::Warning, Buttons::Ok);
    return false;
}

void frmCancelacionV20::cmdbuscar_Click() {
    if (!ValidaBusqueda()) return;
    // Resets any earlier "not found" title before searching.
    lblTitulo->setText(QStringLiteral("NOMINA"));
    cancellation::FiltrosCancelacion f;
    f.tabla = TablaDocumento;
    // currentText of the editable boxes, so typed text is used even when it is not a list item.
    f.nombre = txtNombreCliente->currentText();
    f.rfc = txtRFC->currentText();
    f.serie = txtSerie->currentText();
    f.folio = TDBFolio->value();
    f.conFechas = CHKFECHA->isChecked();
    f.desde = dtpfecha->date();
    f.hasta = dtpfechafin->date();
    std::vector<cancellation::FilaCancelacion> filas;
    QString error;
    // On a failed query the grid keeps its earlier rows.
    if (!cancellation::BuscaDocumentosCancelacion(cn(), f, filas, &error))
        return errorBaseDatos(error);
    if (filas.empty())
        lblTitulo->setText(QStringLiteral("No se encontró Información del Documento de ") +
                           cmbDocumento->currentText());
    // An empty result also replaces the rows, so the grid is emptied along with the title change.
    modelo_->ponFilas(std::move(filas));
    ajustaColumnas();
}

void frmCancelacionV20::cmdSalir_Click() { close(); }

// --- Double click -------------------------------------------------------------------------

bool frmCancelacionV20::pregunta(const QString& texto) {
    // Only Yes counts; any other answer, including closing the box, is taken as No.
    return platform::prompt().message(texto, QStringLiteral("Confirmación"), Icon::None,
                                      Buttons::YesNo) == Answer::Yes;
}

void frmCancelacionV20::GridDocumentos_DblClick(const QModelIndex& celda) {
    using namespace cancellation;
    // Bail out when there are no rows or the double click did not land on a cell.
    if (modelo_->vacio() || !celda.isValid()) return;
    const int fila = celda.row();
    // Copies: a refresh replaces the rows.
    const QString serie = modelo_->celda(fila, ccSerie);
    const QString folioTexto = modelo_->celda(fila, ccFolio);
    // Text that is not a number gives 0.
    const long long folio = folioTexto.toLongLong();
    const QString status = modelo_->celda(fila, ccStatus);
    // Trimmed, so a cell holding only blanks counts as having no UUID.
    const QString uuid = modelo_->celda(fila, ccUUID).trimmed();
    // The tail shared by every question, such as " Serie A y Folio 15 de Nómina ?".
    const QString documento = QStringLiteral(" Serie ") + serie + QStringLiteral(" y Folio ") +
                              folioTexto + QStringLiteral(" de ") + cmbDocumento->currentText() +
                              QStringLiteral(" ?");

    if (status == kEnProceso &&
        pregunta(
            QStringLiteral(
                "El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo "
                "Status en el SAT del Documento con") +
            documento)) {
        // Queried in "PASIVA" mode and shown, then the search is run again with the current
        // filters so the grid shows the new status.
        cancellation::forms::Muestra(cancellation::ConsultaEstatusSAT(
            cn(), serie, folio, QStringLiteral("PASIVA"), servicios_.EsperaPac));
        cmdbuscar_Click();
        return;
    }
    // A row in process whose question got No also reaches this point and goes on through the
    // checks below.
    if (status != kCancelada && uuid.isEmpty()) {
        // Without a UUID there is nothing to send to the SAT: the internal cancellation or nothing.
        if (!pregunta(
                QStringLiteral(
                    "El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                    "Interna al Documento con") +
                documento))
            return;
        using Estado = documents::ResultadoCancelacionInterna::Estado;
        const auto r = documents::CancelacionInterna(cn(), TablaDocumento, serie, folio);
        // Database errors show as critical; any other refusal shows its message as a warning.
        if (r.estado == Estado::ErrorBaseDatos)
            errorBaseDatos(r.mensaje);
        else if (!r.ok())
            platform::prompt().message(r.mensaje, QString(), Icon::Warning, Buttons::Ok);
        // Refreshed either way: a refusal may come from a change the grid does not show yet.
        cmdbuscar_Click();
        return;
    }
    // Reached for a cancelled row whatever its UUID, because the branch above skips cancelled
    // rows.
    if (status == kCancelada) {
        platform::prompt().message(QStringLiteral("El Documento ya ha sido Cancelado."), QString(),
                                   Icon::None, Buttons::Ok);
        return;
    }
    // From here on the row has a UUID and is neither cancelled nor being reconsulted, so the
    // reason window gets the request.
    if (!pregunta(QStringLiteral("¿Esta Seguro de Cancelar el Documento con") + documento)) return;
    ValoresCancelacion v;
    v.SucursalCan = modelo_->celda(fila, ccSucursal);
    v.SerieCan = serie;
    v.FolioCan = folio;
    // A total that is not a number becomes 0.
    v.TotalFacCan = modelo_->celda(fila, ccTotal).toDouble();
    v.UUIDCan = uuid;
    v.TipoDocumentoCan = TablaDocumento;
    v.RFCReceptorCan = modelo_->celda(fila, ccRFCReceptor);
    // The grid is not refreshed here; it keeps the row's old status until the next search.
    frmCancelacionMotivoV20::Muestra(v, servicios_);
}

// --- Name and RFC boxes ---------------------------------------------------------------------

void frmCancelacionV20::LlenarCampos_txtNombreCliente() { cajas_->LlenarCampos_txtNombreCliente(); }
// Both fillers only delegate to the CajasTrabajador helper.
void frmCancelacionV20::LlenarCampos_txtRFC() { cajas_->LlenarCampos_txtRFC(); }

void frmCancelacionV20::errorBaseDatos(const QString& texto) {
    // Every database error is shown critical, untitled, with only an Ok button.
    platform::prompt().message(texto, QString(), Icon::Critical, Buttons::Ok);
}
