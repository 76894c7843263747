// The series certificate dialog: its controls, its opening and its file and folder buttons.
#include "company/forms/frmFiel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include "company/SerieCertificado.h"
#include "platform/Clock.h"
#include "platform/PkiCertificate.h"
#include "platform/Prompt.h"
#include "seal/CarpetaPrograma.h"
#include "seal/ClaveLlave.h"
#include "seal/ValidaCertificado.h"
#include "shell/Session.h"
#include "shell/forms/CajaMayusculas.h"
#include "shell/forms/TecleoFecha.h"

namespace {

// "Nominas" is the only item in the document-type combo. It is also the only text
// cmbTipoDocumento_Change copies into tipoDocumento_.
const QString kNominas = QStringLiteral("Nominas");
// This is the neutral caption that limpia restores. It stays in place when ACTION is not 1, 2 or
// 3.
const QString kCaptionDiseno = QStringLiteral("CSD Certificados Sellos Digitales");

QLineEdit* caja(QWidget* padre, const QString& nombre) {
    auto* c = new QLineEdit(padre);
    c->setObjectName(nombre);
    return c;
}

QPushButton* boton(QWidget* padre, const QString& nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(nombre);
    return b;
}

// The label is created without a parent, and the layout reparents it to the dialog. The buddy
// makes a mnemonic such as "&Sucursal:" (Alt+S) move focus to the control.
void etiqueta(QGridLayout* rejilla, int fila, const QString& texto, QWidget* control) {
    auto* l = new QLabel(texto);
    l->setBuddy(control);
    rejilla->addWidget(l, fila, 0);
}

}  // namespace

