// The main window's frame: its toolbar with the button menus, its status bar and its logo.
#include "shell/forms/MDITOLVEX.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "platform/Clock.h"
#include "shell/Ventanas.h"
#include "shell/forms/VentanasShell.h"

namespace {

// One toolbar button. `indice` is both the action's name suffix (Toolbar1_<indice>) and the number
// posiciones receives. `menu` adds a drop-down built from entradasDe(indice). `respaldo` is the
// style icon used when the theme gives no usable one.
struct Boton {
    int indice;
    const char* texto;
    const char* ayuda;  // nullptr: none
    bool menu;
    bool visible;
    const char* icono;  // the desktop theme's name
    QStyle::StandardPixmap respaldo;
};

// Toolbar order follows this table. Hidden buttons still get actions, so botones_ holds all
// fifteen indices.
const Boton kBotones[] = {
    {1, "Contribuyente", "Datos del Contribuyente", false, true, "user-info",
     QStyle::SP_FileDialogInfoView},
    {2, "M Contribuyente", nullptr, false, true, "contact-new", QStyle::SP_FileDialogNewFolder},
    {3, "Sellos Digitales", nullptr, true, true, "application-certificate",
     QStyle::SP_DialogApplyButton},
    {4, "Importación", "Importación de Documentos", true, true, "document-import",
     QStyle::SP_ArrowDown},
    {5, "Formulario", "Formulario de Facturas", false, true, "document-new", QStyle::SP_FileIcon},
    {6, "Generar Facturas", "Generación de Facturas Electronicas", false, false, "document-send",
     QStyle::SP_ArrowForward},
    {7, "Generar Notas", "Generación de Nota de Crédito Elec", false, false, "document-send",
     QStyle::SP_ArrowForward},
    {8, "Documentos", "Visualización de Documentos Electronicos", false, true, "folder-documents",
     QStyle::SP_DirIcon},
    {9, "Cancelación Documentos V2.0", "Cancelación de Documentos V2.0", false, false,
     "edit-delete", QStyle::SP_DialogCancelButton},
    {10, "Reportes", nullptr, false, true, "x-office-spreadsheet",
     QStyle::SP_FileDialogDetailedView},
    {11, "Usuarios", nullptr, false, true, "system-users", QStyle::SP_DirHomeIcon},
    {12, "Respaldo", "Respaldo de la Base de Datos", true, true, "document-save",
     QStyle::SP_DialogSaveButton},
    {13, "Catálogos", nullptr, true, true, "view-list-details", QStyle::SP_FileDialogListView},
    {14, "Cerrar", nullptr, false, true, "application-exit", QStyle::SP_DialogCloseButton},
    {15, "Acerca de...", nullptr, true, true, "help-about", QStyle::SP_MessageBoxInformation},
};

struct Entrada {
    const char* texto;
    bool visible;
};

// Each button with `menu` set (3, 4, 12, 13 and 15) has a case here. The entry text is what
// Toolbar1_ButtonMenuClick receives and what ReglaMenu is looked up by. Any other index gives an
// empty list.
QList<Entrada> entradasDe(int indice) {
    switch (indice) {
        case 3:
            return {{"Usuarios PAC", true}};
        case 4:
            return {{"ImportacionExcel", true},
                    {"ImportacionMasiva", false},
                    {"Importación Catálogos 4.0", true},
                    {"Importación Catálogos Nómina", true}};
        case 12:
            return {{"Migración a 3.3", true}};
        case 13:
            return {{"Trabajadores", true},    {"Regimen Contratacion", true},
                    {"Bancos", true},          {"Riesgo Puesto", true},
                    {"TipoPercepcion", true},  {"TipoDeduccion", true},
                    {"TipoIncapacidad", true}, {"TipoOtrosPagos", true},
                    {"Periodos", true},        {"Tarifas", true}};
        case 15:
            return {{"Descargas", true}};
        default:
            return {};
    }
}

// The desktop theme's icon at toolbar size (scaled down from a larger one when the theme
// lacks that size), else the built-in one.
QIcon icono(const char* nombre, QStyle::StandardPixmap respaldo, const QStyle* estilo) {
    // actualSize never exceeds the asked size, so a width of 32 means the theme has the icon at
    // full size. Otherwise the largest size, say 48x48, is scaled down to 32x32. With no size of
    // at least 32, including an empty list, the style icon is used.
    const QSize tamano(32, 32);
    const QIcon tema = QIcon::fromTheme(QLatin1String(nombre));
    if (!tema.isNull()) {
        if (tema.actualSize(tamano).width() >= tamano.width()) return tema;
        QSize mayor;
        for (const QSize& t : tema.availableSizes())
            if (t.width() > mayor.width()) mayor = t;
        if (mayor.width() >= tamano.width())
            return QIcon(
                tema.pixmap(mayor).scaled(tamano, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return estilo->standardIcon(respaldo);
}

// Repaints the logo whenever the client area changes size.
class RepintaAlCambiar : public QObject {
public:
    RepintaAlCambiar(QObject* padre, std::function<void()> pinta)
        : QObject(padre), pinta_(std::move(pinta)) {}

protected:
    // Returns false, so the resize still reaches the viewport and the area lays itself out.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) pinta_();
        return false;
    }

private:
    std::function<void()> pinta_;
};

}  // namespace

MDITOLVEX::MDITOLVEX(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MDITOLVEX"));
    setWindowTitle(QStringLiteral("VELSARIO- NOMINAS"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("logotipo"));
    setCentralWidget(mdiArea);
    // The filter is parented to the window, so it lives as long as the window. It watches the
    // viewport, whose size is the client area's.
    mdiArea->viewport()->installEventFilter(new RepintaAlCambiar(this, [this] {
        pintaLogotipo();
        encuadraHijas();
    }));
    construyeToolbar();
    construyeStatusBar();
    shell::forms::RegistraVentanasShell();
    // Every window opened through shell::Ventanas is placed by this window. Child windows go into
    // the frame, and the others are moved over the client area.
    shell::Ventanas::ponColocador([this](QWidget* ventana, shell::Ventanas::Tipo tipo) {
        if (tipo == shell::Ventanas::Tipo::Hija)
            muestraHija(ventana);
        else
            colocaSuperior(ventana);
    });
}

// Clearing the placer stops a later window opening from calling into this destroyed window through
// the captured `this`.
MDITOLVEX::~MDITOLVEX() { shell::Ventanas::ponColocador(nullptr); }

void MDITOLVEX::construyeToolbar() {
    Toolbar1 = new QToolBar(QStringLiteral("Toolbar1"), this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    Toolbar1->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, Toolbar1);

    for (const Boton& b : kBotones) {
        auto* accion =
            new QAction(icono(b.icono, b.respaldo, style()), QString::fromUtf8(b.texto), this);
        accion->setObjectName(QStringLiteral("Toolbar1_%1").arg(b.indice));
        accion->setToolTip(b.ayuda ? QString::fromUtf8(b.ayuda) : QString::fromUtf8(b.texto));
        accion->setVisible(b.visible);
        const int indice = b.indice;
        // A click on the button itself goes to posiciones with the button's number. Menu entries
        // go to Toolbar1_ButtonMenuClick instead.
        connect(accion, &QAction::triggered, this, [this, indice] { posiciones(indice); });
        Toolbar1->addAction(accion);
        botones_.insert(indice, accion);
        if (!b.menu) continue;

        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("Toolbar1_%1_menu").arg(indice));
        for (const Entrada& e : entradasDe(indice)) {
            const QString texto = QString::fromUtf8(e.texto);
            QAction* entrada = menu->addAction(texto);
            entrada->setVisible(e.visible);
            connect(entrada, &QAction::triggered, this,
                    [this, texto] { Toolbar1_ButtonMenuClick(texto); });
        }
        accion->setMenu(menu);
        // widgetForAction only has a button once the action has been added above. MenuButtonPopup
        // keeps the button's own click apart from the arrow that opens its menu.
        if (auto* boton = qobject_cast<QToolButton*>(Toolbar1->widgetForAction(accion)))
            boton->setPopupMode(QToolButton::MenuButtonPopup);
    }
}

void MDITOLVEX::construyeStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    // The stretch factors share out the spare width. The company panel gets three parts and panel
    // 3 one, while date and time keep their natural width. For example, 400 spare pixels give 300
    // and 100.
    const int estiramiento[4] = {0, 3, 1, 0};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        StatusBar1->addPermanentWidget(panel, estiramiento[i]);
        paneles_[i] = panel;
    }
    paneles_[0]->setToolTip(QStringLiteral("Fecha Actual"));
    paneles_[3]->setToolTip(QStringLiteral("Hora Actual"));
    // Date and time keep themselves current, as the original's panels did.
    reloj_ = new QTimer(this);
    connect(reloj_, &QTimer::timeout, this, &MDITOLVEX::actualizaReloj);
    reloj_->start(1000);
    actualizaReloj();
}

