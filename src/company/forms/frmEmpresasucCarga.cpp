// The company data window's load: the catalogue lists, the settings row and the branch row.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "company/DatosEmpresa.h"
#include "company/forms/frmEmpresasuc.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCombos.h"

namespace {

// A stored text longer than the box's limit widens the limit rather than lose its end.
void pon(QLineEdit* caja, const QString& texto) {
    // Without this, setText would cut the stored text at maxLength. For example, a 40-character
    // value in a box limited to 30 raises the limit to 40.
    if (texto.size() > caja->maxLength()) caja->setMaxLength(static_cast<int>(texto.size()));
    caja->setText(texto);
}

// An inactive box gets the disabled Window colour as its base, so it blends with the background;
// an active one gets white. marca writes the same colour role, so the last call wins.
void pinta(QWidget* w, bool activo) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base,
               activo ? QColor(Qt::white) : p.color(QPalette::Disabled, QPalette::Window));
    w->setPalette(p);
}

// Placeholder for a password box when a password is stored; the box's text stays empty.
const QString kGuardada = QStringLiteral("(guardada; escriba otra para cambiarla)");

}  // namespace

// Form_Load runs once for each new window, from Muestra.
void frmEmpresasuc::Form_Load() {
    move(0, 0);
    TabContribuyente->setCurrentIndex(0);
    auto& cn = shell::session().cnBaseDatos;
    QString error;
    // The reads are chained: each runs only when the one before succeeded, so error holds the
    // first failure and datos is empty if any step failed.
    const auto regimenes = company::EntradasRegimenFiscal(cn, &error);
    const auto origenes = regimenes ? company::EntradasOrigenRecurso(cn, &error) : std::nullopt;
    const auto datos = origenes ? company::LeeDatosEmpresa(cn, &error) : std::nullopt;
    if (!datos) {
        // Saving what could not be read would overwrite the stored company.
        CmdGuardar->setEnabled(false);
        // The window stays open with Save disabled, so the operator can still read what is shown.
        platform::prompt().message(error, shell::session().sAplicacion, platform::Icon::Critical,
                                   platform::Buttons::Ok);
        return;
    }
    CmbOrecurso->clear();
    CmbOrecurso->addItems(*origenes);
    // Both lists start with no entry selected, so only the stored values fill the boxes.
    CmbOrecurso->setCurrentIndex(-1);
    CmbRfiscal->clear();
    CmbRfiscal->addItems(*regimenes);
    CmbRfiscal->setCurrentIndex(-1);
    CmbRfiscal->clearEditText();
    // The filter lets completaRegimenes run when the operator first reaches the regime box.
    CmbRfiscal->installEventFilter(this);

    // With no settings row, the boxes keep their construction state. Opcion records whether a
    // branch row existed.
    if (datos->varsis) cargaEmpresa(*datos->varsis);
    Opcion = datos->sucursal ? 2 : 1;
    if (datos->sucursal) cargaSucursal(*datos->sucursal);
}

// The catalogue is read only while the list is empty, so once filled it is never read again. The
// current text is either matched to an entry or put back as free text.
void frmEmpresasuc::completaRegimenes() {
    if (CmbRfiscal->count() > 0) return;
    const auto regimenes = company::EntradasRegimenFiscal(shell::session().cnBaseDatos);
    if (!regimenes || regimenes->isEmpty()) return;
    const QString texto = CmbRfiscal->currentText();
    CmbRfiscal->addItems(*regimenes);
    CmbRfiscal->setCurrentIndex(CmbRfiscal->findText(texto));
    if (CmbRfiscal->currentIndex() < 0) CmbRfiscal->setEditText(texto);
}

// The filter never consumes an event; it only fills the list first.
bool frmEmpresasuc::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == CmbRfiscal &&
        (evento->type() == QEvent::FocusIn || evento->type() == QEvent::MouseButtonPress ||
         evento->type() == QEvent::KeyPress))
        completaRegimenes();
    return QWidget::eventFilter(objeto, evento);
}

