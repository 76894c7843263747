// The series certificate dialog's save: its checks, the key test on the chosen files, and the
// write of CLAFIEL with the files put into the program folder, all or nothing.
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>
#include <initializer_list>
#include <stdexcept>

#include "company/InstalacionArchivos.h"
#include "company/SerieCertificado.h"
#include "company/SeriesRegistro.h"
#include "company/forms/frmFiel.h"
#include "platform/Prompt.h"
#include "seal/CarpetaPrograma.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"
#include "seal/PruebaLlaveCertificado.h"
#include "shell/Session.h"
#include "shell/forms/ModEstandarCampos.h"

namespace {

using platform::Icon;

// Paints the box's background light yellow and moves focus to it. The yellow stays until limpia,
// or the password branch of validainformacion, restores the default palette.
void pintaRequerido(QLineEdit* caja) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 128));
    caja->setPalette(p);
    caja->setFocus();
}

void avisa(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, Icon::Warning, platform::Buttons::Ok);
}

// Describes one file to check: its path, the words that name it in the message, and whether it is
// the installed copy.
struct Copia {
    QString ruta;
    QString que;
    bool instalada;  // the copy in the program folder, not one just chosen
};

// A copy that is there and that this session cannot read is the place's fault: told as such,
// before the key test would blame the password or the certificate. True after its box.
bool copiasIlegibles(const std::initializer_list<Copia>& copias) {
    // Checks each copy for a link first and then for readability. Each unreadable copy counts as
    // either installed or chosen. For example, if only the installed certificate is unreadable,
    // the message gets its line plus a request for access to "ese archivo", and no line asking to
    // choose another copy.
    QStringList lineas;
    int instaladas = 0;
    int elegidas = 0;
    for (const Copia& c : copias) {
        // A link is never followed, and access does not mend it: its words say what does.
        if (const QString enlace = seal::EnlaceQueNoSeSigue(c.ruta); !enlace.isEmpty()) {
            lineas << enlace;
            // A link only adds its own line and is not counted, so it never triggers the request
            // for access.
            continue;
        }
        const QString motivo = seal::PorQueNoSeLeeArchivo(c.ruta);
        if (motivo.isEmpty()) continue;
        lineas << QStringLiteral("El %1 %2 no se puede leer desde esta sesión (%3).")
                      .arg(c.que, c.ruta, motivo);
        // The conditional picks which counter to increment, by reference.
        ++(c.instalada ? instaladas : elegidas);
    }
    if (lineas.isEmpty()) return false;
    if (instaladas > 0)
        lineas << QStringLiteral(
                      "Pida a quien administra la carpeta de datos que le dé acceso a %1.")
                      .arg(instaladas == 1 ? QStringLiteral("ese archivo")
                                           : QStringLiteral("esos archivos"));
    if (elegidas > 0) lineas << QStringLiteral("Elija una copia que esta sesión pueda leer.");
    avisa(QStringLiteral("No se pudo probar la llave con el certificado.\n") +
              lineas.join(QLatin1Char('\n')) + QStringLiteral("\nNo se guardó nada."),
          QStringLiteral("TOLVEXFAC (validando archivos)"));
    return true;
}

}  // namespace

