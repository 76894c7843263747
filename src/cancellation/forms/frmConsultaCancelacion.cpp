// The cancellation services window.
#include "cancellation/forms/frmConsultaCancelacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "cancellation/ServiciosMultiPac.h"
#include "cancellation/forms/ModeloConsulta.h"
#include "cancellation/forms/MuestraCajas.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/TecleoFecha.h"
#include "shell/forms/VentanaUnica.h"

namespace {

using platform::Buttons;
using platform::Icon;

// Integer division truncates, so the row height 255 twips becomes 17 px and the minimum window
// size 10500 × 8200 twips becomes 700 × 546 px (8200 / 15 = 546.67).
constexpr int twips(int t) { return t / 15; }

// The combos' items and the text comparisons in CmbCon_Click, CmdConsultar_Click and
// cmdAceptar_Click all use these constants, so a caption changed here changes both sides together.
const QString kPendientes = QStringLiteral("Peticiones Pendientes");
const QString kAceptacionRechazo = QStringLiteral("Aceptación O Rechazo");
const QString kRelacionados = QStringLiteral("Consulta Relacionados");
const QString kSat = QStringLiteral("SAT");
const QString kSistema = QStringLiteral("Sistema");

// Design widths in twips, one per column and in the order of each model's captions; ajustaColumnas
// sizes only as many columns as a list has entries. For example, 4100 twips is 273 px.
const QList<int> kAnchosPeticiones = {1000, 4100, 2000, 2000};
const QList<int> kAnchosAR = {3500, 2000, 3600};
const QList<int> kAnchosDR = {1500, 4100, 1500, 2000};

// The static QPointer turns null when the window is destroyed, so the next Muestra builds a new
// one instead of reusing a dangling pointer.
QPointer<frmConsultaCancelacion>& abierta() {
    static QPointer<frmConsultaCancelacion> unica;
    return unica;
}

// Every read and every PAC request in this window goes through the session's database connection.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// The index is left at -1 so nothing is chosen until the operator picks; CmbCon_Click and
// CmdConsultar_Click treat a negative index as "nothing chosen".
QComboBox* lista(QWidget* padre, const char* nombre, const QStringList& elementos) {
    auto* c = new QComboBox(padre);
    c->setObjectName(QLatin1String(nombre));
    c->addItems(elementos);
    c->setCurrentIndex(-1);
    return c;
}

// Read-only, one cell at a time; the row height is 255 twips = 17 px, plus 4, giving 21 px.
QTableView* rejilla(QWidget* padre, const char* nombre, ModeloConsulta* modelo) {
    auto* t = new QTableView(padre);
    t->setObjectName(QLatin1String(nombre));
    t->setModel(modelo);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(twips(255) + 4);
    t->horizontalHeader()->setHighlightSections(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setWordWrap(false);
    return t;
}

// Only the cell at columnaFecha goes through TextoFechaConsulta; every other cell uses
// QVariant::toString. Requests and answers pass 1, and related documents pass 3.
QStringList texto(const cancellation::FilaConsulta& fila, int columnaFecha) {
    QStringList celdas;
    for (size_t i = 0; i < fila.size(); ++i)
        celdas << (static_cast<int>(i) == columnaFecha ? cancellation::TextoFechaConsulta(fila[i])
                                                       : fila[i].toString());
    return celdas;
}

}  // namespace

// The three models must exist before construye, because rejilla binds them to their grids. Only
// the pending model gets true, and it is the only one whose rows are later ticked through marcada
// and alterna.
frmConsultaCancelacion::frmConsultaCancelacion(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      servicios_(servicios) {
    setObjectName(QStringLiteral("frmConsultaCancelacion"));
    setWindowTitle(QStringLiteral("Servicios De Cancelación"));
    peticiones_ = new ModeloConsulta({QStringLiteral("Seleccionar"), QStringLiteral("Folio Fiscal"),
                                      QStringLiteral("Fecha"), QStringLiteral("Status")},
                                     true, this);
    respuestas_ = new ModeloConsulta(
        {QStringLiteral("Folio Fiscal"), QStringLiteral("Fecha"), QStringLiteral("Status")}, false,
        this);
    relacionados_ =
        new ModeloConsulta({QStringLiteral("RFC Emisor"), QStringLiteral("Folio Fiscal"),
                            QStringLiteral("Tipo Relacion"), QStringLiteral("Fecha")},
                           false, this);
    construye();
}

void frmConsultaCancelacion::construye() {
    CmbCon = lista(this, "CmbCon", {kPendientes, kAceptacionRechazo, kRelacionados});
    cmbStatus =
        lista(this, "cmbStatus",
              {QStringLiteral("Todos"), QStringLiteral("Aceptacion"), QStringLiteral("Rechazo")});
    // The status filter, the UUID box and the date controls start disabled; CmbCon_Click enables
    // the ones that the chosen kind uses.
    cmbStatus->setEnabled(false);
    TxtUuid = new QLineEdit(this);
    TxtUuid->setObjectName(QStringLiteral("TxtUuid"));
    TxtUuid->setEnabled(false);
    shell::forms::AplicaMayusculas(TxtUuid);
    CmbConPor = lista(this, "CmbConPor", {kSat, kSistema});

    Frame1 = new QGroupBox(QStringLiteral("Seleccionar Acción"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Opt1 = new QRadioButton(QStringLiteral("Aceptacion"), Frame1);
    Opt1->setObjectName(QStringLiteral("Opt1"));
    Opt2 = new QRadioButton(QStringLiteral("Rechazo"), Frame1);
    Opt2->setObjectName(QStringLiteral("Opt2"));
    cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), Frame1);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    auto* accion = new QHBoxLayout(Frame1);
    accion->addWidget(Opt1);
    accion->addWidget(Opt2);
    accion->addStretch(1);
    accion->addWidget(cmdAceptar);
    // The action frame stays off until the pending kind is chosen or queried.
    habilitaAccion(false);

    CHKFECHA = new QCheckBox(QStringLiteral("Considerar Fecha"), this);
    CHKFECHA->setObjectName(QStringLiteral("CHKFECHA"));
    CHKFECHA->setEnabled(false);
    dtpfecha = shell::forms::CajaFecha(this, QStringLiteral("dtpfecha"));
    dtpfechafin = shell::forms::CajaFecha(this, QStringLiteral("dtpfechafin"));
    CmdConsultar = new QPushButton(QStringLiteral("Consultar"), this);
    CmdConsultar->setObjectName(QStringLiteral("CmdConsultar"));

    SSTDOCUMENTO = new QTabWidget(this);
    SSTDOCUMENTO->setObjectName(QStringLiteral("SSTDOCUMENTO"));
    MSFPeticiones = rejilla(this, "MSFPeticiones", peticiones_);
    // The filter lets the space key toggle a tick in the pending grid (see eventFilter).
    MSFPeticiones->installEventFilter(this);
    MSFAR = rejilla(this, "MSFAR", respuestas_);
    MSFDR = rejilla(this, "MSFDR", relacionados_);
    SSTDOCUMENTO->addTab(MSFPeticiones, QStringLiteral("Peticiones Pendientes"));
    SSTDOCUMENTO->addTab(MSFAR, QStringLiteral("Aceptacion o Rechazo"));
    SSTDOCUMENTO->addTab(MSFDR, QStringLiteral("Documentos Relacionados"));

    // The company's names and RFCs: the requests use the first; the operator never sees them.
    CmbRSocial = new QComboBox(this);
    CmbRSocial->setObjectName(QStringLiteral("CmbRSocial"));
    CmbRSocial->hide();
    CmbRfc = new QComboBox(this);
    CmbRfc->setObjectName(QStringLiteral("CmbRfc"));
    CmbRfc->hide();

    cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));