frmFiel::frmFiel(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmFiel"));
    setWindowTitle(kCaptionDiseno);

    cmbSucursal = new QComboBox(this);
    cmbSucursal->setObjectName(QStringLiteral("cmbSucursal"));
    // The branch combo is editable, so DespliegaCampos can show a stored branch with setEditText
    // even when that text is not among the loaded items.
    cmbSucursal->setEditable(true);
    cmbTipoDocumento = new QComboBox(this);
    cmbTipoDocumento->setObjectName(QStringLiteral("cmbTipoDocumento"));
    cmbTipoDocumento->setEditable(true);
    cmbTipoDocumento->addItem(kNominas);
    Txtserie = caja(this, QStringLiteral("Txtserie"));
    DTPFecha = new QDateEdit(this);
    shell::forms::TecleoDeFecha(DTPFecha);
    DTPFecha->setObjectName(QStringLiteral("DTPFecha"));
    DTPFecha->setCalendarPopup(true);
    DTPFecha->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    txtUbicacion = caja(this, QStringLiteral("txtUbicacion"));
    cmdBrowser = boton(this, QStringLiteral("cmdBrowser"), QStringLiteral("..."));
    txtllave = caja(this, QStringLiteral("txtllave"));
    Command1 = boton(this, QStringLiteral("Command1"), QStringLiteral("..."));
    TxtArchiCerti = caja(this, QStringLiteral("TxtArchiCerti"));
    Command2 = boton(this, QStringLiteral("Command2"), QStringLiteral("..."));
    TxtCertificado = caja(this, QStringLiteral("TxtCertificado"));
    // The object name keeps the "ñ" that the member name spells as "n".
    txtContrasena = caja(this, QStringLiteral("txtContraseña"));
    txtContrasena->setEchoMode(QLineEdit::Password);
    Chkactivar = new QCheckBox(QStringLiteral("Activado?"), this);
    Chkactivar->setObjectName(QStringLiteral("Chkactivar"));
    cmdGuardar = boton(this, QStringLiteral("cmdGuardar"), QStringLiteral("&Guardar"));
    cmdGuardar->setToolTip(QStringLiteral("Aceptar los datos"));
    cmdCancel = boton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancelar"));
    cmdCancel->setToolTip(QStringLiteral("Cancelar la acción"));

    auto* rejilla = new QGridLayout(this);
    etiqueta(rejilla, 0, QStringLiteral("&Sucursal:"), cmbSucursal);
    rejilla->addWidget(cmbSucursal, 0, 1, 1, 2);
    etiqueta(rejilla, 1, QStringLiteral("&Tipo Documento:"), cmbTipoDocumento);
    rejilla->addWidget(cmbTipoDocumento, 1, 1, 1, 2);
    etiqueta(rejilla, 2, QStringLiteral("&Serie:"), Txtserie);
    rejilla->addWidget(Txtserie, 2, 1);
    etiqueta(rejilla, 3, QStringLiteral("&Fecha:"), DTPFecha);
    rejilla->addWidget(DTPFecha, 3, 1);
    etiqueta(rejilla, 4, QStringLiteral("Ubicación documentos electrónicos:"), txtUbicacion);
    rejilla->addWidget(txtUbicacion, 4, 1);
    rejilla->addWidget(cmdBrowser, 4, 2);
    etiqueta(rejilla, 5, QStringLiteral("Archivo de LLave:"), txtllave);
    rejilla->addWidget(txtllave, 5, 1);
    rejilla->addWidget(Command1, 5, 2);
    etiqueta(rejilla, 6, QStringLiteral("Archivo de Certificado:"), TxtArchiCerti);
    rejilla->addWidget(TxtArchiCerti, 6, 1);
    rejilla->addWidget(Command2, 6, 2);
    etiqueta(rejilla, 7, QStringLiteral("Certificado:"), TxtCertificado);
    rejilla->addWidget(TxtCertificado, 7, 1, 1, 2);
    etiqueta(rejilla, 8, QStringLiteral("Contraseña de Clave Privada:"), txtContrasena);
    rejilla->addWidget(txtContrasena, 8, 1, 1, 2);
    rejilla->addWidget(Chkactivar, 9, 1);
    rejilla->addWidget(cmdGuardar, 10, 1);
    rejilla->addWidget(cmdCancel, 10, 2);
    // The size is fixed at the layout's preferred size, widened to at least 520 pixels, so the
    // operator cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));

    // Typed letters of the series become capitals.
    shell::forms::AplicaMayusculas(Txtserie);
    connect(cmbTipoDocumento, &QComboBox::currentTextChanged, this,
            &frmFiel::cmbTipoDocumento_Change);
    connect(cmdGuardar, &QPushButton::clicked, this, &frmFiel::cmdGuardar_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmFiel::cmdCancel_Click);
    connect(Command1, &QPushButton::clicked, this, &frmFiel::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmFiel::Command2_Click);
    connect(cmdBrowser, &QPushButton::clicked, this, &frmFiel::cmdBrowser_Click);
    // Escape goes through cmdCancel_Click, so it closes the dialog and emits cerrado exactly like
    // the Cancel button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &frmFiel::cmdCancel_Click);
}

