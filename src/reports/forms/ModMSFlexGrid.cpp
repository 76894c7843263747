// The report pick-list grids.
#include "reports/forms/ModMSFlexGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "platform/Db.h"

namespace ModMSFlexGrid {

namespace {

// Twips to pixels at 15 per pixel, truncated, so twips(2800) is 186.
constexpr int twips(int t) { return t / 15; }
// The third column, the one that holds each row's tick mark.
constexpr int kColumnaMarca = 2;

// Draws the tick cell as a check box, ticked when the cell holds the ticked mark.
class DelegadoMarca : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Any column but the tick column is painted normally. The tick cell skips default painting, so
    // it fills its own background from the item's brush, which PintaRenglonesGrid sets. An empty
    // mark draws no box. Any other text draws a centred box, which is on only for exactly
    // kMarcado.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (index.column() != kColumnaMarca) return QStyledItemDelegate::paint(p, option, index);
        const QVariant fondo = index.data(Qt::BackgroundRole);
        if (fondo.canConvert<QBrush>()) p->fillRect(option.rect, fondo.value<QBrush>());
        const QString marca = index.data(Qt::DisplayRole).toString();
        if (marca.isEmpty()) return;
        QStyleOptionButton caja;
        const QStyle* estilo = option.widget ? option.widget->style() : QApplication::style();
        // Only the indicator's size is taken from the style. The box is then centred in the cell
        // by subtracting half of that size from the cell's centre.
        const QRect r = estilo->subElementRect(QStyle::SE_CheckBoxIndicator, &caja, option.widget);
        caja.rect = QRect(option.rect.center() - QPoint(r.width() / 2, r.height() / 2), r.size());
        caja.state =
            QStyle::State_Enabled | (marca == kMarcado ? QStyle::State_On : QStyle::State_Off);
        estilo->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caja, p, option.widget);
    }
};

// Each item's key and its description are the same name.
const QStringList kDatosGenerales = {"CANCELADA",
                                     "FECHA",
                                     "UUID",
                                     "FOLIO",
                                     "SERIE",
                                     "NOMBRE",
                                     "RFC",
                                     "CORREO",
                                     "TOTALGRAVADOPERCEPCIONES",
                                     "TOTALEXENTOPERCEPCIONES",
                                     "TOTALSUELDOS",
                                     "TOTALJUBILACIONRET",
                                     "TOTALSEPARACIONINDEM",
                                     "TOTALOTRASDEDUCCIONES",
                                     "TOTALIMPRETENIDOS",
                                     "TOTALOTROSPAGOS"};
// These five are ticked by default. They are also the descriptions the window's click filter and
// EsFijo treat as fixed.
const QStringList kMarcadosDatosGenerales = {"FECHA", "UUID", "FOLIO", "SERIE", "RFC"};

// A missing item is created enabled and selectable but without ItemIsEditable, so no cell written
// through here can be edited in place.
QTableWidgetItem* celda(QTableWidget* grid, int fila, int columna) {
    QTableWidgetItem* i = grid->item(fila, columna);
    if (!i) {
        i = new QTableWidgetItem;
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(fila, columna, i);
    }
    return i;
}

void ponTexto(QTableWidget* grid, int fila, int columna, const QString& texto) {
    celda(grid, fila, columna)->setText(texto);
}

}  // namespace

// The columns are 600, 2800 and 300 twips wide, which is 40, 186 and 20 + 6 = 26 pixels. With
// selection, editing and focus all off, the window's event filter is the only way a click changes
// a tick.
QTableWidget* CreaGridMarcas(const QString& nombre, QWidget* padre) {
    auto* g = new QTableWidget(padre);
    g->setObjectName(nombre);
    g->setColumnCount(3);
    g->setHorizontalHeaderLabels(
        {QStringLiteral("CLAVE"), QStringLiteral("DESCRIPCION"), QString()});
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setFocusPolicy(Qt::NoFocus);
    g->setItemDelegateForColumn(kColumnaMarca, new DelegadoMarca(g));
    g->setColumnWidth(0, twips(600));
    g->setColumnWidth(1, twips(2800));
    g->setColumnWidth(2, twips(300) + 6);
    g->horizontalHeader()->setStretchLastSection(false);
    g->setToolTip(QStringLiteral("Datos a visualizar"));
    // A new grid starts with one empty data row.
    InicializaGridMarcas(g);
    return g;
}

