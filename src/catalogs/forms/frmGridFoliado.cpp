// The list window of the payroll periods or of the tax tariffs.
#include "catalogs/forms/frmGridFoliado.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

#include "catalogs/ModeloConsulta.h"
#include "catalogs/forms/Twips.h"
#include "catalogs/forms/frmTipoPeriodo.h"
#include "catalogs/forms/frmTipoTarifa.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModeloRejilla.h"
#include "shell/forms/VentanaUnica.h"

using catalogs::forms::twips;

namespace {

// Column widths in twips, one per visible column: nine for periods and seven for tariffs. They
// size the columns and, summed, the window's width.
const QList<int>& anchos(catalogs::TablaFoliada tabla) {
    static const QList<int> periodos = {600, 1500, 1500, 1200, 1150, 1500, 1500, 900, 900};
    static const QList<int> tarifas = {600, 1500, 1500, 1200, 1150, 1500, 1500};
    return tabla == catalogs::TablaFoliada::Periodos ? periodos : tarifas;
}

}  // namespace

frmGridFoliado::frmGridFoliado(catalogs::TablaFoliada tabla, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), tabla_(tabla) {
    const bool periodos = tabla == catalogs::TablaFoliada::Periodos;
    setObjectName(periodos ? QStringLiteral("frmGridPeriodos") : QStringLiteral("frmGridTarifa"));
    setWindowTitle(periodos ? QStringLiteral("Periodo") : QStringLiteral("Tarifa"));

    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns 1 to 5 of the tariff rows are shown as amounts.
    auto* modelo = new shell::forms::ModeloRejilla(this);
    // The tariff's limits, fixed fee, percentage and subsidy are amounts.
    if (tabla == catalogs::TablaFoliada::Tarifas) modelo->ponColumnasImporte({1, 2, 3, 4, 5});
    modelo_ = modelo;
    DataGrid1->setModel(modelo_);
    cmdAgregar = new QPushButton(QStringLiteral("&Agregar"), this);
    cmdAgregar->setObjectName(QStringLiteral("cmdAgregar"));
    cmdEliminar = new QPushButton(QStringLiteral("&Eliminar"), this);
    cmdEliminar->setObjectName(QStringLiteral("cmdEliminar"));

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAgregar);
    botones->addWidget(cmdEliminar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(DataGrid1, 1);
    raiz->addLayout(botones);
    // Each width is turned into pixels before summing, so remainders are dropped per column. For
    // periods, 1150 gives 76, and the total is 716 plus 60, or 776 pixels. Tariffs give 596 + 60 =
    // 656. The height is a fixed 360.
    int ancho = 0;
    for (int a : anchos(tabla)) ancho += twips(a);
    setFixedSize(ancho + 60, 360);

    connect(cmdAgregar, &QPushButton::clicked, this, &frmGridFoliado::cmdAgregar_Click);
    connect(cmdEliminar, &QPushButton::clicked, this, &frmGridFoliado::cmdEliminar_Click);
}

frmGridFoliado* frmGridFoliado::Muestra(catalogs::TablaFoliada tabla) {
    // One guarded pointer per table, as in the catalogue list: a destroyed window becomes null and
    // is created again.
    static QMap<catalogs::TablaFoliada, QPointer<frmGridFoliado>> abiertas;
    QPointer<frmGridFoliado>& unica = abiertas[tabla];
    return shell::forms::MuestraUnica(
        unica, [&] { return new frmGridFoliado(tabla, shell::session().frmPrincipal); });
}

// Base handling runs first, then a full reload at each activation.
bool frmGridFoliado::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frmGridFoliado::Form_Load() { Form_Activate(); }

void frmGridFoliado::Form_Activate() {
    QString error;
    // Passes no parameters: the listing query takes none.
    const bool ok = catalogs::LlenaModelo(modelo_, shell::session().cnBaseDatos,
                                          catalogs::ConsultaFoliada(tabla_), {}, &error);
    // The branch and series key a delete; the list does not show them.
    for (int i = 0; i < modelo_->columnCount(); ++i)
        DataGrid1->setColumnHidden(i, i >= catalogs::ColumnasVisibles(tabla_));
    shell::forms::AjustaColumnas(DataGrid1, anchos(tabla_));
    // The first row becomes current so Eliminar acts on it without a click.
    if (modelo_->rowCount() > 0) DataGrid1->setCurrentIndex(modelo_->index(0, 0));
    // Unlike the catalogue list, each failing activation reports its error again.
    if (!ok)
        platform::prompt().message(QStringLiteral("No se pudo consultar la lista: ") + error,
                                   windowTitle(), platform::Icon::Critical, platform::Buttons::Ok);
}

void frmGridFoliado::abreDialogo(int accion) {
    // The table picks the dialog class; both share DialogoFoliado's Accion, Form_Load and
    // CopiaFila.
    std::unique_ptr<catalogs::forms::DialogoFoliado> dialogo;
    if (tabla_ == catalogs::TablaFoliada::Periodos)
        dialogo = std::make_unique<frmTipoPeriodo>(this);
    else
        dialogo = std::make_unique<frmTipoTarifa>(this);
    dialogo->Accion = accion;
    dialogo->Form_Load();
    // Mode 2 is delete here and is the only mode that needs the row, taken from the current index
    // or from row 0 without one. Adding opens empty boxes.
    if (accion == 2) {
        const QModelIndex actual = DataGrid1->currentIndex();
        const int fila = actual.isValid() ? actual.row() : 0;
        QList<QVariant> celdas;
        for (int col = 0; col < modelo_->columnCount(); ++col)
            celdas << modelo_->index(fila, col).data();
        dialogo->CopiaFila(celdas);
    }
    platform::prompt().showModal(dialogo.get());
    // The dialog is destroyed before the list reloads, so its window is gone when the reload runs.
    dialogo.reset();
    Form_Activate();
}

void frmGridFoliado::cmdAgregar_Click() { abreDialogo(1); }

// With no rows there is nothing to delete: no dialog and no message.
void frmGridFoliado::cmdEliminar_Click() {
    if (modelo_->rowCount() == 0) return;
    abreDialogo(2);
}
