// Reading a series' signing material.
#include "cancellation/MaterialFirma.h"

#include <QDir>

#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"
#include "seal/ClaveLlave.h"
#include "seal/MaterialSerie.h"

namespace cancellation {

namespace {

QString enCarpeta(platform::db::Connection& db, const QString& nombre) {
    return QDir(db.dataFolder()).filePath(nombre.trimmed());
}

}  // namespace

namespace {

// The series' material as stored: its file names and sealed password.
struct FilaMaterial {
    // certificado and llave are the stored file names of the certificate and the private key;
    // guardada is the password in its sealed, stored form.
    QString certificado, llave, guardada;
};

// The row the material comes from; nullopt with the reason when there is none or it cannot be read.
std::optional<FilaMaterial> leeFila(platform::db::Connection& db, const QString& serie,
                                    OrigenFirma origen, QString* error) {
    // The reason is written only when the caller passed somewhere to put it.
    const auto falla = [&](const QString& texto) -> std::optional<FilaMaterial> {
        if (error) *error = texto;
        return std::nullopt;
    };
    // With AprobacionOClafiel and an APROBACION table, the first active row by rowid supplies the
    // names and password, with SELLO as the key file. With no active row the series falls through
    // to CLAFIEL, but a query that fails stops here without falling back.
    if (origen == OrigenFirma::AprobacionOClafiel && db.tableExists(QStringLiteral("APROBACION"))) {
        auto c = db.query(QStringLiteral("SELECT ARCHCERTIFCADO, SELLO, CONTRAS FROM APROBACION "
                                         "WHERE SERIE = ? AND ACTIVO = 1 ORDER BY rowid LIMIT 1"),
                          {serie});
        if (!c.ok()) return falla(c.error());
        if (c.next()) return FilaMaterial{c.text(0), c.text(1), c.text(2)};
    }
    // Reached for OrigenFirma::Clafiel, for a database without APROBACION, or for a series with no
    // active approval row; only the first matching CLAFIEL row is read.
    auto c = db.query(QStringLiteral("SELECT ARCHIVOCER, ARCHIVO, CLAVE FROM CLAFIEL WHERE "
                                     "SERIE = ?"),
                      {serie});
    if (!c.ok()) return falla(c.error());
    // No CLAFIEL row means the series itself is unknown, which differs from a row whose file names
    // are blank (left to the caller).
    if (!c.next()) return falla(QStringLiteral("La serie %1 no está registrada.").arg(serie));
    return FilaMaterial{c.text(0), c.text(1), c.text(2)};
}

// Why the stored password does not open, its first line by the cause: a folder or server key this
// session cannot read is the place's fault, and typing the password again would be refused too.
QString noAbre(const QString& serie, const QString& guardada) {
    using platform::secrets::NotOpened;
    QString linea;
    // The kind of failure picks the first line; only OtherKey returns its own full text, and every
    // other kind gets seal's detail appended below.
    switch (platform::secrets::whyNotOpenedKind(guardada)) {
        // keyRefusal().access separates a key file this session may not read from one that was
        // read but is too short to hold a key.
        case NotOpened::SharedKeyRefused:
            // A key file there but short is read, and holds no key: not a matter of access.
            linea = platform::secrets::keyRefusal().access
                        ? QStringLiteral(
                              "La contraseña de la llave de la serie %1 no se puede leer: esta "
                              "sesión no puede leer la clave de las contraseñas de la carpeta de "
                              "datos.")
                              .arg(serie)
                        : QStringLiteral(
                              "La contraseña de la llave de la serie %1 no se puede leer: el "
                              "archivo de la clave de las contraseñas de la carpeta de datos está "
                              "incompleto.")
                              .arg(serie);
            break;
        // Returns early so the seal detail is not appended, because otherKeyCause already carries
        // the specific reason.
        case NotOpened::OtherKey:
            // Its own words say where to type it again: the general reason would say it twice.
            return QStringLiteral(
                       "La contraseña de la llave de la serie %1 no abre con la clave de las "
                       "contraseñas de esta empresa: %2; vuelva a capturarla en \"Sellos "
                       "Digitales\".")
                .arg(serie, platform::secrets::otherKeyCause());
        default:
            linea = QStringLiteral(
                        "La contraseña de la llave de la serie %1 no se puede leer con la clave "
                        "de este usuario.")
                        .arg(serie);
            break;
    }
    // The cause-specific line is followed by seal's explanation of why this sealed value does not
    // open.
    return linea + seal::PorQueNoSeLee(guardada);
}

// Why a copy of the series' material that is there cannot be read by this session; empty when it
// can, or when there is none (what the later steps say stands).
QString copiaIlegible(const QString& ruta, const QString& que, const QString& serie) {
    // An empty reason covers both a readable copy and a missing one; a missing file is reported
    // later when it is opened.
    const QString motivo = seal::PorQueNoSeLeeArchivo(ruta);
    if (motivo.isEmpty()) return {};
    // A link or a pipe in the copy's place is not mended by access: once it is removed, saving
    // the series again writes the copy.
    if (!seal::EnlaceQueNoSeSigue(ruta).isEmpty())
        return QStringLiteral(
                   "No se puede leer %1 de la serie %2 (%3): %4. Quítelo (o pida a quien "
                   "administra la carpeta de datos que lo quite) y guarde de nuevo la serie en "
                   "\"Sellos Digitales\", que vuelve a escribir esa copia.")
            .arg(que, serie, ruta, motivo);
    return QStringLiteral(
               "No se puede leer %1 de la serie %2 (%3): %4. Pida a quien administra la carpeta "
               "de datos que le dé acceso a ese archivo.")
        .arg(que, serie, ruta, motivo);
}

}  // namespace

// Returns the file's bytes, or nullopt when the read fails or the file is empty. Only a refusal
// caused by the place (refusedByPlace) fills enlace, and only while enlace is still empty, so the
// first such reason is the one kept. An empty file returns nullopt without recording any reason.
std::optional<QByteArray> LeeArchivo(const QString& ruta, QString* enlace) {
    QByteArray b;
    QString ilegible;
    int why = 0;
    if (!platform::files::readFile(ruta, &b, &ilegible, &why)) {
        if (platform::files::refusedByPlace(why) && enlace->isEmpty()) *enlace = ilegible;
        return std::nullopt;
    }
    if (b.isEmpty()) return std::nullopt;
    return b;
}

// leeFila has already written the reason when it fails. Blank certificate or key names are refused
// before the password is touched.
std::optional<MaterialFirma> MaterialFirmaSerie(platform::db::Connection& db, const QString& serie,
                                                OrigenFirma origen, QString* error) {
    const auto falla = [&](const QString& texto) -> std::optional<MaterialFirma> {
        if (error) *error = texto;
        return std::nullopt;
    };
    auto fila = leeFila(db, serie, origen, error);
    if (!fila) return std::nullopt;
    if (fila->certificado.trimmed().isEmpty() || fila->llave.trimmed().isEmpty())
        return falla(
            QStringLiteral("La serie %1 no tiene certificado y llave para firmar.").arg(serie));
    auto password = seal::LeeClaveLlave(fila->guardada.trimmed());
    // The reason is built while the sealed text still exists, because it is wiped on the next line
    // whether or not it opened.
    const QString porQue = password ? QString() : noAbre(serie, fila->guardada.trimmed());
    BorraMemoria(fila->guardada);
    if (!password) return falla(porQue);
    // The trimmed password is copied into the result and the unsealed original is wiped; the paths
    // are resolved against the data folder.
    MaterialFirma m{serie, enCarpeta(db, fila->certificado), enCarpeta(db, fila->llave),
                    password->trimmed()};
    BorraMemoria(*password);
    return m;
}

// Finds the first reason this session cannot use the series' material, checking in order the
// password, the certificate copy and then the key copy. It returns empty when the row is missing
// or unreadable, or its names are blank; those cases are left to MaterialFirmaSerie's own
// messages.
QString MaterialIlegible(platform::db::Connection& db, const QString& serie, OrigenFirma origen) {
    auto fila = leeFila(db, serie, origen, nullptr);
    if (!fila || fila->certificado.trimmed().isEmpty() || fila->llave.trimmed().isEmpty())
        return {};
    const QString guardada = fila->guardada.trimmed();
    BorraMemoria(fila->guardada);
    // Only a sealed password that opens goes on to the file checks; any other kind reports why it
    // does not.
    if (platform::secrets::whyNotOpenedKind(guardada) != platform::secrets::NotOpened::Opens)
        return noAbre(serie, guardada);
    if (QString t = copiaIlegible(enCarpeta(db, fila->certificado),
                                  QStringLiteral("el certificado"), serie);
        !t.isEmpty())
        return t;
    return copiaIlegible(enCarpeta(db, fila->llave), QStringLiteral("la llave privada"), serie);
}

// Picks the first payroll series of the branches, in branch order, that has an active APROBACION
// row, and reads it from there. Failing that, it takes the first payroll series listed and reads
// it only from CLAFIEL. Example: branch A has N1 with no approvals and branch B has N2 with one,
// so N2 is used and ruta is N2's RUTA. LIKE 'NOMINA%' after UPPER also matches "nominas".
std::optional<MaterialFirma> MaterialFirmaSucursal(platform::db::Connection& db, QString* error,
                                                   QString* ruta) {
    // The branches' payroll series, in the branches' order.
    auto c = db.query(QStringLiteral(
        "SELECT C.SERIE, C.RUTA, (SELECT COUNT(*) FROM APROBACION A WHERE A.SERIE = C.SERIE AND "
        "A.ACTIVO = 1) FROM CLAFIEL C INNER JOIN SUCURSALES S ON S.SUCURSAL = C.SUCURSAL WHERE "
        "UPPER(C.TIPO_DOCUMENTO) LIKE 'NOMINA%' ORDER BY S.rowid, C.rowid"));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QString primera, rutaPrimera;
    while (c.next()) {
        if (primera.isEmpty()) {
            primera = c.text(0);
            rutaPrimera = c.text(1).trimmed();
        }
        // Column 2 counts the active approval rows for this series.
        if (c.integer(2) > 0) {
            if (ruta) *ruta = c.text(1).trimmed();
            const QString serie = c.text(0);
            // The cursor is released before MaterialFirmaSerie runs its own queries on the same
            // connection.
            c = platform::db::Cursor();
            return MaterialFirmaSerie(db, serie, OrigenFirma::AprobacionOClafiel, error);
        }
    }
    c = platform::db::Cursor();
    // No payroll series at all among the branches.
    if (primera.isEmpty()) {
        if (error)
            *error = QStringLiteral(
                "Ninguna sucursal tiene una serie de nómina con certificado y llave.");
        return std::nullopt;
    }
    if (ruta) *ruta = rutaPrimera;
    return MaterialFirmaSerie(db, primera, OrigenFirma::Clafiel, error);
}

// Reads the certificate, then opens the key with the password. It then requires the key to match
// the certificate and the certificate's RFC to equal the company's RFC from VARSIS, ignoring case.
// The first failure stops it, with error set.
std::optional<FirmaAbierta> AbreMaterial(platform::db::Connection& db,
                                         const MaterialFirma& material, QString* error) {
    namespace pki = platform::pki;
    QString motivo;
    auto certificado = pki::readCertificateFile(material.rutaCertificado, &motivo);
    if (!certificado) {
        if (error)
            *error = QStringLiteral("No se pudo leer el certificado %1: %2")
                         .arg(material.rutaCertificado, motivo);
        return std::nullopt;
    }
    pki::KeyReadError falla;
    auto llave = pki::readPrivateKeyFile(material.rutaLlave, material.password, &falla);
    if (!llave) {
        QString porque;
        // Each known key error is translated for the operator; any other code is reported as a
        // file that is not a private key.
        switch (falla.code) {
            case pki::KeyError::FileUnreadable:
                porque = QStringLiteral("el archivo no existe o no se puede leer");
                break;
            case pki::KeyError::WrongPassword:
                porque = QStringLiteral("la contraseña no corresponde al archivo key");
                break;
            case pki::KeyError::Unsupported:
                porque = QStringLiteral("su cifrado no se puede usar en este equipo");
                break;
            default:
                porque = QStringLiteral("no es una llave privada");
                break;
        }
        if (error)
            *error = QStringLiteral("No se pudo abrir la llave privada %1: %2.")
                         .arg(material.rutaLlave, porque);
        return std::nullopt;
    }
    const auto rechaza = [&](const QString& texto) -> std::optional<FirmaAbierta> {
        if (error) *error = texto;
        return std::nullopt;
    };
    if (!pki::keyMatchesCertificate(*llave, *certificado))
        return rechaza(
            QStringLiteral(
                "La llave privada de la serie %1 (%2) no corresponde a su certificado (%3); "
                "no se firmó ni se envió nada.")
                .arg(material.serie, material.rutaLlave, material.rutaCertificado));
    // The company RFC comes from VARSIS's first row; a table with no rows gives an empty RFC.
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    if (!v.ok()) return rechaza(v.error());
    const QString empresa = v.next() ? v.text(0).trimmed() : QString();
    v = platform::db::Cursor();
    if (certificado->rfc.compare(empresa, Qt::CaseInsensitive) != 0)
        return rechaza(
            QStringLiteral("El certificado de la serie %1 es del RFC %2, no del RFC de la empresa "
                           "(%3); no se firmó ni se envió nada.")
                .arg(material.serie,
                     certificado->rfc.isEmpty() ? QStringLiteral("(sin RFC)") : certificado->rfc,
                     empresa.isEmpty() ? QStringLiteral("sin RFC") : empresa));
    return FirmaAbierta{*certificado, *llave};
}

// Overwrites every character with NUL before clearing, so the password's characters do not stay
// behind in the buffer.
void BorraMemoria(QString& texto) {
    texto.fill(QChar(u'\0'));
    texto.clear();
}

}  // namespace cancellation