void frmEmpresasuc::cargaEmpresa(const company::Fila& f) {
    const std::pair<QLineEdit*, const char*> textos[] = {{txtEmpresa, "EMPRESA"},
                                                         {txtContribuyente, "CONTRIBUYENTE"},
                                                         {txtDenominacion, "DENOMINACION"},
                                                         {txtDireccion, "DIRECCION"},
                                                         {txtColonia, "COLONIA"},
                                                         {txtCiudad, "CIUDAD"},
                                                         {txtDelegacion, "DELEGACION"},
                                                         {txtEstado, "ESTADO"},
                                                         {txtPais, "PAIS"},
                                                         {txtCP, "CP"},
                                                         {txtArea, "LADA"},
                                                         {txtTelefono, "TELEFONO"},
                                                         {txtTelefono2, "TELEFONO2"},
                                                         {txtFax, "FAX"},
                                                         {txtRFC, "RFC"},
                                                         {txtCURP, "CURP"},
                                                         {txtPATRORIGEN, "RFCPATRONORIGEN"}};
    // Each box gets its column through pon, so long stored values are not cut.
    for (const auto& [caja, columna] : textos) pon(caja, f.texto(QString::fromLatin1(columna)));
    CmbOrecurso->setEditText(f.texto(QStringLiteral("ORIGENRECURSO")));
    // The amount is shown rounded to two decimals.
    TDBMontoRecurso->setText(f.decimal(QStringLiteral("MONTORECURSOPROPIO")).rounded(2).toString());
    chckDesgloce->setChecked(f.marcado(QStringLiteral("DESGLOCE")));

    pon(txtUserPac, f.texto(QStringLiteral("USUARIOPAC")));
    // Passwords are never shown back: an empty box keeps the stored one.
    passwordPacGuardado_ = !f.texto(QStringLiteral("PASSWORDPAC")).isEmpty();
    txtPasswordPac->setPlaceholderText(passwordPacGuardado_ ? kGuardada : QString());
    pon(txtFacAtrAdquirente, f.texto(QStringLiteral("FACATRADQUIRENTE")));

    // A Null provider column shows "Otro"; any other value, even an empty one, is shown as stored.
    CmbProveedor->setEditText(f.esNulo(QStringLiteral("PROVEEDORCORREO"))
                                  ? QStringLiteral("Otro")
                                  : f.texto(QStringLiteral("PROVEEDORCORREO")));
    ChkSSL->setChecked(f.marcado(QStringLiteral("SSL")));
    pon(TxtAsuntoCorreo, f.texto(QStringLiteral("ASUNTOCORREO")));
    txtMensajeCorreo->setPlainText(f.texto(QStringLiteral("MENSAJECORREO")));

    cargaImagen(f.texto(QStringLiteral("LOGOTIPO")), Chcklogo, txtlogo, CmdBuscarLogo, sRutaLogo,
                lblErrorLogotipo, imgErrorLogo);
    cargaImagen(f.texto(QStringLiteral("TPROMOCIONES")), chckPromociones, txtPromociones,
                CmdBuscarPromociones, sRutaPromociones, lblErrorPromociones, imgErrorPromo);
    cargaImagen(f.texto(QStringLiteral("TCUPONES")), chckCupones, txtCupones, CmdBuscarCupones,
                sRutaCupones, lblErrorCupones, imgErrorCupones);
    cargaLeyenda(f.texto(QStringLiteral("TSERVICIO")), chckServicio, txtServicio);
    cargaLeyenda(f.texto(QStringLiteral("TGARANTIA")), chckGarantia, txtGarantia);

    // An empty DOMINIO disables the mail boxes and the SSL check. chckip is left in its
    // construction state; it is checked only in the other branch.
    if (f.texto(QStringLiteral("DOMINIO")).isEmpty()) {
        // No mail server: the group is off, but its labels and the preset's port stay.
        txtServer->clear();
        txtEmail->clear();
        for (QWidget* w : {static_cast<QWidget*>(txtServer), static_cast<QWidget*>(txtEmail),
                           static_cast<QWidget*>(txtPuerto), static_cast<QWidget*>(CmbProveedor),
                           static_cast<QWidget*>(txtMensajeCorreo)}) {
            w->setEnabled(false);
            pinta(w, false);
        }
        ChkSSL->setEnabled(false);
    } else {
        pon(txtServer, f.texto(QStringLiteral("DOMINIO")));
        pon(txtEmail, f.texto(QStringLiteral("REMITENTE")));
        pon(txtPuerto, f.texto(QStringLiteral("PUERTOCORREO")));
        txtMensajeCorreo->setPlainText(f.texto(QStringLiteral("MENSAJECORREO")));
        chckip->setChecked(true);
    }

    // When authentication is off, the mail user boxes are emptied and greyed.
    // passwordCorreoGuardado_ then keeps its false start value.
    if (!f.marcado(QStringLiteral("REQUIEREAUTENTICACION"))) {
        txtUsuarioCorreo->clear();
        txtPasswordCorreo->clear();
        chckAutenticacion->setChecked(false);
        for (QLineEdit* c : {txtUsuarioCorreo, txtPasswordCorreo}) {
            c->setEnabled(false);
            pinta(c, false);
        }
    } else {
        pon(txtUsuarioCorreo, f.texto(QStringLiteral("USUARIOCORREO")));
        passwordCorreoGuardado_ = !f.texto(QStringLiteral("PASSWORDCORREO")).isEmpty();
        txtPasswordCorreo->setPlaceholderText(passwordCorreoGuardado_ ? kGuardada : QString());
        // The authentication check is set only when a stored user name was loaded.
        if (!txtUsuarioCorreo->text().isEmpty()) chckAutenticacion->setChecked(true);
    }

    chckPagare->setChecked(f.marcado(QStringLiteral("PAGARE")));
    // chckPagare_Click is called directly because toggled does not fire when the stored value
    // equals the current state.
    chckPagare_Click();
    const std::pair<QLineEdit*, const char*> numeros[] = {
        {txtLimiteDia, "LIMITEDIA"},
        {txtLimiteDiaFolio, "LIMITEDIAFOLIO"},
        {txtLimiteDiaArchivo, "LIMITEDIAARCHIVO"}};
    for (const auto& [caja, columna] : numeros) pon(caja, f.texto(QString::fromLatin1(columna)));
    pon(txtMensajeFolio, f.texto(QStringLiteral("MENSAJEFOLIO")));
    pon(txtMensajeCertificado, f.texto(QStringLiteral("MENSAJECERTIFICADO")));
    // A Null rate shows an empty box rather than zero.
    pon(txtPinteres, f.esNulo(QStringLiteral("PINTERES"))
                         ? QString()
                         : f.decimal(QStringLiteral("PINTERES")).toString());

    // An empty term selects "Ninguno". Matching is exact and case-sensitive, so an unknown term
    // leaves cboPlazo with no selection (index -1).
    const QString plazo = f.texto(QStringLiteral("PPLAZO")).isEmpty()
                              ? QStringLiteral("Ninguno")
                              : f.texto(QStringLiteral("PPLAZO"));
    cboPlazo->setCurrentIndex(cboPlazo->findText(plazo, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// An empty file name clears the box, disables it and its search button, unchecks the mark and
// forgets the saved path. Otherwise the path is built in the images folder: for example,
// "logo.png" becomes that folder's logo.png, and it is remembered in imagenGuardada_.
void frmEmpresasuc::cargaImagen(const QString& archivo, QCheckBox* marcaImagen, QLineEdit* caja,
                                QPushButton* buscar, QString& ruta, QLabel* lblError,
                                QLabel* imgError) {
    if (archivo.isEmpty()) {
        caja->clear();
        caja->setEnabled(false);
        pinta(caja, false);
        buscar->setEnabled(false);
        marcaImagen->setChecked(false);
        ruta.clear();
        imagenGuardada_.remove(caja);
        return;
    }
    pon(caja, archivo);
    ruta = QDir(carpetaImagenes()).filePath(archivo);
    imagenGuardada_.insert(caja, ruta);
    marcaImagen->setChecked(true);
    // The error label and icon show only when the stored file is not found as a regular file.
    const bool falta = !QFileInfo(ruta).isFile();
    lblError->setVisible(falta);
    imgError->setVisible(falta);
}

// An empty legend greys out and empties its box and unchecks its mark; any text fills the box and
// checks the mark.
void frmEmpresasuc::cargaLeyenda(const QString& texto, QCheckBox* marcaLeyenda, QLineEdit* caja) {
    if (texto.isEmpty()) {
        caja->clear();
        caja->setEnabled(false);
        pinta(caja, false);
        marcaLeyenda->setChecked(false);
        return;
    }
    pon(caja, texto);
    marcaLeyenda->setChecked(true);
}

void frmEmpresasuc::cargaSucursal(const company::Fila& f) {
    // The branch key shown is kept for the save.
    sucursalMostrada_ = f.texto(QStringLiteral("SUCURSAL"));
    const char* columnas[4] = {"SERIEFACTURA", "SERIENOTACREDITO", "SERIENOTACARGO",
                               "SERIENOTADESCUENTO"};
    QLineEdit* cajas[4] = {txtSerieFactura, txtnotadecredito, txtSerieNCA, txtSerieNDesc};
    QRadioButton* opciones[4] = {Option1, Option2, Option3, Option4};
    bool algunaNula = false;
    // This is true when any of the four series columns is Null.
    for (const char* c : columnas) algunaNula = algunaNula || f.esNulo(QString::fromLatin1(c));
    // A series that is blank or only spaces empties its box. When some column is Null, option i is
    // selected only if column i is not Null but blank. For example, an empty invoice series with a
    // Null credit-note series selects Option1 and deselects Option2.
    for (int i = 0; i < 4; ++i) {
        const QString columna = QString::fromLatin1(columnas[i]);
        const QString serie = f.texto(columna);
        const bool vacia = serie.trimmed().isEmpty();
        if (vacia)
            cajas[i]->clear();
        else
            pon(cajas[i], serie);
        // The options follow the stored series only when one of them is Null.
        if (algunaNula) selecciona(opciones[i], !f.esNulo(columna) && vacia);
    }
    // The tax value goes to the spin box as an int; the spin box's range bounds it.
    TDBNImpuesto->setValue(static_cast<int>(f.entero(QStringLiteral("IVA"))));
    pon(txtSerieTraslado, f.texto(QStringLiteral("SERIETRASLADO")));
    const QString regimen = f.texto(QStringLiteral("REGIMEN")).trimmed();
    Mod_Helper_Pagos20::SeleccionaItemCombo(CmbRfiscal, regimen, QStringLiteral("-"),
                                            !f.esNulo(QStringLiteral("REGIMEN")));
    // A key whose catalogue row is missing (the catalogue not imported yet) is shown as stored,
    // so the next save keeps it.
    if (CmbRfiscal->currentIndex() < 0 && !regimen.isEmpty()) CmbRfiscal->setEditText(regimen);
}
