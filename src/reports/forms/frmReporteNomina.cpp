// The payroll report window.
#include "reports/forms/frmReporteNomina.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "reports/ArreglosReporte.h"
#include "reports/ExportaReporteExcel.h"
#include "reports/ListasReporte.h"
#include "reports/forms/CajasReporte.h"
#include "reports/forms/ModMSFlexGrid.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajasTrabajador.h"
#include "shell/forms/VentanaUnica.h"

namespace {

using platform::Icon;
constexpr int twips(int t) { return t / 15; }

platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

QLabel* etiqueta(const QString& texto, QWidget* padre, bool negrita = false) {
    auto* l = new QLabel(texto, padre);
    if (negrita) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QDateEdit* fecha(const QString& nombre, QWidget* padre) {
    auto* d = new QDateEdit(padre);
    d->setObjectName(nombre);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setToolTip(QStringLiteral("fecha de generación del recibo"));
    return d;
}

// Each select-all box is a child of its grid and paints a Button-coloured background, so it covers
// the header it is placed on. InicializarGrid gives it its place.
QCheckBox* cajaTodos(const QString& nombre, const QString& tooltip, QWidget* padre) {
    auto* c = new QCheckBox(padre);
    c->setObjectName(nombre);
    c->setToolTip(tooltip);
    c->setAutoFillBackground(true);
    c->setBackgroundRole(QPalette::Button);
    return c;
}

}  // namespace

frmReporteNomina::frmReporteNomina(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmReporteNomina"));
    setWindowTitle(QStringLiteral("Reporte de Nomina"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setProperty(shell::Ventanas::kPropiedadColocacion,
                QString::fromLatin1(shell::Ventanas::kEsquina));
    construye();
}

frmReporteNomina* frmReporteNomina::Muestra() {
    static QPointer<frmReporteNomina> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmReporteNomina(shell::session().frmPrincipal); });
}

void frmReporteNomina::construye() {
    auto op = reports::forms::OpcionesCajasReporte([this](const QString& t) { error(t); });
    cajas_ = new shell::forms::CajasTrabajador(this, std::move(op));
    txtRFC = cajas_->txtRFC();
    txtNombreCliente = cajas_->txtNombreCliente();
    TXTSERIE = new QComboBox(this);
    TXTSERIE->setObjectName(QStringLiteral("TXTSERIE"));
    TXTSERIE->setMinimumWidth(twips(1100));

    chkConsiderarFecha = new QCheckBox(QStringLiteral("Considerar fecha ?"), this);
    chkConsiderarFecha->setObjectName(QStringLiteral("chkConsiderarFecha"));
    chkConsiderarFecha->setToolTip(QStringLiteral("fecha de generación del recibo"));
    QFont negrita = chkConsiderarFecha->font();
    negrita.setBold(true);
    chkConsiderarFecha->setFont(negrita);
    dtpfecha = fecha(QStringLiteral("dtpfecha"), this);
    dtpfechafin = fecha(QStringLiteral("dtpfechafin"), this);

    MSFGDatosGenerales = ModMSFlexGrid::CreaGridMarcas(QStringLiteral("MSFGDatosGenerales"), this);
    MSFGPercepciones = ModMSFlexGrid::CreaGridMarcas(QStringLiteral("MSFGPercepciones"), this);
    MSFGDeducciones = ModMSFlexGrid::CreaGridMarcas(QStringLiteral("MSFGDeducciones"), this);
    MSFGIncapacidad = ModMSFlexGrid::CreaGridMarcas(QStringLiteral("MSFGIncapacidad"), this);
    MSFGOtrosPagos = ModMSFlexGrid::CreaGridMarcas(QStringLiteral("MSFGOtrosPagos"), this);
    // Clears the "Datos a visualizar" tooltip that CreaGridMarcas gave this grid.
    MSFGOtrosPagos->setToolTip(QString());
    chkDatosGenerales =
        cajaTodos(QStringLiteral("chkDatosGenerales"), QStringLiteral("Todos"), MSFGDatosGenerales);
    chkPercepcion =
        cajaTodos(QStringLiteral("chkPercepcion"), QStringLiteral("Todos"), MSFGPercepciones);
    chkDeduccion =
        cajaTodos(QStringLiteral("chkDeduccion"), QStringLiteral("Todos"), MSFGDeducciones);
    chkIncapacidad =
        cajaTodos(QStringLiteral("chkIncapacidad"), QStringLiteral("Todos"), MSFGIncapacidad);
    ChkOtrosPagos = cajaTodos(QStringLiteral("ChkOtrosPagos"), QString(), MSFGOtrosPagos);

    CmdExportarPDF = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                     QStringLiteral("Reporte"), this);
    CmdExportarPDF->setObjectName(QStringLiteral("CmdExportarPDF"));
    // Pressing it does not make the box being left look its worker up.
    CmdExportarPDF->setFocusPolicy(Qt::NoFocus);
    CmdSalirReporte = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                      QStringLiteral("Salir"), this);
    CmdSalirReporte->setObjectName(QStringLiteral("CmdSalirReporte"));

    auto* filtros = new QGridLayout;
    filtros->addWidget(etiqueta(QStringLiteral("RFC:"), this), 0, 0);
    auto* filaRfc = new QHBoxLayout;
    txtRFC->setMinimumWidth(twips(2200));
    filaRfc->addWidget(txtRFC);
    filaRfc->addWidget(TXTSERIE);
    filaRfc->addStretch(1);
    filtros->addLayout(filaRfc, 0, 1);
    filtros->addWidget(etiqueta(QStringLiteral("Nombre/Razón Social:"), this), 1, 0);
    txtNombreCliente->setMinimumWidth(twips(5000));
    filtros->addWidget(txtNombreCliente, 1, 1);
    auto* filaFechas = new QHBoxLayout;
    filaFechas->addWidget(chkConsiderarFecha);
    filaFechas->addSpacing(12);
    filaFechas->addWidget(etiqueta(QStringLiteral("Fecha Inicial"), this));
    filaFechas->addWidget(dtpfecha);
    filaFechas->addSpacing(12);
    filaFechas->addWidget(etiqueta(QStringLiteral("Fecha Final"), this));
    filaFechas->addWidget(dtpfechafin);
    filaFechas->addStretch(1);

    auto* instruccion = new QHBoxLayout;
    instruccion->addWidget(etiqueta(QStringLiteral("Marque ("), this, true));
    auto* muestra = new QLabel(this);
    muestra->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(14, 14));
    instruccion->addWidget(muestra);
    instruccion->addWidget(
        etiqueta(QStringLiteral("), los campos que desea ver en el reporte"), this, true));
    instruccion->addStretch(1);
    instruccion->setSpacing(2);

    auto* rejillas = new QGridLayout;
    const auto pon = [&](QTableWidget* g, const QString& titulo, int fila, int col) {
        auto* caja = new QVBoxLayout;
        caja->setSpacing(2);
        caja->addWidget(etiqueta(titulo, this, true));
        // twips(3700) is 246, plus 28 gives 274 pixels wide, 22 pixels more than the three column
        // widths of 252. twips(2250) gives a height of 150 pixels.
        g->setFixedWidth(twips(600 + 2800 + 300) + 28);
        g->setFixedHeight(twips(2250));
        caja->addWidget(g);
        rejillas->addLayout(caja, fila, col);
    };
    pon(MSFGDatosGenerales, QStringLiteral("Datos Generales del Trabajador:"), 0, 0);
    pon(MSFGPercepciones, QStringLiteral("Percepciones:"), 0, 1);
    pon(MSFGDeducciones, QStringLiteral("Deducciones:"), 1, 0);
    pon(MSFGIncapacidad, QStringLiteral("Incapacidad:"), 1, 1);
    pon(MSFGOtrosPagos, QStringLiteral("Otros Pagos"), 2, 0);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(CmdExportarPDF);
    botones->addWidget(CmdSalirReporte);
    // The buttons share the bottom row with the "Otros Pagos" grid and sit at the bottom of its
    // cell.
    rejillas->addLayout(botones, 2, 1, Qt::AlignBottom);

    auto* todo = new QVBoxLayout(this);
    todo->addLayout(filtros);
    todo->addLayout(filaFechas);
    todo->addLayout(instruccion);
    todo->addLayout(rejillas);

    // The filters sit on the viewports, which receive the mouse presses, so eventFilter sees
    // clicks on the cells before the table does.
    for (QTableWidget* g :
         {MSFGDatosGenerales, MSFGPercepciones, MSFGDeducciones, MSFGIncapacidad, MSFGOtrosPagos})
        g->viewport()->installEventFilter(this);
    // Only a user's click emits clicked, so setChecked in InicializarGrid does not tick or untick
    // anything.
    for (auto [g, c] :
         {std::pair{MSFGDatosGenerales, chkDatosGenerales},
          std::pair{MSFGPercepciones, chkPercepcion}, std::pair{MSFGDeducciones, chkDeduccion},
          std::pair{MSFGIncapacidad, chkIncapacidad}, std::pair{MSFGOtrosPagos, ChkOtrosPagos}})
        connect(c, &QCheckBox::clicked, this, [this, g = g, c = c] { marcaTodos(g, c); });
    connect(CmdExportarPDF, &QPushButton::clicked, this, &frmReporteNomina::CmdExportarPDF_Click);
    connect(CmdSalirReporte, &QPushButton::clicked, this, &frmReporteNomina::CmdSalirReporte_Click);
    // At least 8295 by 7695 twips, which is 553 by 513 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(twips(8295), twips(7695))));
}