// clearContents deletes the items but keeps the headers, and the single row left has no items.
// Texto therefore returns an empty string for that row, which frmReporteNomina::marcaTodos tests.
void InicializaGridMarcas(QTableWidget* grid) {
    grid->clearContents();
    grid->setRowCount(1);
}

// The Base palette colour covers the area below the last row. Each cell gets a background, colour
// A on 0-based even rows and colour B on odd rows. Missing cells are created through celda, so
// even the empty starting row gets painted items.
void PintaRenglonesGrid(QTableWidget* grid, const QColor& a, const QColor& b) {
    QPalette p = grid->palette();
    p.setColor(QPalette::Base, a);
    grid->setPalette(p);
    for (int fila = grid->rowCount() - 1; fila >= 0; --fila)
        for (int col = 0; col < grid->columnCount(); ++col)
            celda(grid, fila, col)->setBackground(fila % 2 == 0 ? a : b);
}

// The grid is resized to the sixteen items, and each row's tick is set from the default list.
void ConfiguraGridDatosGenerales(QTableWidget* grid) {
    grid->setRowCount(static_cast<int>(kDatosGenerales.size()));
    for (int k = 0; k < kDatosGenerales.size(); ++k) {
        ponTexto(grid, k, 0, kDatosGenerales[k]);
        ponTexto(grid, k, 1, kDatosGenerales[k]);
        PonMarca(grid, k, kMarcadosDatosGenerales.contains(kDatosGenerales[k]) ? kMarcado : kVacio);
    }
}

// The first result fills the row InicializaGridMarcas left, and each later result sets the row
// count to the number of rows read so far. Three results on a one-row grid leave rows 0, 1 and 2.
// The catalogue must supply columns named CLAVE and CONCEPTO, which the window's queries alias
// where needed.
bool LlenaGridConceptos(platform::db::Connection& db, const QString& sql, QTableWidget* grid,
                        QString* error) {
    auto c = db.query(sql);
    if (!c.ok()) {
        if (error) *error = c.error();
        return false;
    }
    int i = 0;
    while (c.next()) {
        const QString clave = c.text(QStringLiteral("CLAVE")).trimmed();
        const QString concepto = c.text(QStringLiteral("CONCEPTO")).trimmed();
        if (i > 0) grid->setRowCount(i + 1);
        ponTexto(grid, i, 0, clave);
        ponTexto(grid, i, 1, concepto);
        // A row is ticked by default only when both key and description match, either 002 with ISR
        // or 001 with the salaries concept.
        const bool marcado = (clave == QLatin1String("002") && concepto == QLatin1String("ISR")) ||
                             (clave == QLatin1String("001") &&
                              concepto == QLatin1String("Sueldos, Salarios Rayas y Jornales"));
        PonMarca(grid, i, marcado ? kMarcado : kVacio);
        ++i;
    }
    return true;
}

// The comparison is exact and ignores which grid the row belongs to, so an "ISR" row in any grid
// counts as fixed.
bool EsFijo(const QString& d) {
    static const QStringList fijos = {
        "SERIE", "RFC", "FOLIO", "FECHA", "UUID", "ISR", "Sueldos, Salarios Rayas y Jornales"};
    return fijos.contains(d);
}

// Fixed rows keep whatever mark they have. The empty starting row is not fixed, so it would get a
// mark too; frmReporteNomina::marcaTodos checks for an empty first row before calling this.
void MarcaConceptosGrid(QTableWidget* grid, int flag) {
    for (int fila = grid->rowCount() - 1; fila >= 0; --fila)
        if (!EsFijo(Texto(grid, fila, 1))) PonMarca(grid, fila, flag != 0 ? kMarcado : kVacio);
}

QString Marca(const QTableWidget* grid, int fila) { return Texto(grid, fila, kColumnaMarca); }

// The mark is stored as the cell's centred text. DelegadoMarca draws it as a check box rather than
// as text.
void PonMarca(QTableWidget* grid, int fila, const QString& marca) {
    QTableWidgetItem* i = celda(grid, fila, kColumnaMarca);
    i->setText(marca);
    i->setTextAlignment(Qt::AlignCenter);
}

// A missing item reads as an empty string.
QString Texto(const QTableWidget* grid, int fila, int columna) {
    const QTableWidgetItem* i = grid->item(fila, columna);
    return i ? i->text() : QString();
}

}  // namespace ModMSFlexGrid
