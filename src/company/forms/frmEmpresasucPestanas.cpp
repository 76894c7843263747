// The company data window's three tabs.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "company/ProveedoresCorreo.h"
#include "company/forms/frmEmpresasuc.h"
#include "company/forms/frmEmpresasucControles.h"

using namespace frmEmpresasucControles;

// Builds the taxpayer tab as one group box holding a grid. Every control is created first with the
// group box as its parent, then laid out by fila in rows 0 to 11. The returned QWidget has no
// parent, so the caller has to give it one (for example by adding it to a tab widget), or nothing
// will own or delete it.
QWidget* frmEmpresasuc::creaPestanaContribuyente() {
    auto* pestana = new QWidget;
    auto* marco = new QGroupBox(QStringLiteral("Datos Físcales de Contribuyente"), pestana);
    auto* g = new QGridLayout(marco);

    txtContribuyente = caja(marco, "txtContribuyente", 150);
    // The box is disabled, so the operator can neither type in it nor focus it. Any value it shows
    // has to be set by code.
    txtContribuyente->setEnabled(false);
    txtDenominacion = caja(marco, "txtDenominacion", 300);
    txtDenominacion->setToolTip(QStringLiteral("Denominación Sin Régimen Societario"));
    txtEmpresa = caja(marco, "txtEmpresa", 150);
    txtDireccion = caja(marco, "txtDireccion", 150);
    txtColonia = caja(marco, "txtColonia", 100);
    txtCiudad = caja(marco, "txtCiudad", 100);
    txtDelegacion = caja(marco, "txtDelegacion", 100);
    txtEstado = caja(marco, "txtEstado", 100);
    txtPais = caja(marco, "txtPais", 20);
    txtCP = caja(marco, "txtCP", 5);
    txtArea = caja(marco, "txtArea", 10);
    txtTelefono = caja(marco, "txtTelefono", 15);
    txtTelefono2 = caja(marco, "txtTelefono2", 15);
    txtFax = caja(marco, "txtFax", 15);
    txtRFC = caja(marco, "txtRFC", 13);
    txtRFC->setEnabled(false);
    txtCURP = caja(marco, "txtCURP", 18);
    txtPATRORIGEN = caja(marco, "txtPATRORIGEN", 13);
    // The tooltip names the three accepted origins, but no items are added to this combo here.
    CmbOrecurso = lista(marco, "CmbOrecurso", true);
    CmbOrecurso->setToolTip(QStringLiteral(
        "Si esta en el Sistema Nacional de Coordinacion Fiscal debe indicar  IP=Ingreso Propio, "
        "IF=Ingreso Federal o IM=Ingreso Mixto"));
    TDBMontoRecurso = caja(marco, "TDBMontoRecurso");
    TDBMontoRecurso->setAlignment(Qt::AlignRight);
    // The regex allows up to 16 digits, then an optional dot with up to two decimals. For example,
    // "1234.5" and ".5" pass, while "1.234" (a third decimal) and "-5" are refused. An empty box
    // also passes, because both parts allow zero digits. The validator is parented to the box, so
    // it is deleted along with the box.
    TDBMontoRecurso->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,16}(\\.\\d{0,2})?")), TDBMontoRecurso));
    TDBMontoRecurso->setToolTip(QStringLiteral(
        "El Monto Recurso Propio debe llenarse cuando el origen sea Impuesto Mixto y este debe "
        "ser menor al Total Percepciones y Total Otros Pagos"));
    // The column holds ten characters.
    txtFacAtrAdquirente = caja(marco, "txtFacAtrAdquirente", 10);

    // Rows with a single field use pair 0 and pass 3 as the last argument. Rows with two fields
    // pass pairs 0 and 1 on the same row without that argument.
    fila(g, 0, 0, etiqueta(marco, QStringLiteral("*Contribuyente:"), txtContribuyente),
         txtContribuyente, 3);
    fila(g, 1, 0, etiqueta(marco, QStringLiteral("*Denominación:"), txtDenominacion),
         txtDenominacion, 3);
    fila(g, 2, 0, etiqueta(marco, QStringLiteral("Razón Comercial:"), txtEmpresa), txtEmpresa, 3);
    fila(g, 3, 0, etiqueta(marco, QStringLiteral("*Dirección:"), txtDireccion), txtDireccion, 3);
    // The leading asterisk on a label only marks the field visually. Nothing in this method checks
    // that the box is filled.
    fila(g, 4, 0, etiqueta(marco, QStringLiteral("*Colonia:"), txtColonia), txtColonia);
    fila(g, 4, 1, etiqueta(marco, QStringLiteral("*Ciudad:"), txtCiudad), txtCiudad);
    fila(g, 5, 0, etiqueta(marco, QStringLiteral("*Delegación:"), txtDelegacion), txtDelegacion);
    fila(g, 5, 1, etiqueta(marco, QStringLiteral("*Estado:"), txtEstado), txtEstado);
    fila(g, 6, 0, etiqueta(marco, QStringLiteral("*País:"), txtPais), txtPais);
    fila(g, 6, 1, etiqueta(marco, QStringLiteral("*CP:"), txtCP), txtCP);
    fila(g, 7, 0, etiqueta(marco, QStringLiteral("Código de Área:"), txtArea), txtArea);
    fila(g, 7, 1, etiqueta(marco, QStringLiteral("Teléfono:"), txtTelefono), txtTelefono);
    fila(g, 8, 0, etiqueta(marco, QStringLiteral("Teléfono 2:"), txtTelefono2), txtTelefono2);
    fila(g, 8, 1, etiqueta(marco, QStringLiteral("Fax:"), txtFax), txtFax);
    fila(g, 9, 0, etiqueta(marco, QStringLiteral("*RFC:"), txtRFC), txtRFC);
    fila(g, 9, 1, etiqueta(marco, QStringLiteral("CURP:"), txtCURP), txtCURP);
    fila(g, 10, 0, etiqueta(marco, QStringLiteral("RFC Patron Origen:"), txtPATRORIGEN),
         txtPATRORIGEN);
    fila(g, 10, 1, etiqueta(marco, QStringLiteral("Origen Recurso:"), CmbOrecurso), CmbOrecurso);
    fila(g, 11, 0, etiqueta(marco, QStringLiteral("Monto Recurso:"), TDBMontoRecurso),
         TDBMontoRecurso);
    fila(g, 11, 1, etiqueta(marco, QStringLiteral("Fact Atr Requirente:"), txtFacAtrAdquirente),
         txtFacAtrAdquirente);

    (new QVBoxLayout(pestana))->addWidget(marco);
    // The tab comes back without creaOcultos, unlike the print tab.
    return pestana;
}

