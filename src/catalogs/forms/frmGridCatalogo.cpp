// The list window of one payroll catalogue.
#include "catalogs/forms/frmGridCatalogo.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include "catalogs/ModeloConsulta.h"
#include "catalogs/forms/Twips.h"
#include "catalogs/forms/frmCatalogoEdicion.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModeloRejilla.h"
#include "shell/forms/VentanaUnica.h"

using catalogs::forms::twips;

namespace {

// Every list button is 92 by 32 pixels (1380 and 480 twips divided by 15).
QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    b->setFixedSize(twips(1380), twips(480));
    return b;
}

// A resizable catalogue gets the plain window frame with all its buttons; a fixed one gets only a
// title and a close button.
Qt::WindowFlags marco(const catalogs::ConfiguracionCatalogo& c) {
    if (c.ajustable) return Qt::Window;
    return Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

}  // namespace

frmGridCatalogo::frmGridCatalogo(catalogs::Catalogo catalogo, QWidget* parent)
    : QWidget(parent, marco(catalogs::Configuracion(catalogo))), catalogo_(catalogo) {
    const auto& c = catalogs::Configuracion(catalogo);
    setObjectName(c.ventana);
    setWindowTitle(c.titulo);

    cmbBuscar = new QComboBox(this);
    cmbBuscar->setObjectName(QStringLiteral("cmbBuscar"));
    cmbBuscar->setFixedWidth(twips(1200));
    for (const auto& opcion : c.opciones) cmbBuscar->addItem(opcion.texto);
    // No option is chosen at first, so typing does not search (Text1_Change returns early) until
    // Form_Activate or the user picks one.
    cmbBuscar->setCurrentIndex(-1);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(c.cajaBusqueda);
    DataGrid1 = new QTableView(this);
    DataGrid1->setObjectName(c.grid);
    // Read-only, whole-row, single selection: the current index is the one row the edit dialog
    // receives.
    DataGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid1->setMinimumHeight(twips(5400));
    modelo_ = new shell::forms::ModeloRejilla(this);
    DataGrid1->setModel(modelo_);
    cmdAgregar = boton(this, QStringLiteral("cmdAgregar"), c.textoAgregar);
    cmdModificar = boton(this, QStringLiteral("cmdModificar"), QStringLiteral("&Modificar"));
    cmdEliminar = boton(this, QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar"));

    auto* busqueda = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("Buscar por:"), this);
    QFont negrita = etiqueta->font();
    negrita.setBold(true);
    etiqueta->setFont(negrita);
    etiqueta->setBuddy(cmbBuscar);
    busqueda->addWidget(etiqueta);
    busqueda->addWidget(cmbBuscar);
    busqueda->addWidget(Text1, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    for (QPushButton* b : {cmdAgregar, cmdModificar, cmdEliminar}) botones->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(busqueda);
    raiz->addWidget(DataGrid1, 1);
    raiz->addLayout(botones);
    // The configured size is the starting size of a resizable window and the fixed size of any
    // other.
    if (c.ajustable)
        resize(twips(c.ancho), twips(c.alto));
    else
        setFixedSize(twips(c.ancho), twips(c.alto));

    if (c.tieneSalir) {
        // Below the visible area: only Esc reaches it.
        Command1 = new QPushButton(QStringLiteral("Salir"), this);
        Command1->setObjectName(QStringLiteral("Command1"));
        // 100 pixels under the configured height, past the window's bottom edge.
        Command1->setGeometry(0, twips(c.alto) + 100, 90, 25);
        connect(Command1, &QPushButton::clicked, this, &frmGridCatalogo::Command1_Click);
        connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
                &frmGridCatalogo::Command1_Click);
    }

    // The search text is kept in capitals, and each change, typed or set, runs Text1_Change.
    shell::forms::AplicaMayusculas(Text1);
    connect(Text1, &QLineEdit::textChanged, this, &frmGridCatalogo::Text1_Change);
    connect(cmdAgregar, &QPushButton::clicked, this, &frmGridCatalogo::cmdAgregar_Click);
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridCatalogo::cmdModificar_Click);
    connect(cmdEliminar, &QPushButton::clicked, this, &frmGridCatalogo::cmdEliminar_Click);
}

