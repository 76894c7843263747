// The service agreement window.
#include "cancellation/forms/frmManifiestoDfacture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "cancellation/Mod_ManifiestoDfacture.h"
#include "platform/FilesPrivate.h"
#include "platform/PkiCertificate.h"
#include "platform/Prompt.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"
#include "seal/PruebaLlaveCertificado.h"
#include "seal/ValidaCertificado.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"

namespace {

// Holds the single window; the pointer turns null when the window is destroyed.
QPointer<frmManifiestoDfacture>& abierta() {
    static QPointer<frmManifiestoDfacture> unica;
    return unica;
}

// Stored certificate and key names, the signing and the manifest PDF are all resolved against this
// folder.
QString carpetaDatos() { return shell::session().cnBaseDatos.dataFolder(); }

QLineEdit* caja(QWidget* padre, const char* nombre) {
    auto* c = new QLineEdit(padre);
    // fromUtf8 keeps the "ñ" of "txtContraseña" intact.
    c->setObjectName(QString::fromUtf8(nombre));
    return c;
}

QPushButton* boton(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    return b;
}

}  // namespace

frmManifiestoDfacture::frmManifiestoDfacture(const shell::Servicios& servicios, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      servicios_(servicios) {
    setObjectName(QStringLiteral("frmManifiestoDfacture"));
    setWindowTitle(QStringLiteral("Manifiesto DFacture"));
    lblRFC = new QLabel(this);
    lblRFC->setObjectName(QStringLiteral("lblRFC"));
    lblContribuyente = new QLabel(this);
    lblContribuyente->setObjectName(QStringLiteral("lblContribuyente"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    TxtArchiCerti = caja(this, "TxtArchiCerti");
    // Read-only: the box shows only the file name, while the full path is kept in
    // rutaCertificado_.
    TxtArchiCerti->setReadOnly(true);
    txtllave = caja(this, "txtllave");
    txtllave->setReadOnly(true);
    txtContrasena = caja(this, "txtContraseña");
    txtContrasena->setEchoMode(QLineEdit::Password);
    TxtCertificado = caja(this, "TxtCertificado");
    // This hidden box holds the certificate number; validainformacion requires it, so a
    // certificate whose number could not be read blocks signing.
    TxtCertificado->hide();
    cmdArchivoCer = boton(this, "cmdArchivoCer", QStringLiteral("..."));
    cmdArchivoLlave = boton(this, "cmdArchivoLlave", QStringLiteral("..."));
    for (QPushButton* b : {cmdArchivoCer, cmdArchivoLlave})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    cmdFirmar = boton(this, "cmdFirmar", QStringLiteral("Firma Manifiesto"));
    cmdAceptar = boton(this, "cmdAceptar", QStringLiteral("He leído y acepto"));
    // "He leído y acepto" stays off until a signature succeeds.
    cmdAceptar->setEnabled(false);
    cmdCancelar = boton(this, "cmdCancelar", QStringLiteral("Más tarde"));

    auto* rejilla = new QGridLayout;
    rejilla->addWidget(new QLabel(QStringLiteral("RFC:"), this), 0, 0);
    rejilla->addWidget(lblRFC, 0, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Contribuyente:"), this), 1, 0);
    rejilla->addWidget(lblContribuyente, 1, 1, 1, 2);
    rejilla->addWidget(Label1, 2, 0, 1, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("Archivo de Certificado de Sello Digital:"), this),
                       3, 0, 1, 3);
    rejilla->addWidget(TxtArchiCerti, 4, 0, 1, 2);
    rejilla->addWidget(cmdArchivoCer, 4, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Archivo de LLave:"), this), 5, 0, 1, 3);
    rejilla->addWidget(txtllave, 6, 0, 1, 2);
    rejilla->addWidget(cmdArchivoLlave, 6, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Contraseña de Clave Privada:"), this), 7, 0, 1,
                       3);
    rejilla->addWidget(txtContrasena, 8, 0, 1, 2);
    auto* aviso = new QLabel(
        QStringLiteral("Haga clic en el botón para visualizar el Manifiesto de servicio de "
                       "Timbrado DFacture."),
        this);
    aviso->setWordWrap(true);
    rejilla->addWidget(aviso, 9, 0, 1, 2);
    rejilla->addWidget(cmdFirmar, 9, 2);
    rejilla->setColumnStretch(1, 1);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);
    botones->addStretch(1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(rejilla);
    raiz->addLayout(botones);
    setFixedSize(sizeHint().expandedTo(QSize(520, 380)));

    connect(cmdArchivoCer, &QPushButton::clicked, this,
            &frmManifiestoDfacture::cmdArchivoCer_Click);
    connect(cmdArchivoLlave, &QPushButton::clicked, this,
            &frmManifiestoDfacture::cmdArchivoLlave_Click);
    connect(cmdFirmar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdFirmar_Click);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdAceptar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdCancelar_Click);
}

frmManifiestoDfacture* frmManifiestoDfacture::Abierta() { return abierta(); }

// Form_Load runs only when the window is built; a hidden window is shown again as it was left,
// without reloading. Unlike the services window, it is not centred.
frmManifiestoDfacture* frmManifiestoDfacture::Muestra(const shell::Servicios& servicios) {
    if (!abierta()) {
        abierta() = new frmManifiestoDfacture(servicios, shell::session().frmPrincipal);
        abierta()->Form_Load();
    }
    abierta()->show();
    abierta()->raise();
    abierta()->activateWindow();
    return abierta();
}

// Clears the boxes and both stored paths together, so a later validation finds nothing left of a
// rejected load.
void frmManifiestoDfacture::vacia() {
    TxtArchiCerti->clear();
    txtllave->clear();
    txtContrasena->clear();
    TxtCertificado->clear();
    rutaCertificado_.clear();
    rutaLlave_.clear();
}

QString frmManifiestoDfacture::numeroCertificado(const QString& ruta) const {
    const auto c = platform::pki::readCertificateFile(ruta);
    // An unreadable file gives an empty number, which then fails the required-field check.
    return c ? c->number : QString();
}

void frmManifiestoDfacture::Form_Load() {
    // The flag starts false on every load; only a successful signature or "He leído y acepto" sets
    // it.
    FirmoManifiesto = false;
    lblRFC->setText(SRfcCliente);
    lblContribuyente->setText(SNombreContribuyente);
    auto& db = shell::session().cnBaseDatos;
    // Series are read in branch order, and null series are skipped.
    auto s = db.query(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES ORDER BY rowid"));
    QStringList series;
    while (s.ok() && s.next())
        if (!s.isNull(QStringLiteral("SERIEFACTURA"))) series << s.text(0);
    // The series cursor is released before the per-series queries run on the same connection.
    s = platform::db::Cursor();
    for (const QString& serie : series) {
        // The loop stops at the first series whose row yields a non-empty key name. A row with a
        // blank key name lets later series overwrite its values.
        if (!txtllave->text().isEmpty()) break;
        auto c = db.query(
            QStringLiteral("SELECT ARCHIVOCER, ARCHIVO, CLAVE FROM CLAFIEL WHERE SERIE = ?"),
            {serie});
        if (!c.ok() || !c.next()) continue;
        TxtArchiCerti->setText(c.text(0).trimmed());
        txtllave->setText(c.text(1).trimmed());
        // The stored password goes through LeeClaveLlave; if it gives nothing, the box stays
        // empty.
        txtContrasena->setText(seal::LeeClaveLlave(c.text(2).trimmed()).value_or(QString()));
        // Stored names are joined to the data folder; QDir::filePath returns an absolute name
        // unchanged.
        rutaCertificado_ = QDir(carpetaDatos()).filePath(TxtArchiCerti->text());
        rutaLlave_ = QDir(carpetaDatos()).filePath(txtllave->text());
    }
    if (!TxtArchiCerti->text().isEmpty()) {
        // A missing file, or a certificate that fails the check against this taxpayer's name and
        // RFC, clears everything loaded, the key and password included.
        if (!QFile::exists(rutaCertificado_) ||
            !seal::ValidaCertificado(rutaCertificado_, SNombreContribuyente, SRfcCliente))
            vacia();
        else
            TxtCertificado->setText(numeroCertificado(rutaCertificado_));
    }
    // On the first time (NVeces below 1) there is no "Más tarde", so signing is the only way on.
    if (NVeces < 1) {
        Label1->setText(
            QStringLiteral("Es necesario firmar el acuerdo con DFacture para poder continuar."));
        cmdCancelar->hide();
    } else {
        Label1->setText(QStringLiteral(
            "Es importante que ingrese la siguiente información antes de continuar."));
        cmdCancelar->show();
    }
}

void frmManifiestoDfacture::cmdArchivoCer_Click() {
    const QString ruta =
        platform::prompt().openFile(QStringLiteral("Certificado"), QDir::homePath(),
                                    QStringLiteral("Archivo de Certificado (*.cer)"));
    // A cancelled dialog or a certificate that fails validation keeps the previous choice.
    if (ruta.isEmpty() || !seal::ValidaCertificado(ruta, SNombreContribuyente, SRfcCliente)) return;
    TxtCertificado->setText(numeroCertificado(ruta));
    TxtArchiCerti->setText(QFileInfo(ruta).fileName());
    rutaCertificado_ = ruta;
}

void frmManifiestoDfacture::cmdArchivoLlave_Click() {
    // Cancelling this dialog clears both the path and the box, unlike the certificate dialog.
    rutaLlave_ = platform::prompt().openFile(QStringLiteral("Llave"), QDir::homePath(),
                                             QStringLiteral("Archivo de Llave (*.key)"));
    txtllave->setText(rutaLlave_.isEmpty() ? QString() : QFileInfo(rutaLlave_).fileName());
}

// Returns true when something is missing or wrong, so the caller stops. The required-field checks
// run first, then the link test on the key, then whether both files exist, and last the
// key-and-certificate test.
bool frmManifiestoDfacture::validainformacion() {
    for (QLineEdit* c : {txtllave, TxtCertificado, TxtArchiCerti, txtContrasena})
        if (ModEstandar::CampoRequerido(c)) return true;
    // A link or a pipe at the key is told once, in its own words, before the key test would add
    // a box about the certificate that is not the fault.
    if (const QString enlace = seal::EnlaceQueNoSeSigue(rutaLlave_); !enlace.isEmpty()) {
        platform::prompt().message(enlace, QStringLiteral("Generador de Sello"),
                                   platform::Icon::Critical);
        return true;
    }
    // If either file has vanished, signing stops with no further box.
    if (!QFile::exists(rutaCertificado_) || !QFile::exists(rutaLlave_)) return true;
    // The files chosen, wherever they are.
    return !seal::PruebaLlaveCertificado(rutaCertificado_, rutaLlave_, txtContrasena->text());
}

void frmManifiestoDfacture::cmdFirmar_Click() {
    if (validainformacion()) return;
    QString mensaje;
    if (Mod_ManifiestoDfacture::FirmaManifiestoDfacture(
            rutaLlave_, txtContrasena->text(), SRfcCliente, SNombreContribuyente, carpetaDatos(),
            &mensaje, servicios_.EsperaPac)) {
        muestraManifiesto();
        // The signature counts even if the manifest copy fails to open in muestraManifiesto.
        FirmoManifiesto = true;
        cmdAceptar->setEnabled(true);
        cmdCancelar->setEnabled(false);
    } else {
        platform::prompt().message(mensaje, QStringLiteral("Error al Firmar acuerdo"),
                                   platform::Icon::Critical);
        FirmoManifiesto = false;
        cmdAceptar->setEnabled(false);
        cmdCancelar->setEnabled(true);
    }
}

void frmManifiestoDfacture::muestraManifiesto() {
    // The viewer opens what it is given by name, later and maybe more than once: it gets a copy
    // of this process's own, read once from the data folder, kept after the window for it.
    const QString pdf = Mod_ManifiestoDfacture::RutaManifiesto(carpetaDatos(), SRfcCliente);
    platform::files::PrivateFolder carpeta;
    QString copia, error;
    // If the copy fails, a warning is shown and nothing opens.
    if (!platform::files::copyToPrivate(pdf, carpeta, &copia, &error)) {
        platform::prompt().message(error, QStringLiteral("Manifiesto DFacture"),
                                   platform::Icon::Warning);
        return;
    }
    // Without keep(), the private copy could go with the folder object before the viewer reads it.
    carpeta.keep();
    QDesktopServices::openUrl(QUrl::fromLocalFile(copia));
}

void frmManifiestoDfacture::cmdAceptar_Click() {
    // hide() rather than close() keeps the window, with its flag, for callers through Abierta().
    FirmoManifiesto = true;
    hide();
}

void frmManifiestoDfacture::cmdCancelar_Click() {
    // Choosing "Más tarde" always leaves the flag false, even after an earlier signature.
    FirmoManifiesto = false;
    hide();
}
