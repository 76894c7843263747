// The export dialog.
#include "printing/forms/frmDestinoExportar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "printing/DestinoExportar.h"

namespace {

// The dialog deletes itself on close, and QPointer then reads null, so the next Muestra builds a
// new dialog.
QPointer<frmDestinoExportar> instancia;
// The file dialog opens where the operator last chose a file.
QString ultimaRuta;

// The buddy lets the label's & shortcut move focus to its field.
QLabel* etiqueta(const QString& texto, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(texto, parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// The box only aligns and narrows the text. btnOK_Click turns it into a number through
// ValorEntero.
QLineEdit* numero(const QString& nombre, const QString& texto, QWidget* parent) {
    auto* e = new QLineEdit(texto, parent);
    e->setObjectName(nombre);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(80);
    return e;
}

QCheckBox* casilla(const QString& nombre, const QString& texto, bool marcada, QWidget* parent) {
    auto* c = new QCheckBox(texto, parent);
    c->setObjectName(nombre);
    c->setChecked(marcada);
    return c;
}

QComboBox* lista(const QString& nombre, const QStringList& items, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(nombre);
    c->addItems(items);
    c->setEditable(false);
    return c;
}

}  // namespace

// Returns null when no export dialog is open.
frmDestinoExportar* frmDestinoExportar::Instancia() { return instancia; }

// At most one dialog exists at a time, and Form_Load runs only when it is first built. A reopened
// dialog keeps the user's previous choices and only gets the new report.
frmDestinoExportar* frmDestinoExportar::Muestra(
    const std::shared_ptr<platform::report::Report>& reporte) {
    if (!instancia) {
        // The active window, usually the viewer that asked, becomes the parent.
        instancia = new frmDestinoExportar(QApplication::activeWindow());
        instancia->Form_Load();
    }
    // The report is held weakly and read through lock. If the report is gone by the time OK is
    // pressed, OK does nothing.
    instancia->Reporte = reporte;
    instancia->show();
    instancia->raise();
    instancia->activateWindow();
    return instancia;
}

// Forwards to printing::ChangeFileExtension with the same arguments.
QString frmDestinoExportar::ChangeFileExtension(const QString& fileName, const QString& extension,
                                                bool addIfMissing) {
    return printing::ChangeFileExtension(fileName, extension, addIfMissing);
}

// Builds a banner, the format list and a stack with one options panel per format in the list's
// order, plus an empty seventh panel. btnOK_Click casts the list index to FormatoExportar, so the
// list, the panels and that enum must keep the same order.
frmDestinoExportar::frmDestinoExportar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmDestinoExportar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Exportar"));
    setModal(false);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 8);
    auto* banner = new QWidget(this);
    banner->setAutoFillBackground(true);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    banner->setPalette(pal);
    auto* bl = new QVBoxLayout(banner);
    auto* titulo = new QLabel(QStringLiteral("Exportar el Reporte"), banner);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    titulo->setFont(f);
    bl->addWidget(titulo);
    bl->addWidget(
        new QLabel(QStringLiteral("Seleccionar las opciones del archivo a exportar"), banner));
    raiz->addWidget(banner);

    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(12, 8, 12, 0);
    cboExportFormat_ = lista(
        QStringLiteral("cboExportFormat"),
        {QStringLiteral("Rich Text Format (RTF)"), QStringLiteral("Portable Document Format (PDF)"),
         QStringLiteral("HTML"), QStringLiteral("Microsoft Excel Worksheet (XLS)"),
         QStringLiteral("Tagged Image Format (TIF)"), QStringLiteral("Text")},
        this);
    // No format is chosen at first, so the empty panel stays shown until one is.
    cboExportFormat_->setCurrentIndex(-1);
    cuerpo->addWidget(etiqueta(QStringLiteral("&Formato Destino:"), cboExportFormat_, this));
    cuerpo->addWidget(cboExportFormat_);
    opciones_ = new QStackedWidget(this);
    cuerpo->addWidget(etiqueta(QStringLiteral("&Opciones:"), opciones_, this));
    cuerpo->addWidget(opciones_, 1);
    raiz->addLayout(cuerpo, 1);

