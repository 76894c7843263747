/*
 * Runs the payroll import window: the operator picks a branch, a series and an Excel workbook, and
 * Generar stages the workbook's Exporta and Exporta2 sheets, joins them, then generates and stamps
 * receipts through the replaceable generacion callable. ImportaNominasExcel holds a
 * StagingTablesLock for the whole run, and both sheet loads and the join share one transaction,
 * with boxes held back by CajasDiferidas until it ends. A run left unfinished by an earlier
 * session is offered first, on activation and before each new import, to be finished or abandoned.
 * The corriendo_ flag, set while a run holds the thread, refuses closing and a second Generar, and
 * cierre restores the controls afterwards. Report lines gather in corrida.Mensaje and
 * corrida.Entradas and are shown in a copyable dialog.
 */
#include "import/forms/frmImportacionDatos.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "import/PlantillaImportacion.h"
#include "import/UneHojasImportadas.h"
#include "platform/CollectingPrompt.h"
#include "platform/Prompt.h"
#include "satcatalogs/Mod_Descargar_Plantilla.h"
#include "schema/StagingTablesLock.h"
#include "seal/MaterialSerie.h"
#include "seal/VigenciaCertificado.h"
#include "shell/Session.h"
#include "shell/forms/VentanaUnica.h"
#include "stamping/Mod_MultiPac.h"

namespace {

// Title of boxes about loading and its failures; kDocumentos titles the count boxes shown when a
// run ends.
const QString kDatos = QStringLiteral("Importación de Datos");
const QString kDocumentos = QStringLiteral("Importación Documentos");
// Background painted on the branch or series box that ValidaSucursalSerie finds empty.
const QColor kFaltante(0xFF, 0xFF, 0x80);  // &H80FFFF

// Every query here uses the session's one connection, so the loads, the join, the lock checks and
// the generation all share it.
platform::db::Connection& cn() { return shell::session().cnBaseDatos; }

// One-button box sent through whichever prompt is installed at that moment, so inside a
// CajasDiferidas scope it is collected rather than shown.
void caja(const QString& texto, const QString& titulo = {},
          platform::Icon icono = platform::Icon::Information) {
    platform::prompt().message(texto, titulo, icono, platform::Buttons::Ok);
}

// Holds the boxes back while the loads' transaction is open (an open box would keep the
// database's write lock for as long as the operator takes) and shows them afterwards, in order.
class CajasDiferidas final : public platform::CollectingPrompt {
public:
    // Constructing installs this object as the prompt that every caja reaches; the destructor puts
    // back the prompt found at construction, so these scopes must close in the reverse order they
    // opened.
    CajasDiferidas() : anterior_(&platform::prompt()) { platform::installPrompt(this); }
    ~CajasDiferidas() override { platform::installPrompt(anterior_); }

