// The company data window: its frame, its single instance and the helpers its steps share.
#include "company/forms/frmEmpresasuc.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "company/FiltrosEmpresa.h"
#include "company/ImagenesEmpresa.h"
#include "company/forms/FiltroTeclas.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/Ventanas.h"
#include "shell/forms/PanelDesplazable.h"

namespace {

// Pale yellow base colour that marca gives a field that failed a check.
const QColor kAviso(255, 255, 128);

}  // namespace

// Construction builds all three tabs before aplicaFiltros and conectaEventos, which use their
// widgets. No data is read here; Muestra calls Form_Load.
frmEmpresasuc::frmEmpresasuc(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmEmpresasuc"));
    // It opens at the top left corner of the main window's client area.
    setProperty(shell::Ventanas::kPropiedadColocacion, shell::Ventanas::kEsquina);
    setWindowTitle(QStringLiteral("Datos del Contribuyente"));

    auto* dibujo = new QLabel(this);
    dibujo->setPixmap(style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32));
    auto* encabezado = new QHBoxLayout;
    encabezado->addWidget(dibujo);
    encabezado->addWidget(
        new QLabel(QStringLiteral("Ingresa la Información Correspondiente de tu Empresa."), this),
        1);
    encabezado->addWidget(new QLabel(QStringLiteral("* Campos Obligatorios"), this));

    TabContribuyente = new QTabWidget(this);
    TabContribuyente->setObjectName(QStringLiteral("TabContribuyente"));
    // On a small screen the tabs' content scrolls; the buttons below stay in reach.
    using shell::forms::PanelDesplazable;
    // Each tab page is wrapped in a PanelDesplazable; enfoca scrolls a page only when it is a
    // QScrollArea.
    TabContribuyente->addTab(new PanelDesplazable(creaPestanaContribuyente()),
                             style()->standardIcon(QStyle::SP_FileDialogInfoView),
                             QStringLiteral("   &Datos de Contribuyente"));
    TabContribuyente->addTab(new PanelDesplazable(creaPestanaImpresion()),
                             style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                             QStringLiteral("   Formato de &Impresión"));
    TabContribuyente->addTab(new PanelDesplazable(creaPestanaVariables()),
                             style()->standardIcon(QStyle::SP_ComputerIcon),
                             QStringLiteral("   Variables del Sistema"));

    CmdGuardar = new QPushButton(QStringLiteral("&Guardar"), this);
    CmdGuardar->setObjectName(QStringLiteral("CmdGuardar"));
    CmdCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(CmdGuardar);
    botones->addWidget(CmdCancelar);

    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(encabezado);
    raiz->addWidget(TabContribuyente);
    raiz->addLayout(botones);

    aplicaFiltros();
    conectaEventos();
}

// Because of WA_DeleteOnClose, closing destroys the window and the QPointer turns null. Form_Load
// therefore runs once for each new window, never on a window already open.
frmEmpresasuc* frmEmpresasuc::Muestra() {
    static QPointer<frmEmpresasuc> unico;
    // A window closed a moment ago may still await its deletion: it is not the open one.
    if (!unico || unico->isHidden()) {
        unico = new frmEmpresasuc(shell::session().frmPrincipal);
        unico->setAttribute(Qt::WA_DeleteOnClose);
        unico->Form_Load();
    }
    unico->show();
    unico->raise();
    unico->activateWindow();
    return unico;
}

// The toggled and currentTextChanged signals also fire when code changes the state, so the load's
// setChecked and setEditText calls run these handlers whenever the state actually changes.
void frmEmpresasuc::conectaEventos() {
    connect(CmdGuardar, &QPushButton::clicked, this, &frmEmpresasuc::cmdGuardar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &frmEmpresasuc::CmdCancelar_Click);
    // Escape does the same as the Cancel button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &frmEmpresasuc::CmdCancelar_Click);

    connect(chckip, &QCheckBox::toggled, this, &frmEmpresasuc::chckip_Click);
    connect(chckAutenticacion, &QCheckBox::toggled, this, &frmEmpresasuc::chckAutenticacion_Click);
    connect(Chcklogo, &QCheckBox::toggled, this, &frmEmpresasuc::Chcklogo_Click);
    connect(chckPagare, &QCheckBox::toggled, this, &frmEmpresasuc::chckPagare_Click);
    connect(chckPromociones, &QCheckBox::toggled, this, &frmEmpresasuc::chckPromociones_Click);
    connect(chckCupones, &QCheckBox::toggled, this, &frmEmpresasuc::chckCupones_Click);
    connect(chckServicio, &QCheckBox::toggled, this, &frmEmpresasuc::chckServicio_Click);
    connect(chckGarantia, &QCheckBox::toggled, this, &frmEmpresasuc::chckGarantia_Click);

    connect(CmbProveedor, &QComboBox::currentTextChanged, this,
            &frmEmpresasuc::CmbProveedor_Change);
    connect(CmdBuscarLogo, &QPushButton::clicked, this, &frmEmpresasuc::CmdBuscarLogo_Click);
    connect(CmdBuscarPromociones, &QPushButton::clicked, this,
            &frmEmpresasuc::CmdBuscarPromociones_Click);
    connect(CmdBuscarCupones, &QPushButton::clicked, this, &frmEmpresasuc::CmdBuscarCupones_Click);
    // The three help buttons share one handler.
    for (QToolButton* guia : {Image2, Image3, Image4})
        connect(guia, &QToolButton::clicked, this, &frmEmpresasuc::Image_Click);

    // Selecting a "without series" option empties its series box.
    const std::pair<QRadioButton*, QLineEdit*> opciones[] = {{Option1, txtSerieFactura},
                                                             {Option2, txtnotadecredito},
                                                             {Option3, txtSerieNCA},
                                                             {Option4, txtSerieNDesc}};
    // The box pointer is copied into caja because a C++17 lambda cannot capture a structured
    // binding.
    for (const auto& [opcion, serie] : opciones) {
        QLineEdit* caja = serie;
        // The box is cleared only when an option becomes selected, not when it is deselected.
        connect(opcion, &QRadioButton::toggled, this, [caja](bool seleccionada) {
            if (seleccionada) caja->clear();
        });
    }
    // The invoice series has its own handler; the three note series share one.
    connect(txtSerieFactura, &QLineEdit::textChanged, this, &frmEmpresasuc::txtSerieFactura_Change);
    for (QLineEdit* serie : {txtnotadecredito, txtSerieNCA, txtSerieNDesc})
        connect(serie, &QLineEdit::textChanged, this, &frmEmpresasuc::txtSeriesNotas_Change);
}