    // The tooltips are indexed by panel. HTML, at 2, has none because its panel takes a file
    // prefix and has no browse button.
    const char* tips[] = {
        "Seleccionar el Archivo", "Seleccionar el Archivo", nullptr,
        "Seleccionar Archivo",    "Seleccionar el Archivo", "Seleccionar Archivo"};
    // Each panel's row 0 holds its file name field, so txtFilename_[i] belongs to format i.
    for (int i = 0; i < 6; ++i) {
        auto* p = new QWidget(opciones_);
        p->setObjectName(QStringLiteral("picOptions%1").arg(i));
        auto* g = new QGridLayout(p);
        txtFilename_[i] = new QLineEdit(p);
        txtFilename_[i]->setObjectName(QStringLiteral("txtFilename%1").arg(i));
        g->addWidget(
            etiqueta(i == 2 ? QStringLiteral("Prefijo  Archivo:") : QStringLiteral("Archivo:"),
                     txtFilename_[i], p),
            0, 0);
        g->addWidget(txtFilename_[i], 0, 1, 1, 3);
        if (i != 2) {
            auto* b = new QPushButton(QStringLiteral("..."), p);
            b->setObjectName(QStringLiteral("btnBrowse%1").arg(i));
            b->setToolTip(QString::fromUtf8(tips[i]));
            b->setMaximumWidth(32);
            b->setAutoDefault(false);
            g->addWidget(b, 0, 4);
            // i is captured by value so each button opens the chooser for its own panel.
            connect(b, &QPushButton::clicked, this, [this, i] { btnBrowse_Click(i); });
        }
        opciones_->addWidget(p);
    }
    // Nothing chosen yet: an empty options area.
    opciones_->addWidget(new QWidget(opciones_));
    // Index 6 is the empty panel added just above.
    opciones_->setCurrentIndex(6);