    // Back to the real prompt, then every held box.
    void muestra() {
        // The real prompt goes back first, so any box raised while the held ones are shown reaches
        // the screen instead of being collected again.
        platform::installPrompt(anterior_);
        for (const auto& c : take())
            anterior_->message(c.text, c.title, c.icon, platform::Buttons::Ok);
    }

private:
    platform::Prompt* anterior_;
};

// The folder the open dialog starts in: the last workbook's, else the user's home.
QString& ultimaCarpeta() {
    // Lives for the whole program and is shared by the open and the save dialogs; empty until a
    // workbook has been chosen.
    static QString c;
    return c;
}

// With autoDefault off, a button does not become the default one merely by taking focus.
QPushButton* boton(const char* nombre, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(false);
    return b;
}

QLabel* etiqueta(const char* nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Colours both the edit area and the button face, so the colour shows on editable and plain combo
// boxes alike; nothing in this window resets it.
void pintaFondo(QComboBox* c, const QColor& color) {
    QPalette p = c->palette();
    p.setColor(QPalette::Base, color);
    p.setColor(QPalette::Button, color);
    c->setPalette(p);
    c->setAutoFillBackground(true);
}

}  // namespace

frmImportacionDatos::frmImportacionDatos(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent), servicios_(servicios) {
    setObjectName(QStringLiteral("frmImportacionDatos"));
    setWindowTitle(QStringLiteral("Importación de Datos "));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    // By default the generation step runs GeneraNominasImportadas with the run's callbacks and the
    // lock the caller already holds.
    generacion = [](platform::db::Connection& c, const importacion::ServiciosCorrida& s,
                    schema::StagingTablesLock* candado) {
        return importacion::GeneraNominasImportadas(c, s, candado);
    };

    auto* raiz = new QVBoxLayout(this);
    auto* arriba = new QHBoxLayout;
    arriba->addStretch();
    cmdDescargarPlantillas =
        boton("cmdDescargarPlantillas", QStringLiteral("Descargar Plantillas"), this);
    arriba->addWidget(cmdDescargarPlantillas);
    raiz->addLayout(arriba);

    auto* g = new QGridLayout;
    lblsucursal = etiqueta("lblsucursal", QStringLiteral("Sucursal:"), this);
    cmbsucursal = new QComboBox(this);
    cmbsucursal->setObjectName(QStringLiteral("cmbsucursal"));
    Label5 = etiqueta("Label5", QStringLiteral("Serie:"), this);
    txtSerie = new QComboBox(this);
    txtSerie->setObjectName(QStringLiteral("txtSerie"));
    // Editable so a series missing from the list can be typed; NoInsert keeps typed text out of
    // the list.
    txtSerie->setEditable(true);
    txtSerie->setInsertPolicy(QComboBox::NoInsert);
    lbldocumento = etiqueta("lbldocumento", QStringLiteral("Pestaña Excel:"), this);
    cmbDocumento = new QComboBox(this);
    cmbDocumento->setObjectName(QStringLiteral("cmbDocumento"));
    // The only sheet offered; ImportaNominasExcel ends at once on any other text.
    cmbDocumento->addItem(QStringLiteral("Exporta"));
    lblarchivo = etiqueta("lblarchivo", QStringLiteral("Cargar Archivo:"), this);
    txtNomArchivo = new QLineEdit(this);
    txtNomArchivo->setObjectName(QStringLiteral("txtNomArchivo"));
    cmdArchivo = boton("cmdArchivo", QStringLiteral("Buscar"), this);
    g->addWidget(lblsucursal, 0, 0);
    g->addWidget(cmbsucursal, 0, 1);
    g->addWidget(Label5, 0, 2);
    g->addWidget(txtSerie, 0, 3);
    g->addWidget(lbldocumento, 1, 0);
    g->addWidget(cmbDocumento, 1, 1);
    g->addWidget(lblarchivo, 2, 0);
    g->addWidget(txtNomArchivo, 2, 1, 1, 3);
    g->addWidget(cmdArchivo, 2, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    raiz->addLayout(g);

    // The status list scrolls sideways with a bar always shown, so a long line's end can be
    // brought into view.
    frameList = new QFrame(this);
    frameList->setObjectName(QStringLiteral("frameList"));
    auto* marco = new QVBoxLayout(frameList);
    marco->setContentsMargins(0, 0, 0, 0);
    ListStatus = new QListWidget(frameList);
    ListStatus->setObjectName(QStringLiteral("ListStatus"));
    FlatScrollBar1 = new QScrollBar(Qt::Horizontal, ListStatus);
    FlatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    ListStatus->setHorizontalScrollBar(FlatScrollBar1);
    ListStatus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ListStatus->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ListStatus->setTextElideMode(Qt::ElideNone);  // a long line stays whole, to be scrolled to
    ListStatus->setWordWrap(false);
    ListStatus->setMinimumHeight(150);
    marco->addWidget(ListStatus);
    raiz->addWidget(frameList, 1);
    barraAvance = new QProgressBar(this);
    barraAvance->setObjectName(QStringLiteral("barraAvance"));
    // %v and %m are Qt's placeholders for the value and the maximum, giving for example "3 de 10
    // documentos"; the bar stays hidden until the first progress report.
    barraAvance->setFormat(QStringLiteral("%v de %m documentos"));
    barraAvance->setVisible(false);
    raiz->addWidget(barraAvance);

    auto* abajo = new QHBoxLayout;
    CmdGenerar = boton("CmdGenerar", QStringLiteral("Generar"), this);
    CmdEnviarDocumentos = boton("CmdEnviarDocumentos", QStringLiteral("Enviar por Correo"), this);
    Command2 = boton("Command2", QStringLiteral("&Salir"), this);
    // Hidden and never connected in this window.
    Command1 = boton("Command1", QStringLiteral("Command1"), this);
    Command1->setVisible(false);
    abajo->addWidget(CmdGenerar);
    abajo->addWidget(CmdEnviarDocumentos);
    abajo->addStretch();
    abajo->addWidget(Command2);
    raiz->addLayout(abajo);

    // Present for the mailing's status; this window never writes them.
    lblStatus = new QLabel(QStringLiteral("Status Envio de Correo"), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lblProgress = new QLabel(QStringLiteral("Progreso del Envio..."), this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    for (QWidget* w : {static_cast<QWidget*>(lblStatus), static_cast<QWidget*>(lstStatus),
                       static_cast<QWidget*>(lblProgress)})
        w->setVisible(false);

    // Each branch change reloads its series; Form_Load blocks signals while filling, so this fires
    // once there, when it selects the first branch.
    connect(cmbsucursal, &QComboBox::currentIndexChanged, this,
            [this] { LlenaSeriesImportacion(); });
    connect(cmdArchivo, &QPushButton::clicked, this, &frmImportacionDatos::cmdArchivo_Click);
    connect(cmdDescargarPlantillas, &QPushButton::clicked, this,
            &frmImportacionDatos::cmdDescargarPlantillas_Click);
    connect(CmdGenerar, &QPushButton::clicked, this, &frmImportacionDatos::CmdGenerar_Click);
    connect(Command2, &QPushButton::clicked, this, &frmImportacionDatos::Command2_Click);

    resize(620, 420);
    // Fixed at the larger of 620 by 420 and the layout's hint, so the window cannot be resized.
    setFixedSize(size().expandedTo(sizeHint()));
}

frmImportacionDatos::~frmImportacionDatos() = default;

// The QPointer holds the single instance and becomes null when that window is destroyed; the
// factory given to MuestraUnica builds a new one parented to the main window.
frmImportacionDatos* frmImportacionDatos::Muestra(const shell::Servicios& servicios) {
    static QPointer<frmImportacionDatos> unica;
    return shell::forms::MuestraUnica(unica, [&servicios] {
        return new frmImportacionDatos(servicios, shell::session().frmPrincipal);
    });
}

bool frmImportacionDatos::event(QEvent* e) {
    // Inside the main window the frame keeps the fixed border: a close box, no minimise or
    // maximise.
    if (e->type() == QEvent::ParentChange)
        if (auto* m = qobject_cast<QMdiSubWindow*>(parentWidget()))
            m->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return QWidget::event(e);
}

void frmImportacionDatos::closeEvent(QCloseEvent* e) {
    // A run keeps its window: the status lines and the mailing offer still come to it.
    if (corriendo_)
        e->ignore();
    else
        QWidget::closeEvent(e);
}

// Refills the branch list with signals blocked, so clearing and adding trigger no series reloads,
// then selects the first branch, which loads its series once; the status list and the previous
// run's result are cleared too.
void frmImportacionDatos::Form_Load() {
    move(100 / 15, 0);
    cmbsucursal->blockSignals(true);
    cmbsucursal->clear();
    auto c = cn().query(QStringLiteral("select sucursal from sucursales order by sucursal"));
    while (c.next()) cmbsucursal->addItem(c.text(0));
    // Index -1 first, so the later setCurrentIndex(0) is a real change and emits
    // currentIndexChanged even though adding items already selected index 0 silently.
    cmbsucursal->setCurrentIndex(-1);
    cmbsucursal->blockSignals(false);
    ListStatus->clear();
    cmbDocumento->setCurrentIndex(0);
    if (cmbsucursal->count() > 0) cmbsucursal->setCurrentIndex(0);
    CmdEnviarDocumentos->setEnabled(false);
    resultado = {};
}

void frmImportacionDatos::Form_Activate() {
    // Once the window is on the screen, so that the question stands in front of it.
    QTimer::singleShot(0, this, [this] {
        // Skipped during a run, so the pending-run question never appears over one.
        if (!corriendo_) OfreceCorridaPendiente();
    });
}

// Resets the run's state before looking for a pending run, as ImportaNominasExcel does.
void frmImportacionDatos::OfreceCorridaPendiente() {
    if (corriendo_) return;
    corrida.IniciaCorrida();
    atiendeCorridaPendiente();
}

// Text after the last occurrence of caracter, or empty when it is absent: "C:\a\b.xls" with '.'
// gives "xls"; a name with no dot gives an empty string, which CmdGenerar_Click rejects with a
// box.
QString frmImportacionDatos::Extraer(const QString& ruta, QChar caracter) {
    const qsizetype i = ruta.lastIndexOf(caracter);
    return i < 0 ? QString() : ruta.mid(i + 1);
}

void frmImportacionDatos::AgregaEstatus(const QString& linea) {
    ListStatus->addItem(linea);
    // A line wider than the list is read whole on its tip (and in the run's report).
    ListStatus->item(ListStatus->count() - 1)->setToolTip(linea);
    // Selecting the new row scrolls the list down to it.
    ListStatus->setCurrentRow(ListStatus->count() - 1);
    // The run holds the thread: the list repaints as lines arrive, nothing else is handled.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Loads the series of the selected branch's Nominas rows; a blank series is listed as a single
// space so it still shows as a choice, and nothing is selected afterwards, leaving the choice to
// the operator.
void frmImportacionDatos::LlenaSeriesImportacion() {
    txtSerie->clear();
    txtSerie->setEditText(QString());
    auto c = cn().query(
        QStringLiteral("SELECT COALESCE(SERIE, '') AS SERIE FROM CLAFIEL WHERE SUCURSAL = ? "
                       "AND TIPO_DOCUMENTO = 'Nominas'"),
        {cmbsucursal->currentText()});
    while (c.next()) {
        const QString s = c.text(0);
        txtSerie->addItem(s.trimmed().isEmpty() ? QStringLiteral(" ") : s);
    }
    txtSerie->setCurrentIndex(-1);
    txtSerie->setEditText(QString());
}

// Answers false on the first empty value, branch before series, colouring that box and showing a
// warning; only emptiness is checked here.
bool frmImportacionDatos::ValidaSucursalSerie() {
    if (cmbsucursal->currentText().isEmpty()) {
        pintaFondo(cmbsucursal, kFaltante);
        caja(QStringLiteral("Seleccione una Sucursal para realizar la Importación de Documentos."),
             {}, platform::Icon::Warning);
        return false;
    }
    if (txtSerie->currentText().isEmpty()) {
        pintaFondo(txtSerie, kFaltante);
        caja(QStringLiteral(
                 "Seleccione un Tipo de Serie para realizar la Importación de Documentos."),
             {}, platform::Icon::Warning);
        return false;
    }
    return true;
}

// The answer is inverted: true means the check failed and a box was shown, false that the series
// exists for this branch with Nominas. On success serieGuardada_ keeps the series as stored, for
// the certificate and sealing-material checks.
bool frmImportacionDatos::ValidaCampoDocumento() {
    // Cleared first, so a failed check leaves no series from an earlier run.
    serieGuardada_.clear();
    auto c = cn().query(
        QStringLiteral("SELECT COALESCE(SERIE, '') AS SERIE FROM CLAFIEL WHERE SUCURSAL = ? "
                       "AND TIPO_DOCUMENTO = 'Nominas' AND SERIE = ?"),
        {cmbsucursal->currentText().trimmed(), txtSerie->currentText().trimmed()});
    if (!c.next()) {
        // A series that cannot be read is not a series missing: the server out of reach says so.
        if (!c.ok())
            caja(c.error(), kDatos, platform::Icon::Critical);
        else
            caja(QStringLiteral(
                     "No hay Información en Foliación con esta Serie para poder Timbrar."),
                 {}, platform::Icon::None);
        return true;
    }
    serieGuardada_ = c.text(0);
    return false;
}

// Start folder: the folder of the name already typed when it exists, else the last chosen folder,
// else the user's home.
void frmImportacionDatos::cmdArchivo_Click() {
    if (!ValidaSucursalSerie()) return;
    QString carpeta = ultimaCarpeta();
    const QFileInfo actual(txtNomArchivo->text().trimmed());
    if (!actual.fileName().isEmpty() && actual.dir().exists()) carpeta = actual.absolutePath();
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) carpeta = QDir::homePath();
    const QString elegido = platform::prompt().openFile(
        QString(), carpeta,
        QStringLiteral("Libros de Excel (*.xls *.xlsx *.XLS *.XLSX);;Todos los archivos (*)"));
    if (elegido.isEmpty()) return;  // cancelled: the earlier name stays
    txtNomArchivo->setText(QDir::toNativeSeparators(elegido));
    // Remembered for the next open dialog and for the template's save dialog.
    ultimaCarpeta() = QFileInfo(elegido).absolutePath();
}

// Opens the template's address in the browser when the server yields a valid one; otherwise offers
// to write a blank workbook through EscribePlantillaImportacion.
void frmImportacionDatos::cmdDescargarPlantillas_Click() {
    const QUrl direccion = Mod_Descargar_Plantilla::DireccionEnServidorPlantillas(
        QStringLiteral("/templates/CFDI4.0/PlantillaImportacionFacturasCFDi_V4.0.xls"));
    if (direccion.isValid()) {
        QDesktopServices::openUrl(direccion);
        return;
    }
    // No template host: the blank workbook is written where the operator says.
    const QString ruta = platform::prompt().saveFile(
        QStringLiteral("Guardar la plantilla de importación"),
        QDir(ultimaCarpeta().isEmpty() ? QDir::homePath() : ultimaCarpeta())
            .filePath(QStringLiteral("PlantillaImportacionNomina.xlsx")),
        QStringLiteral("Libro de Excel (*.xlsx)"));
    if (ruta.isEmpty()) return;
    QString error;
    if (import::EscribePlantillaImportacion(ruta, &error))
        caja(QStringLiteral("La plantilla se guardó en %1").arg(QDir::toNativeSeparators(ruta)),
             kDatos);
    else
        caja(QStringLiteral("No se pudo guardar la plantilla: %1").arg(error), kDatos,
             platform::Icon::Critical);
}

void frmImportacionDatos::Command2_Click() { close(); }

// Checks only the name and its extension, which must match one in the list case by case:
// "Nomina.XLSX" passes, "Nomina.Xlsx" gets the box. The sheet, branch, series and certificate
// checks come later, in ImportaNominasExcel.
void frmImportacionDatos::CmdGenerar_Click() {
    // Nothing starts while a run is going.
    if (corriendo_) return;
    if (txtNomArchivo->text().isEmpty()) {
        caja(QStringLiteral("Se debe especificar el nombre del Archivo"), kDatos);
        CmdGenerar->setEnabled(true);
        return;
    }
    const QString extension = Extraer(txtNomArchivo->text(), QLatin1Char('.'));
    if (extension == QLatin1String("TXT") || extension == QLatin1String("txt") ||
        extension == QLatin1String("Txt"))
        return;  // a text file is not imported
    static const QStringList kLibros = {QStringLiteral("xlsm"), QStringLiteral("xls"),
                                        QStringLiteral("XLS"),  QStringLiteral("Xls"),
                                        QStringLiteral("xlsx"), QStringLiteral("XLSX")};
    if (!kLibros.contains(extension)) {
        caja(QStringLiteral("Debe Cargar un archivo con extension xls o txt"), {},
             platform::Icon::None);
        return;
    }
    ListStatus->clear();
    ImportaNominasExcel();
}

// Turns every input and action on or off together; the mail button stays disabled either way.
void frmImportacionDatos::habilita(bool si) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmbsucursal, txtSerie, cmbDocumento, txtNomArchivo,
                                         cmdArchivo, cmdDescargarPlantillas, CmdGenerar, Command2})
        w->setEnabled(si);
    CmdEnviarDocumentos->setEnabled(false);
}

// Builds the callbacks a run reports through: status lines to ListStatus, progress to barraAvance,
// a pump that repaints, and stamping through TimbraMultiPac with this session's RFC, machine name
// and the services' waiting hook.
importacion::ServiciosCorrida frmImportacionDatos::servicios() {
    importacion::ServiciosCorrida s;
    s.limpiaEstatus = [this] { ListStatus->clear(); };
    s.agregaEstatus = [this](const QString& l) { AgregaEstatus(l); };
    s.avance = [this](int hechos, int total) {
        // A total of zero still gives a maximum of 1, so the bar reads "0 de 1" instead of turning
        // into an empty range.
        barraAvance->setMaximum(std::max(total, 1));
        barraAvance->setValue(hechos);
        barraAvance->setVisible(true);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Two workers where the machine has the processors: stamping one receipt while another is
    // sealed and printed. The window keeps repainting while it waits for them.
    s.trabajadores = importacion::TrabajadoresPorOmision();
    s.atiende = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // The stamping done on this thread (a run of one document, a share no worker took) waits
    // under the program's window; a worker's requests run in place.
    const auto& sesion = shell::session();
    // Built once and copied into the stamping lambda, so each stamping call reuses these values.
    const stamping::Estacion estacion{sesion.sRFCRegistrado, sesion.sNombrePc,
                                      servicios_.EsperaPac};
    s.timbra = [estacion](platform::db::Connection& cn, const QString& ruta, const QString& serie,
                          long long folio) {
        return stamping::TimbraMultiPac(cn, ruta, serie, folio, estacion);
    };
    return s;
}

// Answers true only when no run is pending, so the caller may go on; every other way out
// (finished, abandoned, cancelled or locked out) answers false and the caller stops.
bool frmImportacionDatos::atiendeCorridaPendiente() {
    if (!importacion::HayCorridaPendiente(cn())) return true;
    // Held for the choice, so that no other session takes the run meanwhile; a live holder is
    // running it now, and it is that session's to end. One that cannot be taken may be held
    // unseen: nothing is offered.
    schema::StagingTablesLock candado(cn());
    if (!candado.tryLock()) {
        caja(candado.heldElsewhere()
                 ? QStringLiteral("Otra sesión está generando una importación de nómina con esta "
                                  "empresa. Espere a que "
                                  "termine para importar otro archivo; desde aquí no se puede "
                                  "terminar ni abandonar.")
                 : QStringLiteral("No se pudo apartar la importación pendiente (%1); no se "
                                  "terminó ni se abandonó nada.")
                       .arg(candado.error()),
             kDatos, platform::Icon::Warning);
        return false;
    }
    // Counts read while the lock is held, so they describe the very run that a Yes would finish.
    const auto p = importacion::DescribeCorridaPendiente(cn());
    const auto r = platform::prompt().message(
        QStringLiteral(
            "Hay una importación que no terminó: %1 documentos, %2 guardados, %3 por generar.\n\n"
            "Sí: terminarla ahora (los documentos guardados se generan y timbran; ninguno se "
            "timbra dos veces).\n"
            "No: abandonarla (los renglones sin guardar se descartan; los documentos guardados "
            "quedan en "
            "Documentos).\nCancelar: no hacer nada por ahora.\n\n"
            "No se puede importar otro archivo hasta terminarla o abandonarla.")
            .arg(p.documentos)
            .arg(p.guardados)
            .arg(p.porGenerar),
        kDatos, platform::Icon::Question, platform::Buttons::YesNoCancel);
    if (r == platform::Answer::Yes) {
        // Controls off and corriendo_ set for the run; the lock is passed in and released before
        // the outcome is reported, so no box keeps it held.
        habilita(false);
        corriendo_ = true;
        ListStatus->clear();
        resultado = importacion::TerminaCorridaPendiente(cn(), servicios(), &candado);
        candado.unlock();
        corriendo_ = false;
        if (!resultado.ok)
            caja(QStringLiteral("No se pudo terminar la importación pendiente: %1")
                     .arg(resultado.error),
                 kDatos, platform::Icon::Critical);
        else
            finDeCorrida(0);
        // The file name stays, since no workbook was read on this path.
        cierre(false);
        return false;
    }
    // Cancel does nothing further; the run stays pending for the next offer.
    if (r == platform::Answer::No) {
        QString error;
        if (!importacion::AbandonaCorridaPendiente(cn(), &error, &candado))
            caja(QStringLiteral("No se pudo abandonar la importación pendiente: %1").arg(error),
                 kDatos, platform::Icon::Critical);
        else
            caja(QStringLiteral("La importación pendiente se abandonó; puede importar el archivo."),
                 kDatos);
    }
    return false;
}

// Runs one import: the pending run first, then the form checks, the series and certificate checks,
// the lock, both sheet loads and the join in one transaction, and, when rows were joined, the
// generation. Every way out after habilita(false) turns the controls back on.
void frmImportacionDatos::ImportaNominasExcel() {
    // Resets the run's counters and report before anything else.
    corrida.IniciaCorrida();
    if (!atiendeCorridaPendiente()) return;
    habilita(false);
    if (cmbDocumento->currentText().isEmpty()) {
        caja(QStringLiteral("Se debe especificar el nombre de la Hoja en Excel"), kDatos);
        habilita(true);
        return;
    }
    if (cmbsucursal->currentText().isEmpty()) {
        caja(QStringLiteral("Se debe especificar el número de Sucursal"), kDatos);
        habilita(true);
        return;
    }
    // A sheet other than Exporta ends here with the controls back on and the file name cleared.
    if (cmbDocumento->currentText() != QLatin1String("Exporta")) {
        cierre(true);
        return;
    }
    // A failed series or certificate check leaves the file name for another try; so does a
    // series this session cannot seal with, before anything is staged.
    if (ValidaCampoDocumento() || seal::VerificaVigenciaCertificado(serieGuardada_) ||
        seal::VerificaMaterialSerie(serieGuardada_)) {
        habilita(true);
        return;
    }

    // Held from here until the unlock near the end, so no other session stages or generates
    // meanwhile; the same lock is checked inside the transaction and handed to generation.
    schema::StagingTablesLock candado(cn());
    if (!candado.tryLock()) {
        caja(candado.heldElsewhere()
                 ? QStringLiteral(
                       "Otra importación de nómina está en curso con esta empresa. Espere a que "
                       "termine e inténtelo de nuevo; no se leyó el archivo.")
                 : QStringLiteral("No se pudo apartar la importación de nómina (%1); no se leyó el "
                                  "archivo.")
                       .arg(candado.error()),
             kDatos, platform::Icon::Warning);
        habilita(true);
        return;
    }
    corriendo_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QString ruta = txtNomArchivo->text().trimmed();
    const QString sucursal = cmbsucursal->currentText().trimmed();
    const QString serie = txtSerie->currentText().trimmed();
    // perdido marks a lock found lost inside the transaction; it skips the staging cleanup and the
    // report lines below.
    bool exportaBien = false, exporta2Bien = false, perdido = false;
    import::UnionHojas union_;
    {
        // Both loads and the join are one transaction: all staged, or nothing.
        CajasDiferidas cajas;
        const bool enTransaccion = cn().begin();
        // Each load signals success by leaving opi at 1, so it is reset before each; any other
        // value counts as a failed load.
        corrida.opi = 0;
        corrida.ValidaHojaExporta(cn(), ruta, sucursal, serie);
        exportaBien = corrida.opi == 1;
        corrida.opi = 0;
        corrida.ValidaHojaExporta2(cn(), ruta);
        exporta2Bien = corrida.opi == 1;
        // The join runs only when both loads succeeded inside an open transaction; otherwise
        // union_ keeps its default-constructed state.
        if (enTransaccion && exportaBien && exporta2Bien) union_ = import::UneHojasImportadas(cn());
        // Its file removed or replaced meanwhile (on the server, its session ended), another
        // session may hold the staging tables now: nothing of this run is written. Asked inside
        // the transaction.
        perdido = enTransaccion && !candado.held(cn());
        if (perdido) union_.ok = false;
        // A failed commit is rolled back and turned into a join failure carrying the connection's
        // error.
        if (union_.ok) {
            if (!cn().commit()) {
                union_.ok = false;
                union_.error = cn().lastError();
                cn().rollback();
            }
        } else if (enTransaccion) {
            cn().rollback();
        }
        // Skipped when the lock was lost, because another session may own the staging tables by
        // then.
        if (!perdido && (!union_.ok || union_.unidos == 0)) {
            // Nothing half-staged, nor a run left with nothing to generate, stays for a later run.
            for (const char* t : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
                cn().exec(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        }
        // Held boxes appear first; the failure boxes below go straight to the prompt now restored.
        cajas.muestra();
        // At most one of these failures is reported, in this order; a load that failed with the
        // transaction open and the lock kept gets no box here.
        if (!enTransaccion)
            caja(QStringLiteral("No se pudo iniciar la importación: %1").arg(cn().lastError()),
                 kDatos, platform::Icon::Critical);
        else if (perdido)
            caja(cn().isServer()
                     ? QStringLiteral("La importación se detuvo: la sesión del servidor que "
                                      "guardaba el bloqueo de la importación terminó mientras se "
                                      "leía el libro y otra sesión puede haberla tomado; no se "
                                      "guardó nada del archivo. Inténtelo de nuevo cuando no haya "
                                      "otra importación en curso.")
                     : QStringLiteral("La importación se detuvo: el archivo de bloqueo de la "
                                      "importación se borró o se reemplazó mientras se leía el "
                                      "libro y otra sesión puede haberla tomado; no se guardó "
                                      "nada del archivo. Inténtelo de nuevo cuando no haya otra "
                                      "importación en curso."),
                 kDatos, platform::Icon::Critical);
        else if (exportaBien && exporta2Bien && !union_.ok)
            caja(QStringLiteral("Ocurrio un error intentelo mas tarde\n\nNo se pudieron unir las "
                                "hojas Exporta y "
                                "Exporta2: %1")
                     .arg(union_.error),
                 kDatos, platform::Icon::Critical);
    }
    // Recorded even when the join failed, for the totals box.
    corrida.totalduplicados = union_.duplicados;
    if (!perdido && union_.duplicados > 0) {
        agregaAlReporte(
            QStringLiteral("RFC repetido en el libro; sus renglones no se generaron: %1")
                .arg(union_.rfcsDuplicados.join(QStringLiteral(", "))));
    }

    if (!perdido)
        for (const QString& linea : union_.sinPareja) agregaAlReporte(linea);

    // Three endings: a lost lock shows nothing more; joined rows go to generation and its count;
    // no rows joined shows only the totals.
    if (perdido) {
        QApplication::restoreOverrideCursor();
    } else if (union_.ok && union_.unidos > 0) {
        resultado = generacion(cn(), servicios(), &candado);
        if (!resultado.ok)
            caja(QStringLiteral("No se pudo generar la nómina importada: %1").arg(resultado.error),
                 kDatos, platform::Icon::Critical);
        txtNomArchivo->clear();
        QApplication::restoreOverrideCursor();
        // union_.sinRecibo is passed on as the count of documents with errors.
        finDeCorrida(union_.sinRecibo);
    } else {
        QApplication::restoreOverrideCursor();
        totales();
    }
    // Released before the report dialog, so no other session waits while the operator reads it.
    candado.unlock();
    corriendo_ = false;
    // After a generation finDeCorrida has already shown and cleared the report, so this call finds
    // it empty and returns.
    muestraReporte();
    cierre(true);
}

// totalregistros comes from the loads and totalduplicados from the join.
void frmImportacionDatos::totales() {
    caja(QStringLiteral("Total Documentos:  %1\nTotal Documentos Duplicados:  %2")
             .arg(corrida.totalregistros)
             .arg(corrida.totalduplicados),
         kDocumentos);
}

// Shows the counts, adds every line not starting "Documento Timbrado OK!" to the report, shows it,
// then clears it. When the result lists at least one document to send and the services give a
// mailing hook, the hook opens with the run's legend.
void frmImportacionDatos::finDeCorrida(int conErrores) {
    caja(importacion::ConteoCorrida(resultado, conErrores), kDocumentos);
    // Every document that gave no receipt, with its reason whole.
    for (const QString& linea : resultado.lineas)
        if (!linea.startsWith(QLatin1String("Documento Timbrado OK!"))) agregaAlReporte(linea);
    muestraReporte();
    corrida.Mensaje.clear();
    corrida.Entradas.clear();
    if (resultado.NumListaEnvio() >= 1 && servicios_.AbreEnvioDelDia)
        servicios_.AbreEnvioDelDia(importacion::LeyendaEnvio(resultado, conErrores));
}

// Sizes the report to its widest line and its line count plus frame, document margins and scroll
// bar, at least 360 by 160 and at most nine tenths of the screen. With 10 lines of 15 px spacing
// and a margin of 30, the height is 150 + 30 + 80 = 260.
QSize TamanoReporte(const QPlainTextEdit& texto, const QSize& pantalla) {
    const QFontMetrics fm(texto.font());
    const QStringList lineas = texto.toPlainText().split(QLatin1Char('\n'));
    int ancho = 0;
    for (const QString& linea : lineas) ancho = std::max(ancho, fm.horizontalAdvance(linea));
    const int barra = texto.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int margen =
        2 * (texto.frameWidth() + static_cast<int>(texto.document()->documentMargin())) + barra;
    // The dialog's own margins and its row of buttons.
    QSize tamano(ancho + margen + 40,
                 static_cast<int>(lineas.size()) * fm.lineSpacing() + margen + 80);
    tamano = tamano.expandedTo(QSize(360, 160));
    // An invalid size, given when the window has no screen, leaves the upper bound off.
    if (pantalla.isValid())
        tamano = tamano.boundedTo(QSize(pantalla.width() * 9 / 10, pantalla.height() * 9 / 10));
    return tamano;
}

// Each line is kept twice: ended by CRLF in Mensaje, and as an entry for the dialog's one-per-line
// view.
void frmImportacionDatos::agregaAlReporte(const QString& linea) {
    corrida.Mensaje += linea + QStringLiteral("\r\n");
    corrida.Entradas << linea;
}

void frmImportacionDatos::muestraReporte() {
    // Nothing is shown when the report is empty or only blanks.
    if (corrida.Mensaje.trimmed().isEmpty()) return;
    QDialog d(this);
    d.setObjectName(QStringLiteral("ReporteImportacion"));
    d.setWindowTitle(QStringLiteral("Reporte de la Importación"));
    auto* l = new QVBoxLayout(&d);
    auto* texto = new QPlainTextEdit(&d);
    texto->setObjectName(QStringLiteral("txtReporte"));
    texto->setReadOnly(true);
    // Selectable by mouse and keyboard, so the operator can copy any part of it.
    texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    texto->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One entry a line; a report with no entries of its own shows its text as built.
    QStringList entradas;
    // Entries are trimmed and blank ones dropped before joining.
    for (const QString& e : std::as_const(corrida.Entradas))
        if (!e.trimmed().isEmpty()) entradas << e.trimmed();
    texto->setPlainText(entradas.isEmpty() ? corrida.Mensaje : entradas.join(QLatin1Char('\n')));
    l->addWidget(texto);
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok, &d);
    auto* copiar = b->addButton(QStringLiteral("Copiar"), QDialogButtonBox::ActionRole);
    copiar->setObjectName(QStringLiteral("cmdCopiarReporte"));
    // Copies the text as shown, which is the trimmed entries when there are any.
    connect(copiar, &QPushButton::clicked, texto,
            [texto] { QApplication::clipboard()->setText(texto->toPlainText()); });
    connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    l->addWidget(b);
    d.resize(TamanoReporte(*texto, screen() ? screen()->availableGeometry().size() : QSize()));
    platform::prompt().showModal(&d);
}

// Puts the window back for a new import: controls on, progress hidden, send list cleared; the file
// name is cleared only when asked, which the pending-run path does not ask.
void frmImportacionDatos::cierre(bool limpiaArchivo) {
    habilita(true);
    barraAvance->setVisible(false);
    if (limpiaArchivo) txtNomArchivo->clear();
    cmdArchivo->setFocus();
    resultado.ListaEnvio.clear();
}