QString MDITOLVEX::textoPanel(int panel) const {
    // A number outside 1 to 4 gives an empty string rather than reading past the array. Panel 2,
    // for example, reads paneles_[1].
    return panel >= 1 && panel <= 4 ? paneles_[panel - 1]->text() : QString();
}

void MDITOLVEX::actualizaReloj() {
    const QDateTime ahora = platform::Clock::now();
    paneles_[0]->setText(ahora.date().toString(QStringLiteral("dd/MM/yyyy")));
    // Only hours and minutes are shown, so the one-second timer changes the text once a minute.
    // The shown minute is never more than a second late.
    paneles_[3]->setText(ahora.time().toString(QStringLiteral("HH:mm")));
}

// The logo fills the frame behind the child windows, stretched to its size.
void MDITOLVEX::pintaLogotipo() {
    const QSize tam = mdiArea->viewport()->size();
    // The viewport is empty before it has been laid out, and no pixmap of zero size can be
    // painted.
    if (tam.isEmpty()) return;
    QPixmap fondo(tam);
    fondo.fill(Qt::white);
    QPainter p(&fondo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient degradado(0, 0, 0, tam.height());
    degradado.setColorAt(0, QColor(255, 255, 255));
    degradado.setColorAt(1, QColor(228, 236, 246));
    p.fillRect(fondo.rect(), degradado);
    QFont letra = font();
    letra.setBold(true);
    letra.setPixelSize(qMax(24, tam.height() / 7));
    p.setFont(letra);
    // An alpha of 60 keeps the title faint behind the child windows.
    p.setPen(QColor(40, 80, 140, 60));
    p.drawText(fondo.rect(), Qt::AlignCenter, QStringLiteral("VELSARIO"));
    letra.setBold(false);
    letra.setPixelSize(qMax(12, tam.height() / 24));
    p.setFont(letra);
    QRect abajo = fondo.rect();
    // The lower line starts below the centred title. At 700 pixels it starts at 350 + 70 = 420,
    // while the 100-pixel title ends near 400.
    abajo.setTop(tam.height() / 2 + tam.height() / 10);
    p.drawText(abajo, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("NÓMINAS  CFDI 4.0"));
    p.end();
    // Each resize paints a new pixmap of the viewport's current size and replaces the area's
    // background brush with it.
    mdiArea->setBackground(QBrush(fondo));
}
