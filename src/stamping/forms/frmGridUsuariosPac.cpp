// The PAC account list window.
#include "stamping/forms/frmGridUsuariosPac.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModeloRejilla.h"
#include "shell/forms/VentanaUnica.h"
#include "stamping/forms/frmUsuariosPacs.h"

namespace stamping::forms {

// The accounts as the grid shows them: passwords masked.
class ModeloUsuariosPac : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces every row in one reset, so attached views lose their selection and current index.
    void pon(std::vector<CuentaUsuarioPac> cuentas) {
        beginResetModel();
        cuentas_ = std::move(cuentas);
        endResetModel();
    }
    const std::vector<CuentaUsuarioPac>& cuentas() const { return cuentas_; }

    // A flat table: only the invisible root has rows or columns.
    int rowCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : static_cast<int>(cuentas_.size());
    }
    int columnCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : 5;
    }
    // Only the display role yields text; column 4 and any higher fall to the contract.
    QVariant data(const QModelIndex& i, int rol = Qt::DisplayRole) const override {
        if (!i.isValid() || rol != Qt::DisplayRole) return {};
        const CuentaUsuarioPac& c = cuentas_.at(static_cast<size_t>(i.row()));
        switch (i.column()) {
            case 0:
                return c.rfc;
            case 1:
                return c.pac;
            case 2:
                return c.usuario;
            // A fixed mask: not even the password's length shows.
            case 3:
                return c.passwordGuardada ? QStringLiteral("********") : QString();
            default:
                return c.contrato;
        }
    }
    // Horizontal titles for the five columns; any other section, orientation or role gets the base
    // class's answer.
    QVariant headerData(int seccion, Qt::Orientation o, int rol = Qt::DisplayRole) const override {
        static const char* const kTitulos[] = {"RFC", "Pac", "UsuarioPac", "PasswordPac",
                                               "Contrato"};
        if (o == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0 && seccion < 5)
            return QString::fromLatin1(kTitulos[seccion]);
        return QAbstractTableModel::headerData(seccion, o, rol);
    }

private:
    std::vector<CuentaUsuarioPac> cuentas_;
};

}  // namespace stamping::forms

namespace {

// Fifteen twips to a pixel, truncated: 9105 twips give 607 pixels and 6315 give 421.
constexpr int twips(int t) { return t / 15; }
// Column widths handed to AjustaColumnas, one per model column in order.
const QList<int> kAnchos = {1500, 1500, 1500, 1800, 2200};

}  // namespace

frmGridUsuariosPac::frmGridUsuariosPac(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmGridUsuariosPac"));
    setWindowTitle(QStringLiteral("Consulta Usuarios PAC"));

    auto* Label1 = new QLabel(QStringLiteral("Buscar por:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont negrita = Label1->font();
    negrita.setBold(true);
    Label1->setFont(negrita);
    cmbBuscar = new QComboBox(this);
    cmbBuscar->setObjectName(QStringLiteral("cmbBuscar"));
    // The search choices come from the same list ListaUsuariosPacs accepts, so a choice is never
    // refused for its column.
    cmbBuscar->addItems(stamping::kColumnasBusquedaPac);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(QStringLiteral("DataGrid1"));
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    modelo_ = new stamping::forms::ModeloUsuariosPac(this);
    DataGrid1->setModel(modelo_);
    cmdModificar = new QPushButton(QStringLiteral("&Modificar"), this);
    cmdModificar->setObjectName(QStringLiteral("cmdModificar"));

    auto* busqueda = new QHBoxLayout;
    busqueda->addWidget(Label1);
    busqueda->addWidget(cmbBuscar);
    busqueda->addWidget(Text1, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdModificar);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(busqueda);
    raiz->addWidget(DataGrid1, 1);
    raiz->addLayout(botones);
    // 607 by 421 pixels; Form_Load later recomputes only the width.
    setFixedSize(twips(9105), twips(6315));

    // Typed letters go in as capitals; the search runs at every change.
    shell::forms::AplicaMayusculas(Text1);
    connect(Text1, &QLineEdit::textChanged, this, &frmGridUsuariosPac::Text1_Change);
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridUsuariosPac::cmdModificar_Click);
    // A double click on a row acts as the Modificar button.
    connect(DataGrid1, &QTableView::doubleClicked, this, &frmGridUsuariosPac::cmdModificar_Click);
}

frmGridUsuariosPac* frmGridUsuariosPac::Muestra() {
    static QPointer<frmGridUsuariosPac> unica;
    return shell::forms::MuestraUnica(
        unica, [&] { return new frmGridUsuariosPac(shell::session().frmPrincipal); });
}

// The base handles the event first; every window activation then reloads the full list.
bool frmGridUsuariosPac::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frmGridUsuariosPac::Form_Load() {
    ActualizaGridUsuariosPacs();
    // Wide enough for the accounts' columns (a contract is long), within a 1366-pixel screen.
    int ancho = DataGrid1->verticalHeader()->sizeHint().width() + 2 * DataGrid1->frameWidth() +
                DataGrid1->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < modelo_->columnCount(); ++c) ancho += DataGrid1->columnWidth(c);
    const QMargins m = layout()->contentsMargins();
    setFixedWidth(std::clamp(ancho + m.left() + m.right(), twips(9105), 1300));
}

