// The capture window's load: its lists, the branch's series, the grids' headers, the resets,
// and the document check before generating.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/ModCat33Combos.h"
#include "catalogs/forms/Mod_Catalogos_NominaCombos.h"
#include "catalogs/forms/NumberBox.h"
#include "catalogs/forms/Twips.h"
#include "payroll/FolioNomina.h"
#include "payroll/ListasCaptura.h"
#include "payroll/forms/CajaImporte.h"
#include "payroll/forms/FrmNomina.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "shell/ModEstandarFiltros.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarFiltroCaja.h"

namespace {

// Becomes null on its own once the window is destroyed, so Muestra then builds a new window
// instead of reusing a dead pointer.
QPointer<FrmNomina> unica;

// Every failed read in this file ends here: a critical message titled with the session's
// application name, after which the caller simply carries on or returns.
void avisaError(const QString& error) {
    platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical);
}

}  // namespace

// Builds and loads the window only when none is alive, so calling this again while it is open
// keeps the capture in progress and only brings the window to the front.
FrmNomina* FrmNomina::Muestra(const shell::Servicios& servicios) {
    if (!unica) {
        unica = new FrmNomina(servicios);
        // Closing the window (cmdSalir_Click calls close) deletes it, which nulls `unica`; the
        // next Muestra therefore starts from a freshly loaded, empty capture.
        unica->setAttribute(Qt::WA_DeleteOnClose);
        unica->Form_Load();
    }
    unica->show();
    unica->raise();
    unica->activateWindow();
    return unica;
}

// Null when the window was never shown or has been closed.
FrmNomina* FrmNomina::Abierta() { return unica; }

void FrmNomina::conecta() {
    // Buttons are found by object name anywhere below the form; a name with no matching
    // QPushButton is skipped silently, so a renamed button simply stops answering.
    auto clic = [this](const QString& nombre, void (FrmNomina::*slot)()) {
        if (auto* b = findChild<QPushButton*>(nombre))
            connect(b, &QPushButton::clicked, this, slot);
    };
    clic(QStringLiteral("cmdSalir"), &FrmNomina::cmdSalir_Click);
    clic(QStringLiteral("CmdAgregarPercepcion"), &FrmNomina::CmdAgregarPercepcion_Click);
    clic(QStringLiteral("CmdModificarPercepcion"), &FrmNomina::CmdModificarPercepcion_Click);
    clic(QStringLiteral("CmdBorrarPercepcion"), &FrmNomina::CmdBorrarPercepcion_Click);
    clic(QStringLiteral("CmdAgregarDeduccion"), &FrmNomina::CmdAgregarDeduccion_Click);
    clic(QStringLiteral("CmdModificarDeduccion"), &FrmNomina::CmdModificarDeduccion_Click);
    clic(QStringLiteral("CmdBorrarDeduccion"), &FrmNomina::CmdBorrarDeduccion_Click);
    clic(QStringLiteral("CmdAgregarIncapacidad"), &FrmNomina::CmdAgregarIncapacidad_Click);
    clic(QStringLiteral("CmdBorrarIncapacidad"), &FrmNomina::CmdBorrarIncapacidad_Click);
    clic(QStringLiteral("CmdAgregarHorasExtra"), &FrmNomina::CmdAgregarHorasExtra_Click);
    clic(QStringLiteral("CmdBorrarHorasExtra"), &FrmNomina::CmdBorrarHorasExtra_Click);
    clic(QStringLiteral("CmdAgregarOtrosPagos"), &FrmNomina::CmdAgregarOtrosPagos_Click);
    clic(QStringLiteral("CmdModificarOtrosPagos"), &FrmNomina::CmdModificarOtrosPagos_Click);
    clic(QStringLiteral("CmdQuitarOtrosPagos"), &FrmNomina::CmdQuitarOtrosPagos_Click);
    clic(QStringLiteral("CmdAgregarSubsidio"), &FrmNomina::CmdAgregarSubsidio_Click);
    clic(QStringLiteral("CmdBorrarSubsidio"), &FrmNomina::CmdBorrarSubsidio_Click);
    clic(QStringLiteral("CmbAgregarCSF"), &FrmNomina::CmbAgregarCSF_Click);
    clic(QStringLiteral("CmbQuitarCSF"), &FrmNomina::CmbQuitarCSF_Click);
    clic(QStringLiteral("cmdBuscaRelacionado"), &FrmNomina::cmdBuscaRelacionado_Click);
    clic(QStringLiteral("cmdAgregaRelacionado"), &FrmNomina::cmdAgregaRelacionado_Click);
    clic(QStringLiteral("cmdModificaRelacionado"), &FrmNomina::cmdModificaRelacionado_Click);
    clic(QStringLiteral("cmdEliminaRelacionado"), &FrmNomina::cmdEliminaRelacionado_Click);
    clic(QStringLiteral("CmdBorrarDatos"), &FrmNomina::CmdBorrarDatos_Click);
    clic(QStringLiteral("CmdCargarDatosNomina"), &FrmNomina::CmdCargarDatosNomina_Click);
    clic(QStringLiteral("cmdGenerar"), &FrmNomina::cmdGenerar_Click);
    clic(QStringLiteral("cmdPreview"), &FrmNomina::cmdPreview_Click);
    connect(ChkRelacionados, &QCheckBox::clicked, this, &FrmNomina::ChkRelacionados_Click);
    // `activated` fires only on the operator's choice, so the setCurrentIndex(0) in
    // LlenaCombosNomina does not run cmbTipoMoneda_Click.
    connect(cmbTipoMoneda, &QComboBox::activated, this, &FrmNomina::cmbTipoMoneda_Click);
    conectaTrabajador();
    connect(OpContado, &QRadioButton::clicked, this, &FrmNomina::OpContado_Click);
    connect(OpParcial, &QRadioButton::clicked, this, &FrmNomina::OpParcial_Click);
    // Only the operator's choice of a branch runs this; the list's refill blocks its signals.
    connect(cmbSucursal, &QComboBox::currentIndexChanged, this, &FrmNomina::cmbSucursal_Click);
    // Fires when the operator leaves the total box or presses Enter in it, not when code sets its
    // value.
    connect(tdbTotal, &QLineEdit::editingFinished, this, &FrmNomina::ActualizaImporteLetra);
}