void frmReporteNomina::error(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion, Icon::Critical);
}

// The series and worker lists are filled before the grids, so an error while reading the lists is
// shown first.
void frmReporteNomina::Form_Load() {
    dtpfecha->setDate(platform::Clock::today());
    dtpfechafin->setDate(platform::Clock::today());
    LlenaCombosReporte();
    ConfiguraGridsReporte();
}

void frmReporteNomina::LlenaCombosReporte() {
    QString e;
    // Passing false keeps blank series in this window's list.
    if (!reports::forms::LlenaCombosReporte(*cajas_, TXTSERIE, false, &e)) error(e);
}

// Each grid is reset to one empty row, and its select-all box is placed over the tick column's
// header and unchecked.
void frmReporteNomina::InicializarGrid() {
    for (auto [g, c] :
         {std::pair{MSFGDatosGenerales, chkDatosGenerales},
          std::pair{MSFGPercepciones, chkPercepcion}, std::pair{MSFGDeducciones, chkDeduccion},
          std::pair{MSFGIncapacidad, chkIncapacidad}, std::pair{MSFGOtrosPagos, ChkOtrosPagos}}) {
        ModMSFlexGrid::InicializaGridMarcas(g);
        // The select-all box sits over the tick column's header.
        QHeaderView* h = g->horizontalHeader();
        // Before the window is shown, the header's height can be 0, so its size hint is used
        // instead. With a 26-pixel section and a 24-pixel header, the box is 24 pixels wide and
        // starts 1 pixel into the section.
        const int lado =
            std::min(h->sectionSize(2), h->height() > 0 ? h->height() : h->sizeHint().height());
        c->setGeometry(
            g->frameWidth() + h->sectionViewportPosition(2) + (h->sectionSize(2) - lado) / 2,
            g->frameWidth(), lado, std::max(lado, h->sizeHint().height()));
        c->setChecked(false);
        c->raise();
        c->setVisible(true);
    }
}