void frmGridUsuariosPac::Form_Activate() { ActualizaGridUsuariosPacs(); }

// An empty column lists every row; resetting the combo afterwards does not search, as only the
// text box's changes are connected.
void frmGridUsuariosPac::ActualizaGridUsuariosPacs() {
    llena(QString(), QString());
    cmbBuscar->setCurrentIndex(0);
}

void frmGridUsuariosPac::Text1_Change() {
    // No current item means an empty combo, with no column to search by.
    if (cmbBuscar->currentIndex() < 0) return;
    llena(cmbBuscar->currentText(), Text1->text());
}

void frmGridUsuariosPac::llena(const QString& columna, const QString& texto) {
    QString error;
    auto cuentas =
        stamping::ListaUsuariosPacs(shell::session().cnBaseDatos, columna, texto, &error);
    // A failed read empties the grid before the message shows, so no rows from an earlier search
    // remain.
    modelo_->pon(cuentas ? std::move(*cuentas) : std::vector<stamping::CuentaUsuarioPac>());
    shell::forms::AjustaColumnas(DataGrid1, kAnchos);
    // The first row becomes current after each load, and it is the row Modificar acts on until the
    // user moves.
    if (modelo_->rowCount() > 0) DataGrid1->setCurrentIndex(modelo_->index(0, 0));
    if (!cuentas)
        platform::prompt().message(
            QStringLiteral("No se pudo consultar las cuentas de los PAC: ") + error,
            QStringLiteral("VELSARIO"), platform::Icon::Critical);
}

// The reference is to the model's vector, whose contents the next load replaces.
const std::vector<stamping::CuentaUsuarioPac>& frmGridUsuariosPac::Cuentas() const {
    return modelo_->cuentas();
}

std::optional<stamping::CuentaUsuarioPac> frmGridUsuariosPac::CuentaSeleccionada() const {
    if (modelo_->rowCount() == 0) return std::nullopt;
    const QModelIndex actual = DataGrid1->currentIndex();
    // With rows but no current index, row 0 is taken; the account is returned as a copy.
    return modelo_->cuentas().at(static_cast<size_t>(actual.isValid() ? actual.row() : 0));
}

void frmGridUsuariosPac::cmdModificar_Click() {
    const auto cuenta = CuentaSeleccionada();
    if (!cuenta) return;
    // Through the shell, which places the editor in the main window; without it, in place.
    frmUsuariosPacs::Siguiente(*cuenta);
    if (!shell::Ventanas::abre(QStringLiteral("frmUsuariosPacs"))) frmUsuariosPacs::Abre(*cuenta);
    frmUsuariosPacs* editor = frmUsuariosPacs::Abierto();
    if (!editor) return;
    // Its closing makes the list current again: the change shows at once.
    connect(editor, &frmUsuariosPacs::cerrado, this, &frmGridUsuariosPac::Form_Activate,
            Qt::UniqueConnection);
}