// The CLABE and related folio boxes accept digits only; the labour RFC, state, payroll type and
// related series are forced to upper case. The two combos hand over their line editors, which
// exist only while those combos are editable.
void FrmNomina::aplicaFiltros() {
    ModEstandar::AplicaFiltro(findChild<QLineEdit*>(QStringLiteral("TxtCLABE")),
                              ModEstandar::SoloNumeros);
    shell::forms::AplicaMayusculas(findChild<QLineEdit*>(QStringLiteral("txtRfcLabora")));
    shell::forms::AplicaMayusculas(CmbEntFed->lineEdit());
    shell::forms::AplicaMayusculas(CmbTNomi->lineEdit());
    shell::forms::AplicaMayusculas(txtSerieRelacionado);
    ModEstandar::AplicaFiltro(txtFolioRelacionado, ModEstandar::SoloNumeros);
}

// The order matters: the capture is emptied before the grids are repainted from it, and the
// branches are listed before ListaSeriesSucursal reads the selected branch's series.
void FrmNomina::Form_Load() {
    move(0, 0);
    captura = payroll::CapturaNomina();
    PintaPartidas();
    InicializaGridRelacionados();
    LlenaCombosNomina();
    ListaSeriesSucursal();
    LlenaCatalogosNomina();
    shell::session().sErrorInsercion.clear();
}

// On a failed read it warns and leaves the previous regime and postal code in their boxes.
void FrmNomina::muestraSucursal() {
    QString error;
    const auto datos =
        payroll::LeeDatosSucursal(shell::session().cnBaseDatos, cmbSucursal->currentText(), &error);
    if (!datos) return avisaError(error);
    txtRegimen->setText(datos->Regimen);
    txtLugarExpedicion->setText(datos->Cp);
}

