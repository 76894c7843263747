// The new-company window's controls.
#include "shell/forms/frmAltaAtebNuevoContribuyente.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/ComandosForma.h"
#include "shell/forms/ModEstandarFiltroCaja.h"

// The window flags leave only a title bar with a close button and ask for a fixed-size frame,
// which matches the fixed size constraint that construye puts on the layout.
frmAltaAtebNuevoContribuyente::frmAltaAtebNuevoContribuyente(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmAltaAtebNuevoContribuyente"));
    setWindowTitle(QStringLiteral(" Registro Datos de Alta de Usuario"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    construye();
}

frmAltaAtebNuevoContribuyente::~frmAltaAtebNuevoContribuyente() = default;

// The QPointer becomes null once the window is deleted. With WA_DeleteOnClose this happens on
// close, so the next call builds a fresh window with empty boxes rather than showing the old one.
frmAltaAtebNuevoContribuyente* frmAltaAtebNuevoContribuyente::Muestra() {
    static QPointer<frmAltaAtebNuevoContribuyente> unico;
    if (!unico) {
        unico = new frmAltaAtebNuevoContribuyente;
        unico->setAttribute(Qt::WA_DeleteOnClose);
        // The size is settled before centring, so rect() gives the final size and the window lands
        // in the middle of the primary screen's available area.
        unico->adjustSize();
        if (const QScreen* pantalla = QGuiApplication::primaryScreen())
            unico->move(pantalla->availableGeometry().center() - unico->rect().center());
    }
    unico->show();
    unico->raise();
    unico->activateWindow();
    return unico;
}

// A largoMaximo of zero or less leaves the box at QLineEdit's default maximum length.
QLineEdit* frmAltaAtebNuevoContribuyente::caja(const char* nombre, const char* ayuda,
                                               int largoMaximo) {
    auto* c = new QLineEdit(this);
    c->setObjectName(QLatin1String(nombre));
    c->setToolTip(QString::fromUtf8(ayuda));
    if (largoMaximo > 0) c->setMaxLength(largoMaximo);
    return c;
}

void frmAltaAtebNuevoContribuyente::construye() {
    Frame1 = new QGroupBox(QStringLiteral("Datos Registro de Alta"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    txtRFC = caja("txtRFC", "Ingrese el RFC", 13);
    CmdRFC = new QToolButton(this);
    CmdRFC->setObjectName(QStringLiteral("CmdRFC"));
    CmdRFC->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    CmdRFC->setToolTip(QStringLiteral("Buscar los datos del RFC"));
    txtanombrede =
        caja("txtanombrede", "Ingrese la Razon Social como aparece en sus Sellos Digitales");
    txtDireccion = caja("txtDireccion", "Calle / Direccion Fiscal como aparec en su Cedula", 190);
    txtNumExterior = caja("txtNumExterior", "Num Exterior Fiscal como aparec en su Cedula");
    txtNumInterior = caja("txtNumInterior", "Num Interior Fiscal como aparec en su Cedula");
    txtColonia = caja("txtColonia", "Colonia Fiscal como aparec en su Cedula", 190);
    txtCiudad = caja("txtCiudad", "Ciudad Fiscal como aparec en su Cedula", 190);
    txtDelegacion =
        caja("txtDelegacion", "Delegacion/Municipio Fiscal como aparec en su Cedula", 100);
    txtEstado = caja("txtEstado", "Estado Fiscal como aparec en su Cedula", 100);
    txtPais = caja("txtPais", "Pais", 150);
    // The country is preset, so the required-box check on acceptance passes for it unless the
    // operator clears it.
    txtPais->setText(QStringLiteral("MEXICO"));
    // The postal code is limited to 5 characters and right-aligned, and further down it is
    // restricted to digits.
    txtCodigoPostal = caja("txtCodigoPostal", "Codigo Postal Fiscal como aparec en su Cedula", 5);
    txtCodigoPostal->setAlignment(Qt::AlignRight);
    txtEmail = caja("txtEmail", "Ingrese un Correo Valido Personal", 100);

    auto* rfc = new QHBoxLayout;
    rfc->addWidget(txtRFC);
    rfc->addWidget(CmdRFC);
    auto* numeros = new QHBoxLayout;
    numeros->addWidget(txtNumExterior);
    numeros->addWidget(new QLabel(QStringLiteral("Num Int:"), this));
    numeros->addWidget(txtNumInterior);
    // The form is laid out inside Frame1. The RFC row and the row with the exterior and interior
    // numbers each share one line through their own horizontal layouts.
    auto* forma = new QFormLayout(Frame1);
    forma->addRow(QStringLiteral("RFC:"), rfc);
    forma->addRow(QStringLiteral("Registrado a nombre de:"), txtanombrede);
    forma->addRow(QStringLiteral("Dirección:"), txtDireccion);
    forma->addRow(QStringLiteral("Num Ext:"), numeros);
    forma->addRow(QStringLiteral("Colonia:"), txtColonia);
    forma->addRow(QStringLiteral("Ciudad:"), txtCiudad);
    forma->addRow(QStringLiteral("Delegación:"), txtDelegacion);
    forma->addRow(QStringLiteral("Estado:"), txtEstado);
    forma->addRow(QStringLiteral("País:"), txtPais);
    forma->addRow(QStringLiteral("Código Postal:"), txtCodigoPostal);
    forma->addRow(QStringLiteral("Correo:"), txtEmail);
    txtanombrede->setMinimumWidth(360);

    lblAceptar = shell::forms::EtiquetaComando(QStringLiteral("lblAceptar"),
                                               QStringLiteral("Aceptar"), this);
    lblCancelar = shell::forms::EtiquetaComando(QStringLiteral("lblCancelar"),
                                                QStringLiteral("Cancelar"), this);
    // The labels act as the visible Accept and Cancel commands. Their clicks reach
    // lblAceptar_Click and lblCancelar_Click through this window's event filter.
    for (QLabel* l : {lblAceptar, lblCancelar}) l->installEventFilter(this);
    // Reached through Enter and Esc only.
    cmdOK = new QPushButton(QStringLiteral("&Aceptar"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    for (QPushButton* b : {cmdOK, cmdCancel}) b->hide();

    auto* comandos = new QHBoxLayout;
    comandos->addStretch();
    comandos->addWidget(lblAceptar);
    comandos->addSpacing(24);
    comandos->addWidget(lblCancelar);
    comandos->addStretch();
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(Frame1);
    todo->addLayout(comandos);
    // SetFixedSize ties the window to its layout's size hint, so the operator cannot resize it and
    // it follows changes in its content.
    todo->setSizeConstraint(QLayout::SetFixedSize);

    // The RFC and the name get AplicaMayusculas with no character filter, and the address boxes
    // also get SoloCaracteresValidos. The e-mail box gets neither, and the postal code gets only
    // the digits filter.
    for (QLineEdit* c : {txtRFC, txtanombrede}) shell::forms::AplicaMayusculas(c);
    for (QLineEdit* c : {txtDireccion, txtNumExterior, txtNumInterior, txtColonia, txtCiudad,
                         txtDelegacion, txtEstado, txtPais})
        shell::forms::AplicaMayusculas(c, ModEstandar::SoloCaracteresValidos);
    ModEstandar::AplicaFiltro(txtCodigoPostal, ModEstandar::SoloNumeros);
    // The RFC box is filtered here so that leaving it runs txtRFC_Validate.
    txtRFC->installEventFilter(this);

    // The hidden buttons stay connected, while the Enter and Esc keys call cmdOK_Click and
    // cmdCancel_Click directly from keyPressEvent.
    connect(CmdRFC, &QToolButton::clicked, this, &frmAltaAtebNuevoContribuyente::CmdRFC_Click);
    connect(cmdOK, &QPushButton::clicked, this, &frmAltaAtebNuevoContribuyente::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this,
            &frmAltaAtebNuevoContribuyente::cmdCancel_Click);
}

// The values are positional, so this order has to follow what shell::DatosAltaContribuyente
// expects: RFC, name, street, exterior and interior numbers, colonia, city, delegación, state,
// country, postal code and e-mail.
shell::DatosAltaContribuyente frmAltaAtebNuevoContribuyente::datos() const {
    return {txtRFC->text(),         txtanombrede->text(),    txtDireccion->text(),
            txtNumExterior->text(), txtNumInterior->text(),  txtColonia->text(),
            txtCiudad->text(),      txtDelegacion->text(),   txtEstado->text(),
            txtPais->text(),        txtCodigoPostal->text(), txtEmail->text()};
}
