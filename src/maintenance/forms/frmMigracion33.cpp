// The migration window.
#include "maintenance/forms/frmMigracion33.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "maintenance/Migracion33.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/VentanaUnica.h"

namespace {

// The "_" placeholder shows a field that has not been read yet; selection by mouse lets the
// operator copy values such as the RFC.
QLabel* dato(const char* nombre, QWidget* padre) {
    auto* l = new QLabel(QStringLiteral("_"), padre);
    l->setObjectName(QLatin1String(nombre));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

}  // namespace

frmMigracion33::frmMigracion33(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMigracion33"));
    setWindowTitle(QStringLiteral("Migración de TOLVEXCFDIKEST a TOLVEXCFDIKESTA 3.3"));

    frameDatabaseF = new QGroupBox(QStringLiteral("Información de la Base de Datos"), this);
    frameDatabaseF->setObjectName(QStringLiteral("frameDatabaseF"));
    auto* fuente = new QFormLayout(frameDatabaseF);
    // Caption and label pointer pairs; nombres must follow the same order, and the loop bound of 9
    // must match both arrays, so adding a field means changing all three.
    const std::pair<const char*, QLabel**> datos[] = {{"RFC:", &lblRFCF},
                                                      {"Contribuyente:", &lblContribuyenteF},
                                                      {"Dirección:", &lblDireccionF},
                                                      {"Colonia:", &lblColoniaF},
                                                      {"Ciudad:", &lblCiudadF},
                                                      {"Delegación:", &lblDelegacionF},
                                                      {"Estado:", &lblEstadoF},
                                                      {"País:", &lblPaisF},
                                                      {"Código Postal:", &lblCodigoPostalF}};
    const char* nombres[] = {"lblRFCF",     "lblContribuyenteF", "lblDireccionF",
                             "lblColoniaF", "lblCiudadF",        "lblDelegacionF",
                             "lblEstadoF",  "lblPaisF",          "lblCodigoPostalF"};
    for (int i = 0; i < 9; ++i) {
        *datos[i].second = dato(nombres[i], frameDatabaseF);
        // fromUtf8 keeps accented captions such as "Dirección" intact.
        fuente->addRow(QString::fromUtf8(datos[i].first), *datos[i].second);
    }
    // Three columns and no rows; BuscaBaseDatosOrigen fills it and the NoEditTriggers setting
    // below makes it read-only.
    DataGridSeriesF = new QTableWidget(0, 3, frameDatabaseF);
    DataGridSeriesF->setObjectName(QStringLiteral("DataGridSeriesF"));
    DataGridSeriesF->setHorizontalHeaderLabels({QStringLiteral("Serie"),
                                                QStringLiteral("Ubicación de Documentos"),
                                                QStringLiteral("Folio Actual")});
    DataGridSeriesF->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGridSeriesF->verticalHeader()->hide();
    DataGridSeriesF->horizontalHeader()->setStretchLastSection(true);
    DataGridSeriesF->setColumnWidth(1, 200);
    fuente->addRow(DataGridSeriesF);

    cmbDatabaseR = new QComboBox(this);
    cmbDatabaseR->setObjectName(QStringLiteral("cmbDatabaseR"));
    // Editable, so a database not in the list can be typed in; each keystroke then runs
    // cmbDatabaseR_Change through editTextChanged.
    cmbDatabaseR->setEditable(true);
    cmbDatabaseR->setMinimumWidth(200);
    auto* Frame1 = new QGroupBox(QStringLiteral("Datos del Contribuyente"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    lblRFC = dato("lblRFC", Frame1);
    lblContribuyente = dato("lblContribuyente", Frame1);
    auto* destino = new QFormLayout(Frame1);
    destino->addRow(QStringLiteral("RFC:"), lblRFC);
    destino->addRow(QStringLiteral("Contribuyente:"), lblContribuyente);
    listStatus = new QListWidget(this);
    listStatus->setObjectName(QStringLiteral("listStatus"));
    cmdMigrarDB33 = new QPushButton(QStringLiteral("Migrar"), this);
    cmdMigrarDB33->setObjectName(QStringLiteral("cmdMigrarDB33"));
    cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cmdCerrar->setObjectName(QStringLiteral("cmdCerrar"));

    auto* derecha = new QGridLayout;
    derecha->addWidget(new QLabel(QStringLiteral("Seleccione la Nueva Base de Datos"), this), 0, 0);
    derecha->addWidget(cmdMigrarDB33, 0, 1);
    derecha->addWidget(cmbDatabaseR, 1, 0, 1, 2);
    derecha->addWidget(Frame1, 2, 0, 1, 2);
    derecha->addWidget(new QLabel(QStringLiteral("Mensajes"), this), 3, 0);
    derecha->addWidget(listStatus, 4, 0, 1, 2);
    derecha->addWidget(cmdCerrar, 5, 1);
    auto* todo = new QHBoxLayout(this);
    todo->addWidget(frameDatabaseF, 1);
    todo->addLayout(derecha, 1);
    resize(900, 480);

    connect(cmbDatabaseR, &QComboBox::editTextChanged, this, &frmMigracion33::cmbDatabaseR_Change);
    // Picking an item is also covered; a single pick can fire both signals, reading the
    // destination twice.
    connect(cmbDatabaseR, &QComboBox::activated, this, &frmMigracion33::cmbDatabaseR_Change);
    connect(cmdMigrarDB33, &QPushButton::clicked, this, &frmMigracion33::cmdMigrarDB33_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &frmMigracion33::cmdCerrar_Click);
}

frmMigracion33* frmMigracion33::Muestra() {
    static QPointer<frmMigracion33> unica;
    return shell::forms::MuestraUnica(
        unica, [] { return new frmMigracion33(shell::session().frmPrincipal); });
}

// The origin is always the fixed name kBaseOrigenMigracion; it is cleared when missing or
// unreadable, so the migration request then carries an empty origin.
void frmMigracion33::Form_Load() {
    sBaseDatosOrigen = maintenance::kBaseOrigenMigracion;
    sBaseDatosDestino.clear();
    listStatus->clear();
    if (!BuscaBaseDatosOrigen()) sBaseDatosOrigen.clear();
    LlenaComboBasesDatos();
}

bool frmMigracion33::BuscaBaseDatosOrigen() {
    // Cleared first so every failure leaves the origin RFC and name empty; labels and grid rows
    // from an earlier successful read are not reset on failure.
    sRFCOrigen.clear();
    sContribuyenteOrigen.clear();
    auto& cn = shell::session().cnBaseDatos;
    const QString origen = sBaseDatosOrigen;
    if (!maintenance::ExisteBase(cn, origen)) {
        // The frame title records whether the database was found, and cmdMigrarDB33_Click passes
        // it on as leyendaOrigen.
        frameDatabaseF->setTitle(QStringLiteral("No existe la Base de Datos ") + origen);
        AgregaMensaje(QStringLiteral("No se ha encontrado la Base de Datos %1.").arg(origen));
        return false;
    }
    frameDatabaseF->setTitle(QStringLiteral("Se ha encontrado una Base de Datos ") + origen);
    AgregaMensaje(QStringLiteral("Base de Datos %1 encontrada.").arg(origen));
    QString error;
    const auto d = maintenance::LeeVarsisDe(cn, origen, &error);
    if (!d) {
        // A null result with an empty error means no taxpayer row was found; a non-empty error
        // means the read failed, and only a fixed text is shown, not the error itself.
        AgregaMensaje(
            error.isEmpty()
                ? QStringLiteral("No se encontraron los datos del Contribuyente en %1.").arg(origen)
                : QStringLiteral("0 - Error al leer la tabla %1..VARSIS.").arg(origen));
        return false;
    }
    sRFCOrigen = d->RFC;
    sContribuyenteOrigen = d->CONTRIBUYENTE;
    const std::pair<QLabel*, QString> valores[] = {{lblRFCF, d->RFC},
                                                   {lblContribuyenteF, d->CONTRIBUYENTE},
                                                   {lblDireccionF, d->DIRECCION},
                                                   {lblColoniaF, d->COLONIA},
                                                   {lblCiudadF, d->CIUDAD},
                                                   {lblDelegacionF, d->DELEGACION},
                                                   {lblEstadoF, d->ESTADO},
                                                   {lblPaisF, d->PAIS},
                                                   {lblCodigoPostalF, d->CP}};
    for (const auto& [etiqueta, valor] : valores) etiqueta->setText(valor);
    const auto series = maintenance::SeriesDe(cn, origen);
    // Emptied before refilling so reloading does not duplicate rows.
    DataGridSeriesF->setRowCount(0);
    for (const auto& s : series) {
        const int fila = DataGridSeriesF->rowCount();
        DataGridSeriesF->insertRow(fila);
        DataGridSeriesF->setItem(fila, 0, new QTableWidgetItem(s.serie));
        DataGridSeriesF->setItem(fila, 1, new QTableWidgetItem(s.ruta));
        // The folio is shown as a right-aligned number.
        auto* folio = new QTableWidgetItem(QString::number(s.folioActual));
        folio->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        DataGridSeriesF->setItem(fila, 2, folio);
    }
    return true;
}

void frmMigracion33::LlenaComboBasesDatos() {
    // Blocks the combo's signals until the function returns, so clearing, filling and blanking the
    // text do not run cmbDatabaseR_Change.
    const QSignalBlocker quieto(cmbDatabaseR);
    cmbDatabaseR->clear();
    QString error;
    const QStringList bases = maintenance::BasesRegistradas(shell::session().cnBaseDatos, &error);
    // The empty-list message appears only when there was no error; a failed query leaves the combo
    // empty without a message.
    if (bases.isEmpty() && error.isEmpty())
        AgregaMensaje(QStringLiteral("No existe Información en Empresas."));
    cmbDatabaseR->addItems(bases);
    // No item is preselected and the text is blank, so the destination stays empty until the
    // operator chooses one.
    cmbDatabaseR->setCurrentIndex(-1);
    cmbDatabaseR->setEditText(QString());
}

void frmMigracion33::cmbDatabaseR_Change() {
    // Reset first so a failed or blank selection leaves the destination empty and both labels back
    // at "_".
    sRFCDestino.clear();
    sContribuyenteDestino.clear();
    lblRFC->setText(QStringLiteral("_"));
    lblContribuyente->setText(QStringLiteral("_"));
    // Trimmed, so "  EMPRESA2 " becomes "EMPRESA2" and a text of only spaces counts as no
    // selection.
    sBaseDatosDestino = cmbDatabaseR->currentText().trimmed();
    if (sBaseDatosDestino.isEmpty()) return;
    QString error;
    const auto d =
        maintenance::LeeVarsisDe(shell::session().cnBaseDatos, sBaseDatosDestino, &error);
    if (!d) {
        AgregaMensaje(
            error.isEmpty()
                ? QStringLiteral("No se encontraron los datos del Contribuyente en %1.")
                      .arg(sBaseDatosDestino)
                : QStringLiteral("0 - Error al leer la tabla %1..VARSIS.").arg(sBaseDatosDestino));
        return;
    }
    sRFCDestino = d->RFC;
    sContribuyenteDestino = d->CONTRIBUYENTE;
    lblRFC->setText(d->RFC);
    lblContribuyente->setText(d->CONTRIBUYENTE);
}

void frmMigracion33::cmdMigrarDB33_Click() {
    // Gathers the form state into one request and adds no checks of its own; the decision whether
    // to migrate comes back in the result.
    maintenance::PeticionMigracion p;
    p.origen = sBaseDatosOrigen;
    p.destino = sBaseDatosDestino;
    p.rfcOrigen = sRFCOrigen;
    p.contribuyenteOrigen = sContribuyenteOrigen;
    p.rfcDestino = sRFCDestino;
    p.contribuyenteDestino = sContribuyenteDestino;
    p.leyendaOrigen = frameDatabaseF->title();
    auto& s = shell::session();
    const auto fin =
        maintenance::EjecutaMigracion(s.cnBaseDatos, p, s.sBaseDatosEmpresa,
                                      {[this](const QString& t) { AgregaMensaje(t); },
                                       [this](const QString& t) { ReemplazaMensaje(t); }});
    // Focus moves to the combo only when the migration was rejected and no destination had been
    // chosen.
    if (fin == maintenance::FinMigracion::Rechazada && sBaseDatosDestino.isEmpty())
        cmbDatabaseR->setFocus();
}

void frmMigracion33::cmdCerrar_Click() { close(); }

void frmMigracion33::AgregaMensaje(const QString& texto) {
    listStatus->addItem(texto);
    // Makes the newest message the current row, which ReemplazaMensaje then treats as the one to
    // replace.
    listStatus->setCurrentRow(listStatus->count() - 1);
}

void frmMigracion33::ReemplazaMensaje(const QString& texto) {
    // Removes the current row, normally the last message added, then appends the new text; if the
    // operator has selected an earlier row, that row is the one removed, and with no current row
    // (-1) the text is only appended.
    const int fila = listStatus->currentRow();
    // takeItem hands the item over to the caller, so it is deleted here.
    if (fila >= 0) delete listStatus->takeItem(fila);
    AgregaMensaje(texto);
}
