// The perception line dialog: catalogue pick, checks, and the hand-over of the line and its
// share rows to the capture window.
#include "payroll/forms/FrmDetallePercepcion.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalogs/forms/NumberBox.h"
#include "catalogs/forms/Twips.h"
#include "payroll/forms/BuscadorConceptos.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"

using catalogs::forms::NumberBox;
using payroll::Decimal;

namespace {

void avisa(const QString& texto) {
    platform::prompt().message(texto, shell::session().sAplicacion);
}

NumberBox* caja(QWidget* padre, const QString& nombre, int decimales, const QString& ayuda = {}) {
    auto* n = new NumberBox(decimales, padre);
    n->setObjectName(nombre);
    n->setToolTip(ayuda);
    return n;
}

}  // namespace

// Runs its steps in a fixed order: the widgets are built first, then the share rows are copied
// from the capture, then the catalogue loads, then the inputs are emptied and the shares' section
// is hidden. In change mode the line's values are loaded last, so they overwrite the emptied
// boxes.
FrmDetallePercepcion::FrmDetallePercepcion(FrmNomina* nomina, int modo, int id)
    : QDialog(nomina, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      nomina_(nomina),
      modo_(modo),
      id_(id) {
    setObjectName(QStringLiteral("FrmDetallePercepcion"));
    setWindowTitle(QStringLiteral("Detalle Percepcion"));
    construye();
    // Both vectors start as the same copy of the capture's share list. `acciones_` is the copy the
    // dialog edits, while `accionesAntes_` keeps the list as found. Both are handed to FrmNomina
    // when the line is accepted.
    accionesAntes_ = acciones_ = nomina->captura.ArregloAccionesTitulos;
    buscador_->CargaConceptos();
    LimpiaPartida();
    // The section starts hidden. `altoSinAcciones_` is still 0 at this point, so the height
    // restore inside muestraAcciones is skipped at construction.
    muestraAcciones(false);
    // Fills the grid even while the section is hidden, so the copied rows are already there when a
    // share key makes the section appear.
    pintaAcciones();
    // Change mode looks the line up by id. When the index comes back below 0, the boxes stay
    // empty, as in add mode.
    if (modo_ != 1) {
        const int i = nomina->captura.IndicePercepcion(id_);
        if (i >= 0) {
            const auto& p = nomina->captura.ArregloPercepciones[size_t(i)];
            TDBTipoPercepcion->setValue(Decimal::fromText(p.TIPO));
            TxtClavePercepcion->setText(p.CLAVE);
            TxtConceptoPercepcion->setText(p.CONCEPTO);
            TDBImporteGravadoPercepcion->setValue(p.IMPORTEGRAVADO);
            TDBImporteExentoPercepcion->setValue(p.IMPORTEEXENTO);
            // The shares' section appears only when the loaded key equals the share key.
            muestraAcciones(p.CLAVE == payroll::Claves::Acciones);
        }
    }
}

// Lays out the catalogue search on top and the line's fields in a four-column grid below it. The
// shares' group and the two command buttons follow, and the signals are wired last.
void FrmDetallePercepcion::construye() {
    auto* v = new QVBoxLayout(this);
    buscador_ =
        new payroll::forms::BuscadorConceptos(payroll::CatalogoConceptos::Percepciones,
                                              QStringLiteral("DESCRIPCION DE LA PERCEPCION"), this);
    buscador_->setMinimumHeight(220);
    v->addWidget(buscador_);
    auto* l = new QGridLayout;
    TDBTipoPercepcion = caja(this, QStringLiteral("TDBTipoPercepcion"), 0,
                             QStringLiteral("Clave agrupadora. Clasifica la percepción conforme al "
                                            "catálogo publicado en el portal del SAT en internet"));
    TxtClavePercepcion = new QLineEdit(this);
    TxtClavePercepcion->setObjectName(QStringLiteral("TxtClavePercepcion"));
    // The 15-character limit matches the upper bound that cmdAceptar_Click checks; the 3-character
    // minimum is enforced only there.
    TxtClavePercepcion->setMaxLength(15);
    TxtClavePercepcion->setToolTip(QStringLiteral(
        "Dato requerido, representa la clave de percepción de nómina propia de la contabilidad de "
        "cada patrón, puede conformarse desde 3 hasta 15 caracteres"));
    TxtConceptoPercepcion = new QLineEdit(this);
    TxtConceptoPercepcion->setObjectName(QStringLiteral("TxtConceptoPercepcion"));
    TxtConceptoPercepcion->setMaxLength(100);
    TxtConceptoPercepcion->setToolTip(
        QStringLiteral("Dato requerido para la descripción del concepto de percepción"));
    TDBImporteGravadoPercepcion =
        caja(this, QStringLiteral("TDBImporteGravadoPercepcion"), 4,
             QStringLiteral(
                 "Monto requerido, representa el importe gravado de un concepto de percepción"));
    TDBImporteExentoPercepcion =
        caja(this, QStringLiteral("TDBImporteExentoPercepcion"), 4,
             QStringLiteral(
                 "Monto requerido, representa el importe exento de un concepto de percepción"));
    l->addWidget(new QLabel(QStringLiteral("Tipo De Percepcion:")), 0, 0);
    l->addWidget(TDBTipoPercepcion, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Clave:")), 0, 2);
    l->addWidget(TxtClavePercepcion, 0, 3);
    l->addWidget(new QLabel(QStringLiteral("Concepto:")), 1, 0);
    l->addWidget(TxtConceptoPercepcion, 1, 1, 1, 3);
    l->addWidget(new QLabel(QStringLiteral("ImporteGravado:")), 2, 0);
    l->addWidget(TDBImporteGravadoPercepcion, 2, 1);
    l->addWidget(new QLabel(QStringLiteral("ImporteExento:")), 2, 2);
    l->addWidget(TDBImporteExentoPercepcion, 2, 3);
    v->addLayout(l);

    Frame2 = new QGroupBox(QStringLiteral("Acciones o Titulos"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* la = new QGridLayout(Frame2);
    TDBNVMercado = caja(Frame2, QStringLiteral("TDBNVMercado"), 2);
    TDBNPOtorgarse = caja(Frame2, QStringLiteral("TDBNPOtorgarse"), 2);
    // Starts with one row, the same floor that pintaAcciones keeps when the list is empty.
    MSFlexGridTitulos = new QTableWidget(1, 2, Frame2);
    MSFlexGridTitulos->setObjectName(QStringLiteral("MSFlexGridTitulos"));
    MSFlexGridTitulos->setHorizontalHeaderLabels(
        {QStringLiteral("Valor Mercado"), QStringLiteral("Precio al Otorgarse")});
    // Both widths are given in twips and converted to pixels by `twips`.
    MSFlexGridTitulos->setColumnWidth(0, catalogs::forms::twips(1500));
    MSFlexGridTitulos->setColumnWidth(1, catalogs::forms::twips(1500));
    // The grid is read-only and selects whole rows. CmdBorrarTitulo_Click deletes by its current
    // row.
    MSFlexGridTitulos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGridTitulos->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGridTitulos->verticalHeader()->setVisible(false);
    MSFlexGridTitulos->setMaximumHeight(110);
    auto* agregar = new QPushButton(QStringLiteral("Agregar"), Frame2);
    agregar->setObjectName(QStringLiteral("CmdAgregarTitulo"));
    agregar->setToolTip(QStringLiteral("Agregar Acciones o Titulos"));
    agregar->setAutoDefault(false);
    auto* borrar = new QPushButton(QStringLiteral("Borrar"), Frame2);
    borrar->setObjectName(QStringLiteral("CmdBorrarTitulo"));
    borrar->setToolTip(QStringLiteral("Eliminar Acciones o Titulos"));
    borrar->setAutoDefault(false);
    la->addWidget(new QLabel(QStringLiteral("Valor Mercado:")), 0, 0);
    la->addWidget(TDBNVMercado, 0, 1);
    la->addWidget(new QLabel(QStringLiteral("Precio al Otorgarse:")), 1, 0);
    la->addWidget(TDBNPOtorgarse, 1, 1);
    la->addWidget(MSFlexGridTitulos, 0, 2, 3, 1);
    la->addWidget(agregar, 0, 3);
    la->addWidget(borrar, 1, 3);
    v->addWidget(Frame2);

    auto* botones = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    aceptar->setAutoDefault(false);
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setAutoDefault(false);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    v->addLayout(botones);
    resize(560, 480);

    connect(aceptar, &QPushButton::clicked, this, &FrmDetallePercepcion::cmdAceptar_Click);
    connect(cancelar, &QPushButton::clicked, this, &FrmDetallePercepcion::cmdCancelar_Click);
    connect(agregar, &QPushButton::clicked, this, &FrmDetallePercepcion::CmdAgregarTitulo_Click);
    connect(borrar, &QPushButton::clicked, this, &FrmDetallePercepcion::CmdBorrarTitulo_Click);
    // A catalogue pick calls elige. Each `buscado` signal calls LimpiaPartida, so the fields of an
    // earlier pick do not stay filled after a new search.
    connect(buscador_, &payroll::forms::BuscadorConceptos::elegido, this,
            &FrmDetallePercepcion::elige);
    connect(buscador_, &payroll::forms::BuscadorConceptos::buscado, this,
            &FrmDetallePercepcion::LimpiaPartida);
}

// Empties only the line's own five fields. The search text, the share inputs and the share rows
// stay as they are.
void FrmDetallePercepcion::LimpiaPartida() {
    TDBTipoPercepcion->setValue(Decimal());
    TxtClavePercepcion->clear();
    TxtConceptoPercepcion->clear();
    TDBImporteGravadoPercepcion->setValue(Decimal());
    TDBImporteExentoPercepcion->setValue(Decimal());
}

// Does not touch `acciones_` or the grid; after an added line, cmdAceptar_Click reloads those
// itself before calling this.
void FrmDetallePercepcion::LimpiarCampos() {
    buscador_->TxtBusqueda()->clear();
    LimpiaPartida();
    TDBNVMercado->setValue(Decimal());
    TDBNPOtorgarse->setValue(Decimal());
}

// Fills the line from a catalogue pick and shows the shares' section only for the share key. The
// cursor then goes to the taxed amount, the next field to type.
void FrmDetallePercepcion::elige(const QString& tipo, const QString& clave,
                                 const QString& concepto) {
    TDBTipoPercepcion->setValue(Decimal::fromText(tipo));
    TxtClavePercepcion->setText(clave);
    TxtConceptoPercepcion->setText(concepto);
    muestraAcciones(clave == payroll::Claves::Acciones);
    TDBImporteGravadoPercepcion->setFocus();
}

void FrmDetallePercepcion::muestraAcciones(bool mostrar) {
    // Measured before any change so the three cases can be told apart: hidden to shown stores the
    // height, shown to hidden restores it, and a call that keeps the state resizes nothing.
    const bool estaba = !Frame2->isHidden();
    if (mostrar && !estaba) altoSinAcciones_ = height();
    Frame2->setVisible(mostrar);
    if (mostrar) pintaAcciones();
    // The shares' section gives its height back when another key is chosen, so the amount
    // boxes and "Aceptar" return to where they stood and do not move under the pointer.
    if (!mostrar && estaba && altoSinAcciones_ > 0) {
        // Recomputes the layout without the group, so minimumSizeHint no longer counts it. The
        // larger of the two heights wins: a stored 480 with a minimum of 300 gives 480, and the
        // dialog never drops below what the remaining widgets need.
        layout()->activate();
        resize(width(), std::max(altoSinAcciones_, minimumSizeHint().height()));
    }
}

// Rebuilds the grid from `acciones_`: clearContents drops the items and the row count follows the
// list with a floor of one. For example, 0 rows give one blank row and 3 rows give 3. Row i always
// shows element i.
void FrmDetallePercepcion::pintaAcciones() {
    MSFlexGridTitulos->clearContents();
    MSFlexGridTitulos->setRowCount(std::max<int>(1, int(acciones_.size())));
    for (int i = 0; i < int(acciones_.size()); ++i) {
        MSFlexGridTitulos->setItem(
            i, 0,
            new QTableWidgetItem(payroll::FormatoImporteGrid(acciones_[size_t(i)].VALORMERCADO)));
        MSFlexGridTitulos->setItem(i, 1,
                                   new QTableWidgetItem(payroll::FormatoImporteGrid(
                                       acciones_[size_t(i)].PRECIOALOTORGARSE)));
    }
}

// Adds a share row only when both amounts are present and above zero. The first box that fails
// gets the focus, and the list stays unchanged. Each row takes a new id from the capture, so
// nothing is added once FrmNomina is gone. Both amounts are stored rounded to two decimals, and
// the two boxes are then emptied for the next row.
void FrmDetallePercepcion::CmdAgregarTitulo_Click() {
    const auto mercado = TDBNVMercado->value();
    if (!mercado || *mercado <= Decimal()) {
        avisa(QStringLiteral("Debe indicar algun digito"));
        return TDBNVMercado->setFocus();
    }
    const auto precio = TDBNPOtorgarse->value();
    if (!precio || *precio <= Decimal()) {
        avisa(QStringLiteral("Debe indicar algun digito"));
        return TDBNPOtorgarse->setFocus();
    }
    if (!nomina_) return;
    payroll::PartidaAccionTitulo a;
    a.id = nomina_->captura.NuevoIdAccion();
    a.VALORMERCADO = mercado->rounded(2);
    a.PRECIOALOTORGARSE = precio->rounded(2);
    acciones_.push_back(a);
    pintaAcciones();
    TDBNVMercado->setValue(std::nullopt);
    TDBNPOtorgarse->setValue(std::nullopt);
}

void FrmDetallePercepcion::CmdBorrarTitulo_Click() {
    const int antes = int(acciones_.size());
    const int r = MSFlexGridTitulos->currentRow();
    // Removes an element only when the current row lies within 0..size-1. Since pintaAcciones
    // paints row i from element i, the erased element is the selected one.
    if (antes >= 1 && r >= 0 && r < antes) acciones_.erase(acciones_.begin() + r);
    pintaAcciones();
    // The notice depends on the count before the click, so it appears whenever the list held zero
    // or one row.
    if (antes <= 1)
        platform::prompt().message(QStringLiteral("No existen Acciones o Titulos Agregadas"),
                                   QStringLiteral("TOLVEXFAC (validando .partidaAcTitulos)"),
                                   platform::Icon::Information);
}

// Checks type, key and concept in that order. The first failure warns, focuses its box and returns
// with the capture untouched. The type uses the box's integer part, or 0 when empty, and its
// formatted text must be three characters long. The trimmed key must be 3 to 15 characters and the
// concept 1 to 100. Missing amounts count as 0.
void FrmDetallePercepcion::cmdAceptar_Click() {
    const long long tipo = TDBTipoPercepcion->value().value_or(Decimal()).integerPart();
    if (payroll::FormatoTipo(tipo).size() != 3) {
        avisa(QStringLiteral("Tipo percepcion debe ser de 3 dígitos"));
        return TDBTipoPercepcion->setFocus();
    }
    const QString clave = TxtClavePercepcion->text().trimmed();
    if (clave.size() < 3 || clave.size() > 15) {
        avisa(QStringLiteral(
            "Clave Percepcion debe contener Minimo 3 Caracteres y Maximo de 15 Caracteres"));
        return TxtClavePercepcion->setFocus();
    }
    const QString concepto = TxtConceptoPercepcion->text().trimmed();
    if (concepto.isEmpty() || concepto.size() > 100) {
        avisa(QStringLiteral(
            "Concepto Percepcion debe contener Minimo 1 Caracter y Maximo de 100 Caracteres"));
        return TxtConceptoPercepcion->setFocus();
    }
    // The capture window is held through a QPointer. If that window no longer exists, the dialog
    // closes as rejected.
    if (!nomina_) return reject();
    const auto p = payroll::CapturaNomina::NuevaPercepcion(
        tipo, TxtClavePercepcion->text(), concepto,
        TDBImporteGravadoPercepcion->value().value_or(Decimal()),
        TDBImporteExentoPercepcion->value().value_or(Decimal()));
    // In add mode the dialog stays open. After the capture takes the line, both share vectors are
    // reloaded from it, so the next line starts from the capture's current list. The fields are
    // then emptied.
    if (modo_ == 1) {
        nomina_->AgregaPercepcion(p, accionesAntes_, acciones_);
        accionesAntes_ = acciones_ = nomina_->captura.ArregloAccionesTitulos;
        LimpiarCampos();
        TDBTipoPercepcion->setFocus();
        return;
    }
    // In change mode the line `id_` is handed over together with both share vectors, and the
    // dialog closes as accepted.
    nomina_->ModificaPercepcion(id_, p, accionesAntes_, acciones_);
    accept();
}