    auto* filtros = new QGridLayout;
    filtros->addWidget(new QLabel(QStringLiteral("Tipo de Consulta:"), this), 0, 0);
    filtros->addWidget(CmbCon, 0, 1);
    filtros->addWidget(new QLabel(QStringLiteral("Medio a consultar:"), this), 0, 2);
    filtros->addWidget(CmbConPor, 0, 3, 1, 2);
    filtros->addWidget(new QLabel(QStringLiteral("Filtrar por Status:"), this), 1, 0);
    filtros->addWidget(cmbStatus, 1, 1);
    filtros->addWidget(new QLabel(QStringLiteral("UUID"), this), 1, 2);
    filtros->addWidget(TxtUuid, 1, 3, 1, 2);
    filtros->addWidget(CHKFECHA, 2, 0);
    auto* fechas = new QHBoxLayout;
    fechas->addWidget(new QLabel(QStringLiteral("Desde:"), this));
    fechas->addWidget(dtpfecha);
    fechas->addSpacing(12);
    fechas->addWidget(new QLabel(QStringLiteral("Hasta:"), this));
    fechas->addWidget(dtpfechafin);
    fechas->addStretch(1);
    filtros->addLayout(fechas, 2, 1, 1, 3);
    filtros->addWidget(CmdConsultar, 2, 4);
    filtros->setColumnStretch(1, 1);
    filtros->setColumnStretch(3, 1);
    // The width fits 36 characters, the length of a UUID in its hyphenated text form, plus 12 px
    // of margin.
    TxtUuid->setMinimumWidth(TxtUuid->fontMetrics().horizontalAdvance(QString(36, u'D')) + 12);

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdCerrar);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(filtros);
    raiz->addWidget(Frame1);
    raiz->addWidget(SSTDOCUMENTO, 1);
    raiz->addLayout(botones);
    // The size is fixed to at least 700 × 546 px, or larger if the layout's size hint asks for
    // more.
    setFixedSize(sizeHint().expandedTo(QSize(twips(10500), twips(8200))));

    // currentIndexChanged covers changes made in code; activated also fires when the same item is
    // picked again, so the controls are reset again. Both end in CmbCon_Click, which ignores index
    // -1.
    connect(CmbCon, &QComboBox::currentIndexChanged, this, &frmConsultaCancelacion::CmbCon_Click);
    connect(CmbCon, &QComboBox::activated, this, &frmConsultaCancelacion::CmbCon_Click);
    connect(CmdConsultar, &QPushButton::clicked, this, &frmConsultaCancelacion::CmdConsultar_Click);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmConsultaCancelacion::cmdAceptar_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &frmConsultaCancelacion::cmdCerrar_Click);
    connect(MSFPeticiones, &QTableView::clicked, this,
            &frmConsultaCancelacion::MSFPeticiones_Click);
}