frmGridCatalogo* frmGridCatalogo::Muestra(catalogs::Catalogo catalogo) {
    // One guarded pointer per catalogue, kept for the program's run. QPointer turns null when its
    // window is deleted, so a destroyed window is never reused. The reference into the map lets
    // MuestraUnica store a new window in it, and the lambda captures by reference and is used only
    // within this call.
    static QMap<catalogs::Catalogo, QPointer<frmGridCatalogo>> abiertas;
    QPointer<frmGridCatalogo>& unica = abiertas[catalogo];
    return shell::forms::MuestraUnica(
        unica, [&] { return new frmGridCatalogo(catalogo, shell::session().frmPrincipal); });
}

// The base handling runs first, so the window is already active when the list reloads. Every
// activation reloads every row, including the return from a message box or a dialog.
bool frmGridCatalogo::event(QEvent* e) {
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frmGridCatalogo::Form_Load() { Form_Activate(); }

void frmGridCatalogo::Form_Activate() {
    // Loads every row, not just the search's, and leaves the search text as it is.
    consulta(catalogs::ConsultaCatalogo(catalogo_));
    // Choosing the option does not search: the box may keep an earlier text meanwhile.
    if (catalogs::Configuracion(catalogo_).eligeOpcion) cmbBuscar->setCurrentIndex(0);
}

void frmGridCatalogo::Text1_Change() {
    // -1 means no option is chosen, so there is nothing to search by.
    if (cmbBuscar->currentIndex() < 0) return;
    consulta(catalogs::BusquedaCatalogo(catalogo_, cmbBuscar->currentIndex(), Text1->text()));
}

void frmGridCatalogo::consulta(const catalogs::Consulta& c) {
    QString error;
    const bool ok =
        catalogs::LlenaModelo(modelo_, shell::session().cnBaseDatos, c.sql, c.params, &error);
    // Widths are set again after each fill, as the model's columns come from the query each time.
    anchos();
    // The first row becomes current so Modificar and Eliminar act on it without a click. An empty
    // result leaves no current index.
    if (modelo_->rowCount() > 0) DataGrid1->setCurrentIndex(modelo_->index(0, 0));
    // Compared by its first line: the server's further lines name the statement.
    const QString falla = error.section(QLatin1Char('\n'), 0, 0);
    // A success clears the remembered failure. For example, with the server out of reach the
    // message is shown once; closing it reactivates the window, the query fails with the same
    // first line and nothing is shown. Once a query succeeds, a new outage is reported again.
    if (ok) {
        avisado_.clear();
    } else if (falla != avisado_) {
        avisado_ = falla;
        platform::prompt().message(QStringLiteral("No se pudo consultar el catálogo: ") + error,
                                   windowTitle(), platform::Icon::Critical, platform::Buttons::Ok);
    }
}

void frmGridCatalogo::anchos() {
    shell::forms::AjustaColumnas(DataGrid1, catalogs::Configuracion(catalogo_).anchos);
}

void frmGridCatalogo::abreDialogo(int accion) {
    // The dialog lives on the stack, only for this call. Form_Load reads Accion, so it runs after
    // Accion is set and before the row is copied.
    frmCatalogoEdicion dialogo(catalogo_, this);
    dialogo.Accion = accion;
    dialogo.Form_Load();
    if (accion != 1) {
        const QModelIndex actual = DataGrid1->currentIndex();
        // Without a valid current index, the first row is copied. cmdModificar and cmdEliminar get
        // here only when the list has rows.
        const int fila = actual.isValid() ? actual.row() : 0;
        QList<QVariant> celdas;
        for (int col = 0; col < modelo_->columnCount(); ++col)
            celdas << modelo_->index(fila, col).data();
        dialogo.CopiaFila(celdas);
    }
    platform::prompt().showModal(&dialogo);
    // Back from the dialog the list is the active window again.
    Form_Activate();
}

// Adding copies no row, so the dialog opens with its boxes empty.
void frmGridCatalogo::cmdAgregar_Click() { abreDialogo(1); }

void frmGridCatalogo::cmdModificar_Click() {
    if (modelo_->rowCount() == 0) {
        const QString titulo = catalogs::Configuracion(catalogo_).tituloSinRegistros;
        // With no rows, the warning appears only when the catalogue configures its caption;
        // otherwise the click does nothing.
        if (!titulo.isEmpty())
            platform::prompt().message(QStringLiteral("No existen Registros que Modificar"), titulo,
                                       platform::Icon::Warning, platform::Buttons::Ok);
        return;
    }
    abreDialogo(2);
}

void frmGridCatalogo::cmdEliminar_Click() {
    // With nothing to delete there is no dialog and no message.
    if (modelo_->rowCount() == 0) return;
    abreDialogo(3);
}

void frmGridCatalogo::Command1_Click() { close(); }