    // PDF: what a user of such exports expects to find; our writer always embeds fonts and
    // keeps pictures lossless.
    {
        // The cast holds because every panel was given a QGridLayout above. Format options start
        // at row 1, below the file name.
        auto* g = static_cast<QGridLayout*>(panel(1)->layout());
        cboAcrobatVersion_ =
            lista(QStringLiteral("cboAcrobatVersion"),
                  {QStringLiteral("0 - Acrobat 2.1"), QStringLiteral("1 - Acrobat 3.x"),
                   QStringLiteral("2 - Acrobat 4.x")},
                  panel(1));
        cboPDFJPGQuality_ = lista(QStringLiteral("cboPDFJPGQuality"),
                                  {QStringLiteral("25"), QStringLiteral("50"), QStringLiteral("75"),
                                   QStringLiteral("100")},
                                  panel(1));
        // The list is filled with the system's font families in Form_Load.
        lstPDFFonts_ = new QListWidget(panel(1));
        lstPDFFonts_->setObjectName(QStringLiteral("lstPDFFonts"));
        lstPDFFonts_->setSortingEnabled(true);
        g->addWidget(etiqueta(QStringLiteral("Versión de Acrobat:"), cboAcrobatVersion_, panel(1)),
                     1, 0);
        g->addWidget(cboAcrobatVersion_, 1, 1);
        g->addWidget(etiqueta(QStringLiteral("Calidad del JPG:"), cboPDFJPGQuality_, panel(1)), 2,
                     0);
        g->addWidget(cboPDFJPGQuality_, 2, 1);
        g->addWidget(etiqueta(QStringLiteral("Fuentes No Incorporadas:"), lstPDFFonts_, panel(1)),
                     3, 0, 1, 2);
        g->addWidget(lstPDFFonts_, 4, 0, 1, 5);
    }
    // HTML.
    {
        QWidget* p = panel(2);
        auto* g = static_cast<QGridLayout*>(p->layout());
        // Adds a label, a folder field and a "..." button to one grid row.
        const auto carpeta = [&](const char* nombre, const char* boton, const char* texto,
                                 int fila) {
            auto* e = new QLineEdit(p);
            e->setObjectName(QString::fromLatin1(nombre));
            auto* b = new QPushButton(QStringLiteral("..."), p);
            b->setObjectName(QString::fromLatin1(boton));
            b->setToolTip(QStringLiteral("Seleccionar la Carpeta"));
            b->setMaximumWidth(32);
            b->setAutoDefault(false);
            g->addWidget(etiqueta(QString::fromUtf8(texto), e, p), fila, 0);
            g->addWidget(e, fila, 1, 1, 3);
            g->addWidget(b, fila, 4);
        };
        carpeta("txtHTMLFolder", "btnHTMLFolder", "Carpeta HTML:", 1);
        carpeta("txtAuxFolder", "btnAuxFolder", "Carpeta Imágenes:", 2);
        auto* tituloHtml = new QLineEdit(p);
        tituloHtml->setObjectName(QStringLiteral("txtHTMLTitle"));
        auto* charset = new QLineEdit(p);
        charset->setObjectName(QStringLiteral("txtHTMLCharset"));
        cboHTMLVersion_ =
            lista(QStringLiteral("cboHTMLVersion"),
                  {QStringLiteral("0 - HTML 3.2"), QStringLiteral("1 - Dynamic HTML")}, p);
        cboTOCFormat_ = lista(QStringLiteral("cboTOCFormat"),
                              {QStringLiteral("0 - None"), QStringLiteral("1 - Simple HTML"),
                               QStringLiteral("2 - Dynamic HTML"), QStringLiteral("3 - XML")},
                              p);
        cboTOCFormat_->setToolTip(QStringLiteral("Formato de la Tabla de Contenido"));
        g->addWidget(etiqueta(QStringLiteral("Título:"), tituloHtml, p), 3, 0);
        g->addWidget(tituloHtml, 3, 1, 1, 3);
        g->addWidget(etiqueta(QStringLiteral("Set de Caracteres:"), charset, p), 4, 0);
        g->addWidget(charset, 4, 1);
        g->addWidget(etiqueta(QStringLiteral("Formato HTML:"), cboHTMLVersion_, p), 5, 0);
        g->addWidget(cboHTMLVersion_, 5, 1);
        g->addWidget(etiqueta(QStringLiteral("Formato TOC:"), cboTOCFormat_, p), 6, 0);
        g->addWidget(cboTOCFormat_, 6, 1);
        g->addWidget(casilla(QStringLiteral("chkCreateCSS"), QStringLiteral("Crear CSS"), false, p),
                     7, 0);
        g->addWidget(
            casilla(QStringLiteral("chkCreateFrameset"), QStringLiteral("Crear Frames"), false, p),
            7, 1);
        g->addWidget(casilla(QStringLiteral("chkMHTArchive"), QStringLiteral("Crear Archivo MIME"),
                             false, p),
                     8, 0);
        g->addWidget(
            casilla(QStringLiteral("chkSinglePage"), QStringLiteral("Una Sola Página"), false, p),
            8, 1);
    }
    // Excel.
    {
        QWidget* p = panel(3);
        auto* g = static_cast<QGridLayout*>(p->layout());
        cboXLSVersion_ =
            lista(QStringLiteral("cboXLSVersion"),
                  {QStringLiteral("2.x"), QStringLiteral("3.x"), QStringLiteral("4.x"),
                   QStringLiteral("5.x"), QStringLiteral("7.x"), QStringLiteral("8.x")},
                  p);
        g->addWidget(etiqueta(QStringLiteral("Versión:"), cboXLSVersion_, p), 1, 0);
        g->addWidget(cboXLSVersion_, 1, 1);
        // The Excel sizes are in twips, as their labels say. These defaults are what btnOK_Click
        // reads unless the user edits them.
        txtXLSBorderSpace_ = numero(QStringLiteral("txtXLSBorderSpace"), QStringLiteral("59"), p);
        txtXLSMinColWidth_ = numero(QStringLiteral("txtXLSMinColWidth"), QStringLiteral("1011"), p);
        txtXLSMinRowHeight_ =
            numero(QStringLiteral("txtXLSMinRowHeight"), QStringLiteral("128"), p);
        int fila = 2;
        // The three size boxes take rows 2 to 4, each with a "Twips" unit label after it.
        for (auto [texto, caja] : {std::pair{"Espacio del Borde:", txtXLSBorderSpace_},
                                   std::pair{"Ancho Mín Columna:", txtXLSMinColWidth_},
                                   std::pair{"Altura Mín Renglón:", txtXLSMinRowHeight_}}) {
            g->addWidget(etiqueta(QString::fromUtf8(texto), caja, p), fila, 0);
            g->addWidget(caja, fila, 1);
            g->addWidget(new QLabel(QStringLiteral("Twips"), p), fila, 2);
            ++fila;
        }
        // Kept as a member because btnOK_Click reads its state.
        chkXLSMultisheet_ = casilla(QStringLiteral("chkXLSMultisheet"),
                                    QStringLiteral("Generar Múltiples Hojas"), true, p);
        g->addWidget(casilla(QStringLiteral("chkXLSAutoRowHeight"),
                             QStringLiteral("Altura de Renglón Automática"), true, p),
                     5, 0);
        g->addWidget(casilla(QStringLiteral("chkXLSDoubleBoundaries"),
                             QStringLiteral("Límites Dobles"), true, p),
                     5, 1, 1, 3);
        g->addWidget(casilla(QStringLiteral("chkXLSGenPageBreaks"),
                             QStringLiteral("Generar Saltos de Página"), true, p),
                     6, 0);
        g->addWidget(chkXLSMultisheet_, 6, 1, 1, 3);
        g->addWidget(casilla(QStringLiteral("chkXLSShowMarginSpace"),
                             QStringLiteral("Mostrar Margen"), true, p),
                     7, 0);
        g->addWidget(casilla(QStringLiteral("chkXLSTrimEmptySpace"),
                             QStringLiteral("Quitar Espacios Vacíos"), true, p),
                     7, 1, 1, 3);
    }
    // Text.
    {
        QWidget* p = panel(5);
        auto* g = static_cast<QGridLayout*>(p->layout());
        auto* delimitador = new QLineEdit(QStringLiteral(","), p);
        delimitador->setObjectName(QStringLiteral("txtTXTTextDelimiter"));
        delimitador->setMaximumWidth(60);
        g->addWidget(etiqueta(QStringLiteral("Delimitador de Texto:"), delimitador, p), 1, 0);
        g->addWidget(delimitador, 1, 1);
        g->addWidget(casilla(QStringLiteral("chkTXTSupressEmptyLines"),
                             QStringLiteral("Quitar Líneas Vacías"), false, p),
                     2, 0);
        g->addWidget(casilla(QStringLiteral("chkTXTUnicode"), QStringLiteral("Unicode"), false, p),
                     2, 1);
    }
    // A stretching row far below the widgets keeps each panel's rows packed at the top.
    for (int i = 0; i < 6; ++i) static_cast<QGridLayout*>(panel(i)->layout())->setRowStretch(20, 1);