frmConsultaCancelacion* frmConsultaCancelacion::Abierta() { return abierta(); }

frmConsultaCancelacion* frmConsultaCancelacion::Muestra(const shell::Servicios& servicios) {
    // This must be read before MuestraUnica, which stores the new window in abierta(). Only a
    // newly built window is centred, so a reused one keeps its place.
    const bool nueva = !abierta();
    auto* f = shell::forms::MuestraUnica(abierta(), [&servicios] {
        return new frmConsultaCancelacion(servicios, shell::session().frmPrincipal);
    });
    // Centred on the screen; the shell may place it over its main window instead.
    if (nueva && f->screen())
        f->move(f->screen()->availableGeometry().center() - f->rect().center());
    return f;
}

// --- Load and grids ------------------------------------------------------------------------

void frmConsultaCancelacion::Form_Load() {
    // Both dates start at today. The counters go to zero and the pending grid is emptied before
    // the stored pending table is wiped, so grid and table agree.
    dtpfecha->setDate(platform::Clock::today());
    dtpfechafin->setDate(platform::Clock::today());
    LlenaCombosEmpresa();
    partidaPeticiones = partidaAR = partidaDR = 0;
    LimpiarGridPeticiones();
    QString error;
    // A failed wipe is reported, but the load still goes on to size the grids.
    if (!cancellation::BorraTablaPeticiones(cn(), &error)) errorBaseDatos(error);
    InicializarGrids();
}

