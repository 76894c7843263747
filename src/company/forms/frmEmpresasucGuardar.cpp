// The company data window's save: the checks in their order, the address clean-up, the images
// and the one-unit write of the company and its branch.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "company/GuardaEmpresa.h"
#include "company/ImagenesEmpresa.h"
#include "company/forms/frmEmpresasuc.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "schema/BaseSchema.h"
#include "shell/ModEstandarTexto.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCombos.h"

namespace {

constexpr int kMensajeCorreoMaximo = 8000;  // the column's width

// Only Ok is offered, and the answer is discarded.
void dice(const QString& texto, const QString& titulo, platform::Icon icono) {
    platform::prompt().message(texto, titulo, icono, platform::Buttons::Ok);
}

}  // namespace

// Each step stops the save at its first refusal, and the window stays open with what the operator
// typed. Images are checked and queued before the database write, and they are confirmed only
// after that write succeeds.
void frmEmpresasuc::cmdGuardar_Click() {
    if (!revisaCampos()) return;
    limpiaDomicilio();
    if (!revisaCasillas()) return;
    // Collects the image files to copy into the images folder. Nothing is confirmed until
    // `confirma` is called after the write.
    company::CopiaImagenes copias(carpetaImagenes());
    if (!preparaImagenes(copias)) return;

    auto& s = shell::session();
    // Passes the captured values, the branch on display, the user, machine and current time, and
    // whether the session's company database is the master one.
    const auto r = company::GuardaEmpresa(s.cnBaseDatos, captura(), sucursalMostrada_,
                                          {s.sUsuario, s.sNombrePc, platform::Clock::now()},
                                          s.sBaseDatosEmpresa == schema::kMasterDatabase);
    if (!r.ok) {
        dice(r.error, s.sAplicacion, platform::Icon::Critical);
        return;
    }
    QString error;
    // Runs only after the company and branch rows are written. If it fails here, the error is
    // shown and the window stays open, but the rows are already saved.
    if (!copias.confirma(&error)) {
        dice(error, s.sAplicacion, platform::Icon::Critical);
        return;
    }
    close();
}

// The checks run in a fixed order, and the first failure warns the operator and returns false. A
// true result from ValidaCampo means the box was refused.
bool frmEmpresasuc::revisaCampos() {
    for (QLineEdit* c : {txtEmpresa, txtContribuyente, txtDenominacion, txtDireccion, txtColonia,
                         txtCiudad, txtCP, txtDelegacion, txtEstado, txtPais})
        if (ValidaCampo(c)) return false;
    if (CmbRfiscal->currentText().isEmpty()) {
        avisa(CmbRfiscal, QStringLiteral("El campo Regimen Fiscal debe ser ingresado"));
        return false;
    }
    // Only short codes are refused here: "1234" fails, while a longer text passes this check.
    if (txtCP->text().size() < 5) {
        avisa(txtCP, QStringLiteral("El campo CP debe ser de 5 digitos"));
        return false;
    }
    // A 13-character RFC requires an 18-character CURP. A 12-character RFC skips this check.
    if (txtRFC->text().size() == 13 && txtCURP->text().size() != 18) {
        avisa(txtCURP,
              QStringLiteral(
                  "Solo se permiten 18 caracteres en este campo ya que es una persona física"));
        return false;
    }
    // An empty origin passes all three origin checks. A non-empty one must be two characters and
    // one of IP, IF or IM, so "IX" fails the second check.
    const QString origen = CmbOrecurso->currentText();
    if (!origen.isEmpty() && origen.size() != 2) {
        avisa(CmbOrecurso, QStringLiteral("Solo se permiten 2 caracteres en este campo"));
        return false;
    }
    if (!origen.isEmpty() && origen != QLatin1String("IP") && origen != QLatin1String("IF") &&
        origen != QLatin1String("IM")) {
        avisa(CmbOrecurso,
              QStringLiteral("Tipo de Origen Recurso no valido en el catalago del SAT"));
        return false;
    }
    // The amount is required only for IM. It must be above zero and at most 18 characters as text,
    // so 0 or -5 is refused.
    if (origen == QLatin1String("IM")) {
        const auto monto = platform::Decimal::fromText(TDBMontoRecurso->text());
        if (monto <= platform::Decimal(0) || monto.toString().size() > 18) {
            avisa(TDBMontoRecurso, QStringLiteral("Solo se permiten 18 caracteres en este campo"));
            return false;
        }
    }
    // A true result means the RFC was refused, the same convention ValidaCampo uses. The employer
    // RFC is checked only when one is typed.
    if (ConfiguraRFC(txtRFC->text())) return false;
    if (!txtPATRORIGEN->text().isEmpty() && ConfiguraRFCPatron(txtPATRORIGEN->text())) return false;
    // The body is stored without apostrophes; refused rather than cut when too long for its column.
    if (QString(txtMensajeCorreo->toPlainText()).remove(u'\'').size() > kMensajeCorreoMaximo) {
        // For example, 8,002 characters that include two apostrophes count as 8,000 and pass.
        avisa(txtMensajeCorreo,
              QStringLiteral("El campo MensajeCorreo no puede tener más de %1 caracteres")
                  .arg(kMensajeCorreoMaximo));
        return false;
    }
    return true;
}