    auto* botones = new QHBoxLayout;
    botones->setContentsMargins(12, 0, 12, 0);
    botones->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setToolTip(QStringLiteral("Aceptar los datos"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setToolTip(QStringLiteral("Cancelar la acción"));
    cancel->setAutoDefault(false);
    botones->addWidget(ok);
    botones->addWidget(cancel);
    raiz->addLayout(botones);
    connect(ok, &QPushButton::clicked, this, &frmDestinoExportar::btnOK_Click);
    connect(cancel, &QPushButton::clicked, this, &frmDestinoExportar::btnCancel_Click);
    // activated fires even when the same format is picked again, and currentIndexChanged fires on
    // changes made in code. Both lead to the same slot, and repeating it does no harm.
    connect(cboExportFormat_, qOverload<int>(&QComboBox::activated), this,
            &frmDestinoExportar::cboExportFormat_Click);
    connect(cboExportFormat_, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &frmDestinoExportar::cboExportFormat_Click);
    resize(470, 420);
}

frmDestinoExportar::~frmDestinoExportar() = default;

QWidget* frmDestinoExportar::panel(int index) { return opciones_->widget(index); }

// Lists each font family unchecked. It also sets the default choices: Acrobat 3.x, JPG quality 75,
// Excel 8.x, Dynamic HTML and no table of contents.
void frmDestinoExportar::Form_Load() {
    lstPDFFonts_->clear();
    for (const QString& familia : QFontDatabase::families()) {
        auto* item = new QListWidgetItem(familia, lstPDFFonts_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cboAcrobatVersion_->setCurrentIndex(1);
    cboPDFJPGQuality_->setCurrentIndex(2);
    cboXLSVersion_->setCurrentIndex(5);
    cboHTMLVersion_->setCurrentIndex(1);
    cboTOCFormat_->setCurrentIndex(0);
}

// Index -1 means no format chosen, and the empty panel stays.
void frmDestinoExportar::cboExportFormat_Click() {
    const int i = cboExportFormat_->currentIndex();
    if (i < 0) return;
    opciones_->setCurrentIndex(i);
}

// The filters are indexed like the panels, and the HTML entry's null makes its index do nothing. A
// cancelled chooser leaves both the field and the remembered path as they were.
void frmDestinoExportar::btnBrowse_Click(int index) {
    static const char* filtros[] = {"Rich Text Format (*.RTF)",
                                    "Portable Document Format (*.pdf)",
                                    nullptr,
                                    "Microsoft Excel Document (*.xlsx)",
                                    "Tagged Image Format (*.tif)",
                                    "Documento de Texto (*.txt)"};
    if (index < 0 || index > 5 || !filtros[index]) return;
    const QString elegido =
        platform::prompt().saveFile(QString(), ultimaRuta, QString::fromUtf8(filtros[index]));
    if (elegido.isEmpty()) return;
    ultimaRuta = elegido;
    txtFilename_[index]->setText(elegido);
}

// OK does nothing, silently, without a live report with pages, a chosen format and a file name in
// that format's panel.
void frmDestinoExportar::btnOK_Click() {
    const auto reporte = Reporte.lock();
    if (!reporte || !reporte->pages()) return;
    const int formato = cboExportFormat_->currentIndex();
    if (formato < 0) return;
    const QString texto = txtFilename_[formato]->text();
    if (texto.isEmpty()) return;

    using printing::FormatoExportar;
    // Relies on the list order matching FormatoExportar, as set in the constructor.
    const auto tipo = static_cast<FormatoExportar>(formato);
    // These formats only get a message, and the dialog stays open so another format can be chosen.
    if (tipo == FormatoExportar::Html || tipo == FormatoExportar::Tif ||
        tipo == FormatoExportar::Texto) {
        platform::prompt().message(
            QStringLiteral("El formato %1 no está disponible; elija RTF, PDF o Excel.")
                .arg(cboExportFormat_->currentText()),
            QStringLiteral("Exportar"), platform::Icon::Information);
        return;
    }
    // The wait cursor is restored right after the export, before any message is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString archivo;
    printing::OpcionesExcel excel;
    switch (tipo) {
        case FormatoExportar::Rtf:
            // The name goes through ChangeFileExtension with addIfMissing set, using the format's
            // extension.
            archivo = ChangeFileExtension(texto, QStringLiteral("rtf"), true);
            break;
        case FormatoExportar::Pdf:
            archivo = ChangeFileExtension(texto, QStringLiteral("pdf"), true);
            break;
        // Only Excel reaches here, since the other formats returned above.
        default:
            archivo = ChangeFileExtension(texto, QStringLiteral("xlsx"), true);
            // The three sizes are read in twips from the text boxes through ValorEntero.
            excel.espacioBorde =
                static_cast<int>(printing::ValorEntero(txtXLSBorderSpace_->text()));
            excel.xlsx.minColumnWidth =
                static_cast<int>(printing::ValorEntero(txtXLSMinColWidth_->text()));
            excel.xlsx.minRowHeight =
                static_cast<int>(printing::ValorEntero(txtXLSMinRowHeight_->text()));
            excel.xlsx.multiSheet = chkXLSMultisheet_->isChecked();
            break;
    }
    QString error;
    // For RTF and PDF the Excel options are passed as default-constructed values.
    const bool ok = printing::ExportaPaginas(*reporte->pages(), tipo, archivo, excel, &error);
    QApplication::restoreOverrideCursor();
    // On failure the dialog stays open with its entries, so the user can change them and retry.
    if (!ok) {
        platform::prompt().message(QStringLiteral("75 - ") + error,
                                   QStringLiteral("Error al Exportar el Documento"),
                                   platform::Icon::Critical, platform::Buttons::Ok);
        return;
    }
    // Closing deletes the dialog, which clears instancia.
    close();
}

// Cancel also closes and deletes the dialog, so the next Muestra starts from Form_Load's defaults.
void frmDestinoExportar::btnCancel_Click() { close(); }