void frmConsultaCancelacion::LlenaCombosEmpresa() {
    CmbRSocial->clear();
    CmbRfc->clear();
    cancellation::Empresas empresas;
    QString error;
    // On failure both hidden combos stay empty, so rfcEmpresa returns an empty text and
    // hayRfcEmpresa blocks accepting.
    if (!cancellation::LeeEmpresas(cn(), empresas, &error)) return errorBaseDatos(error);
    CmbRSocial->addItems(empresas.nombres);
    CmbRfc->addItems(empresas.rfcs);
    // The first company is selected so rfcEmpresa returns its RFC; an empty list keeps the index
    // at -1.
    CmbRSocial->setCurrentIndex(CmbRSocial->count() > 0 ? 0 : -1);
    CmbRfc->setCurrentIndex(CmbRfc->count() > 0 ? 0 : -1);
}

void frmConsultaCancelacion::ajustaColumnas(QTableView* rejilla, ModeloConsulta* modelo,
                                            const QList<int>& anchos) {
    // For example, "Folio Fiscal" at 4100 twips starts at 273 px; a header caption or any loaded
    // cell whose text plus 16 px is wider raises the width to that. Only rows below cargadas() are
    // measured.
    for (int i = 0; i < anchos.size(); ++i) {
        // As wide as the design asks, and never narrower than its caption or its values.
        int ancho =
            std::max(twips(anchos[i]), rejilla->horizontalHeader()->fontMetrics().horizontalAdvance(
                                           modelo->headerData(i, Qt::Horizontal).toString()) +
                                           16);
        for (int f = 0; f < modelo->cargadas(); ++f)
            ancho =
                std::max(ancho, rejilla->fontMetrics().horizontalAdvance(modelo->celda(f, i)) + 16);
        rejilla->setColumnWidth(i, ancho);
    }
}

// Sizes columns only; no data is read.
void frmConsultaCancelacion::InicializarGrids() {
    ajustaColumnas(MSFPeticiones, peticiones_, kAnchosPeticiones);
    ajustaColumnas(MSFAR, respuestas_, kAnchosAR);
    ajustaColumnas(MSFDR, relacionados_, kAnchosDR);
}

// The model and its counter are cleared together, so partidaPeticiones keeps matching the rows
// shown.
void frmConsultaCancelacion::LimpiarGridPeticiones() {
    peticiones_->limpia();
    partidaPeticiones = 0;
    ajustaColumnas(MSFPeticiones, peticiones_, kAnchosPeticiones);
}

void frmConsultaCancelacion::LimpiarGridAR() {
    respuestas_->limpia();
    partidaAR = 0;
    ajustaColumnas(MSFAR, respuestas_, kAnchosAR);
}

void frmConsultaCancelacion::LimpiarGridDR() {
    relacionados_->limpia();
    partidaDR = 0;
    ajustaColumnas(MSFDR, relacionados_, kAnchosDR);
}

void frmConsultaCancelacion::VisualizarGridDBPeticiones() {
    cancellation::FilasConsulta filas;
    QString error;
    if (!cancellation::LeePeticiones(cn(), filas, &error)) return errorBaseDatos(error);
    peticiones_->limpia();
    // Each stored row gets an empty leading cell for the "Seleccionar" column. For example, a read
    // row of UUID, date and status becomes an empty cell, the UUID, the formatted date and the
    // status, so the UUID sits in column 1, where cmdAceptar_Click and CambiaMarcaPeticion look
    // for it.
    for (const auto& f : filas) peticiones_->agrega(QStringList{QString()} + texto(f, 1));
    partidaPeticiones = peticiones_->cargadas();
    ajustaColumnas(MSFPeticiones, peticiones_, kAnchosPeticiones);
}

// If the read fails, the grid is left untouched. When partidaAR is not zero, the rows are
// appended; this is how TraerARechazo adds one UUID's answer after another.
void frmConsultaCancelacion::cargaRespuestas(const cancellation::FiltrosRespuestas& filtros) {
    cancellation::FilasConsulta filas;
    QString error;
    if (!cancellation::LeeRespuestas(cn(), filtros, filas, &error)) return errorBaseDatos(error);
    // A grid whose counter is 0 starts anew.
    if (partidaAR == 0) respuestas_->limpia();
    for (const auto& f : filas) respuestas_->agrega(texto(f, 1));
    partidaAR = respuestas_->cargadas();
    ajustaColumnas(MSFAR, respuestas_, kAnchosAR);
}