// The grids are reset first, because LlenaGridConceptos fills the single row that reset leaves.
void frmReporteNomina::ConfiguraGridsReporte() {
    InicializarGrid();
    ModMSFlexGrid::ConfiguraGridDatosGenerales(MSFGDatosGenerales);
    ModMSFlexGrid::PintaRenglonesGrid(MSFGDatosGenerales, ModMSFlexGrid::kColorA,
                                      ModMSFlexGrid::kColorB);
    const std::pair<QTableWidget*, const char*> conceptos[] = {
        {MSFGPercepciones, "SELECT * FROM TIPOPERCEPCION"},
        {MSFGDeducciones, "SELECT * FROM TIPODEDUCCION"},
        {MSFGIncapacidad, "SELECT CLAVE,DESCRIPCION CONCEPTO FROM TIPOINCAPACIDAD"},
        {MSFGOtrosPagos, "SELECT CLAVE,DESCRIPCION CONCEPTO FROM TIPOOTROPAGO"}};
    // A failed catalogue query shows its message, and the loop still paints that grid and goes on
    // to the next one.
    for (const auto& [g, sql] : conceptos) {
        QString e;
        if (!ModMSFlexGrid::LlenaGridConceptos(cn(), QString::fromLatin1(sql), g, &e)) error(e);
        ModMSFlexGrid::PintaRenglonesGrid(g, ModMSFlexGrid::kColorA, ModMSFlexGrid::kColorB);
    }
}

// Only an exact kVacio becomes kMarcado. Anything else, kMarcado or the empty text of an unfilled
// row, becomes kVacio.
void frmReporteNomina::CambiaMarcaCelda(int fila, int, QTableWidget* grid) {
    ModMSFlexGrid::PonMarca(grid, fila,
                            ModMSFlexGrid::Marca(grid, fila) == ModMSFlexGrid::kVacio
                                ? ModMSFlexGrid::kMarcado
                                : ModMSFlexGrid::kVacio);
}