void FrmNomina::LlenaCombosNomina() {
    auto& cn = shell::session().cnBaseDatos;
    QString error;
    {
        // With signals blocked, clearing and refilling the branch list does not run
        // cmbSucursal_Click; muestraSucursal is called explicitly below instead.
        const QSignalBlocker bloqueo(cmbSucursal);
        cmbSucursal->clear();
        const auto sucursales = payroll::Sucursales(cn, &error);
        // A failed read leaves the list empty, so the whole block below is skipped: no workers,
        // catalogues or dates are loaded.
        if (!sucursales)
            avisaError(error);
        else
            cmbSucursal->addItems(*sucursales);
        if (cmbSucursal->count() > 0) cmbSucursal->setCurrentIndex(0);
    }
    if (cmbSucursal->count() > 0) {
        SSTab1->setTabVisible(2, false);
        muestraSucursal();
        txtMetodoPago->clear();
        ModCat33::LlenaComboMetodoPago(txtMetodoPago);
        if (txtMetodoPago->count() > 0) txtMetodoPago->setCurrentIndex(0);
        CmbUCfdi->clear();
        LlenaComboUsoCFDI(CmbUCfdi);
        CmbEntFed->clear();
        ModCat33::LlenaComboEstados(CmbEntFed);
        // No state is preselected; the editable combo shows an empty entry.
        CmbEntFed->setCurrentIndex(-1);
        CmbEntFed->setEditText(QString());
        txtNumCtaPag->clear();
        // Both worker pickers get the same list, one ordered by RFC and the other by name, each
        // item carrying the worker's id as its data. Blocked signals keep the refill from emitting
        // any picker signal.
        const std::pair<QComboBox*, payroll::OrdenTrabajadores> pickers[] = {
            {txtRFC, payroll::OrdenTrabajadores::PorRFC},
            {txtNombreCliente, payroll::OrdenTrabajadores::PorNombre}};
        for (const auto& [picker, orden] : pickers) {
            const QSignalBlocker bloqueo(picker);
            picker->clear();
            const auto trabajadores = payroll::ListaTrabajadores(cn, orden, &error);
            if (!trabajadores)
                avisaError(error);
            else
                for (const auto& t : *trabajadores) picker->addItem(t.texto, t.id);
            picker->setCurrentIndex(-1);
            picker->setEditText(QString());
        }
        const std::pair<QComboBox*, payroll::CatalogoCaptura> catalogos[] = {
            {CmbTipoRegimen, payroll::CatalogoCaptura::RegimenContratacion},
            {TxtBanco, payroll::CatalogoCaptura::Bancos},
            {TxtRiesgoPuesto, payroll::CatalogoCaptura::RiesgoPuesto},
            {CmbTipoIncapacidad, payroll::CatalogoCaptura::TipoIncapacidad}};
        // Each catalogue loads on its own; one failure warns and leaves only that list empty.
        for (const auto& [lista, catalogo] : catalogos) {
            lista->clear();
            const auto entradas = payroll::EntradasCatalogo(cn, catalogo, &error);
            if (!entradas)
                avisaError(error);
            else
                lista->addItems(*entradas);
        }
        const QDate hoy = platform::Clock::today();
        // The three pay dates must be QDateEdit widgets for this cast to hold.
        for (QWidget* f : {DTPFechaInicialPago, DTPFechaFinalPago, DTPFechaPago})
            static_cast<QDateEdit*>(f)->setDate(hoy);
        DTPFechaInicioRelLaboral->setDate(hoy);
        // The count check skips lists that are still empty; in Form_Load, LlenaCatalogosNomina
        // fills CmbTipoContrato and CmbPeriodicidadPago only after this method returns.
        for (QComboBox* lista : {CmbTipoRegimen, TxtBanco, CmbTipoContrato, CmbTipoJornada,
                                 CmbPeriodicidadPago, TxtRiesgoPuesto})
            if (lista->count() > 0) lista->setCurrentIndex(0);
    }
    // These two run even when no branch was found.
    cmbDocumento->setCurrentIndex(0);
    cmbTipoMoneda->setCurrentIndex(0);
    muestraInicioListas();
}

void FrmNomina::muestraInicioListas() {
    // Narrow combos show the start of their entry, where the key is.
    for (auto* lista : findChildren<QComboBox*>())
        if (lista->lineEdit()) lista->lineEdit()->setCursorPosition(0);
}