// The filters are taken from the controls, and the dates are always passed; conFechas tells
// LeeRespuestas whether to use them. Resetting partidaAR makes this full query replace the grid.
void frmConsultaCancelacion::TraerConsultaARechazo() {
    cancellation::FiltrosRespuestas f;
    f.status = cmbStatus->currentText();
    f.uuid = TxtUuid->text();
    f.conFechas = CHKFECHA->isChecked();
    f.desde = dtpfecha->date();
    f.hasta = dtpfechafin->date();
    partidaAR = 0;
    cargaRespuestas(f);
}

// Filters by UUID alone and leaves partidaAR as it is, so the answer joins those already shown.
void frmConsultaCancelacion::TraerARechazo(const QString& uuid) {
    cancellation::FiltrosRespuestas f;
    f.uuid = uuid;
    cargaRespuestas(f);
}

// Unlike the answers, the related grid is always replaced, never appended to.
void frmConsultaCancelacion::TraerRelacionados(const QString& uuid) {
    cancellation::FilasConsulta filas;
    QString error;
    if (!cancellation::LeeRelacionados(cn(), uuid, filas, &error)) return errorBaseDatos(error);
    relacionados_->limpia();
    for (const auto& f : filas) relacionados_->agrega(texto(f, 3));
    partidaDR = relacionados_->cargadas();
    ajustaColumnas(MSFDR, relacionados_, kAnchosDR);
}

// --- The query kind and the queries ---------------------------------------------------------

void frmConsultaCancelacion::habilitaAccion(bool si) {
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, Opt1, Opt2, cmdAceptar})
        w->setEnabled(si);
}

// The text is read before the index check, but it is used only after a valid index is confirmed.
// Pending picks SAT, the action frame and tab 0, and clears the UUID. Accept or reject picks
// Sistema, the status filter, the UUID box, the date controls and tab 1. Related documents pick
// SAT, the UUID box alone and tab 2.
void frmConsultaCancelacion::CmbCon_Click() {
    const QString tipo = CmbCon->currentText();
    if (CmbCon->currentIndex() < 0) return;
    const bool pendientes = tipo == kPendientes;
    const bool respuestas = tipo == kAceptacionRechazo;
    CmbConPor->setCurrentText(respuestas ? kSistema : kSat);
    habilitaAccion(pendientes);
    cmbStatus->setEnabled(respuestas);
    TxtUuid->setEnabled(!pendientes);
    if (pendientes) TxtUuid->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{CHKFECHA, dtpfecha, dtpfechafin})
        w->setEnabled(respuestas);
    SSTDOCUMENTO->setCurrentIndex(pendientes ? 0 : respuestas ? 1 : 2);
}

void frmConsultaCancelacion::aviso(const QString& texto) {
    platform::prompt().message(texto, QString(), Icon::None, Buttons::Ok);
}

// This critical box is also used for the missing-RFC stop, not only for database errors.
void frmConsultaCancelacion::errorBaseDatos(const QString& texto) {
    platform::prompt().message(texto, QString(), Icon::Critical, Buttons::Ok);
}

QString frmConsultaCancelacion::rfcEmpresa() const { return CmbRfc->currentText(); }

bool frmConsultaCancelacion::hayRfcEmpresa() {
    // An RFC made only of spaces counts as missing.
    if (!rfcEmpresa().trimmed().isEmpty()) return true;
    errorBaseDatos(QStringLiteral("La empresa no tiene RFC registrado; no se envió la consulta."));
    return false;
}