// Returns true to stop the save. The cheap checks on the boxes run first, then the checks on names
// and lengths, then readability. The key test runs last because it opens both files.
bool frmFiel::validainformacion() {
    if (ModEstandar::CampoRequerido(txtUbicacion)) return true;
    // The output folder is an absolute path that exists.
    const QFileInfo carpeta(txtUbicacion->text().trimmed());
    // A relative path, or a path that is missing or is a file rather than a folder, is refused.
    if (!carpeta.isAbsolute() || !carpeta.isDir()) {
        avisa(QStringLiteral("Especifique una úbicacion valida"),
              QStringLiteral("TOLVEXFAC (validando úbicacion)"));
        pintaRequerido(txtUbicacion);
        return true;
    }
    for (QLineEdit* caja : {txtllave, TxtCertificado, TxtArchiCerti}) {
        if (ModEstandar::CampoRequerido(caja)) return true;
    }
    // An empty password box keeps the stored password.
    if (claveGuardada_ && txtContrasena->text().isEmpty()) {
        txtContrasena->setPalette(QPalette());
    } else if (ModEstandar::CampoRequerido(txtContrasena)) {
        return true;
    }
    // Only a new series is checked, because in modes 2 and 3 the box is read-only and guarda uses
    // `serie`.
    if (ACTION == 1 && Txtserie->text().trimmed().size() > company::kLargoMaximoSerie) {
        avisa(QStringLiteral("La serie no puede tener más de %1 caracteres")
                  .arg(company::kLargoMaximoSerie),
              QStringLiteral("TOLVEXCFDI (validando folios)"));
        pintaRequerido(Txtserie);
        return true;
    }
    if (ACTION == 1 && !company::SerieAdmitida(Txtserie->text().trimmed())) {
        avisa(company::kSerieNoAdmitida, QStringLiteral("TOLVEXCFDI (validando folios)"));
        pintaRequerido(Txtserie);
        return true;
    }
    if (!nombresYLargosValidos()) return true;
    const QString llave = origenLlave();
    const QString certificado = origenCertificado();
    // A copy counts as installed when its source equals the program folder's path for the name in
    // its box. That is, origenLlave or origenCertificado fell back to the program folder.
    if (copiasIlegibles(
            {{certificado, QStringLiteral("certificado"),
              certificado == seal::RutaEnCarpetaPrograma(TxtArchiCerti->text().trimmed())},
             {llave, QStringLiteral("archivo key"),
              llave == seal::RutaEnCarpetaPrograma(txtllave->text().trimmed())}}))
        return true;
    // The candidates are tested where they are; nothing is copied before the save is sure.
    return !seal::PruebaLlaveCertificado(certificado, llave, *password());
}

// Checks that the key and certificate boxes hold bare file names first. Only then does it compare
// each trimmed value against its column length. The first failure shows its message, focuses the
// control and returns false.
bool frmFiel::nombresYLargosValidos() {
    for (QLineEdit* caja : {txtllave, TxtArchiCerti}) {
        if (!company::EsNombreBase(caja->text())) {
            avisa(QStringLiteral("El nombre de archivo ") + caja->text().trimmed() +
                      QStringLiteral(" no es válido: escriba solo el nombre, sin carpeta"),
                  QStringLiteral("TOLVEXFAC (validando archivos)"));
            pintaRequerido(caja);
            return false;
        }
    }
    struct Largo {
        QWidget* control;
        QString texto;
        company::LargoColumna columna;
    };
    const Largo largos[] = {
        {cmbSucursal, cmbSucursal->currentText().trimmed(), company::kLargoSucursal},
        {txtUbicacion, txtUbicacion->text().trimmed(), company::kLargoRuta},
        {txtllave, txtllave->text().trimmed(), company::kLargoArchivo},
        {TxtArchiCerti, TxtArchiCerti->text().trimmed(), company::kLargoArchivoCer},
        {TxtCertificado, TxtCertificado->text().trimmed(), company::kLargoCertificado},
    };
    for (const Largo& l : largos) {
        // size() counts UTF-16 code units, so one character outside the Basic Multilingual Plane
        // counts as two.
        if (l.texto.size() > l.columna.largo) {
            avisa(
                QStringLiteral("El valor de %1 no puede tener más de %2 caracteres")
                    .arg(l.columna.columna)
                    .arg(l.columna.largo),
                QStringLiteral("TOLVEXFAC (validando ") + l.columna.columna + QStringLiteral(")"));
            l.control->setFocus();
            return false;
        }
    }
    return true;
}

bool frmFiel::ValidaSerie() {
    const QString s = Txtserie->text().trimmed();
    QString falla;
    // std::nullopt means the search for the series ignores the certificate number.
    const auto existe = company::ExisteSerie(shell::session().cnBaseDatos, s, std::nullopt, &falla);
    if (!existe) {
        error(falla);
        // A read failure counts as "stop", so a series that cannot be checked is never inserted.
        return true;
    }
    if (*existe)
        avisa(QStringLiteral("Ya existe una Serie ") + s,
              QStringLiteral("TOLVEXCFDI (validando folios)"));
    return *existe;
}