void FrmNomina::ListaSeriesSucursal() {
    // The shown text is emptied before any check, so each early return leaves the series box
    // blank.
    txtSerie->setEditText(QString());
    if (cmbSucursal->currentText().isEmpty()) {
        platform::prompt().message(QStringLiteral("Debe Seleccionar primero una Sucursal."),
                                   QStringLiteral("VELSARIO"), platform::Icon::Critical);
        return;
    }
    txtSerie->clear();
    QString error;
    const auto series = payroll::SeriesNominaSucursal(shell::session().cnBaseDatos,
                                                      cmbSucursal->currentText(), &error);
    if (!series) return avisaError(error);
    // A branch without series sends the operator to the window where series are registered;
    // txtSerie stays empty until this runs again.
    if (series->isEmpty()) {
        platform::prompt().message(
            QStringLiteral(
                "La Sucursal no cuenta con Serie. Ingrese una Serie en Sellos Digitales"),
            shell::session().sAplicacion);
        shell::Ventanas::abre(QStringLiteral("frmfoliacion"));
        return;
    }
    txtSerie->addItems(*series);
    txtSerie->setCurrentIndex(0);
}

void FrmNomina::cmbSucursal_Click() {
    // Another branch has its own regime, place of issue and series.
    muestraSucursal();
    ListaSeriesSucursal();
}

void FrmNomina::LlenaCatalogosNomina() {
    const std::pair<const char*, QComboBox*> catalogos[] = {
        {"TIPOCONTRATO", CmbTipoContrato},
        {"PERIODICIDADPAGO", CmbPeriodicidadPago},
        {"TIPONOMINA", CmbTNomi},
        {"TIPOHORAS", CmbTipoHorasExtra}};
    // Each catalogue is filled by its name; a failure warns and the others still load.
    for (const auto& [nombre, lista] : catalogos) {
        QString error;
        if (!Mod_Catalogos_Nomina::LlenaComboCatalogoNomina(QLatin1String(nombre), lista, &error))
            avisaError(error);
    }
    // No item is selected; the editable text shows "01 Dobles" as the default overtime type,
    // whatever the list holds.
    CmbTipoHorasExtra->setCurrentIndex(-1);
    CmbTipoHorasExtra->setEditText(QStringLiteral("01 Dobles"));
}

void FrmNomina::InicializaGridRelacionados() {
    // The related UUIDs are dropped from the capture and the grid is repainted empty before its
    // single header is set; 7330 twips are converted to pixels.
    captura.Relacionados.clear();
    pintaRelacionados();
    MSFGrelacionados->setHorizontalHeaderLabels({QStringLiteral("UUID")});
    MSFGrelacionados->setColumnWidth(0, catalogs::forms::twips(7330));
}

void FrmNomina::InicializarGrids() {
    // Headers and widths pair by position, widths in twips.
    encabezaGrid(MSFlexGridPercepciones,
                 {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                  QStringLiteral("ImpGrav"), QStringLiteral("ImpExen")},
                 {500, 1000, 1800, 700, 700});
    encabezaGrid(MSFlexGridDeducciones,
                 {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                  QStringLiteral("Importe"), QStringLiteral("ImpExen")},
                 {500, 1000, 1800, 700, 0});
    encabezaGrid(
        MSFlexGridIncapacidad,
        {QStringLiteral("DíasIncap"), QStringLiteral("TipoIncap"), QStringLiteral("Descuento")},
        {500, 1000, 1800});
    encabezaGrid(MSFlexGridHorasExtra,
                 {QStringLiteral("Días"), QStringLiteral("TipoHoras"), QStringLiteral("HrsExtras"),
                  QStringLiteral("ImpPag"), QStringLiteral("Partida Percepcion No.")},
                 {500, 1000, 1800, 700, 0});
    encabezaGrid(MSFlexGridOtrosPagos,
                 {QStringLiteral("Tipo"), QStringLiteral("Clave"), QStringLiteral("Concepto"),
                  QStringLiteral("Importe")},
                 {500, 500, 1800, 700});
    encabezaGrid(MSFlexGridCSF,
                 {QStringLiteral("Clave"), QStringLiteral("S. a Favor"), QStringLiteral("Año"),
                  QStringLiteral("Rem. Sal. Fav.")},
                 {700, 1000, 1000, 1000});
    encabezaGrid(MSFlexGridSubCausado, {QStringLiteral("Clave"), QStringLiteral("S. Causado")},
                 {700, 1000});
}