void frmConsultaCancelacion::CmdConsultar_Click() {
    if (CmbCon->currentIndex() < 0)
        return aviso(QStringLiteral("Seleccione el Tipo de Consulta a Realizar."));
    const QString tipo = CmbCon->currentText();
    // The action frame is enabled for the pending kind even if the check on the medium below stops
    // the query.
    if (tipo == kPendientes) habilitaAccion(true);
    if (CmbConPor->currentIndex() < 0)
        return aviso(QStringLiteral("Debe especificar el medio a Consultar"));
    // The medium follows the kind; one picked by hand is replaced.
    CmbConPor->setCurrentText(tipo == kAceptacionRechazo ? kSistema : kSat);
    const QString uuid = TxtUuid->text().trimmed();
    if (tipo == kRelacionados && uuid.isEmpty())
        return aviso(QStringLiteral("Debe ingresar un Folio Fiscal."));
    if (CmbConPor->currentText() == kSistema) {
        LimpiarGridAR();
        TraerConsultaARechazo();
        return;
    }
    // The pending grid is cleared and reloaded from the stored table only after the PAC request
    // succeeds.
    if (tipo == kPendientes) {
        // A failed query leaves the grid as it was.
        if (!cancellation::forms::Muestra(
                 cancellation::ConsultaPendientesMultiPac(cn(), rfcEmpresa(), servicios_.EsperaPac))
                 .ok())
            return;
        LimpiarGridPeticiones();
        VisualizarGridDBPeticiones();
    } else if (tipo == kRelacionados) {
        // The related grid is cleared before the request, so a failed request leaves it empty,
        // unlike the pending grid.
        LimpiarGridDR();
        if (cancellation::forms::Muestra(cancellation::ConsultaRelacionadosMultiPac(
                                             cn(), rfcEmpresa(), uuid, servicios_.EsperaPac))
                .ok())
            TraerRelacionados(uuid);
    }
}

// --- Accepting or rejecting ---------------------------------------------------------------

void frmConsultaCancelacion::cmdAceptar_Click() {
    // Accepting needs the pending kind; otherwise the click does nothing.
    if (CmbCon->currentText() != kPendientes) return;
    if (!Opt1->isChecked() && !Opt2->isChecked())
        return aviso(QStringLiteral("Debe elegir una accion a realizar Aceptacion o Rechazo."));
    // The radio caption itself, "Aceptacion" or "Rechazo", is what gets sent as the action.
    accion_ = Opt1->isChecked() ? Opt1->text() : Opt2->text();
    // A zero counter means no request rows are loaded, whatever is ticked.
    if (partidaPeticiones == 0) return aviso(QStringLiteral("Debe seleccionar un registro."));
    if (!hayRfcEmpresa()) return;
    // The ticked UUIDs first: each answer may change the pending table.
    QStringList marcadas;
    for (int fila = 0; fila < partidaPeticiones; ++fila)
        if (peticiones_->marcada(fila)) marcadas << peticiones_->celda(fila, 1);
    // Each ticked UUID is sent on its own, and a failure does not stop the rest. Each success
    // appends that UUID's answer to the answers grid, because partidaAR is not reset in between.
    for (const QString& uuid : marcadas)
        if (cancellation::forms::Muestra(
                cancellation::AceptacionRechazoMultiPac(cn(), rfcEmpresa(), uuid, accion_,
                                                        servicios_.EsperaPac))
                .ok())
            TraerARechazo(uuid);
    // The pending grid is rebuilt from the stored table, which the answers may have changed.
    LimpiarGridPeticiones();
    VisualizarGridDBPeticiones();
    // The next cargaRespuestas starts a fresh grid, although the answers from this round stay on
    // screen until then.
    partidaAR = 0;
}

void frmConsultaCancelacion::cmdCerrar_Click() { close(); }

// --- Ticking -----------------------------------------------------------------------------

void frmConsultaCancelacion::CambiaMarcaPeticion(int fila) {
    // Row 0's UUID cell is used as the test for whether any request is loaded; an empty cell means
    // the grid holds none.
    if (peticiones_->celda(0, 1).isEmpty()) return;
    peticiones_->alterna(fila);
}

void frmConsultaCancelacion::MSFPeticiones_Click(const QModelIndex& celda) {
    // Only clicks in the "Seleccionar" column toggle a tick.
    if (celda.isValid() && celda.column() == 0) CambiaMarcaPeticion(celda.row());
}

bool frmConsultaCancelacion::eventFilter(QObject* objeto, QEvent* evento) {
    // Every space key press on this grid is consumed, even outside column 0, where it does
    // nothing.
    if (objeto == MSFPeticiones && evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Space) {
        const QModelIndex actual = MSFPeticiones->currentIndex();
        if (actual.isValid() && actual.column() == 0) CambiaMarcaPeticion(actual.row());
        // Taken here, so the grid does not act on it too.
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}