// Unlike ValidaSerie, this check asks about the series together with the certificate number shown.
// The save path in this file does not call it.
bool frmFiel::ValidaExisteSerie() {
    const QString s = Txtserie->text().trimmed();
    const QString numero = TxtCertificado->text();
    QString falla;
    const auto existe = company::ExisteSerie(shell::session().cnBaseDatos, s, numero, &falla);
    if (!existe) {
        error(falla);
        return true;
    }
    if (*existe)
        avisa(
            QStringLiteral("La serie con el certificado ") + numero + QStringLiteral(" ya existe"),
            QStringLiteral("TOLVEXFAC (validando series)"));
    return *existe;
}

// The series-existence check runs only for a new series and only after every other check has
// passed. The dialog closes only when guarda succeeds.
void frmFiel::cmdGuardar_Click() {
    if (validainformacion()) return;
    if (ACTION == 1 && ValidaSerie()) return;
    if (!guarda()) return;
    close();
}

// Deleting touches no files. Otherwise guarda builds the row, protects the password, stages files
// that are not yet installed, then opens a transaction, writes the row, places the files and
// commits. If the commit fails, the placed files are undone.
bool frmFiel::guarda() {
    auto& cn = shell::session().cnBaseDatos;
    // Modes 2 and 3 act on the series the dialog was opened for.
    const QString laSerie = ACTION == 1 ? Txtserie->text().trimmed() : serie.trimmed();
    QString falla;
    if (ACTION == 3) {
        if (!company::EliminaSerie(cn, laSerie, &falla)) {
            error(QStringLiteral("No se pudo borrar la serie: ") + falla);
            return false;
        }
        return true;
    }

    company::SerieAGuardar s;
    s.SUCURSAL = cmbSucursal->currentText().trimmed();
    s.TIPO_DOCUMENTO = tipoDocumento_;
    s.SERIE = laSerie;
    s.ARCHIVO = txtllave->text().trimmed();
    s.ARCHIVOCER = TxtArchiCerti->text().trimmed();
    s.RUTA = txtUbicacion->text().trimmed();
    s.CERTIFICADO = TxtCertificado->text().trimmed();
    try {
        // GuardaClaveLlave reports failure by throwing runtime_error. Its message is shown and
        // nothing has been staged at that point.
        s.CLAVE = seal::GuardaClaveLlave(*password());
    } catch (const std::runtime_error& e) {
        error(QStringLiteral("No se pudo proteger la contraseña de la llave: ") +
              QString::fromUtf8(e.what()));
        return false;
    }

    company::InstalacionArchivos archivos(
        seal::CarpetaPrograma(), cn.isServer() ? QString() : cn.fileFor(cn.databaseName()));
    const QString llave = origenLlave();
    const QString certificado = origenCertificado();
    // A file whose source is already its program folder copy is not staged again. The certificate
    // call passes an extra true that the key call does not.
    if ((llave != seal::RutaEnCarpetaPrograma(s.ARCHIVO) &&
         !archivos.prepara(llave, s.ARCHIVO, &falla)) ||
        (certificado != seal::RutaEnCarpetaPrograma(s.ARCHIVOCER) &&
         !archivos.prepara(certificado, s.ARCHIVOCER, &falla, true))) {
        error(falla);
        return false;
    }

    platform::db::Transaction tx(cn);
    if (!tx.ok()) {
        error(QStringLiteral("No se pudo guardar la serie: ") + cn.lastError());
        return false;
    }
    bool existia = false;
    const bool escrito = ACTION == 1 ? company::InsertaSerie(cn, s, &existia, &falla)
                                     : company::ActualizaSerie(cn, s, &falla);
    // A duplicate reported by InsertaSerie is shown as a warning about the series, before the
    // generic write failure is considered.
    if (existia) {
        avisa(QStringLiteral("Ya existe una Serie ") + s.SERIE,
              QStringLiteral("TOLVEXCFDI (validando folios)"));
        return false;
    }
    if (!escrito) {
        error(QStringLiteral("No se pudo guardar la serie: ") + falla);
        return false;
    }
    // Files are placed after the row is written but before the commit. If placing fails, guarda
    // returns without committing.
    if (!archivos.coloca(&falla)) {
        error(falla);
        return false;
    }
    if (!tx.commit()) {
        archivos.deshace();
        error(QStringLiteral("No se pudo guardar la serie: ") + cn.lastError());
        return false;
    }
    // The placed files are confirmed only after the commit has succeeded.
    archivos.confirma();
    return true;
}
