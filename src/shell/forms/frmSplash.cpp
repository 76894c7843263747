// The sign-in window's controls, its background and its load.
#include "shell/forms/frmSplash.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "schema/UsuariosTable.h"
#include "shell/ConfiguraConexionInicial.h"
#include "shell/Servicios.h"
#include "shell/Session.h"
#include "shell/VersionPrograma.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ModEstandarSistema.h"
#include "shell/forms/frmAltaAteb.h"

namespace {

// Builds a bold, underlined label with a pointing-hand cursor, used as a clickable command in
// place of a visible button.
QLabel* etiquetaComando(const char* nombre, const QString& texto, const QString& ayuda,
                        QWidget* padre) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    l->setToolTip(ayuda);
    QFont f = l->font();
    f.setBold(true);
    f.setUnderline(true);
    l->setFont(f);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

}  // namespace

frmSplash::frmSplash(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent), servicios_(servicios) {
    setObjectName(QStringLiteral("frmSplash"));
    // A frameless window has no title bar or border, so paintEvent draws both the background and
    // the outline itself.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setMouseTracking(true);
    construye();
}

void frmSplash::construye() {
    cmbEmpresa = new QComboBox(this);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setEditable(false);
    cmbEmpresa->setMinimumWidth(300);
    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    // The login and password lengths follow the user limits defined in schema.
    txtUserName->setMaxLength(schema::kLargoLoginUsuario);
    txtUserName->setToolTip(QStringLiteral("Nombre de usuario"));
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setMaxLength(schema::kLargoPasswordUsuario);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(QStringLiteral("Contraseña del usuario"));
    lblNombre = new QLabel(this);
    lblNombre->setObjectName(QStringLiteral("lblLabels3"));
    QFont negrita = lblNombre->font();
    negrita.setBold(true);
    lblNombre->setFont(negrita);

    lblAceptar = etiquetaComando("lblAceptar", QStringLiteral("Iniciar"),
                                 QStringLiteral("Conectarse al Sistema"), this);
    lblCancelar = etiquetaComando("lblCancelar", QStringLiteral("Salir"),
                                  QStringLiteral("Salir del Sistema"), this);
    lblCancelar->setMouseTracking(true);
    for (QLabel* l : {lblAceptar, lblCancelar}) l->installEventFilter(this);
    // lblProductName is never shown; it carries the product title that Form_Load reads for the
    // window title and the default message title.
    lblProductName = new QLabel(QStringLiteral("Product"), this);
    lblProductName->setObjectName(QStringLiteral("lblProductName"));
    lblProductName->hide();
    // Enter and Esc reach these through the window's keys; they are not shown.
    cmdAccept = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdCancel = new QPushButton(QStringLiteral("Salir"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {cmdAccept, cmdCancel}) b->hide();

    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Empresa:"), cmbEmpresa);
    auto* usuario = new QLabel(QStringLiteral("&Usuario:"), this);
    usuario->setBuddy(txtUserName);
    forma->addRow(usuario, txtUserName);
    auto* password = new QLabel(QStringLiteral("&Password:"), this);
    password->setBuddy(txtPassword);
    forma->addRow(password, txtPassword);
    forma->addRow(QStringLiteral("Nombre:"), lblNombre);
    auto* comandos = new QHBoxLayout;
    comandos->addStretch();
    comandos->addWidget(lblAceptar);
    comandos->addSpacing(32);
    comandos->addWidget(lblCancelar);
    auto* todo = new QVBoxLayout(this);
    // The top margin of 110 keeps the form below the 88-pixel band that paintEvent draws.
    todo->setContentsMargins(36, 110, 36, 24);
    todo->addLayout(forma);
    todo->addStretch();
    todo->addLayout(comandos);
    // The window is fixed at 520 by 330 pixels, and this is the size that the centring in
    // Form_Load reads through rect().
    setFixedSize(520, 330);

    shell::forms::AplicaMayusculas(txtUserName);
    shell::forms::AplicaMayusculas(txtPassword);
    txtUserName->installEventFilter(this);
    // Every change of the selected company, including one made in code, runs cmbEmpresa_Click.
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] { cmbEmpresa_Click(); });
    connect(cmdAccept, &QPushButton::clicked, this, &frmSplash::cmdAccept_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSplash::cmdCancel_Click);
}

void frmSplash::IniciarProyecto() {
    shell::session().sAplicacion = QStringLiteral("VELSARIO");
    lblProductName->setText(shell::kTituloAplicacion);
}

// The order matters: IniciarProyecto fills lblProductName before its text becomes the default
// title, and the connection is set up before the update check. A false result means the program is
// ending.
bool frmSplash::Form_Load() {
    IniciarProyecto();
    platform::setDefaultTitle(lblProductName->text());
    setWindowTitle(lblProductName->text());
    // frmAltaAteb::crea is passed as the factory for the connection dialog. A TerminaPrograma
    // result ends the system, and the load then reports false.
    if (ModValidaAltaAteb::ConfiguraConexionInicial(&frmAltaAteb::crea) ==
        ModValidaAltaAteb::ResultadoConexion::TerminaPrograma) {
        ModEstandar::TerminaSistema();
        return false;
    }
    // The update check is optional. ProgramaTerminado is checked right after it, so an ending
    // requested during the check stops the load.
    if (servicios_.VerificaActualizacion) servicios_.VerificaActualizacion();
    if (ModEstandar::ProgramaTerminado()) return false;
    // The window is centred on the primary screen's available area; when there is no primary
    // screen it keeps its position.
    if (const QScreen* pantalla = QGuiApplication::primaryScreen())
        move(pantalla->availableGeometry().center() - rect().center());
    return true;
}

// The background picture: the product's name over a band of colour.
void frmSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient runs from near white at the top to pale blue at the bottom and covers
    // the whole window.
    QLinearGradient fondo(0, 0, 0, height());
    fondo.setColorAt(0, QColor(250, 252, 255));
    fondo.setColorAt(1, QColor(214, 226, 242));
    p.fillRect(rect(), fondo);
    QLinearGradient banda(0, 0, width(), 0);
    banda.setColorAt(0, QColor(24, 62, 120));
    banda.setColorAt(1, QColor(54, 110, 176));
    // The band spans the full width and the top 88 pixels, darker on the left than on the right.
    p.fillRect(QRect(0, 0, width(), 88), banda);
    QFont letra = font();
    letra.setBold(true);
    letra.setPixelSize(30);
    p.setFont(letra);
    p.setPen(Qt::white);
    // The name is drawn in 30-pixel bold inside the band from y 10 to 54. The subtitle below uses
    // 13-pixel regular type from y 52 to 78, and both keep a 24-pixel margin on each side.
    p.drawText(QRect(24, 10, width() - 48, 44), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("VELSARIO"));
    letra.setBold(false);
    letra.setPixelSize(13);
    p.setFont(letra);
    p.drawText(QRect(24, 52, width() - 48, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Nómina electrónica CFDI 4.0"));
    p.setPen(QColor(24, 62, 120));
    // The rectangle is shrunk by one pixel on the right and bottom so that the outline's last
    // column and row fall inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