// Rewrites the address boxes in place, so `captura` reads the cleaned text. It runs after
// `revisaCampos`, so the CP length was checked against the raw text.
void frmEmpresasuc::limpiaDomicilio() {
    for (QLineEdit* c : {txtDireccion, txtColonia, txtCiudad, txtCP, txtEstado, txtPais})
        c->setText(ModEstandar::LimpiaCadena(c->text()));
}

// Check boxes and the values they guard. A check of a control the program keeps hidden does not
// stop the save: the operator could not correct it.
bool frmEmpresasuc::revisaCasillas() {
    // When the note is checked and the rate box is visible, the rate must be non-blank and not
    // exactly "0". "0.0" passes, because only the literal "0" is compared.
    if (chckPagare->isChecked()) {
        const QString interes = txtPinteres->text();
        if (!oculto(txtPinteres) &&
            (interes.trimmed().isEmpty() || interes == QLatin1String("0"))) {
            marca(txtPinteres, true);
            enfoca(txtPinteres);
            dice(QStringLiteral("Debe Ingresar el Valor de Porcentaje de Interes"),
                 QStringLiteral("Validacion de Pagare"), platform::Icon::Warning);
            return false;
        }
    } else {
        // With no note, the rate becomes "0" and the term becomes "Ninguno", the first item of the
        // list.
        txtPinteres->setText(QStringLiteral("0"));
        cboPlazo->setCurrentIndex(cboPlazo->findText(QStringLiteral("Ninguno")));
    }

    if (Chcklogo->isChecked()) {
        if (ValidaCampo(txtlogo)) return false;
    } else {
        // An unchecked logo saves no file name, and `preparaImagenes` then skips the empty box.
        txtlogo->clear();
    }

    // With mail on, the server, port and sender address are required. With mail off, they are
    // cleared, so they save empty.
    if (chckip->isChecked()) {
        if (ValidaCampo(txtServer) || ValidaCampo(txtPuerto) || ValidaMail(txtEmail)) return false;
    } else {
        txtServer->clear();
        txtPuerto->clear();
        txtEmail->clear();
    }

    // Authentication needs the mail settings above to be enabled; otherwise the save stops even if
    // the user and password are filled in.
    if (chckAutenticacion->isChecked() && !chckip->isChecked()) {
        dice(QStringLiteral("Si usa Autenticacion de Correo, debe Especificar el Servidor SMTP de "
                            "Correo y el Correo Saliente"),
             QStringLiteral("Ventana de Confirmacion de Datos"), platform::Icon::Information);
        return false;
    }
    if (chckAutenticacion->isChecked()) {
        if (ValidaCampo(txtUsuarioCorreo)) return false;
        // An empty password box keeps the stored password.
        const bool conservada = passwordCorreoGuardado_ && txtPasswordCorreo->text().isEmpty();
        if (!conservada && ValidaCampo(txtPasswordCorreo)) return false;
    } else {
        txtUsuarioCorreo->clear();
        txtPasswordCorreo->clear();
    }

    // The boxes are checked in the order promotions, coupons, service, warranty. An unchecked box
    // is emptied; a checked one is validated only when visible.
    const std::pair<QCheckBox*, QLineEdit*> leyendas[] = {{chckPromociones, txtPromociones},
                                                          {chckCupones, txtCupones},
                                                          {chckServicio, txtServicio},
                                                          {chckGarantia, txtGarantia}};
    for (const auto& [casilla, caja] : leyendas) {
        if (!casilla->isChecked())
            caja->clear();
        else if (!oculto(caja) && ValidaCampo(caja))
            return false;
    }

    // A zero rate asks for confirmation. No marks the box and focuses it; Yes clears the mark and
    // lets the save go on.
    if (!oculto(TDBNImpuesto) && TDBNImpuesto->value() == 0) {
        const auto respuesta = platform::prompt().message(
            QStringLiteral("La Tasa de Impuesto (I.V.A.) es 0, ¿Desea Continuar? Presione Si para "
                           "Grabar y Presione No para cambiar el valor.."),
            shell::session().sAplicacion, platform::Icon::Warning, platform::Buttons::YesNo);
        marca(TDBNImpuesto, respuesta != platform::Answer::Yes);
        if (respuesta != platform::Answer::Yes) {
            enfoca(TDBNImpuesto);
            return false;
        }
    }
    return true;
}

