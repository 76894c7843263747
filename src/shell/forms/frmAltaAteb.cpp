// The connection dialog: its controls, its load and the texts it hands to the set-up.
#include "shell/forms/frmAltaAteb.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Prompt.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"
#include "shell/TOLVEXServidor.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ComandosForma.h"
#include "shell/forms/ModEstandarFiltroCaja.h"

namespace {

// This text is the placeholder of the user and password boxes while the server box names the
// embedded engine.
const QString kSinLogin =
    QStringLiteral("La base de datos integrada no requiere usuario ni contraseña");

}  // namespace

frmAltaAteb::frmAltaAteb(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAltaAteb"));
    setWindowTitle(QStringLiteral(" Registro Datos de Alta de Usuario"));
    // CustomizeWindowHint with only the title and close hints leaves no minimise or maximise
    // button. The fixed-size hint matches the fixed layout set further down.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    construye();
}

frmAltaAteb::~frmAltaAteb() = default;

// This is the factory that the connection set-up receives as &frmAltaAteb::crea. It builds a
// dialog with no parent and hands over its ownership through the dialog interface.
std::unique_ptr<ModValidaAltaAteb::DialogoAltaAteb> frmAltaAteb::crea() {
    return std::make_unique<frmAltaAteb>();
}

QLineEdit* frmAltaAteb::caja(const char* nombre, int largoMaximo) {
    auto* c = new QLineEdit(this);
    c->setObjectName(QLatin1String(nombre));
    // The length limit is applied only when it is positive; 0 keeps the line edit's default limit.
    if (largoMaximo > 0) c->setMaxLength(largoMaximo);
    return c;
}

