// The series registry window.
#include "company/forms/frmfoliacion.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "company/forms/frmFiel.h"
#include "platform/Prompt.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModeloRejilla.h"

namespace {

// These strings are both the search combo's items and the values that consulta and
// cmbBusqueda_Click compare its current text against; an item text that differs from kSerie always
// takes the document-type branch.
const QString kSerie = QStringLiteral("Serie");
const QString kTipoDocumento = QStringLiteral("TipoDocumento");

// The list's headings by column.
QString encabezado(const QString& columna) {
    // Maps database column names to display headings; an unknown column keeps its own name, so any
    // extra column still gets a heading.
    if (columna == QLatin1String("SUCURSAL")) return QStringLiteral("Sucursal");
    if (columna == QLatin1String("TIPO_DOCUMENTO")) return QStringLiteral("Tipo Documento");
    if (columna == QLatin1String("SERIE")) return QStringLiteral("Serie");
    if (columna == QLatin1String("RUTA")) return QStringLiteral("Ubicacion de los documentos");
    return columna;
}

QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

}  // namespace

// Creates the search row, the read-only list and the command buttons, fixes the window at 640 by
// 420 and wires each button to its handler; no query runs here, Muestra loads and queries
// afterwards.
frmfoliacion::frmfoliacion(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmfoliacion"));
    // It opens at the top left corner of the main window's client area.
    setProperty(shell::Ventanas::kPropiedadColocacion, shell::Ventanas::kEsquina);
    setWindowTitle(QStringLiteral("Registro de Folios de Hacienda"));

    cmbBusqueda = new QComboBox(this);
    cmbBusqueda->setObjectName(QStringLiteral("cmbBusqueda"));
    cmbBusqueda->addItems({kSerie, kTipoDocumento});
    txtBusqueda = new QLineEdit(this);
    txtBusqueda->setObjectName(QStringLiteral("txtBusqueda"));
    cmbTipoDocumento = new QComboBox(this);
    cmbTipoDocumento->setObjectName(QStringLiteral("cmbTipoDocumento"));
    // Editable, so any document type can be typed; Nominas is only the one entry offered in the
    // list.
    cmbTipoDocumento->setEditable(true);
    cmbTipoDocumento->addItem(QStringLiteral("Nominas"));
    cmdBuscar = boton(this, QStringLiteral("cmdBuscar"), QStringLiteral("Buscar"));
    FIELES = new QTableView(this);
    FIELES->setObjectName(QStringLiteral("FIELES"));
    // Read-only, whole-row, single selection: the current row is the only input SerieSeleccionada
    // reads.
    FIELES->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FIELES->setSelectionBehavior(QAbstractItemView::SelectRows);
    FIELES->setSelectionMode(QAbstractItemView::SingleSelection);
    FIELES->horizontalHeader()->setStretchLastSection(true);
    modelo_ = new QStandardItemModel(this);
    FIELES->setModel(modelo_);
    cmdAgregar = boton(this, QStringLiteral("cmdAgregar"), QStringLiteral("&Agregar"));
    cmdModificar = boton(this, QStringLiteral("cmdModificar"), QStringLiteral("&Modificar"));
    cmdEliminar = boton(this, QStringLiteral("cmdEliminar"), QStringLiteral("&Eliminar"));
    cmdSalir = boton(this, QStringLiteral("cmdSalir"), QStringLiteral("&Salir"));

    auto* busqueda = new QHBoxLayout;
    auto* etiqueta = new QLabel(QStringLiteral("Búsqueda por:"), this);
    etiqueta->setBuddy(cmbBusqueda);
    busqueda->addWidget(etiqueta);
    busqueda->addWidget(cmbBusqueda);
    busqueda->addWidget(txtBusqueda, 1);
    busqueda->addWidget(cmbTipoDocumento, 1);
    busqueda->addWidget(cmdBuscar);
    auto* marco = new QGroupBox(QStringLiteral("R E G I S T R O   D E   F O L I O S"), this);
    (new QVBoxLayout(marco))->addWidget(FIELES);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {cmdAgregar, cmdModificar, cmdEliminar, cmdSalir}) botones->addWidget(b);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(busqueda);
    raiz->addWidget(marco, 1);
    raiz->addLayout(botones);
    setFixedSize(640, 420);

    // Outside the visible area: reached only by their access keys and the tab order.
    Command3 = boton(this, QStringLiteral("Command3"), QStringLiteral("&Desactivar"));
    Command4 = boton(this, QStringLiteral("Command4"), QStringLiteral("&Borrar"));
    // These two are in no layout, so the negative positions hold and the buttons never appear
    // inside the window.
    Command3->setGeometry(-200, -200, 90, 25);
    Command4->setGeometry(-200, -160, 90, 25);

    shell::forms::AplicaMayusculas(txtBusqueda);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why Form_Load
    // calls cmbBusqueda_Click itself.
    connect(cmbBusqueda, &QComboBox::activated, this, &frmfoliacion::cmbBusqueda_Click);
    connect(cmdBuscar, &QPushButton::clicked, this, &frmfoliacion::cmdBuscar_Click);
    connect(cmdAgregar, &QPushButton::clicked, this, &frmfoliacion::cmdAgregar_Click);
    connect(cmdModificar, &QPushButton::clicked, this, &frmfoliacion::cmdModificar_Click);
    connect(cmdEliminar, &QPushButton::clicked, this, &frmfoliacion::cmdEliminar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &frmfoliacion::cmdSalir_Click);
    connect(Command3, &QPushButton::clicked, this, &frmfoliacion::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &frmfoliacion::Command4_Click);
    // Escape closes the window, just as Salir does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &frmfoliacion::cmdSalir_Click);
}