// Handles the logo, promotions and coupons images in that order. Empty or hidden boxes are
// skipped, a path that is not a regular file stops the save, an unchanged stored image is left as
// it is, and any other file is queued in `copias`. The first failure marks and focuses its box.
bool frmEmpresasuc::preparaImagenes(company::CopiaImagenes& copias) {
    struct Imagen {
        QLineEdit* caja;
        // Refers to the window's own path members, so any path chosen in `buscaImagen` is the one
        // checked here.
        const QString& ruta;
        QString mensaje, titulo;
    };
    const Imagen imagenes[] = {
        {txtlogo, sRutaLogo, QStringLiteral("La Ruta Especificada en el Logotipo No es Correcta"),
         QStringLiteral("Logotipo de Imagen")},
        {txtPromociones, sRutaPromociones,
         QStringLiteral("La Ruta Especificada en la Imagen Promociones No es Correcta"),
         QStringLiteral("Imagen para Promociones")},
        {txtCupones, sRutaCupones,
         QStringLiteral("La Ruta Especificada en la Imagen Cupones No es Correcta"),
         QStringLiteral("Imagen para Cupones")},
    };
    for (const Imagen& i : imagenes) {
        // A hidden image keeps its stored name; its file is not the operator's to fix here.
        if (i.caja->text().trimmed().isEmpty() || oculto(i.caja)) continue;
        // isFile is false both for a missing path and for a directory.
        if (!QFileInfo(i.ruta).isFile()) {
            dice(i.mensaje, i.titulo, platform::Icon::Warning);
            marca(i.caja, true);
            enfoca(i.caja);
            return false;
        }
        // The stored image not changed here already is that entry: nothing to read or copy (the
        // receipt's printing refuses a link or a pipe there itself).
        if (imagenGuardada_.value(i.caja) == i.ruta &&
            QFileInfo(i.ruta).fileName() == i.caja->text()) {
            marca(i.caja, false);
            continue;
        }
        QString error;
        // Queues the full source path under the name shown in the box. A refusal marks the box and
        // shows the reason as an error.
        if (!copias.agrega(i.ruta, i.caja->text(), &error)) {
            marca(i.caja, true);
            dice(error, shell::session().sAplicacion, platform::Icon::Critical);
            return false;
        }
        marca(i.caja, false);
    }
    return true;
}

