// The catalogue search of the line dialogs.
#include "payroll/forms/BuscadorConceptos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQueryModel>
#include <QTableView>

#include "catalogs/ModeloConsulta.h"
#include "catalogs/forms/Twips.h"
#include "platform/Prompt.h"
#include "shell/ModEstandarFiltros.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"

namespace payroll::forms {

using catalogs::forms::twips;

BuscadorConceptos::BuscadorConceptos(CatalogoConceptos catalogo, const QString& titulo,
                                     QWidget* parent)
    : QWidget(parent), catalogo_(catalogo), modelo_(new QSqlQueryModel(this)) {
    auto* l = new QGridLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    cmbBuscar = new QComboBox(this);
    cmbBuscar->setObjectName(QStringLiteral("cmbBuscar"));
    cmbBuscar->addItems(ColumnasBusqueda(catalogo));
    cmbBuscar->setToolTip(QStringLiteral("Seleccione el Tipo de Busqueda"));
    TxtBusqueda_ = new QLineEdit(this);
    TxtBusqueda_->setObjectName(QStringLiteral("TxtBusqueda"));
    TxtBusqueda_->setToolTip(QStringLiteral("Escriba y Busque por Descripcion o clave"));
    shell::forms::AplicaMayusculas(TxtBusqueda_, ModEstandar::SoloCaracteresValidos);
    // The filter offers only its three patterns.
    cmbBuscarFiltros = new QComboBox(this);
    cmbBuscarFiltros->setObjectName(QStringLiteral("cmbBuscarFiltros"));
    cmbBuscarFiltros->addItems({QStringLiteral("Buscar al Inicio"),
                                QStringLiteral("Buscar en Medio"),
                                QStringLiteral("Buscar al Final")});
    cmbBuscarFiltros->setToolTip(QStringLiteral("Seleccione para Filtrar la Busqueda"));
    DataGridPartidas = new QTableView(this);
    DataGridPartidas->setObjectName(QStringLiteral("DataGridPartidas"));
    DataGridPartidas->setModel(modelo_);
    // The grid is read-only and selects whole rows; a line is taken only by double-click.
    DataGridPartidas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGridPartidas->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGridPartidas->verticalHeader()->setDefaultSectionSize(20);
    DataGridPartidas->horizontalHeader()->setStretchLastSection(true);
    auto* caption = new QLabel(titulo, this);
    caption->setAlignment(Qt::AlignCenter);
    l->addWidget(new QLabel(QStringLiteral("Buscar por:"), this), 0, 0);
    l->addWidget(cmbBuscar, 0, 1);
    l->addWidget(TxtBusqueda_, 0, 2);
    l->addWidget(cmbBuscarFiltros, 0, 3);
    l->addWidget(caption, 1, 0, 1, 4);
    l->addWidget(DataGridPartidas, 2, 0, 1, 4);
    l->setColumnStretch(2, 1);
    // Every keystroke reruns the query and then emits `buscado`, which the line dialogs use to
    // clear their fields.
    connect(TxtBusqueda_, &QLineEdit::textChanged, this, &BuscadorConceptos::Busca);
    connect(DataGridPartidas, &QTableView::doubleClicked, this, &BuscadorConceptos::toma);
}

void BuscadorConceptos::llena(const ConsultaConceptos& consulta) {
    QString error;
    // On failure the error is shown as critical, but column widths are still applied to whatever
    // the model holds.
    if (!catalogs::LlenaModelo(modelo_, shell::session().cnBaseDatos, consulta.sql, consulta.params,
                               &error))
        platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical);
    // Widths in twips for columns 0–2, which `toma` reads as type, key and concept. The loop stops
    // at the model's column count, so fewer columns are safe.
    const int anchos[] = {600, 1000, 5000};
    for (int c = 0; c < 3 && c < modelo_->columnCount(); ++c)
        DataGridPartidas->setColumnWidth(c, twips(anchos[c]));
}

void BuscadorConceptos::CargaConceptos() { llena(ListaConceptos(catalogo_)); }

void BuscadorConceptos::Busca() {
    llena(BuscaConceptos(catalogo_, cmbBuscar->currentIndex(),
                         static_cast<FiltroBusqueda>(std::max(0, cmbBuscarFiltros->currentIndex())),
                         TxtBusqueda_->text()));
    // Emitted even when the query failed.
    Q_EMIT buscado();
}

void BuscadorConceptos::toma(const QModelIndex& indice) {
    // Any column of the row may be clicked; the first three columns of that row are always
    // emitted.
    if (!indice.isValid()) return;
    const int f = indice.row();
    Q_EMIT elegido(modelo_->index(f, 0).data().toString().trimmed(),
                   modelo_->index(f, 1).data().toString().trimmed(),
                   modelo_->index(f, 2).data().toString().trimmed());
}

}  // namespace payroll::forms