frmfoliacion* frmfoliacion::Muestra() {
    // QPointer clears itself when the window, deleted on close, goes away; the next call then
    // builds and loads a new one.
    static QPointer<frmfoliacion> unico;
    if (!unico) {
        unico = new frmfoliacion(shell::session().frmPrincipal);
        unico->setAttribute(Qt::WA_DeleteOnClose);
        // Form_Load runs once per window, before its first show; later calls only bring it forward
        // and refresh it.
        unico->Form_Load();
    }
    unico->show();
    unico->raise();
    unico->activateWindow();
    // Every call reloads the rights and queries again; the activation handled in event can run
    // Form_Activate once more.
    unico->Form_Activate();
    return unico;
}

bool frmfoliacion::event(QEvent* e) {
    // The base class handles the event first and its result is returned unchanged; the refresh
    // runs only on activation.
    const bool r = QWidget::event(e);
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return r;
}

void frmfoliacion::Form_Load() {
    move(0, 0);
    // Starts in series mode; the explicit call applies that mode's widgets, which setting the
    // index alone does not do.
    cmbBusqueda->setCurrentIndex(0);
    cmbBusqueda_Click();
}

void frmfoliacion::Form_Activate() {
    // Rights edited meanwhile take effect at once.
    shell::CargaPermisosUsuario();
    consulta();
}

// Shows only the input that the current criterion reads and clears it first; consulta takes its
// text from the same input.
void frmfoliacion::cmbBusqueda_Click() {
    if (cmbBusqueda->currentText() == kSerie) {
        txtBusqueda->clear();
        txtBusqueda->setEnabled(true);
        txtBusqueda->show();
        txtBusqueda->setPalette(QPalette());
        cmbTipoDocumento->hide();
        cmbTipoDocumento->setEnabled(false);
    } else {
        cmbTipoDocumento->clearEditText();
        cmbTipoDocumento->setEnabled(true);
        cmbTipoDocumento->show();
        // Index 0 is Nominas, so switching to document type preselects it after the clear.
        cmbTipoDocumento->setCurrentIndex(0);
        txtBusqueda->hide();
    }
}

void frmfoliacion::cmdBuscar_Click() { consulta(); }

// Searches by the criterion the combo shows, reading the series box or the document-type combo to
// match; BuscaSeries leaves its reason in falla, which muestra reports when the result is empty.
void frmfoliacion::consulta() {
    auto& cn = shell::session().cnBaseDatos;
    QString falla;
    if (cmbBusqueda->currentText() == kSerie)
        muestra(
            company::BuscaSeries(cn, company::CriterioBusqueda::Serie, txtBusqueda->text(), &falla),
            falla);
    else
        muestra(company::BuscaSeries(cn, company::CriterioBusqueda::TipoDocumento,
                                     cmbTipoDocumento->currentText(), &falla),
                falla);
}