// Reads every control into one record, hidden ones included. It runs after `revisaCasillas`, so
// boxes cleared there are stored empty.
company::CapturaEmpresa frmEmpresasuc::captura() const {
    company::CapturaEmpresa d;
    d.Empresa = txtEmpresa->text();
    d.Contribuyente = txtContribuyente->text();
    d.Denominacion = txtDenominacion->text();
    d.Direccion = txtDireccion->text();
    d.Colonia = txtColonia->text();
    d.Ciudad = txtCiudad->text();
    d.Delegacion = txtDelegacion->text();
    d.Estado = txtEstado->text();
    d.Pais = txtPais->text();
    d.CP = txtCP->text();
    d.Lada = txtArea->text();
    d.Telefono = txtTelefono->text();
    d.Telefono2 = txtTelefono2->text();
    d.Fax = txtFax->text();
    d.RFC = txtRFC->text();
    d.Curp = txtCURP->text();
    d.RfcPatronOrigen = txtPATRORIGEN->text();
    d.OrigenRecurso = CmbOrecurso->currentText();
    d.MontoRecursoPropio = platform::Decimal::fromText(TDBMontoRecurso->text());
    d.FacAtrAdquirente = txtFacAtrAdquirente->text();
    d.Logotipo = txtlogo->text();
    d.Dominio = txtServer->text();
    d.Remitente = txtEmail->text();
    d.PuertoCorreo = txtPuerto->text();
    d.UsuarioCorreo = txtUsuarioCorreo->text();
    d.UsuarioPac = txtUserPac->text();
    // The mail password is left unset when one is stored, authentication is on and the box is
    // empty, the same case `revisaCasillas` lets pass. With authentication off, the box was
    // cleared, so an empty text is set.
    if (!(passwordCorreoGuardado_ && chckAutenticacion->isChecked() &&
          txtPasswordCorreo->text().isEmpty()))
        d.PasswordCorreo = txtPasswordCorreo->text();
    // Same rule for the PAC password, but with no check box involved.
    if (!(passwordPacGuardado_ && txtPasswordPac->text().isEmpty()))
        d.PasswordPac = txtPasswordPac->text();
    d.Servicio = chckServicio->isChecked();
    d.Pagare = chckPagare->isChecked();
    d.Garantia = chckGarantia->isChecked();
    d.Promociones = chckPromociones->isChecked();
    d.Cupones = chckCupones->isChecked();
    d.TServicio = txtServicio->text();
    d.TGarantia = txtGarantia->text();
    d.TPromociones = txtPromociones->text();
    d.TCupones = txtCupones->text();
    d.LimiteDia = txtLimiteDia->text();
    d.LimiteDiaFolio = txtLimiteDiaFolio->text();
    d.LimiteDiaArchivo = txtLimiteDiaArchivo->text();
    d.MensajeFolio = txtMensajeFolio->text();
    d.MensajeCertificado = txtMensajeCertificado->text();
    d.RequiereAutenticacion = chckAutenticacion->isChecked();
    d.Desgloce = chckDesgloce->isChecked();
    d.SSL = ChkSSL->isChecked();
    d.PInteres = txtPinteres->text();
    // With no promissory note the term is stored empty, whatever the list shows.
    d.PPlazo = chckPagare->isChecked() ? cboPlazo->currentText() : QString();
    d.ProveedorCorreo = CmbProveedor->currentText();
    d.AsuntoCorreo = TxtAsuntoCorreo->text();
    d.MensajeCorreo = txtMensajeCorreo->toPlainText();

    d.SerieFactura = txtSerieFactura->text();
    d.SerieNotaCredito = txtnotadecredito->text();
    d.SerieNotaCargo = txtSerieNCA->text();
    d.SerieNotaDescuento = txtSerieNDesc->text();
    d.SerieTraslado = txtSerieTraslado->text();
    d.SinSerie = opcionSinSerie();
    d.Iva = TDBNImpuesto->value();
    d.Regimen = ModEstandar::ObtenClaveComboSeparador(CmbRfiscal, QStringLiteral("-"), -1);
    return d;
}