// Only the display is reset: `captura` is not touched, so grids and capture disagree until
// PintaPartidas repaints them. One row per grid is kept as the blank data row.
void FrmNomina::BorraPartidas() {
    for (QTableWidget* g :
         {MSFlexGridPercepciones, MSFlexGridDeducciones, MSFlexGridIncapacidad,
          MSFlexGridHorasExtra, MSFlexGridOtrosPagos, MSFlexGridCSF, MSFlexGridSubCausado})
        g->setRowCount(1);
    for (auto* caja : {TDBTotalGravadoPercepciones, TDBTotalExentoPercepciones,
                       TDBNTotalPercepciones, TDBTotalGravadoDeducciones, TDBTotalExentoDeducciones,
                       TDBNTotalDeducciones, TDBTOPagos, tdbTotal, TDBNImporteISR})
        caja->setValue(platform::Decimal());
    // The ISR concept and the deductions reason return to their default texts, while every amount
    // above goes to zero.
    txtconceptoisr->setText(QStringLiteral("ISR"));
    txtMotDesctoDeducciones->setText(QStringLiteral("Deducciones Nomina"));
}

// Walks every QLineEdit below `ventana`, at any depth. Numeric boxes are zeroed unless tagged
// "impuesto"; plain boxes are emptied unless their tag is one of the four kept names. Tags are
// compared in lower case, so a plain box tagged "Descuento" keeps its text, while a NumberBox
// tagged "descuento" is still zeroed because the numeric test comes first.
void FrmNomina::LimpiaControlesFormulario(QWidget* ventana) {
    static const QStringList kConservadas = {
        QStringLiteral("ingresopor"), QStringLiteral("descuento"), QStringLiteral("descripret1"),
        QStringLiteral("descripret2")};
    for (auto* caja : ventana->findChildren<QLineEdit*>()) {
        // The editors inside combo boxes and date pickers belong to those controls.
        if (qobject_cast<QComboBox*>(caja->parentWidget()) ||
            caja->parentWidget()->inherits("QAbstractSpinBox"))
            continue;
        const QString etiqueta = caja->property("tag").toString().toLower();
        if (auto* n = qobject_cast<catalogs::forms::NumberBox*>(caja)) {
            if (etiqueta != QLatin1String("impuesto")) n->setValue(platform::Decimal());
        } else if (auto* i = qobject_cast<payroll::forms::CajaImporte*>(caja)) {
            if (etiqueta != QLatin1String("impuesto")) i->setValue(platform::Decimal());
        } else if (!kConservadas.contains(etiqueta)) {
            caja->clear();
        }
    }
}

void FrmNomina::cmdSalir_Click() { close(); }

// Answers true to stop generation. An empty document type is painted pale yellow and gets a
// warning and the focus; otherwise the branch's series is checked, and only on success does it
// become the capture's SerieNomina.
bool FrmNomina::ValidaCampoDocumento() {
    if (cmbDocumento->currentText().trimmed().isEmpty()) {
        QPalette p = cmbDocumento->palette();
        p.setColor(QPalette::Base, QColor(255, 255, 128));
        p.setColor(QPalette::Button, QColor(255, 255, 128));
        cmbDocumento->setPalette(p);
        // The first three characters of the object name are dropped for the field name; an object
        // named cmbDocumento would read "Documento" in the message and its title.
        const QString campo = cmbDocumento->objectName().mid(3);
        platform::prompt().message(
            QStringLiteral("El campo ") + campo + QStringLiteral(" es requerido"),
            QStringLiteral("TOLVEXFAC (Validando  el campo ") + campo + QStringLiteral(")"),
            platform::Icon::Warning);
        cmbDocumento->setFocus();
        return true;
    }
    // A default palette takes back the yellow left by an earlier failed check.
    cmbDocumento->setPalette(QPalette());
    const auto serie =
        payroll::ValidaSerieSucursal(shell::session().cnBaseDatos, cmbDocumento->currentText(),
                                     cmbSucursal->currentText(), txtSerie->currentText());
    // No message is shown here when the series check fails; the command simply stops.
    if (!serie) return true;
    captura.SerieNomina = *serie;
    return false;
}