// QPointer turns null if the dialog is ever destroyed, for example together with its parent. The
// next call then builds a new one. Turning off delete-on-close makes close() only hide the window,
// so later requests reuse this instance.
frmFiel* frmFiel::Instancia() {
    static QPointer<frmFiel> unico;
    if (!unico) {
        unico = new frmFiel(shell::session().frmPrincipal);
        unico->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return unico;
}

// Resets everything one request can leave behind: the chosen file paths, the stored password,
// typed text, and the yellow required marks. A new request therefore starts from nothing.
// Resetting the palette is what removes the marks painted by pintaRequerido.
void frmFiel::limpia() {
    setWindowTitle(kCaptionDiseno);
    cmbSucursal->clear();
    cmbTipoDocumento->setCurrentIndex(-1);
    cmbTipoDocumento->clearEditText();
    for (QLineEdit* c :
         {Txtserie, txtUbicacion, txtllave, TxtArchiCerti, TxtCertificado, txtContrasena}) {
        c->clear();
        c->setPalette(QPalette());
    }
    txtContrasena->setPlaceholderText(QString());
    Chkactivar->setChecked(false);
    tipoDocumento_.clear();
    llaveElegida_.clear();
    certificadoElegido_.clear();
    claveGuardada_.reset();
}

// Order matters here. First the dialog is cleared, then branches are loaded; if loading fails or
// there are none, Form_Load stops with the dialog empty. Next, the first existing series pre-fills
// the key, certificate and password. For modes 2 and 3, DespliegaCampos then overwrites these with
// the requested series' own values.
void frmFiel::Form_Load() {
    limpia();
    // The series being modified or deleted cannot be swapped for another one here.
    Txtserie->setReadOnly(ACTION == 2 || ACTION == 3);
    // The date starts at today on every opening.
    DTPFecha->setDate(platform::Clock::today());
    if (!LlenaSucursales()) return;
    CargaCSDExistente();
    // Setting index 0 emits currentTextChanged only when the text actually changes. The explicit
    // call below makes sure tipoDocumento_ is set either way.
    cmbTipoDocumento->setCurrentIndex(0);
    cmbTipoDocumento_Change();
    if (ACTION == 1) setWindowTitle(QStringLiteral("Insertando Datos Hacienda"));
    if (ACTION == 2) setWindowTitle(QStringLiteral("Modificando Datos Hacienda "));
    if (ACTION == 3) setWindowTitle(QStringLiteral("Borrando Datos Hacienda"));
    if (ACTION == 2 || ACTION == 3) DespliegaCampos();
}

// A missing result means the read failed and falla holds the reason, which error shows. An empty
// list means no branch exists yet. Both cases return false, which stops Form_Load.
bool frmFiel::LlenaSucursales() {
    QString falla;
    const auto sucursales = company::LeeSucursales(shell::session().cnBaseDatos, &falla);
    if (!sucursales) {
        error(falla);
        return false;
    }
    if (sucursales->isEmpty()) {
        platform::prompt().message(QStringLiteral("Necesita primero dar de Alta una Sucursal"),
                                   QString(), platform::Icon::None, platform::Buttons::Ok);
        return false;
    }
    cmbSucursal->addItems(*sucursales);
    cmbSucursal->setCurrentIndex(0);
    return true;
}

// The outer optional being empty means a read error. The inner one being empty means no series
// exists yet, so there is nothing to pre-fill. Otherwise the first series' key, certificate and
// password are offered for the new one.
void frmFiel::CargaCSDExistente() {
    QString falla;
    const auto primera = company::LeeCSDExistente(shell::session().cnBaseDatos, &falla);
    if (!primera) {
        error(falla);
        return;
    }
    if (!*primera) return;
    const company::DatosSerie& d = **primera;
    txtllave->setText(d.ARCHIVO.value_or(QString()));
    TxtArchiCerti->setText(d.ARCHIVOCER.value_or(QString()));
    TxtCertificado->setText(d.CERTIFICADO.value_or(QString()));
    // A stored password that is empty counts as no stored password.
    if (d.CLAVE && !d.CLAVE->isEmpty()) claveGuardada_ = seal::LeeClaveLlave(*d.CLAVE);
    // The placeholder tells the operator the box can be left empty. password() then falls back to
    // claveGuardada_.
    if (claveGuardada_) txtContrasena->setPlaceholderText(QStringLiteral("(sin cambio)"));
}

// Uses the same two-level optional as CargaCSDExistente. A null ARCHIVO, ARCHIVOCER or CERTIFICADO
// leaves whatever CargaCSDExistente already put in that box. RUTA, however, always overwrites,
// becoming empty when it is null.
bool frmFiel::DespliegaCampos() {
    QString falla;
    const auto fila = company::LeeSerie(shell::session().cnBaseDatos, serie, &falla);
    if (!fila) {
        error(falla);
        return false;
    }
    if (!*fila) return false;
    const company::DatosSerie& d = **fila;
    cmbSucursal->setEditText(d.SUCURSAL);
    cmbTipoDocumento->setEditText(d.TIPO_DOCUMENTO);
    Txtserie->setText(d.SERIE);
    if (d.ARCHIVO) txtllave->setText(*d.ARCHIVO);
    if (d.ARCHIVOCER) TxtArchiCerti->setText(*d.ARCHIVOCER);
    if (d.CERTIFICADO) TxtCertificado->setText(*d.CERTIFICADO);
    // The reset comes first, so a password pre-filled from the first series is not kept for a
    // series that stores none.
    claveGuardada_.reset();
    if (d.CLAVE && !d.CLAVE->isEmpty()) claveGuardada_ = seal::LeeClaveLlave(*d.CLAVE);
    txtContrasena->clear();
    txtContrasena->setPlaceholderText(claveGuardada_ ? QStringLiteral("(sin cambio)") : QString());
    txtUbicacion->setText(d.RUTA.value_or(QString()));
    Chkactivar->setChecked(true);
    return true;
}

// Any other typed type leaves tipoDocumento_ unchanged, which is empty after limpia.
void frmFiel::cmbTipoDocumento_Change() {
    if (cmbTipoDocumento->currentText() == kNominas) tipoDocumento_ = kNominas;
}

// The full path is remembered in llaveElegida_ while the box shows only the file name. origenLlave
// pairs the two. Cancelling the file dialog changes nothing.
void frmFiel::Command1_Click() {
    const QString ruta =
        platform::prompt().openFile(QStringLiteral("Archivo de Llave"), QDir::homePath(),
                                    QStringLiteral("Archivo de Llave (*.key)"));
    if (ruta.isEmpty()) return;
    llaveElegida_ = ruta;
    txtllave->setText(QFileInfo(ruta).fileName());
}

// The taxpayer is read before the file dialog opens, so a read failure stops the process before
// the operator picks anything. A certificate that CertificadoValido does not return leaves all
// three fields as they were.
void frmFiel::Command2_Click() {
    QString falla;
    const auto contribuyente = company::LeeContribuyente(shell::session().cnBaseDatos, &falla);
    if (!contribuyente) {
        error(falla);
        return;
    }
    const QString ruta =
        platform::prompt().openFile(QStringLiteral("Archivo de Certificado"), QDir::homePath(),
                                    QStringLiteral("Archivo de Certificado (*.cer)"));
    if (ruta.isEmpty()) return;
    // Read once: the certificate checked is the one whose number is shown and copied.
    const auto certificado =
        seal::CertificadoValido(ruta, contribuyente->CONTRIBUYENTE, contribuyente->RFC);
    if (!certificado) return;
    certificadoElegido_ = ruta;
    TxtCertificado->setText(certificado->number);
    TxtArchiCerti->setText(QFileInfo(ruta).fileName());
}

// The folder dialog starts at the typed folder, or at home when the box is empty. The result uses
// native separators and always ends in one. For example, "/home/u/datos" becomes "/home/u/datos/".
void frmFiel::cmdBrowser_Click() {
    const QString inicio = txtUbicacion->text().trimmed();
    const QString carpeta =
        platform::prompt().folder(QStringLiteral("Ubicación documentos electrónicos"),
                                  inicio.isEmpty() ? QDir::homePath() : inicio);
    if (carpeta.isEmpty()) return;
    QString ruta = QDir::toNativeSeparators(carpeta);
    if (!ruta.endsWith(QDir::separator())) ruta += QDir::separator();
    txtUbicacion->setText(ruta);
}

void frmFiel::cmdCancel_Click() { close(); }

// The base class accepts the event, so cerrado is emitted both after a successful save and after a
// cancel, since both end in close().
void frmFiel::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) Q_EMIT cerrado();
}