// Builds the print tab. It stacks two group boxes: a framed series and tax-regime block, and a
// logo block with its path, browse button, preview and a missing-image warning. It then calls
// creaOcultos on the tab.
QWidget* frmEmpresasuc::creaPestanaImpresion() {
    auto* pestana = new QWidget;
    auto* formato = new QGroupBox(
        QStringLiteral("Datos para Configurar el Formato del Documento Electronico"), pestana);
    // A styled frame sits inside the group box, giving the series controls a panel of their own
    // within the titled border.
    auto* series = new QFrame(formato);
    series->setFrameShape(QFrame::StyledPanel);
    auto* gs = new QGridLayout(series);
    txtSerieFactura = caja(series, "txtSerieFactura", 10);
    txtSerieFactura->setAlignment(Qt::AlignRight);
    // Option1 is the only radio button in series. Qt's auto-exclusive radio buttons are not
    // unchecked by clicking them again, so once the operator checks it, only code can clear it.
    Option1 = nombrado(new QRadioButton(series), "Option1");
    Option1->setToolTip(
        QStringLiteral("Seleccione Aqui si NO desea utilizar Serie en su Documento Electrónico"));
    CmbRfiscal = lista(series, "CmbRfiscal", true);
    fila(gs, 0, 0, etiqueta(series, QStringLiteral("Serie Documento"), txtSerieFactura),
         txtSerieFactura);
    // The radio button sits to the right of the series pair on row 0. The explanatory label below
    // it then spans all three columns of row 1.
    gs->addWidget(Option1, 0, 2);
    gs->addWidget(
        etiqueta(series,
                 QStringLiteral("(Seleccione una opción si desea manejar un documento sin serie)")),
        1, 0, 1, 3);
    // The regime pair takes row 2, and the combo stretches over two columns.
    fila(gs, 2, 0, etiqueta(series, QStringLiteral("Regimen Fiscal:"), CmbRfiscal), CmbRfiscal, 2);
    (new QVBoxLayout(formato))->addWidget(series);

    auto* logo =
        new QGroupBox(QStringLiteral("Logotipo para Mostrar en el Recibo de Nomima"), pestana);
    auto* gl = new QGridLayout(logo);
    Chcklogo = nombrado(new QCheckBox(logo), "Chcklogo");
    txtlogo = caja(logo, "txtlogo", 250);
    // The path box is both read-only and disabled, so the operator can neither type in it nor
    // select its text. Only code, such as whatever CmdBuscarLogo triggers, puts a path in it.
    txtlogo->setReadOnly(true);
    txtlogo->setEnabled(false);
    lblLogo = etiqueta(logo, QStringLiteral("Logotipo de su Empresa:"), txtlogo);
    CmdBuscarLogo = nombrado(new QPushButton(QStringLiteral("..."), logo), "CmdBuscarLogo");
    CmdBuscarLogo->setToolTip(QStringLiteral("buscar imagen..."));
    Image2 = guia(logo, "Image2");
    // The missing-image label and icon are created here, but deciding when they appear is left to
    // other code.
    lblErrorLogotipo =
        marcaFaltante(logo, "lblErrorLogotipo",
                      QStringLiteral("No se encuentra la imagen de Logotipo especificada..."));
    imgErrorLogo = iconoFaltante(logo, "imgErrorLogo");
    gl->addWidget(Chcklogo, 0, 0);
    gl->addWidget(lblLogo, 0, 1);
    gl->addWidget(txtlogo, 0, 2);
    gl->addWidget(CmdBuscarLogo, 0, 3);
    gl->addWidget(Image2, 0, 4);
    // The error icon goes under the label on row 1. The error text spans columns 2 to 4, under the
    // path box, the button and the preview.
    gl->addWidget(imgErrorLogo, 1, 1);
    gl->addWidget(lblErrorLogotipo, 1, 2, 1, 3);

    auto* raiz = new QVBoxLayout(pestana);
    raiz->addWidget(formato);
    raiz->addWidget(logo);
    // creaOcultos receives the tab itself, after the tab's vertical layout has been set.
    creaOcultos(pestana);
    return pestana;
}