// Typed and pasted text alike pass through each box's filter.
void frmEmpresasuc::aplicaFiltros() {
    using namespace company::filtros;
    using company::forms::AplicaFiltroTeclas;
    // Filters are applied in groups, one group for each kind of allowed text. The last argument
    // differs between groups and is passed unchanged.
    for (QLineEdit* c :
         {txtEmpresa, txtContribuyente, txtDireccion, txtColonia, txtCiudad, txtDelegacion, txtCURP,
          txtMensajeCertificado, txtMensajeFolio, txtServicio, txtGarantia})
        AplicaFiltroTeclas(c, SoloNumerosLetras, true);
    // lineEdit() is null on a non-editable combo, so CmbOrecurso and CmbRfiscal must be built
    // editable before this runs.
    for (QLineEdit* c : {txtEstado, txtPais, CmbOrecurso->lineEdit()})
        AplicaFiltroTeclas(c, SoloLetras, true);
    AplicaFiltroTeclas(txtCP, SoloNumeros, true);
    // These boxes get no character filter, only the final flag.
    for (QLineEdit* c : {txtDenominacion, txtRFC, txtPATRORIGEN, CmbRfiscal->lineEdit()})
        AplicaFiltroTeclas(c, nullptr, true);
    for (QLineEdit* c :
         {txtSerieFactura, txtnotadecredito, txtSerieNCA, txtSerieNDesc, txtSerieTraslado})
        AplicaFiltroTeclas(c, SoloLetrasSinEspacio, true);
    for (QLineEdit* c : {txtArea, txtTelefono, txtTelefono2, txtFax, txtLimiteDia,
                         txtLimiteDiaArchivo, txtLimiteDiaFolio})
        AplicaFiltroTeclas(c, SoloNumeros, false);
    AplicaFiltroTeclas(txtServer, SoloDominio, false);
    AplicaFiltroTeclas(txtEmail, SoloMail, false);
    AplicaFiltroTeclas(txtPinteres, SoloNumerosCalculos, false);
}

// Nothing changes when the option is already in the asked state. Selecting works directly because
// the exclusive group allows it.
void frmEmpresasuc::selecciona(QRadioButton* opcion, bool seleccionada) {
    if (opcion->isChecked() == seleccionada) return;
    if (seleccionada) {
        opcion->setChecked(true);
        return;
    }
    // An exclusive group refuses to clear its selected button.
    opcionesSerie->setExclusive(false);
    opcion->setChecked(false);
    // Exclusivity is restored at once, so the operator still sees single-choice behaviour.
    opcionesSerie->setExclusive(true);
}

// Gives 1 to 4 for the first selected option, in the order Option1 to Option4, and 0 when none is
// selected.
int frmEmpresasuc::opcionSinSerie() const {
    const QRadioButton* opciones[] = {Option1, Option2, Option3, Option4};
    for (int i = 0; i < 4; ++i)
        if (opciones[i]->isChecked()) return i + 1;
    return 0;
}

// Both attributes together mean hide() was called on the widget itself. A box that is unseen only
// because its tab is not current still counts as shown.
bool frmEmpresasuc::oculto(const QWidget* w) {
    return w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           w->testAttribute(Qt::WA_WState_Hidden);
}

// Writes only the Base colour: kAviso for a failure, white otherwise.
void frmEmpresasuc::marca(QWidget* w, bool falla) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, falla ? kAviso : QColor(Qt::white));
    w->setPalette(p);
}

// The field is marked before the message box opens. An empty title falls back to the application
// name.
void frmEmpresasuc::avisa(QWidget* campo, const QString& texto, const QString& titulo) {
    marca(campo, true);
    platform::prompt().message(texto, titulo.isEmpty() ? shell::session().sAplicacion : titulo,
                               platform::Icon::Warning, platform::Buttons::Ok);
    // Focus moves only to a field the program has not hidden.
    if (!oculto(campo)) enfoca(campo);
}

// Only the page that contains the field matches, so the loop selects at most one tab.
void frmEmpresasuc::enfoca(QWidget* campo) {
    // The operator must see the box: its tab comes forward.
    for (int i = 0; i < TabContribuyente->count(); ++i) {
        if (!TabContribuyente->widget(i)->isAncestorOf(campo)) continue;
        TabContribuyente->setCurrentIndex(i);
        if (auto* panel = qobject_cast<QScrollArea*>(TabContribuyente->widget(i)))
            panel->ensureWidgetVisible(campo);
    }
    campo->setFocus();
}

// The images folder is derived from the session database's data folder.
QString frmEmpresasuc::carpetaImagenes() const {
    return company::CarpetaImagenes(shell::session().cnBaseDatos.dataFolder());
}
