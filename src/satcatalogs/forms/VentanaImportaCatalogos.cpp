#include "satcatalogs/forms/VentanaImportaCatalogos.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "satcatalogs/CatalogoExcel.h"
#include "satcatalogs/Mod_Descargar_Plantilla.h"

namespace {

// Title of the boxes that ask for missing input. kTolvex titles the boxes that report an import's
// result.
const QString kDatos = QStringLiteral("Importación de Datos");
const QString kTolvex = QStringLiteral("TOLVEXCFDI");

// Every box here is informational with a single OK button; only the text and the title change.
void caja(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, platform::Icon::Information, platform::Buttons::Ok);
}

// Auto-default is off, so a button that takes the focus does not become the default button.
QPushButton* boton(const char* nombre, const QString& texto, QStyle::StandardPixmap icono,
                   QWidget* padre) {
    auto* b = new QPushButton(padre->style()->standardIcon(icono), texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(false);
    return b;
}

// Changes only this label's copy of the font, so other widgets keep their weight.
QLabel* negrita(const char* nombre, const QString& texto, QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// The folder the open dialog starts in: the last workbook's, else the user's home.
QString& ultimaCarpeta() {
    // Static, so every window of this kind in the process shares it; it stays empty until the
    // first pick.
    static QString c;
    return c;
}

// Removes only spaces at the two ends, not tabs or line breaks: "  a b  " becomes "a b", while
// "\ta " becomes "\ta".
QString sinBlancos(QString s) {
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

}  // namespace

// Builds, top to bottom, the optional download row, the framed grid of inputs, and the footer with
// the notice, "Salir" and the optional progress bar.
VentanaImportaCatalogos::VentanaImportaCatalogos(Forma forma, QWidget* parent)
    : QWidget(parent), forma_(std::move(forma)) {
    setWindowTitle(forma_.titulo);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);

    auto* raiz = new QVBoxLayout(this);
    if (forma_.plantilla) {
        cmdDescargarPlantilla =
            boton("cmdDescargarPlantilla", QStringLiteral("Descargar Plantilla"),
                  QStyle::SP_ArrowDown, this);
        // The button works only when a template address is configured; otherwise its tooltip names
        // the setting to fill in.
        const bool hayServidor = Mod_Descargar_Plantilla::DireccionPlantilla().isValid();
        cmdDescargarPlantilla->setEnabled(hayServidor);
        cmdDescargarPlantilla->setToolTip(
            hayServidor
                ? QStringLiteral("Abre la plantilla de catálogos CFDI 4.0 en el navegador.")
                : QStringLiteral("No hay servidor de la plantilla: indíquelo en el ajuste %1.")
                      .arg(QLatin1String(Mod_Descargar_Plantilla::kAjustePlantilla)));
        auto* fila = new QHBoxLayout;
        fila->addStretch();
        fila->addWidget(cmdDescargarPlantilla);
        raiz->addLayout(fila);
        connect(cmdDescargarPlantilla, &QPushButton::clicked, this,
                &VentanaImportaCatalogos::cmdDescargarPlantilla_Click);
    }

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    auto* g = new QGridLayout(Frame1);
    Label1 = negrita("Label1", QStringLiteral("Archivo Excel:"), Frame1);
    txtArchivoExcel = new QLineEdit(Frame1);
    txtArchivoExcel->setObjectName(QStringLiteral("txtArchivoExcel"));
    txtArchivoExcel->setMinimumWidth(330);
    cmdCargar = boton("cmdCargar", QStringLiteral("Buscar"), QStyle::SP_DirOpenIcon, Frame1);
    Label2 = negrita("Label2", QStringLiteral("Catálogo a Importar:"), Frame1);
    cmbCatalogos = new QComboBox(Frame1);
    // Each window's box keeps its own objectName, taken from the Forma.
    cmbCatalogos->setObjectName(forma_.nombreCombo);
    // Editable with NoInsert: a typed name is imported as written but never added to the list.
    cmbCatalogos->setEditable(true);
    cmbCatalogos->setInsertPolicy(QComboBox::NoInsert);
    cmbCatalogos->addItems(forma_.lista);
    cmbCatalogos->setMaxVisibleItems(16);
    // Starts with no selection and empty text, so "Importar" asks for a catalogue until one is
    // picked or typed.
    cmbCatalogos->setCurrentIndex(-1);
    cmbCatalogos->setEditText(QString());
    cmdImportar =
        boton("cmdImportar", QStringLiteral("Importar"), QStyle::SP_DialogApplyButton, Frame1);
    chkTodos = new QCheckBox(QStringLiteral("Importar Todos"), Frame1);
    chkTodos->setObjectName(QStringLiteral("chkTodos"));
    chkTodos->setChecked(false);
    // When hidden the box stays unchecked, so cmdImportar_Click never takes the whole-list path in
    // that window.
    chkTodos->setVisible(forma_.todosVisible);
    g->addWidget(Label1, 0, 0, 1, 2);
    g->addWidget(txtArchivoExcel, 1, 0);
    g->addWidget(cmdCargar, 1, 1);
    g->addWidget(Label2, 2, 0, 1, 2);
    g->addWidget(cmbCatalogos, 3, 0);
    g->addWidget(cmdImportar, 3, 1);
    g->addWidget(chkTodos, 4, 0);
    raiz->addWidget(Frame1);

    auto* pie = new QGridLayout;
    Label3 = new QLabel(
        QStringLiteral("La importación de algunos catálogos puede demorar varios minutos. "
                       "Por favor no interrumpa el proceso."),
        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    cmdSalir = boton("cmdSalir", QStringLiteral("Salir"), QStyle::SP_DialogCloseButton, this);
    pie->addWidget(Label3, 0, 0);
    pie->addWidget(cmdSalir, 0, 1, Qt::AlignTop);
    if (forma_.barra) {
        PBStatus = new QProgressBar(this);
        PBStatus->setObjectName(QStringLiteral("PBStatus"));
        PBStatus->setVisible(false);
        pie->addWidget(PBStatus, 1, 0);
    }
    pie->setColumnStretch(0, 1);
    raiz->addLayout(pie);

    connect(cmdCargar, &QPushButton::clicked, this, &VentanaImportaCatalogos::cmdCargar_Click);
    connect(cmdImportar, &QPushButton::clicked, this, &VentanaImportaCatalogos::cmdImportar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &VentanaImportaCatalogos::cmdSalir_Click);

    // Fixed border: the size its contents need, with room for the progress bar.
    if (PBStatus) PBStatus->setVisible(true);
    // The bar is shown while the size is measured, so the fixed size leaves room for its row; it
    // is hidden again right after.
    adjustSize();
    setFixedSize(sizeHint());
    if (PBStatus) PBStatus->setVisible(false);
}

// The MDI frame exists only once the window is placed in the main window, so its flags are set
// when the parent changes.
bool VentanaImportaCatalogos::event(QEvent* e) {
    // Inside the main window the frame keeps the fixed border: a close box, no minimise or
    // maximise.
    if (e->type() == QEvent::ParentChange)
        if (auto* marco = qobject_cast<QMdiSubWindow*>(parentWidget()))
            marco->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    return QWidget::event(e);
}

// Reads the address again at click time rather than trusting the state the button had when built.
void VentanaImportaCatalogos::cmdDescargarPlantilla_Click() {
    const QUrl direccion = Mod_Descargar_Plantilla::DireccionPlantilla();
    if (direccion.isValid()) QDesktopServices::openUrl(direccion);
}

// Start folder, in order: the folder of the typed path when it names a file in an existing folder,
// else the last folder used, else home. Typing "C:/x/a.xlsx" with C:/x present opens the dialog in
// C:/x.
void VentanaImportaCatalogos::cmdCargar_Click() {
    QString carpeta = ultimaCarpeta();
    const QFileInfo actual(sinBlancos(txtArchivoExcel->text()));
    if (!actual.fileName().isEmpty() && actual.dir().exists()) carpeta = actual.absolutePath();
    if (carpeta.isEmpty() || !QDir(carpeta).exists()) carpeta = QDir::homePath();
    // An empty result means the dialog was cancelled.
    const QString elegido = platform::prompt().openFile(QString(), carpeta, QString());
    if (elegido.isEmpty()) return;  // cancelled: the earlier name stays
    txtArchivoExcel->setText(QDir::toNativeSeparators(elegido));
    // Remembered for the next "Buscar" in any of these windows.
    ultimaCarpeta() = QFileInfo(elegido).absolutePath();
}

void VentanaImportaCatalogos::cmdImportar_Click() {
    // Both trimmed values are written back, so the boxes show exactly what gets imported.
    const QString ruta = sinBlancos(txtArchivoExcel->text());
    txtArchivoExcel->setText(ruta);
    const QString nombre = sinBlancos(cmbCatalogos->currentText());
    cmbCatalogos->setEditText(nombre);
    if (ruta.isEmpty()) {
        caja(QStringLiteral("Se debe especificar el nombre del Archivo."), kDatos);
        return;
    }
    // A link or a pipe at the name is told once here, not once for each catalogue.
    bool negado = false;
    // Only a name that existeArchivo refuses stops here; a plain false without negado still goes
    // on to the importer.
    if (!satcatalogs::pasos::existeArchivo(ruta, &negado) && negado) return;
    // The whole-list run needs only the path, so it is checked before the catalogue name is
    // required.
    if (chkTodos->isChecked()) {
        importaTodos(ruta);
        return;
    }
    if (nombre.isEmpty()) {
        caja(QStringLiteral("Se debe especificar el Catálogo a importar."), kDatos);
        return;
    }
    // Inputs are disabled and the cursor changed before the callback, then restored in reverse
    // order; the callback's result alone picks the message.
    habilita(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = forma_.importa(ruta, nombre);
    QApplication::restoreOverrideCursor();
    habilita(true);
    caja(ok ? QStringLiteral("Catálogo Importado Exitosamente.")
            : QStringLiteral("No se pudo realizar la importación del Catálogo."),
         kTolvex);
}

// Runs every entry of the box, not the typed text, in list order, and sorts each name into success
// or failure by the callback's result.
void VentanaImportaCatalogos::importaTodos(const QString& ruta) {
    QStringList importados, erroneos;
    const int total = cmbCatalogos->count();
    habilita(false);
    if (PBStatus) {
        PBStatus->setRange(0, total);
        PBStatus->setValue(0);
        PBStatus->setVisible(true);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (int i = 0; i < total; ++i) {
        // The bar is set before each import, so it shows the one in progress: with 16 entries the
        // third import shows 3 of 16.
        if (PBStatus) PBStatus->setValue(i + 1);
        // Selects the entry so the box shows which catalogue is running; the last one stays
        // selected afterwards.
        cmbCatalogos->setCurrentIndex(i);
        const QString nombre = cmbCatalogos->itemText(i);
        // Painted now without letting input in: the run holds the window until it ends.
        repaint();
        (forma_.importa(ruta, nombre) ? importados : erroneos) << nombre;
    }
    QApplication::restoreOverrideCursor();
    if (PBStatus) PBStatus->setVisible(false);
    habilita(true);
    // An empty list prints as "0": with A and B imported and none failing, the box reads
    // "…correctamente: A, B. " and then "…erroneos: 0. ".
    const QString si =
        importados.isEmpty() ? QStringLiteral("0") : importados.join(QStringLiteral(", "));
    const QString no =
        erroneos.isEmpty() ? QStringLiteral("0") : erroneos.join(QStringLiteral(", "));
    caja(QStringLiteral("Cátalogos importados correctamente: ") + si + QStringLiteral(". ") +
             QStringLiteral("\r\n") + QStringLiteral("Catálogos erroneos: ") + no +
             QStringLiteral(". "),
         kTolvex);
}

// Covers every input, "Salir" included; widgets the Forma left out are null and skipped. On
// re-enabling, the download button again depends on a valid template address.
void VentanaImportaCatalogos::habilita(bool si) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cmdDescargarPlantilla, txtArchivoExcel, cmdCargar,
                                         cmbCatalogos, cmdImportar, chkTodos, cmdSalir})
        if (w)
            w->setEnabled(si && (w != cmdDescargarPlantilla ||
                                 Mod_Descargar_Plantilla::DireccionPlantilla().isValid()));
}

// Handled like the close box.
void VentanaImportaCatalogos::cmdSalir_Click() { close(); }
