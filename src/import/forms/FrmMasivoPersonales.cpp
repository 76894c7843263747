// The staged payroll data editor: load, save and the related-CFDI tab.
#include "import/forms/FrmMasivoPersonales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "catalogs/forms/ModCat33Combos.h"
#include "catalogs/forms/NumberBox.h"
#include "import/NominaMasiva.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"
#include "shell/forms/VentanaUnica.h"

using catalogs::forms::NumberBox;
namespace masivo = import::masivo;

namespace {

// The single editor window. The QPointer becomes null once the window is destroyed, which is how
// Muestra knows it is gone.
QPointer<FrmMasivoPersonales> unica;

// Loads, saves and searches all use the session's cnBaseDatos connection.
platform::db::Connection& db() { return shell::session().cnBaseDatos; }

// Shows a message box on the shared prompt service; by default it has no icon.
void aviso(const QString& texto, const QString& titulo,
           platform::Icon icono = platform::Icon::None) {
    platform::prompt().message(texto, titulo, icono);
}

// Creates a widget owned by its parent and gives it an object name, because these widgets are
// identified by object name.
template <class W>
W* control(QWidget* padre, const char* nombre) {
    auto* w = new W(padre);
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

// Builds an editable combo with no selection and room for at least 18 characters. Combos without
// items here are filled from catalogues by llenaCombos on each load.
QComboBox* combo(QWidget* padre, const char* nombre, const QStringList& lista = {}) {
    auto* c = control<QComboBox>(padre, nombre);
    c->setEditable(true);
    c->addItems(lista);
    c->setCurrentIndex(-1);
    c->setMinimumContentsLength(18);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

// Unlike FrmMasivoLinea::valor, an empty box stays an empty optional, so DatosPersonales can tell
// a blank field from a zero.
std::optional<platform::Decimal> numero(const NumberBox* n) { return n->value(); }

}  // namespace

// The constructor only builds the widgets. Values arrive in Form_Load once serie and folio are
// set.
FrmMasivoPersonales::FrmMasivoPersonales(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FrmMasivoPersonales"));
    setWindowTitle(QStringLiteral("Datos Personales"));
    construye();
}

// Same single-window rule as the line dialogs: a window open for another receipt is deleted, and a
// new one is built with the requested series and folio.
FrmMasivoPersonales* FrmMasivoPersonales::Muestra(const QString& serie, int folio) {
    if (unica && (unica->serie != serie || unica->folio != folio)) delete unica.data();
    return shell::forms::MuestraUnica(unica, [&] {
        auto* f = new FrmMasivoPersonales;
        f->serie = serie;
        f->folio = folio;
        return f;
    });
}

// The employee tab is added at once. The related-documents page is built but kept out of the tab
// widget, and muestraPestana adds or removes it.
void FrmMasivoPersonales::construye() {
    auto* v = new QVBoxLayout(this);
    SSTab1 = control<QTabWidget>(this, "SSTab1");
    v->addWidget(SSTab1);

    auto* datos = new QWidget;
    auto* dv = new QVBoxLayout(datos);
    auto* Frame1 = control<QGroupBox>(datos, "Frame1");
    Frame1->setTitle(QStringLiteral("Datos del Empleado"));
    dv->addWidget(Frame1);
    auto* g = new QGridLayout(Frame1);
    g->setHorizontalSpacing(10);
    int fila = 0, columna = 0;
    // Places label-and-field pairs two per row: the first pair in columns 0–1, the second in 2–3,
    // then a new row starts. So Nombre and RFC share row 0, and Direccion and Colonia share row 1.
    // The order of calls is the order on screen.
    auto pon = [&](const char* etiqueta, QWidget* w) {
        g->addWidget(new QLabel(QString::fromUtf8(etiqueta), Frame1), fila, columna * 2,
                     Qt::AlignRight);
        g->addWidget(w, fila, columna * 2 + 1);
        if (++columna == 2) {
            columna = 0;
            ++fila;
        }
    };
    // A non-zero length caps what can be typed; 0 leaves the line edit's default limit.
    auto caja = [&](const char* nombre, int largo = 0) {
        auto* c = control<QLineEdit>(Frame1, nombre);
        if (largo) c->setMaxLength(largo);
        return c;
    };
    // Each number box gets its own decimal count: 3 for days paid and time percentage, 2 for
    // salaries.
    auto numeroCaja = [&](const char* nombre, int decimales) {
        auto* n = new NumberBox(decimales, Frame1);
        n->setObjectName(QString::fromLatin1(nombre));
        n->setAlignment(Qt::AlignRight);
        return n;
    };
    pon("Nombre:", TxtNombre = caja("TxtNombre", 200));
    pon("RFC:", TxtRFC = caja("TxtRFC", 15));
    pon("Direccion:", TxtDire = caja("TxtDire", 200));
    pon("Colonia:", Txtcolonia = caja("Txtcolonia", 200));
    pon("Ciudad:", Txtciudad = caja("Txtciudad", 200));
    pon("Delegacion:", Txtdelegacion = caja("Txtdelegacion", 100));
    pon("Estado:", Txtestado = caja("Txtestado", 100));
    pon("Pais:", Txtpais = caja("Txtpais", 150));
    pon("CP:", Txtcp = caja("Txtcp", 50));
    pon("Correo:", Txtcorreo = caja("Txtcorreo", 500));
    pon("Num.Empleado:", Txtempleado = caja("Txtempleado", 16));
    pon("CURP:", Txtcurp = caja("Txtcurp", 18));
    pon("Numero Seguro Social:", Txtseguro = caja("Txtseguro", 16));
    pon("Num. Días Pagados:", TDBDPagados = numeroCaja("TDBDPagados", 3));
    pon("Departamento:", TxtDepartamento = caja("TxtDepartamento", 100));
    pon("Antiguedad:", TxtAntiguedad = caja("TxtAntiguedad", 50));
    // Antigüedad is shown read-only, but its text is still read back and saved.
    TxtAntiguedad->setEnabled(false);
    pon("Puesto:", TxtPuesto = caja("TxtPuesto", 100));
    pon("Salario Base:", TDBSBase = numeroCaja("TDBSBase", 2));
    pon("Salario Diario Integrado:", TDBSDIntegrado = numeroCaja("TDBSDIntegrado", 2));
    pon("Sindicalizado:", CmbSindicalizado = combo(Frame1, "CmbSindicalizado",
                                                   {QStringLiteral("Sí"), QStringLiteral("No")}));
    pon("Forma de Pago:", Cmbmetodo = combo(Frame1, "Cmbmetodo"));
    pon("TIpo Jornada:",
        CmbJornada = combo(Frame1, "CmbJornada",
                           {"01 Diurna", "02 Nocturna", "03 Mixta", "04 Por hora", "05 Reducida",
                            "06 Continuada", "07 Partida", "08 Por turnos", "99 Otra Jornada"}));
    pon("Tipo Contrato:",
        CmbContrato = combo(
            Frame1, "CmbContrato",
            {QStringLiteral("01 Contrato de trabajo por tiempo indeterminado"),
             QStringLiteral("02 Contrato de trabajo para obra determinada"),
             QStringLiteral("03 Contrato de trabajo por tiempo determinado"),
             QStringLiteral("04 Contrato de trabajo por temporada"),
             QStringLiteral("05 Contrato de trabajo sujeto a prueba"),
             QStringLiteral("06 Contrato de trabajo con capacitación inicial"),
             QStringLiteral("07 Modalidad de contratación por pago de hora laborada"),
             QStringLiteral("08 Modalidad de trabajo por comisión laboral"),
             QStringLiteral("09 Modalidades de contratación donde no existe relación de trabajo"),
             QStringLiteral("10 Jubilación, pensión, retiro."),
             QStringLiteral("99 Otro contrato")}));
    // The contract descriptions are long, so this combo is wider than the 18-character default.
    CmbContrato->setMinimumContentsLength(30);
    pon("Periodicidad de Pago:",
        Cmbperiodicidad =
            combo(Frame1, "Cmbperiodicidad",
                  {"01 Diario", "02 Semanal", "03 Catorcenal", "04 Quincenal", "05 Mensual",
                   "06 Bimestral", "07 Unidad obra", QStringLiteral("08 Comisión"),
                   "09 Precio alzado", "10 Decenal", "99 Otra Periodicidad"}));
    pon("Riesgo Puesto:", CmbRiesgo = combo(Frame1, "CmbRiesgo"));
    pon("Banco:", CmbBANCO = combo(Frame1, "CmbBANCO"));
    // Until Form_Load finds a valid stored date, the editor shows QDateEdit's default date. The
    // save always sends whatever date it shows.
    fechalabora = control<QDateEdit>(Frame1, "fechalabora");
    fechalabora->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    fechalabora->setCalendarPopup(true);
    pon("Fecha Inicio Real Laboral:", fechalabora);
    pon("Ent. Federativa:", CmbEntFed = combo(Frame1, "CmbEntFed"));
    pon("RFC Labora:", txtRLabora = caja("txtRLabora", 13));
    pon("Porcentaje Tiempo:", TDBPTiempo = numeroCaja("TDBPTiempo", 3));
    pon("Uso CFDI:", CmbUCfdi = combo(Frame1, "CmbUCfdi"));
    pon("Tipo Regimen:", Cmbregimen = combo(Frame1, "Cmbregimen"));
    pon("CLABE:", TxtCLAVE = caja("TxtCLAVE", 18));
    ChkRelacionados = control<QCheckBox>(Frame1, "ChkRelacionados");
    ChkRelacionados->setText(QStringLiteral("Documentos Relacionados"));
    // An empty label keeps the checkbox in the two-pairs-per-row grid.
    pon("", ChkRelacionados);
    SSTab1->addTab(datos, QStringLiteral("Datos del Empleado"));

    // The page is owned by the dialog and hidden, so it survives while it is out of the tab
    // widget; removeTab does not delete it.
    pestanaRelacionados_ = new QWidget(this);
    pestanaRelacionados_->hide();
    auto* rv = new QVBoxLayout(pestanaRelacionados_);
    auto* Frame15 = control<QGroupBox>(pestanaRelacionados_, "Frame15");
    Frame15->setTitle(QStringLiteral("Comprobantes Relacionados "));
    rv->addWidget(Frame15);
    auto* fv = new QVBoxLayout(Frame15);
    auto* busca = new QHBoxLayout;
    busca->addWidget(new QLabel(QStringLiteral("Serie:")));
    busca->addWidget(txtSerieRelacionado = control<QLineEdit>(Frame15, "txtSerieRelacionado"));
    busca->addWidget(new QLabel(QStringLiteral("Folio:")));
    busca->addWidget(txtFolioRelacionado = control<QLineEdit>(Frame15, "txtFolioRelacionado"));
    cmdBuscaRelacionado = control<QPushButton>(Frame15, "cmdBuscaRelacionado");
    cmdBuscaRelacionado->setText(QStringLiteral("Buscar"));
    busca->addWidget(cmdBuscaRelacionado);
    fv->addLayout(busca);
    auto* uuid = new QHBoxLayout;
    uuid->addWidget(new QLabel(QStringLiteral("UUID:")));
    uuid->addWidget(txtUUID = control<QLineEdit>(Frame15, "txtUUID"), 1);
    txtUUID->setAlignment(Qt::AlignRight);
    txtUUID->setMaxLength(150);
    // The three action buttons sit on the UUID row, after the field.
    const auto boton = [&](QPushButton*& b, const char* nombre, const char* texto,
                           const char* ayuda) {
        b = control<QPushButton>(Frame15, nombre);
        b->setText(QString::fromUtf8(texto));
        b->setToolTip(QString::fromUtf8(ayuda));
        uuid->addWidget(b);
    };
    boton(cmdAgregaRelacionado, "cmdAgregaRelacionado", "Agregar", "Agregar Partida Detallado");
    boton(cmdModificaRelacionado, "cmdModificaRelacionado", "Modificar", "Modificar Partida");
    boton(cmdEliminaRelacionado, "cmdEliminaRelacionado", "Eliminar", "Eliminar Partida");
    fv->addLayout(uuid);
    // A one-column list with single-row selection and no in-place editing. Its rows change only
    // through Form_Load and the buttons.
    MSFGrelacionados = control<QTableWidget>(Frame15, "MSFGrelacionados");
    MSFGrelacionados->setColumnCount(1);
    MSFGrelacionados->setHorizontalHeaderLabels({QStringLiteral("UUID")});
    MSFGrelacionados->horizontalHeader()->setStretchLastSection(true);
    MSFGrelacionados->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFGrelacionados->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFGrelacionados->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fv->addWidget(MSFGrelacionados);

    auto* botones = new QHBoxLayout;
    botones->addStretch();
    cmdGuardar = control<QPushButton>(this, "cmdGuardar");
    cmdGuardar->setText(QStringLiteral("Guardar"));
    cmdSalir = control<QPushButton>(this, "cmdSalir");
    cmdSalir->setText(QStringLiteral("Salir"));
    botones->addWidget(cmdGuardar);
    botones->addWidget(cmdSalir);
    v->addLayout(botones);

    connect(cmdGuardar, &QPushButton::clicked, this, &FrmMasivoPersonales::cmdGuardar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &FrmMasivoPersonales::cmdSalir_Click);
    connect(ChkRelacionados, &QCheckBox::clicked, this,
            &FrmMasivoPersonales::ChkRelacionados_Click);
    connect(cmdBuscaRelacionado, &QPushButton::clicked, this,
            &FrmMasivoPersonales::cmdBuscaRelacionado_Click);
    connect(cmdAgregaRelacionado, &QPushButton::clicked, this,
            &FrmMasivoPersonales::cmdAgregaRelacionado_Click);
    connect(cmdModificaRelacionado, &QPushButton::clicked, this,
            &FrmMasivoPersonales::cmdModificaRelacionado_Click);
    connect(cmdEliminaRelacionado, &QPushButton::clicked, this,
            &FrmMasivoPersonales::cmdEliminaRelacionado_Click);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmMasivoPersonales::llenaCombos() {
    // Each catalogue item reads "CLAVE" followed by the named column. The combos are cleared
    // first, so a second load does not add the items twice.
    const auto llena = [](QComboBox* c, const QString& sql, const char* segunda) {
        c->clear();
        auto q = db().query(sql);
        while (q.next())
            c->addItem(q.text(QStringLiteral("CLAVE")) + QLatin1Char(' ') +
                       q.text(QString::fromLatin1(segunda)));
    };
    llena(Cmbregimen, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM REGIMENDECONTRATACION"),
          "DESCRIPCION");
    llena(CmbRiesgo, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM RIESGOPUESTO"), "DESCRIPCION");
    llena(CmbBANCO, QStringLiteral("SELECT CLAVE, NOMBRECORTO FROM BANCOS"), "NOMBRECORTO");
    Cmbmetodo->clear();
    ModCat33::LlenaComboFormaPago(Cmbmetodo);
    CmbUCfdi->clear();
    FrmNomina::LlenaComboUsoCFDI(CmbUCfdi);
    CmbEntFed->clear();
    ModCat33::LlenaComboEstados(CmbEntFed);
    // All six combos start without a selection, so the values of the loaded receipt are set by
    // text.
    for (QComboBox* c : {Cmbregimen, CmbRiesgo, CmbBANCO, Cmbmetodo, CmbUCfdi, CmbEntFed})
        c->setCurrentIndex(-1);
}

// indexOf makes this idempotent: showing twice never adds the page twice, and hiding an absent
// page does nothing.
void FrmMasivoPersonales::muestraPestana(bool visible) {
    const int i = SSTab1->indexOf(pestanaRelacionados_);
    if (visible && i < 0)
        SSTab1->addTab(pestanaRelacionados_, QStringLiteral("Comprobantes Relacionados"));
    if (!visible && i >= 0) SSTab1->removeTab(i);
}

void FrmMasivoPersonales::Form_Load() {
    // The combos are filled before any value is set, so setCurrentText can match a catalogue item.
    // Hiding the tab and emptying the grid leaves nothing from an earlier receipt.
    llenaCombos();
    muestraPestana(false);
    MSFGrelacionados->setRowCount(0);
    QString error;
    // An empty result with no error text returns silently and leaves the fields as they are; only
    // an error text produces a message.
    const auto d = masivo::CargaDatosPersonales(db(), serie, folio, &error);
    if (!d) {
        if (!error.isEmpty()) aviso(error, shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    TxtNombre->setText(d->nombre);
    TxtRFC->setText(d->rfc);
    TxtDire->setText(d->direccion);
    Txtcolonia->setText(d->colonia);
    Txtciudad->setText(d->ciudad);
    Txtdelegacion->setText(d->delegacion);
    Txtestado->setText(d->estado);
    Txtpais->setText(d->pais);
    Txtcp->setText(d->cp);
    Txtcorreo->setText(d->correo);
    Txtempleado->setText(d->numempleado);
    Txtcurp->setText(d->curp);
    Txtseguro->setText(d->numseguridadsocial);
    TDBDPagados->setValue(d->numdiaspagados);
    TxtDepartamento->setText(d->departamento);
    TxtAntiguedad->setText(d->antiguedad);
    TxtPuesto->setText(d->puesto);
    TDBSBase->setValue(d->salariobase);
    TDBSDIntegrado->setValue(d->salariodiario);
    // On an editable combo, setCurrentText puts the stored text in the edit field even when no
    // item matches it.
    CmbSindicalizado->setCurrentText(d->sindicalizado);
    Cmbmetodo->setCurrentText(d->metodopago);
    CmbJornada->setCurrentText(d->tipojornada);
    CmbContrato->setCurrentText(d->tipocontrato);
    Cmbperiodicidad->setCurrentText(d->periodicidadpago);
    CmbRiesgo->setCurrentText(d->riesgopuesto);
    CmbBANCO->setCurrentText(d->banco);
    // An invalid stored date leaves the editor's date unchanged.
    if (d->fechainiciorellaboral.isValid()) fechalabora->setDate(d->fechainiciorellaboral);
    CmbEntFed->setCurrentText(d->claveentfed);
    txtRLabora->setText(d->rfclabora);
    TDBPTiempo->setValue(d->porcentajetiempo);
    CmbUCfdi->setCurrentText(d->usocfdi);
    Cmbregimen->setCurrentText(d->tiporegimen);
    ChkRelacionados->setChecked(d->relacionados);
    // Long catalogue texts show their key, not their end.
    for (QComboBox* c : findChildren<QComboBox*>())
        if (c->lineEdit()) c->lineEdit()->setCursorPosition(0);
    // Stored UUIDs are loaded only when the receipt is flagged as having related documents.
    if (d->relacionados) {
        muestraPestana(true);
        for (const QString& u : masivo::UuidsRelacionados(db(), serie, folio)) {
            const int r = MSFGrelacionados->rowCount();
            MSFGrelacionados->insertRow(r);
            MSFGrelacionados->setItem(r, 0, new QTableWidgetItem(u));
        }
    }
}

// Unchecking hides the page and empties the grid, but nothing here removes stored UUIDs. Only the
// flag sent by Guardar changes.
void FrmMasivoPersonales::ChkRelacionados_Click() {
    muestraPestana(ChkRelacionados->isChecked());
    if (!ChkRelacionados->isChecked()) MSFGrelacionados->setRowCount(0);
}

void FrmMasivoPersonales::cmdGuardar_Click() {
    masivo::DatosPersonales d;
    d.nombre = TxtNombre->text();
    d.rfc = TxtRFC->text();
    d.direccion = TxtDire->text();
    d.colonia = Txtcolonia->text();
    d.ciudad = Txtciudad->text();
    d.delegacion = Txtdelegacion->text();
    d.estado = Txtestado->text();
    d.pais = Txtpais->text();
    d.cp = Txtcp->text();
    d.correo = Txtcorreo->text();
    d.numempleado = Txtempleado->text();
    d.curp = Txtcurp->text();
    d.numseguridadsocial = Txtseguro->text();
    // Numeric fields travel as optionals, so a blank box reaches GuardaDatosPersonales as empty,
    // not as zero.
    d.numdiaspagados = numero(TDBDPagados);
    d.departamento = TxtDepartamento->text();
    d.antiguedad = TxtAntiguedad->text();
    d.puesto = TxtPuesto->text();
    d.salariobase = numero(TDBSBase);
    d.salariodiario = numero(TDBSDIntegrado);
    d.sindicalizado = CmbSindicalizado->currentText();
    d.metodopago = Cmbmetodo->currentText();
    d.tipojornada = CmbJornada->currentText();
    d.tipocontrato = CmbContrato->currentText();
    d.periodicidadpago = Cmbperiodicidad->currentText();
    d.riesgopuesto = CmbRiesgo->currentText();
    d.banco = CmbBANCO->currentText();
    d.fechainiciorellaboral = fechalabora->date();
    d.claveentfed = CmbEntFed->currentText();
    d.rfclabora = txtRLabora->text();
    d.porcentajetiempo = numero(TDBPTiempo);
    // An empty or non-positive percentage sets the box to 0 on screen. d.porcentajetiempo has
    // already been read and keeps the value taken before.
    if (!d.porcentajetiempo || !(platform::Decimal() < *d.porcentajetiempo))
        TDBPTiempo->setValue(platform::Decimal());
    d.usocfdi = CmbUCfdi->currentText();
    d.relacionados = ChkRelacionados->isChecked();
    QString error;
    // On failure the dialog stays open with the error. On success it closes with close(), not
    // accept().
    if (!masivo::GuardaDatosPersonales(db(), serie, folio, d, &error)) {
        aviso(error, shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    close();
}

void FrmMasivoPersonales::cmdBuscaRelacionado_Click() {
    QString uuid;
    // Only a stamped document fills txtUUID. A missing or unstamped one shows a warning and leaves
    // the field as it was.
    switch (masivo::BuscaDocumento(db(), txtSerieRelacionado->text(), txtFolioRelacionado->text(),
                                   &uuid)) {
        case masivo::Busqueda::NoExiste:
            aviso(QStringLiteral("No existe ese documento"), shell::session().sAplicacion);
            break;
        case masivo::Busqueda::SinTimbre:
            aviso(QStringLiteral("Ese documento no está timbrado"), shell::session().sAplicacion);
            break;
        case masivo::Busqueda::Timbrado:
            txtUUID->setText(uuid);
            break;
    }
}

void FrmMasivoPersonales::cmdAgregaRelacionado_Click() {
    // Stops with the field untouched when CampoRequerido returns true.
    if (ModEstandar::CampoRequerido(txtUUID)) return;
    const QString uuid = txtUUID->text();
    // modo_ 2, set by Modificar, replaces the stored uuidCambiado_ with the typed UUID; any other
    // mode adds a new one. On failure the connection's error shows and modo_ stays, so a retry
    // still replaces.
    const bool ok = modo_ == 2 ? masivo::CambiaRelacionado(db(), serie, folio, uuidCambiado_, uuid)
                               : masivo::AgregaRelacionado(db(), serie, folio, uuid);
    if (!ok) {
        aviso(db().lastError(), shell::session().sAplicacion, platform::Icon::Critical);
        return;
    }
    // After a success the mode returns to adding, and the UUID is appended at the bottom; a
    // modified UUID therefore moves to the end, since Modificar removed its row.
    modo_ = 1;
    const int r = MSFGrelacionados->rowCount();
    MSFGrelacionados->insertRow(r);
    MSFGrelacionados->setItem(r, 0, new QTableWidgetItem(uuid));
    txtUUID->clear();
    txtUUID->setFocus();
}

QString FrmMasivoPersonales::quitaSeleccionada() {
    const int filas = MSFGrelacionados->rowCount();
    // Takes the selected row, or the last row when none is selected; with an empty grid r is -1
    // and nothing is removed.
    const int r = MSFGrelacionados->currentRow() >= 0 ? MSFGrelacionados->currentRow() : filas - 1;
    QString uuid;
    if (r >= 0) {
        if (auto* item = MSFGrelacionados->item(r, 0)) uuid = item->text();
        MSFGrelacionados->removeRow(r);
    }
    // The message goes by the row count before removal, so it also appears after the only row is
    // taken. With one row, that row is removed, the message shows and its UUID is returned.
    if (filas <= 1)
        aviso(QStringLiteral("No existen partidas de Comprobantes Relacionados"),
              QStringLiteral("TOLVEXFAC (validando partidas)"), platform::Icon::Information);
    return uuid;
}

void FrmMasivoPersonales::cmdModificaRelacionado_Click() {
    // The row leaves the grid only. The stored UUID stays until Agregar replaces it through
    // CambiaRelacionado.
    const QString uuid = quitaSeleccionada();
    if (uuid.isEmpty()) return;
    modo_ = 2;
    uuidCambiado_ = uuid;
    txtUUID->setText(uuid);
}

void FrmMasivoPersonales::cmdEliminaRelacionado_Click() {
    // The grid row is already gone when the stored UUID is deleted; a failed deletion only shows
    // the connection's error.
    const QString uuid = quitaSeleccionada();
    if (uuid.isEmpty()) return;
    if (!masivo::EliminaRelacionado(db(), serie, folio, uuid))
        aviso(db().lastError(), shell::session().sAplicacion, platform::Icon::Critical);
}