void frmReporteNomina::marcaTodos(QTableWidget* grid, QCheckBox* caja) {
    // A grid without rows (its first row empty) has nothing to tick.
    if (ModMSFlexGrid::Texto(grid, 0, 1).isEmpty()) return;
    // The box's state after the click decides the outcome: unchecked unticks every row that is not
    // fixed, and any other state ticks them.
    ModMSFlexGrid::MarcaConceptosGrid(grid, caja->checkState() == Qt::Unchecked ? 0 : 1);
}

// A left press on the tick column of one of the five viewports is consumed, so the table never
// selects or moves its current cell. A fixed row is consumed without any change. Other buttons and
// other columns return false and reach the table. The fixed descriptions here depend on the grid,
// unlike EsFijo.
bool frmReporteNomina::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(evento);
        for (QTableWidget* g : {MSFGDatosGenerales, MSFGPercepciones, MSFGDeducciones,
                                MSFGIncapacidad, MSFGOtrosPagos}) {
            if (objeto != g->viewport()) continue;
            if (m->button() != Qt::LeftButton) return false;
            // position() gives the point in viewport coordinates, which is what indexAt expects.
            const QModelIndex i = g->indexAt(m->position().toPoint());
            if (!i.isValid() || i.column() != 2) return false;
            const QString d = ModMSFlexGrid::Texto(g, i.row(), 1);
            const bool fija = (g == MSFGDatosGenerales &&
                               QStringList{"SERIE", "RFC", "FOLIO", "FECHA", "UUID"}.contains(d)) ||
                              (g == MSFGPercepciones &&
                               d == QLatin1String("Sueldos, Salarios Rayas y Jornales")) ||
                              (g == MSFGDeducciones && d == QLatin1String("ISR"));
            if (!fija) CambiaMarcaCelda(i.row(), 2, g);
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

// Proposes ReporteNomina.xlsx in the user's Documents folder with an .xlsx filter. On cancel it
// shows a message and returns the empty path.
QString frmReporteNomina::SeleccionaArchivoReporte() {
    QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString elegido = platform::prompt().saveFile(
        QString(), QDir(carpeta).filePath(QStringLiteral("ReporteNomina.xlsx")),
        QStringLiteral("*.xlsx"));
    if (elegido.isEmpty())
        platform::prompt().message(QStringLiteral(" Se presionó cancelar "),
                                   QStringLiteral("TOLVEXPOS"), Icon::Information);
    return elegido;
}

void frmReporteNomina::LlenaArreglosReporte() {
    auto& a = reports::Arreglos();
    const std::pair<QTableWidget*, std::vector<reports::ColumnaReporte>*> listas[] = {
        {MSFGDatosGenerales, &a.ArregloRepDatosGenerales},
        {MSFGPercepciones, &a.ArregloRepPercepciones},
        {MSFGDeducciones, &a.ArregloRepDeducciones},
        {MSFGIncapacidad, &a.ArregloRepIncapacidades},
        {MSFGOtrosPagos, &a.ArregloRepOtrosPagos}};
    for (const auto& [g, lista] : listas) {
        // Each list is emptied first, so rows unticked since the last export are dropped. With the
        // default ticks on general data, rows 1, 2, 3, 4 and 6, the list becomes RFC, SERIE,
        // FOLIO, UUID and FECHA.
        lista->clear();
        // From the last row up: the report's columns follow that order.
        for (int fila = g->rowCount() - 1; fila >= 0; --fila)
            if (ModMSFlexGrid::Marca(g, fila) == ModMSFlexGrid::kMarcado)
                lista->push_back({ModMSFlexGrid::Texto(g, fila, 0).trimmed(),
                                  ModMSFlexGrid::Texto(g, fila, 1).trimmed()});
    }
}

void frmReporteNomina::CmdExportarPDF_Click() {
    ruta_ = SeleccionaArchivoReporte();
    // A cancelled or blank path returns before the report lists are created or filled.
    if (ruta_.trimmed().isEmpty()) return;
    // The lists are created before LlenaArreglosReporte fills them from the grids.
    reports::CreaArreglosReporte();
    LlenaArreglosReporte();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor however the function leaves, including an exception from the
    // export.
    const auto restaura = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    reports::FiltroReporte f;
    f.rfc = txtRFC->currentText();
    // The date range is copied whether or not the box is ticked, and conFechas tells the filter
    // whether to apply it.
    f.conFechas = chkConsiderarFecha->checkState() != Qt::Unchecked;
    f.desde = dtpfecha->date();
    f.hasta = dtpfechafin->date();
    reports::ExportaReporteExcel(cn(), ruta_, reports::ConsultaRecibos(f), reports::Arreglos(),
                                 shell::session().sNombreEmpresa);
}

void frmReporteNomina::CmdSalirReporte_Click() { close(); }