// Builds the variables tab. It stacks three group boxes: stamping credentials, mail sending, and
// notice limits with the certificate-expiry message.
QWidget* frmEmpresasuc::creaPestanaVariables() {
    auto* pestana = new QWidget;
    auto* timbrado = new QGroupBox(QStringLiteral("Configuración de Timbrado"), pestana);
    auto* gt = new QGridLayout(timbrado);
    txtUserPac = caja(timbrado, "txtUserPac", 99);
    txtPasswordPac = caja(timbrado, "txtPasswordPac", 99);
    // Password echo mode hides the stamping password on screen but does not change the text that
    // is read back.
    txtPasswordPac->setEchoMode(QLineEdit::Password);
    fila(gt, 0, 0, etiqueta(timbrado, QStringLiteral("Usuario:"), txtUserPac), txtUserPac);
    fila(gt, 0, 1, etiqueta(timbrado, QStringLiteral("Contraseña:"), txtPasswordPac),
         txtPasswordPac);

    auto* correo = new QGroupBox(QStringLiteral("Configuración de Correo"), pestana);
    auto* gc = new QGridLayout(correo);
    chckip =
        nombrado(new QCheckBox(QStringLiteral("¿Desea Ingresar el Dominio/Servidor de correo y "
                                              "Una Cuenta de Correo como remitente?"),
                               correo),
                 "chckip");
    CmbProveedor = lista(correo, "CmbProveedor", true);
    CmbProveedor->addItems(company::ProveedoresCorreo());
    // Adding items to an empty combo makes the first item current. Setting -1 undoes that, so no
    // provider is chosen until the operator picks one.
    CmbProveedor->setCurrentIndex(-1);
    CmbProveedor->setToolTip(
        QStringLiteral("Si usa un Servidor SMTP Gmail,Live,Yahoo confirme los "
                       "datos del Servidor, estos se actualizan constantemente."));
    txtServer = caja(correo, "txtServer", 100);
    txtPuerto = caja(correo, "txtPuerto", 10);
    txtEmail = caja(correo, "txtEmail", 100);
    chckAutenticacion =
        nombrado(new QCheckBox(QStringLiteral("¿El servidor requiere Autenticación.?"), correo),
                 "chckAutenticacion");
    txtUsuarioCorreo = caja(correo, "txtUsuarioCorreo", 50);
    txtPasswordCorreo = caja(correo, "txtPasswordCorreo", 50);
    txtPasswordCorreo->setEchoMode(QLineEdit::Password);
    ChkSSL =
        nombrado(new QCheckBox(QStringLiteral("Usar SSL/TLS Conexión Segura?"), correo), "ChkSSL");
    ChkSSL->setToolTip(
        QStringLiteral("Algunos Servidores SMTP como: Gmail,Hotmail,Live,Yahoo, etc, "
                       "requieren conexión encriptada (SSL)"));
    // The column holds 3000 characters.
    TxtAsuntoCorreo = caja(correo, "TxtAsuntoCorreo", 3000);
    // The message body is a QPlainTextEdit rather than a QLineEdit, so it can hold several lines.
    txtMensajeCorreo = nombrado(new QPlainTextEdit(correo), "txtMensajeCorreo");
    // Without this, Tab would insert a tab character into the message, and the operator could not
    // leave the box with the keyboard.
    txtMensajeCorreo->setTabChangesFocus(true);
    // These five labels are kept as members, unlike the others on this tab. That way other code
    // can reach them directly instead of only through the layout.
    lblServer = etiqueta(correo, QStringLiteral("Servidor/IP SMTP:"), txtServer);
    lblPuerto = etiqueta(correo, QStringLiteral("Puerto:"), txtPuerto);
    lblEmail = etiqueta(correo, QStringLiteral("Correo remitente:"), txtEmail);
    lblUsuarioCorreo = etiqueta(correo, QStringLiteral("Usuario:"), txtUsuarioCorreo);
    lblPasswordCorreo = etiqueta(correo, QStringLiteral("Password:"), txtPasswordCorreo);
    // The opening checkbox spans all four columns of row 0, above the provider and server rows.
    gc->addWidget(chckip, 0, 0, 1, 4);
    fila(gc, 1, 0, etiqueta(correo, QStringLiteral("Proveedor:"), CmbProveedor), CmbProveedor);
    fila(gc, 2, 0, lblServer, txtServer);
    fila(gc, 2, 1, lblPuerto, txtPuerto);
    fila(gc, 3, 0, lblEmail, txtEmail, 3);
    // The authentication and SSL checkboxes share row 4, each taking two columns.
    gc->addWidget(chckAutenticacion, 4, 0, 1, 2);
    gc->addWidget(ChkSSL, 4, 2, 1, 2);
    fila(gc, 5, 0, lblUsuarioCorreo, txtUsuarioCorreo);
    fila(gc, 5, 1, lblPasswordCorreo, txtPasswordCorreo);
    fila(gc, 6, 0, etiqueta(correo, QStringLiteral("Asunto:"), TxtAsuntoCorreo), TxtAsuntoCorreo,
         3);
    fila(gc, 7, 0, etiqueta(correo, QStringLiteral("Mensaje:"), txtMensajeCorreo), txtMensajeCorreo,
         3);

    auto* avisos = new QGroupBox(QStringLiteral("Mensajes de Avisos y Alertas"), pestana);
    auto* ga = new QGridLayout(avisos);
    txtLimiteDia = caja(avisos, "txtLimiteDia", 2);
    txtLimiteDia->setAlignment(Qt::AlignRight);
    txtLimiteDiaArchivo = caja(avisos, "txtLimiteDiaArchivo", 2);
    txtLimiteDiaArchivo->setAlignment(Qt::AlignRight);
    txtMensajeCertificado = caja(avisos, "txtMensajeCertificado", 150);
    // The embedded newline breaks this long label into two lines, so its column stays narrow.
    fila(ga, 0, 0,
         etiqueta(avisos, QStringLiteral("Límite Dias de Cancelación\nde Documentos:"),
                  txtLimiteDia),
         txtLimiteDia);
    fila(ga, 0, 1,
         etiqueta(avisos, QStringLiteral("Límite Dias de Caducidad de Archivo Certificado:"),
                  txtLimiteDiaArchivo),
         txtLimiteDiaArchivo);
    fila(ga, 1, 0,
         etiqueta(avisos, QStringLiteral("Mensaje de Aviso Vencimiento de Certificado:"),
                  txtMensajeCertificado),
         txtMensajeCertificado, 3);

    // The three groups are stacked from top to bottom in the order they were built.
    auto* raiz = new QVBoxLayout(pestana);
    raiz->addWidget(timbrado);
    raiz->addWidget(correo);
    raiz->addWidget(avisos);
    return pestana;
}
