// The certificate expiry check and its warning.
#include "seal/VigenciaCertificado.h"

#include <QFileInfo>

#include "platform/Clock.h"
#include "platform/PkiCertificate.h"
#include "platform/Prompt.h"
#include "seal/CarpetaPrograma.h"
#include "seal/MaterialSerie.h"
#include "shell/Session.h"

namespace seal {

namespace {

const QString kTolvexfac = QStringLiteral("TOLVEXFAC");
const QString kLeyendaPorOmision = QStringLiteral("CERTIFICADO POR CADUCAR");
// The failure numbers of the report: where the failure came from.
const QString kFallaBaseDatos = QStringLiteral("1");
const QString kFallaCertificado = QStringLiteral("2");
const QString kFallaFecha = QStringLiteral("3");

// Builds "Ocurrio el Siguiente Error: " plus the number, one blank and the description, under the
// TOLVEXFAC title with an information icon and only an OK button; number "2" with text T shows
// "Ocurrio el Siguiente Error: 2 T".
void reportaFalla(const QString& numero, const QString& descripcion) {
    platform::prompt().message(
        QStringLiteral("Ocurrio el Siguiente Error: ") + numero + QStringLiteral(" ") + descripcion,
        kTolvexfac, platform::Icon::Information, platform::Buttons::Ok);
}

// Two-digit day and month with a four-digit year, in that order, so the ninth of March of 2027
// reads "09/03/2027".
QString fechaCorta(const QDate& fecha) { return fecha.toString(QStringLiteral("dd/MM/yyyy")); }

// The defaults stand when VARSIS has no row: zero days, which the caller turns into 5, and the
// default lead text.
struct Aviso {
    int dias = 0;
    QString leyenda = kLeyendaPorOmision;
};

// The warning's length and lead text; nullopt with the failure's description when unreadable.
std::optional<Aviso> leeAviso(QString* falla) {
    auto& db = shell::session().cnBaseDatos;
    auto cursor =
        db.query(QStringLiteral("SELECT LIMITEDIAARCHIVO, MENSAJECERTIFICADO FROM VARSIS LIMIT 1"));
    if (!cursor.ok()) {
        *falla = cursor.error();
        return std::nullopt;
    }
    Aviso aviso;
    if (cursor.next()) {
        aviso.dias = static_cast<int>(cursor.integer(QStringLiteral("LIMITEDIAARCHIVO")));
        // Only a Null message keeps the default lead text; an empty but non-null one replaces it.
        if (!cursor.isNull(QStringLiteral("MENSAJECERTIFICADO")))
            aviso.leyenda = cursor.text(QStringLiteral("MENSAJECERTIFICADO"));
    }
    return aviso;
}

}  // namespace

QDate FechaDeTexto(const QString& texto) {
    // Only the first ten characters are parsed, so a time after the date is dropped; the
    // year-first form is tried before the day-first one.
    const QString inicio = texto.trimmed().left(10);
    for (const QString& formato : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy")}) {
        const QDate fecha = QDate::fromString(inicio, formato);
        if (fecha.isValid()) return fecha;
    }
    reportaFalla(kFallaFecha, QStringLiteral("No es una fecha: ") + inicio);
    return kFechaCero;
}

QDate FechaVencimientoCertificado(const QString& ruta) {
    QString error;
    const auto certificado = platform::pki::readCertificateFile(ruta, &error);
    if (!certificado) {
        reportaFalla(kFallaCertificado, error);
        return kFechaCero;
    }
    // The end of validity is moved to local time before the date is taken, so near midnight it can
    // fall on a different day than in UTC.
    return certificado->notAfter.toLocalTime().date();
}

bool VerificaVigenciaCertificado(const QString& serie) {
    auto& db = shell::session().cnBaseDatos;
    QString falla;
    QString numeroFalla;
    // Reports a recorded failure, if there is one, and always answers false, so a database failure
    // never stops the caller.
    auto termina = [&] {
        if (!falla.isEmpty()) reportaFalla(numeroFalla, falla);
        return false;
    };

    auto fila =
        db.query(QStringLiteral("SELECT ARCHIVOCER AS ARCHCERTIFCADO FROM CLAFIEL WHERE SERIE = ?"),
                 {serie});
    if (!fila.ok()) {
        falla = fila.error();
        numeroFalla = kFallaBaseDatos;
        return termina();
    }
    // A series with no CLAFIEL row records nothing and shows nothing: termina() only answers
    // false.
    if (!fila.next()) return termina();

    const QString archivo = fila.text(QStringLiteral("ARCHCERTIFCADO")).trimmed();
    // A blank file column gives an empty path, which then gets the "does not exist" box with
    // nothing after "en: ".
    const QString ruta = archivo.isEmpty() ? QString() : RutaEnCarpetaPrograma(archivo);
    // A link at the copy's name is not followed, live or dangling: told as such, not as missing.
    if (const QString enlace = EnlaceQueNoSeSigue(ruta); !ruta.isEmpty() && !enlace.isEmpty()) {
        reportaFalla(kFallaCertificado, enlace);
        return true;
    }
    // A directory at the path counts as missing too.
    if (ruta.isEmpty() || !QFileInfo(ruta).isFile()) {
        platform::prompt().message(QStringLiteral("El Certificado Especificado en: ") + ruta +
                                       QStringLiteral(" No Existe "),
                                   kTolvexfac, platform::Icon::Critical, platform::Buttons::Ok);
        return true;
    }

    // One this session cannot read has not expired: the caller stops after the reason, and
    // the clerk is not sent for a new certificate.
    if (const QString motivo = PorQueNoSeLeeArchivo(ruta); !motivo.isEmpty()) {
        reportaFalla(kFallaCertificado,
                     QStringLiteral("No se puede leer el certificado %1: %2. Pida a quien "
                                    "administra la carpeta de datos que le dé acceso a ese "
                                    "archivo.")
                         .arg(ruta, motivo));
        return true;
    }

    // A file that is not a certificate is reported as failure 2 here and gives the zero date,
    // which is before any today, so it then also gets the expired box and the answer true.
    const QDate vence = FechaVencimientoCertificado(ruta);
    const QDate hoy = platform::Clock::today();
    // The comparison is strict: on the expiry day itself today equals the date, so that day is not
    // expired and reaches the warning check.
    if (hoy > vence) {
        platform::prompt().message(
            QStringLiteral("El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave "
                           "Renovados; Vigencia del Certificado Actual: ") +
                fechaCorta(vence),
            QString(), platform::Icon::None, platform::Buttons::Ok);
        return true;
    }

    // VARSIS is read only after the certificate passed, so a failure to read it is reported as
    // number 1 and never stops the caller.
    const auto aviso = leeAviso(&falla);
    if (!aviso) {
        numeroFalla = kFallaBaseDatos;
        return termina();
    }
    // The period ends on the expiry date and starts N days before it (5 when N is below 1).
    const int dias = aviso->dias < 1 ? 5 : aviso->dias;
    // With N = 5 the warning shows from five days before the expiry date through the expiry day
    // itself, both days included.
    if (hoy >= vence.addDays(-dias)) {
        platform::prompt().message(aviso->leyenda +
                                       QStringLiteral(" Certificado de Sellos por Caducar; Válido "
                                                      "hasta: ") +
                                       fechaCorta(vence),
                                   QString(), platform::Icon::None, platform::Buttons::Ok);
    }
    // Reached with falla still empty, so nothing is reported and the answer is false whether or
    // not the warning was shown.
    return termina();
}

}  // namespace seal
