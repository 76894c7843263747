// The cancellation results window.
#include "reports/forms/frmResultadoCancelaciones.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "reports/forms/ModMSFlexGrid.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/VentanaUnica.h"

namespace {

// Converts twips to pixels at 15 per pixel with integer division, so 600 twips gives 40 px and
// 11280 gives 752.
constexpr int twips(int t) { return t / 15; }

// One grid column's header text and its starting width in twips.
struct Columna {
    const char* encabezado;
    int ancho;  // twips; 0 hides it
};
// Only FOLIOANTERIOR has width 0, so it is the one hidden column.
const Columna kColumnas[] = {
    {"SERIE", 600}, {"FOLIO", 1000}, {"FOLIOANTERIOR", 0}, {"MSG ESTATUS", 9500}};

}  // namespace

frmResultadoCancelaciones::frmResultadoCancelaciones(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmResultadoCancelaciones"));
    setWindowTitle(QStringLiteral(" Estatus de Cancelacion"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setProperty(shell::Ventanas::kPropiedadColocacion,
                QString::fromLatin1(shell::Ventanas::kEsquina));
    // Fixed at 752 by 293 pixels (4395 / 15 = 293, rounded down).
    setFixedSize(twips(11280), twips(4395));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(4, 6, 4, 4);
    LblResultadoCancelaciones = new QLabel(QStringLiteral("Estatus de  Cancelaciones"), this);
    LblResultadoCancelaciones->setObjectName(QStringLiteral("LblResultadoCancelaciones"));
    QFont titulo(QStringLiteral("Tahoma"));
    titulo.setPointSizeF(9.75);
    titulo.setBold(true);
    LblResultadoCancelaciones->setFont(titulo);
    LblResultadoCancelaciones->setAlignment(Qt::AlignCenter);
    raiz->addWidget(LblResultadoCancelaciones);

    MSFGCancelacion = new QTableWidget(this);
    MSFGCancelacion->setObjectName(QStringLiteral("MSFGCancelacion"));
    MSFGCancelacion->verticalHeader()->hide();
    MSFGCancelacion->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFGCancelacion->setSelectionMode(QAbstractItemView::NoSelection);
    MSFGCancelacion->horizontalHeader()->setStretchLastSection(true);
    MSFGCancelacion->setWordWrap(false);
    raiz->addWidget(MSFGCancelacion, 1);

    Command1 = new QPushButton(QStringLiteral("Command1"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Never shown; Form_Load calls Command1_Click directly to fill the grid.
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, &frmResultadoCancelaciones::Command1_Click);

    // The window sees the keyboard before its controls do: Esc anywhere in it closes it.
    qApp->installEventFilter(this);

    // Headers are set here so the grid shows them even before the first load.
    InicializaGridCancelaciones();
}

frmResultadoCancelaciones* frmResultadoCancelaciones::Muestra() {
    // The QPointer clears itself when the window is destroyed.
    static QPointer<frmResultadoCancelaciones> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmResultadoCancelaciones(shell::session().frmPrincipal); });
}

void frmResultadoCancelaciones::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // cargado_ limits Form_Load to the first show, so the opener must set ListaCancelaciones and
    // NumListaCancelaciones before that.
    if (!cargado_) Form_Load();
}

void frmResultadoCancelaciones::Form_Load() {
    cargado_ = true;
    InicializaGridCancelaciones();
    Command1_Click();
}

void frmResultadoCancelaciones::InicializaGridCancelaciones() {
    // clear() also drops the header items, which is why all four are set again below.
    MSFGCancelacion->clear();
    MSFGCancelacion->setColumnCount(4);
    MSFGCancelacion->setRowCount(1);
    for (int c = 0; c < 4; ++c) {
        MSFGCancelacion->setHorizontalHeaderItem(
            c, new QTableWidgetItem(QString::fromLatin1(kColumnas[c].encabezado)));
        MSFGCancelacion->setColumnHidden(c, kColumnas[c].ancho == 0);
        // Never narrower than its header, so "SERIE" reads whole in any font.
        if (kColumnas[c].ancho > 0)
            MSFGCancelacion->setColumnWidth(
                c, std::max(twips(kColumnas[c].ancho),
                            MSFGCancelacion->horizontalHeader()->sectionSizeHint(c)));
    }
}

// List rows and columns count from 1 while grid cells count from 0, so list (j, c+1) lands in grid
// (j-1, c). If NumListaCancelaciones is 5 but the list holds 3 rows, 3 rows are shown. If the
// count is zero or negative, one empty row stays. Columns the list lacks are filled with empty
// text.
void frmResultadoCancelaciones::Command1_Click() {
    // Only rows the list holds: a count beyond it shows no made-up rows.
    const int filas = std::min(NumListaCancelaciones, ListaCancelaciones.rowCount());
    const int columnas = std::min(4, ListaCancelaciones.columnCount());
    MSFGCancelacion->setRowCount(std::max(1, filas));
    for (int j = 1; j <= filas; ++j)
        for (int c = 0; c < 4; ++c)
            MSFGCancelacion->setItem(
                j - 1, c,
                new QTableWidgetItem(c < columnas ? ListaCancelaciones.get(j, c + 1).toString()
                                                  : QString()));
    // Row colours are repainted after each fill, alternating between the two colours.
    ModMSFlexGrid::PintaRenglonesGrid(MSFGCancelacion, ModMSFlexGrid::kColorA,
                                      ModMSFlexGrid::kColorB);
}

bool frmResultadoCancelaciones::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        auto* w = qobject_cast<QWidget*>(objeto);
        // The filter sees key presses for the whole application, so Esc only closes this window
        // when it reaches this window or one of its children. Esc pressed in any other window
        // passes on unchanged.
        if (w && (w == this || isAncestorOf(w))) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(objeto, evento);
}

void frmResultadoCancelaciones::closeEvent(QCloseEvent* event) {
    // Enables the opener again. If the opener no longer exists, the QPointer is null and this step
    // is skipped.
    if (frmOwner) frmOwner->setEnabled(true);
    event->accept();
}