void frmAltaAteb::construye() {
    Frame1 = new QGroupBox(QStringLiteral("Conexión a Base Datos"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtServerName = caja("txtServerName");
    txtServerName->setToolTip(QStringLiteral("Nombre del servidor de base de datos"));
    txtServerName->setPlaceholderText(
        QStringLiteral("Carpeta de datos, o equipo:puerto del servidor"));
    txtDatabase = caja("txtDatabase");
    txtDatabase->setToolTip(QStringLiteral("Nombre de la base de datos"));
    txtUserName = caja("txtUserName");
    txtUserName->setToolTip(QStringLiteral("Usuario del servidor de base de datos"));
    txtPassword = caja("txtPassword");
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setToolTip(QStringLiteral("Clave de acceso del usuario de la base de datos"));
    // This first call sets the login boxes for the empty server text. The textChanged connection
    // at the end of construye keeps them in step after that.
    ajustaLogin();
    auto* conexion = new QFormLayout(Frame1);
    conexion->addRow(QStringLiteral("&Servidor:"), txtServerName);
    conexion->addRow(QStringLiteral("&Base de Datos:"), txtDatabase);
    conexion->addRow(QStringLiteral("&Usuario:"), txtUserName);
    conexion->addRow(QStringLiteral("&Pasaporte:"), txtPassword);

    Frame2 = new QGroupBox(QStringLiteral("Datos Registro de Alta"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // The RFC box takes at most 13 characters, and the postal code at most 5 (digits only, through
    // the filter below).
    txtRFC = caja("txtRFC", 13);
    txtRFC->setToolTip(QStringLiteral("Ingrese el RFC"));
    CmdRFC = new QToolButton(this);
    CmdRFC->setObjectName(QStringLiteral("CmdRFC"));
    CmdRFC->setText(QStringLiteral("..."));
    txtanombrede = caja("txtanombrede");
    txtanombrede->setToolTip(
        QStringLiteral("Ingrese la Razon Social como aparece en sus Sellos Digitales"));
    txtDireccion = caja("txtDireccion", 190);
    txtNumExterior = caja("txtNumExterior");
    txtNumInterior = caja("txtNumInterior");
    txtColonia = caja("txtColonia", 190);
    txtCiudad = caja("txtCiudad", 190);
    txtDelegacion = caja("txtDelegacion", 100);
    txtEstado = caja("txtEstado", 100);
    txtPais = caja("txtPais", 150);
    // The country starts as MEXICO. Form_Load leaves it alone, and ponCajas replaces it.
    txtPais->setText(QStringLiteral("MEXICO"));
    txtCodigoPostal = caja("txtCodigoPostal", 5);
    txtCodigoPostal->setAlignment(Qt::AlignRight);
    txtEmail = caja("txtEmail", 100);
    txtEmail->setToolTip(QStringLiteral("Ingrese un Correo Valido Personal"));

    auto* rfc = new QHBoxLayout;
    rfc->addWidget(txtRFC);
    rfc->addWidget(CmdRFC);
    auto* numeros = new QHBoxLayout;
    numeros->addWidget(new QLabel(QStringLiteral("Num Ext:"), this));
    numeros->addWidget(txtNumExterior);
    numeros->addWidget(new QLabel(QStringLiteral("Num Int:"), this));
    numeros->addWidget(txtNumInterior);
    auto* datos = new QFormLayout(Frame2);
    datos->addRow(QStringLiteral("RFC:"), rfc);
    datos->addRow(QStringLiteral("Registrado a nombre de:"), txtanombrede);
    datos->addRow(QStringLiteral("Dirección:"), txtDireccion);
    datos->addRow(QString(), numeros);
    datos->addRow(QStringLiteral("Colonia:"), txtColonia);
    datos->addRow(QStringLiteral("Ciudad:"), txtCiudad);
    datos->addRow(QStringLiteral("Delegación:"), txtDelegacion);
    datos->addRow(QStringLiteral("Estado:"), txtEstado);
    datos->addRow(QStringLiteral("País:"), txtPais);
    datos->addRow(QStringLiteral("Código Postal:"), txtCodigoPostal);
    datos->addRow(QStringLiteral("Correo:"), txtEmail);

    lblAceptar = shell::forms::EtiquetaComando(QStringLiteral("lblAceptar"),
                                               QStringLiteral("Aceptar"), this);
    lblCancelar = shell::forms::EtiquetaComando(QStringLiteral("lblCancelar"),
                                                QStringLiteral("Cancelar"), this);
    // The two labels send their events to this dialog's eventFilter, like the RFC box further
    // down.
    for (QLabel* l : {lblAceptar, lblCancelar}) l->installEventFilter(this);
    // Enter and Esc reach these through the dialog's keys; they are not shown.
    cmdOK = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Turning autoDefault off keeps any of these buttons from taking Enter when it gets focus;
    // only cmdOK is marked default.
    for (QPushButton* b : {cmdOK, cmdCancel}) {
        b->setAutoDefault(false);
        b->hide();
    }
    cmdOK->setDefault(true);
    // The compact dialog hides the connection boxes; an office's server is given there.
    cmdServidor = new QPushButton(QStringLiteral("Servidor de base de datos..."), this);
    cmdServidor->setObjectName(QStringLiteral("cmdServidor"));
    cmdServidor->setToolTip(QStringLiteral("Conectar a un servidor de base de datos compartido"));
    cmdServidor->setFlat(true);
    cmdServidor->setAutoDefault(false);
    // The server button stays hidden until compacta shows it, and muestraConexion hides it again.
    cmdServidor->hide();

    auto* comandos = new QHBoxLayout;
    comandos->addStretch();
    comandos->addWidget(lblAceptar);
    comandos->addSpacing(24);
    comandos->addWidget(lblCancelar);
    comandos->addStretch();
    // Placed after the stretch, the server button sits at the right end of the command row.
    comandos->addWidget(cmdServidor);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(Frame1);
    todo->addWidget(Frame2);
    todo->addLayout(comandos);
    // Because of the fixed size, adjustSize in compacta and muestraConexion shrinks or grows the
    // dialog as Frame1 is hidden or shown.
    todo->setSizeConstraint(QLayout::SetFixedSize);

    // The server box names a folder, whose case matters: it is not turned to capitals.
    for (QLineEdit* c : {txtRFC, txtanombrede, txtDatabase}) shell::forms::AplicaMayusculas(c);
    // The address boxes are turned to capitals and also keep only the characters that
    // SoloCaracteresValidos lets through.
    for (QLineEdit* c : {txtDireccion, txtNumExterior, txtNumInterior, txtColonia, txtCiudad,
                         txtDelegacion, txtEstado, txtPais})
        shell::forms::AplicaMayusculas(c, ModEstandar::SoloCaracteresValidos);
    ModEstandar::AplicaFiltro(txtCodigoPostal, ModEstandar::SoloNumeros);
    txtRFC->installEventFilter(this);

    connect(CmdRFC, &QToolButton::clicked, this, &frmAltaAteb::CmdRFC_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAltaAteb::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmAltaAteb::cmdCancel_Click);
    connect(cmdServidor, &QPushButton::clicked, this, &frmAltaAteb::cmdServidor_Click);
    // Every change of the server text, typed or set by code, runs ajustaLogin again.
    connect(txtServerName, &QLineEdit::textChanged, this, &frmAltaAteb::ajustaLogin);
}

void frmAltaAteb::Form_Load() {
    // Each load clears the login boxes and names the master database, before anything else is
    // decided.
    txtUserName->clear();
    txtPassword->clear();
    txtDatabase->setText(schema::kMasterDatabase);

    auto& s = shell::session();
    auto& cn = s.cnBaseDatos;
    // The connection is closed before its data folder is changed, so that the database creation
    // works on the local folder.
    cn.close();
    cn.setDataFolder(TOLVEX::CarpetaDatosLocal());
    const schema::CreationResult r = schema::CreaBaseDeDatos(cn);
    s.sNombrePc = r.sNombrePc;
    // A non-empty name fills the company-name box and points the server box at the local folder.
    // Setting that text runs ajustaLogin, which makes the login boxes read as embedded. An empty
    // name leaves both boxes as they were.
    if (!s.sNombrePc.isEmpty()) {
        txtanombrede->setText(s.sNombrePc);
        txtServerName->setText(TOLVEX::CarpetaDatosLocal());
    }
    s.ConexionLocal = r.ConexionLocal;
    // Told only when the start-up ends without a connection: stored settings may name another
    // folder that works.
    s.causaCarga = r.error;
    cargaDiceYa_ = r.diceYa;
    // Without a local connection, the frame is titled as an error and all four connection boxes
    // are cleared, including the master name set above. With one, the dialog turns compact.
    if (!r.ConexionLocal) {
        Frame1->setTitle(QStringLiteral("Error en Conección a Base de Datos"));
        for (QLineEdit* c : {txtServerName, txtUserName, txtPassword, txtDatabase}) c->clear();
    } else {
        compacta();
    }
    // CerrarConeccioncnTOLVEXFAC runs at the end of every load, whichever branch was taken.
    busqueda_.CerrarConeccioncnTOLVEXFAC();
}

// The dialog hides the connection frame, offers the server button in its place and shrinks to fit.
void frmAltaAteb::compacta() {
    Frame1->hide();
    cmdServidor->show();
    adjustSize();
}

// This is the reverse of compacta: the frame comes back, the button goes, and the dialog grows to
// fit.
void frmAltaAteb::muestraConexion() {
    cmdServidor->hide();
    Frame1->show();
    adjustSize();
}

void frmAltaAteb::cmdServidor_Click() {
    muestraConexion();
    // The focus goes to the server box with its text selected, so typing replaces it.
    txtServerName->setFocus();
    txtServerName->selectAll();
}

void frmAltaAteb::ajustaLogin() {
    // Only a text read as the embedded engine disables the login boxes; any other engine enables
    // them. Disabling does not clear what they hold.
    const bool servidor = TOLVEX::InterpretaServidor(txtServerName->text()).motor !=
                          TOLVEX::CajaServidor::Motor::Integrado;
    // The embedded files have no logins: the boxes stay, saying so.
    for (QLineEdit* c : {txtUserName, txtPassword}) {
        c->setEnabled(servidor);
        c->setPlaceholderText(servidor ? QString() : kSinLogin);
    }
}

shell::CajasAltaAteb frmAltaAteb::cajas() const {
    // The braces fill CajasAltaAteb by position, so this order must follow the order of its
    // members.
    return {txtServerName->text(), txtUserName->text(),    txtPassword->text(),
            txtDatabase->text(),   txtRFC->text(),         txtanombrede->text(),
            txtDireccion->text(),  txtNumExterior->text(), txtNumInterior->text(),
            txtColonia->text(),    txtCiudad->text(),      txtDelegacion->text(),
            txtEstado->text(),     txtPais->text(),        txtCodigoPostal->text(),
            txtEmail->text()};
}

void frmAltaAteb::ponCajas(const shell::CajasAltaAteb& c) {
    // The server text is set first, so that its textChanged runs ajustaLogin before the user and
    // password are filled.
    txtServerName->setText(c.txtServerName);
    // A server is shown with its boxes, to be corrected; it is here because it failed.
    if (TOLVEX::InterpretaServidor(c.txtServerName).motor !=
        TOLVEX::CajaServidor::Motor::Integrado) {
        // The frame is titled as an error only when the session holds a connection cause. The
        // frame is shown for any server, whether or not that cause is set.
        if (!shell::session().causaConexion.isEmpty())
            Frame1->setTitle(QStringLiteral("Error en Conección a Base de Datos"));
        muestraConexion();
    }
    txtUserName->setText(c.txtUserName);
    txtPassword->setText(c.txtPassword);
    txtDatabase->setText(c.txtDatabase);
    txtRFC->setText(c.txtRFC);
    txtanombrede->setText(c.txtanombrede);
    txtDireccion->setText(c.txtDireccion);
    txtNumExterior->setText(c.txtNumExterior);
    txtNumInterior->setText(c.txtNumInterior);
    txtColonia->setText(c.txtColonia);
    txtCiudad->setText(c.txtCiudad);
    txtDelegacion->setText(c.txtDelegacion);
    txtEstado->setText(c.txtEstado);
    txtPais->setText(c.txtPais);
    // The digits-only filter of the postal code acts only on typing and pasting, so the value
    // given here is kept as it is.
    txtCodigoPostal->setText(c.txtCodigoPostal);
    txtEmail->setText(c.txtEmail);
}

bool frmAltaAteb::muestraModal() {
    // The retry flag is cleared before each showing. The call answers the OKCFDi flag as it stands
    // once showModal returns.
    reintentar_ = false;
    platform::prompt().showModal(this);
    return OKCFDi;
}