void frmfoliacion::muestra(const std::optional<company::TablaSeries>& tabla, const QString& falla) {
    // A failed query becomes an empty table, so both tabla_ and the list are emptied instead of
    // keeping the old rows.
    tabla_ = tabla.value_or(company::TablaSeries{});
    // clear also removes the headings, so they are set again from the new columns.
    modelo_->clear();
    QStringList encabezados;
    for (const QString& c : tabla_.columnas) encabezados << encabezado(c);
    modelo_->setHorizontalHeaderLabels(encabezados);
    // Rows are appended in tabla_'s order and the view has no sorting set, so a view row number is
    // also an index into tabla_.filas.
    for (const QStringList& fila : tabla_.filas) {
        QList<QStandardItem*> celdas;
        for (const QString& valor : fila) celdas << new QStandardItem(valor);
        modelo_->appendRow(celdas);
    }
    shell::forms::AjustaColumnas(FIELES);
    // The first row is made current, so Modificar, Eliminar and Command4 act on it when the user
    // picks no other row.
    if (modelo_->rowCount() > 0) FIELES->setCurrentIndex(modelo_->index(0, 0));
    // The error is shown after the list is emptied, so the window behind the message already shows
    // no rows.
    if (!tabla)
        platform::prompt().message(QStringLiteral("No se pudo consultar las series: ") + falla,
                                   QStringLiteral("TOLVEXCFDI"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
}

QString frmfoliacion::SerieSeleccionada() const {
    if (tabla_.filas.isEmpty()) return {};
    const QModelIndex actual = FIELES->currentIndex();
    // An empty table returns the empty string before the view is read; without a valid current
    // index, row 0 is used.
    return tabla_.serie(actual.isValid() ? actual.row() : 0);
}

bool frmfoliacion::tienePermiso(const QString& derecho) {
    const auto& s = shell::session();
    // On refusal the message names the signed-in user, and the caller only returns.
    if (s.PermisosUsuario.granted(derecho)) return true;
    platform::prompt().message(s.sUsuario + QStringLiteral(" no tiene permisos para este modulo"),
                               QStringLiteral("TOLVEXCFDI"), platform::Icon::Information,
                               platform::Buttons::Ok);
    return false;
}

// frmFiel::Instancia gives the dialog that is opened here on each call; ACTION is 1 from Agregar
// with an empty series, 2 from Modificar and 3 from Command4.
void frmfoliacion::abreDialogo(int accion, const QString& serie) {
    frmFiel* dialogo = frmFiel::Instancia();
    // Once per dialog: the list is brought up to date when it closes.
    connect(dialogo, &frmFiel::cerrado, this, &frmfoliacion::consulta, Qt::UniqueConnection);
    dialogo->ACTION = accion;
    dialogo->serie = serie;
    dialogo->Form_Load();
    dialogo->show();
    dialogo->raise();
    dialogo->activateWindow();
}

void frmfoliacion::cmdAgregar_Click() {
    if (!tienePermiso(QStringLiteral("p_agregar_series"))) return;
    // Adding needs no row, so it works on an empty list.
    abreDialogo(1, QString());
}

void frmfoliacion::cmdModificar_Click() {
    // The right is checked before the empty-list test, so a user without it is told so even when
    // there is nothing to modify.
    if (!tienePermiso(QStringLiteral("p_modificar_series"))) return;
    if (tabla_.filas.isEmpty()) return;
    abreDialogo(2, SerieSeleccionada());
}

void frmfoliacion::cmdEliminar_Click() {
    // An empty list returns silently, before the right is checked or any message appears.
    if (tabla_.filas.isEmpty()) return;
    // Deleting a series asks for its own right.
    if (!tienePermiso(QStringLiteral("p_eliminar_series"))) return;
    // The series is read before the question, so the one confirmed is the one deleted.
    const QString serie = SerieSeleccionada();
    if (platform::prompt().message(
            QStringLiteral("¿Desea Eliminar la Serie ") + serie + QStringLiteral("? "),
            QStringLiteral("Confirmación"), platform::Icon::Question,
            platform::Buttons::YesNo) != platform::Answer::Yes)
        return;
    QString falla;
    if (!company::EliminaSerie(shell::session().cnBaseDatos, serie, &falla)) {
        platform::prompt().message(QStringLiteral("No se pudo eliminar la serie: ") + falla,
                                   QStringLiteral("TOLVEXCFDI"), platform::Icon::Critical,
                                   platform::Buttons::Ok);
        // On failure the list is not queried again and stays as it was.
        return;
    }
    platform::prompt().message(QStringLiteral("La Serie ha sido eliminada."), QString(),
                               platform::Icon::None, platform::Buttons::Ok);
    // The query runs again with the current criterion, so the deleted series drops out of the
    // list.
    consulta();
}

void frmfoliacion::cmdSalir_Click() { close(); }

void frmfoliacion::Command3_Click() {
    QString falla;
    // Lists every series regardless of the search fields; the next search or window activation
    // replaces it with the filtered list, since both run consulta.
    muestra(company::TodasLasSeries(shell::session().cnBaseDatos, &falla), falla);
}

void frmfoliacion::Command4_Click() {
    // Same order of checks as Eliminar, but the dialog opens with action 3 and no confirmation is
    // asked here.
    if (tabla_.filas.isEmpty()) return;
    if (!tienePermiso(QStringLiteral("p_eliminar_series"))) return;
    abreDialogo(3, SerieSeleccionada());
}
