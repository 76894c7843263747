// The older payroll reports window.
#include "reports/forms/FRMREPORTES.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>

#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "reports/ArchivoMensual.h"
#include "reports/ListasReporte.h"
#include "reports/ResumenNomina.h"
#include "reports/forms/CajasReporte.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajasTrabajador.h"
#include "shell/forms/VentanaUnica.h"

namespace {

using platform::Icon;
// Converts twips to pixels at 15 per pixel with integer division, so twips(2200) gives 146, not
// 146.67.
constexpr int twips(int t) { return t / 15; }
const QString kTituloReporte = QStringLiteral("Reporte de Nomina");
// Index 0 is January, so a combo index plus one gives the month number.
const QStringList kMeses = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                            "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// The session's connection, which every query and file step in this window uses.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// The calendar pop-up appears only for formats longer than four characters. The year-only "yyyy"
// field gets none, while "dd/MM/yyyy" gets one.
QDateEdit* fecha(const QString& nombre, const QString& formato, QWidget* padre) {
    auto* d = new QDateEdit(padre);
    d->setObjectName(nombre);
    d->setDisplayFormat(formato);
    d->setCalendarPopup(formato.size() > 4);
    return d;
}

// The icon comes from the parent's style, so it follows whatever style the parent has.
QPushButton* boton(const QString& nombre, const QString& texto, QStyle::StandardPixmap icono,
                   QWidget* padre) {
    auto* b = new QPushButton(padre->style()->standardIcon(icono), texto, padre);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

// Minimise and maximise are removed from the title bar. The placement property tags the window
// with the shell's corner value before the widgets are built.
FRMREPORTES::FRMREPORTES(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent), servicios_(servicios) {
    setObjectName(QStringLiteral("FRMREPORTES"));
    setWindowTitle(QStringLiteral("Reportes"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    setProperty(shell::Ventanas::kPropiedadColocacion,
                QString::fromLatin1(shell::Ventanas::kEsquina));
    construye();
}

// The static QPointer keeps the instance between calls and becomes null once the window is
// destroyed. MuestraUnica receives it with a factory that builds the window as a child of the
// session's main window.
FRMREPORTES* FRMREPORTES::Muestra(const shell::Servicios& servicios) {
    static QPointer<FRMREPORTES> unica;
    return shell::forms::MuestraUnica(
        unica, [&servicios] { return new FRMREPORTES(servicios, shell::session().frmPrincipal); });
}

// Failures are shown as critical messages titled with the application's name.
void FRMREPORTES::error(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion, Icon::Critical);
}

QWidget* FRMREPORTES::pestanaMensual() {
    auto* p = new QWidget;
    auto* marco = new QGroupBox(QStringLiteral("Reporte de Nominas"), p);
    CmbPeriodo = new QComboBox(marco);
    CmbPeriodo->setObjectName(QStringLiteral("CmbPeriodo"));
    CmbPeriodo->addItems(kMeses);
    // No month is chosen at the start, so the monthly file cannot be generated until the user
    // picks one.
    CmbPeriodo->setCurrentIndex(-1);
    dtpAnio = fecha(QStringLiteral("dtpAño"), QStringLiteral("yyyy"), marco);
    auto* g = new QGridLayout(marco);
    g->addWidget(new QLabel(QStringLiteral("Periodo"), marco), 0, 0);
    g->addWidget(CmbPeriodo, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Año"), marco), 1, 0);
    g->addWidget(dtpAnio, 1, 1, Qt::AlignLeft);
    CmdSHP =
        boton(QStringLiteral("CmdSHP"), QStringLiteral("Reporte"), QStyle::SP_DialogSaveButton, p);
    CmdSHP->setFocusPolicy(Qt::NoFocus);
    cmdsalir =
        boton(QStringLiteral("cmdsalir"), QStringLiteral("Salir"), QStyle::SP_DialogCloseButton, p);
    auto* v = new QVBoxLayout(p);
    v->addWidget(marco);
    v->addStretch(1);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(CmdSHP);
    b->addWidget(cmdsalir);
    v->addLayout(b);
    connect(CmdSHP, &QPushButton::clicked, this, &FRMREPORTES::CmdSHP_Click);
    connect(cmdsalir, &QPushButton::clicked, this, &FRMREPORTES::cmdSalir_Click);
    return p;
}

QWidget* FRMREPORTES::pestanaDetallada() {
    auto* p = new QWidget;
    // Look-up failures inside the worker boxes are reported through this window's error message.
    auto op = reports::forms::OpcionesCajasReporte([this](const QString& t) { error(t); });
    cajas_ = new shell::forms::CajasTrabajador(p, std::move(op));
    // Both combos belong to the worker boxes; this tab only places them in its own layout.
    txtRFC = cajas_->txtRFC();
    txtNombreCliente = cajas_->txtNombreCliente();
    TXTSERIE = new QComboBox(p);
    TXTSERIE->setObjectName(QStringLiteral("TXTSERIE"));
    chkConsiderarFecha = new QCheckBox(QStringLiteral("Considerar fecha de pago?"), p);
    chkConsiderarFecha->setObjectName(QStringLiteral("chkConsiderarFecha"));
    QFont negrita = chkConsiderarFecha->font();
    negrita.setBold(true);
    chkConsiderarFecha->setFont(negrita);
    dtpfecha = fecha(QStringLiteral("dtpfecha"), QStringLiteral("dd/MM/yyyy"), p);
    dtpfechafin = fecha(QStringLiteral("dtpfechafin"), QStringLiteral("dd/MM/yyyy"), p);
    CmdExportarPDF = boton(QStringLiteral("CmdExportarPDF"), QStringLiteral("Reporte"),
                           QStyle::SP_FileDialogDetailedView, p);
    // Without focus, clicking the button leaves the focus where it was, in the worker boxes.
    CmdExportarPDF->setFocusPolicy(Qt::NoFocus);
    CmdSalirReporte = boton(QStringLiteral("CmdSalirReporte"), QStringLiteral("Salir"),
                            QStyle::SP_DialogCloseButton, p);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("RFC:"), p), 0, 0);
    auto* filaRfc = new QHBoxLayout;
    // 2200 twips give a minimum width of 146 pixels; the name box's 5000 twips below give 333.
    txtRFC->setMinimumWidth(twips(2200));
    filaRfc->addWidget(txtRFC);
    filaRfc->addWidget(new QLabel(QStringLiteral("Serie"), p));
    filaRfc->addWidget(TXTSERIE);
    filaRfc->addStretch(1);
    g->addLayout(filaRfc, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Nombre/Razón Social:"), p), 1, 0);
    txtNombreCliente->setMinimumWidth(twips(5000));
    g->addWidget(txtNombreCliente, 1, 1);
    auto* filaFechas = new QHBoxLayout;
    filaFechas->addWidget(chkConsiderarFecha);
    filaFechas->addWidget(new QLabel(QStringLiteral("Fecha Inicial Pago"), p));
    filaFechas->addWidget(dtpfecha);
    filaFechas->addWidget(new QLabel(QStringLiteral("Fecha Final Pago"), p));
    filaFechas->addWidget(dtpfechafin);
    filaFechas->addStretch(1);

    // The boxes at their places: rows by their design top, columns by their design left.
    auto* columnas = new QGridLayout;
    // The maps' keys come out sorted, and emplace ignores repeats, so each distinct top and each
    // distinct hundred of left gets one entry. Lefts 120 and 180 share column bucket 1, while 190
    // and 210 fall in buckets 1 and 2.
    std::map<int, int> filas, cols;
    for (const auto& c : reports::CajasResumen()) {
        filas.emplace(c.top, 0);
        cols.emplace(c.left / 100, 0);
    }
    int i = 0;
    // Turns the sorted keys into consecutive grid indices. Tops 300, 600, 600 and 900 become rows
    // 0, 1, 1 and 2.
    for (auto& [top, fila] : filas) fila = i++;
    i = 0;
    for (auto& [left, col] : cols) col = i++;
    for (const auto& c : reports::CajasResumen()) {
        auto* caja = new QCheckBox(QString::fromUtf8(c.titulo), p);
        caja->setObjectName(QString::fromLatin1(c.nombre));
        caja->setToolTip(QString::fromUtf8(c.ayuda));
        // A fixed box stays partially checked and disabled. CmdExportarPDF_Click counts every
        // state but Unchecked as ticked, so these boxes always go into the summary.
        if (c.fija) {
            caja->setTristate(true);
            caja->setCheckState(Qt::PartiallyChecked);
            caja->setEnabled(false);
        }
        columnas->addWidget(caja, filas[c.top], cols[c.left / 100]);
    }
    auto* v = new QVBoxLayout(p);
    v->addLayout(g);
    v->addLayout(filaFechas);
    v->addLayout(columnas);
    v->addStretch(1);
    auto* b = new QHBoxLayout;
    b->addStretch(1);
    b->addWidget(CmdExportarPDF);
    b->addWidget(CmdSalirReporte);
    v->addLayout(b);
    connect(CmdExportarPDF, &QPushButton::clicked, this, &FRMREPORTES::CmdExportarPDF_Click);
    connect(CmdSalirReporte, &QPushButton::clicked, this, &FRMREPORTES::CmdSalirReporte_Click);
    return p;
}

void FRMREPORTES::construye() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->addTab(pestanaMensual(), QStringLiteral("Reporte General de Nominas"));
    tabs_->addTab(pestanaDetallada(), QStringLiteral("Reporte Detallado de Nominas"));
    // The window opens on the detailed tab.
    tabs_->setCurrentIndex(1);
    // Below the visible area: the chosen file and its companion.
    lbldireccion = new QLabel(this);
    // CmdSHP_Click reads this label to decide whether a file was chosen.
    lbldireccion->setObjectName(QStringLiteral("lbldireccion"));
    lbldireccion->hide();
    lbladis = new QLabel(this);
    lbladis->setObjectName(QStringLiteral("lbladis"));
    lbladis->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(tabs_);
    // The fixed size is at least 7800 by 4260 twips, which is 520 by 284 pixels, and grows when
    // the layout's size hint is larger.
    setFixedSize(sizeHint().expandedTo(QSize(twips(7800), twips(4260))));
}

// The dates start at today, and the worker boxes and series list stay empty until this runs.
void FRMREPORTES::Form_Load() {
    dtpAnio->setDate(platform::Clock::today());
    dtpfecha->setDate(platform::Clock::today());
    dtpfechafin->setDate(platform::Clock::today());
    LlenaCombosReporte();
}

void FRMREPORTES::LlenaCombosReporte() {
    QString e;
    // Passing true leaves blank series out of this window's list, while the payroll report window
    // passes false.
    if (!reports::forms::LlenaCombosReporte(*cajas_, TXTSERIE, true, &e)) error(e);
}

// Both labels are cleared first, so a missing month, a missing year or a cancelled dialog leaves
// them empty. CmdSHP_Click then stops on that.
void FRMREPORTES::SeleccionaArchivoMensual() {
    lbldireccion->clear();
    lbladis->clear();
    const int mes = CmbPeriodo->currentIndex() + 1;
    const int anio = dtpAnio->date().year();
    // With no month chosen, the index -1 gives mes 0, and the dialog is never opened.
    if (mes < 1 || anio <= 0) return;
    auto c = cn().query(QStringLiteral("SELECT RFC FROM VARSIS"));
    // The company's RFC comes from the first VARSIS row. With no row, the suggested file name is
    // built from an empty RFC.
    const QString rfc = c.next() ? c.text(0).trimmed() : QString();
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The dialog proposes the monthly file's name inside the user's Documents folder, with no
    // caption and no filter.
    const QString elegido = platform::prompt().saveFile(
        QString(), QDir(carpeta).filePath(reports::NombreArchivoMensual(rfc, mes, anio)),
        QString());
    // A cancelled dialog returns an empty path. An informational message is shown, and both labels
    // stay empty.
    if (elegido.isEmpty()) {
        platform::prompt().message(QStringLiteral(" Se presionó cancelar "),
                                   QStringLiteral("TOLVEXFAC"), Icon::Information);
        return;
    }
    lbldireccion->setText(elegido);
    // The companion file's path is derived from the chosen file, month and year.
    lbladis->setText(reports::ArchivoAdis(elegido, mes, anio));
}

// The file is chosen before the checks. With no month, SeleccionaArchivoMensual returns before its
// dialog opens, so only the period warning appears. With a month but a cancelled dialog, the path
// warning follows the cancel message.
void FRMREPORTES::CmdSHP_Click() {
    SeleccionaArchivoMensual();
    if (CmbPeriodo->currentIndex() < 0)
        return void(platform::prompt().message(
            QStringLiteral("No se ha especificado Periodo y Año"), kTituloReporte, Icon::Warning));
    if (lbldireccion->text().isEmpty())
        return void(platform::prompt().message(
            QStringLiteral("No se ha especificado la ruta de almacenamiento"), kTituloReporte,
            Icon::Warning));
    QString e;
    // The month number is the combo index plus one, so "Marzo" at index 2 gives 3.
    if (!reports::GeneraArchivoMensual(cn(), lbldireccion->text(), CmbPeriodo->currentIndex() + 1,
                                       dtpAnio->date().year(), &e))
        return error(e);
    // Success is reported with the warning icon, like the two refusals above.
    platform::prompt().message(QStringLiteral("Reporte Generado..."), kTituloReporte,
                               Icon::Warning);
}

// The worker comes from the RFC box's current text. The fixed boxes, which sit partially checked,
// count as ticked because only Unchecked is left out. The ticked boxes are recorded by their
// object names, the same names CajasResumen supplies.
void FRMREPORTES::CmdExportarPDF_Click() {
    reports::FiltroResumen f;
    f.rfc = txtRFC->currentText();
    // The date range is copied whether or not the check box is ticked, and conFechas tells the
    // filter whether to apply it.
    f.conFechas = chkConsiderarFecha->checkState() != Qt::Unchecked;
    f.desde = dtpfecha->date();
    f.hasta = dtpfechafin->date();
    for (const auto& c : reports::CajasResumen()) {
        // Each box is found again by the object name it was given when the tab was built.
        auto* caja = findChild<QCheckBox*>(QString::fromLatin1(c.nombre));
        if (caja && caja->checkState() != Qt::Unchecked)
            f.marcadas.insert(QString::fromLatin1(c.nombre));
    }
    QString e;
    // Where the company's window copies the logo.
    const QString imagenes = QDir(cn().dataFolder()).filePath(QStringLiteral("imagenes"));
    // A null report either carries the reason in e or means that no rows matched.
    auto reporte = reports::ConstruyeResumen(cn(), f, imagenes, &e);
    if (!reporte) {
        // No row ends the click silently.
        if (!e.isEmpty()) error(e);
        return;
    }
    // When the services carry no viewer, the built report is not shown.
    if (servicios_.MuestraVisor) servicios_.MuestraVisor(reporte);
}

// Both exit buttons, one on each tab, only close the window.
void FRMREPORTES::cmdSalir_Click() { close(); }
void FRMREPORTES::CmdSalirReporte_Click() { close(); }