// For example, choosing /tmp/a.key while the box shows "a.key" yields /tmp/a.key. If the box is
// edited to "b.key", or nothing was chosen, the path is the program folder's copy of the typed
// name.
QString frmFiel::origenLlave() const {
    const QString nombre = txtllave->text().trimmed();
    if (!llaveElegida_.isEmpty() && QFileInfo(llaveElegida_).fileName() == nombre)
        return llaveElegida_;
    return seal::RutaEnCarpetaPrograma(nombre);
}

QString frmFiel::origenCertificado() const {
    const QString nombre = TxtArchiCerti->text().trimmed();
    if (!certificadoElegido_.isEmpty() && QFileInfo(certificadoElegido_).fileName() == nombre)
        return certificadoElegido_;
    return seal::RutaEnCarpetaPrograma(nombre);
}

// The box is not trimmed, so a box holding only spaces counts as a typed password. When the box is
// empty and nothing is stored, the result is empty.
std::optional<QString> frmFiel::password() const {
    if (!txtContrasena->text().isEmpty()) return txtContrasena->text();
    return claveGuardada_;
}

void frmFiel::error(const QString& texto) {
    platform::prompt().message(texto, QStringLiteral("TOLVEXFAC"), platform::Icon::Critical,
                               platform::Buttons::Ok);
}
