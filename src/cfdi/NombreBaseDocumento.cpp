// The naming rule of a payroll document's files.
#include "cfdi/NombreBaseDocumento.h"

#include <QDir>

#include "cfdi/NombreArchivo.h"

namespace cfdi {

namespace {

// `nuevo` picks the rule. False finds the files of an existing document whatever shape its RFC
// has; true also refuses an RFC that does not seal. RFC and FECHAPAGO are read as columns 0 and 1.
std::optional<QString> nombreBase(platform::db::Connection& db, const QString& serie,
                                  long long folio, bool nuevo, QString* error) {
    auto c =
        db.query(QStringLiteral("SELECT RFC, FECHAPAGO FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    // Found-nothing and failed-read are told apart by ok(), as in LeeNomina12.
    if (!c.ok() || !c.next()) {
        if (error)
            *error =
                c.ok() ? QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio)
                       : QStringLiteral("No se pudo leer NOMINAS: ") + c.error();
        return std::nullopt;
    }
    // Serie "A", folio 15, RFC "XAXX010101000" and date "2023-09-12" give
    // "A15_XAXX010101000_2023-09-12".
    return nuevo ? NombreBaseArchivoNuevo(serie, folio, c.text(0), c.text(1), error)
                 : NombreBaseArchivo(serie, folio, c.text(0), c.text(1), error);
}

}  // namespace

std::optional<QString> NombreBaseDocumento(platform::db::Connection& db, const QString& serie,
                                           long long folio, QString* error) {
    return nombreBase(db, serie, folio, false, error);
}

std::optional<QString> NombreBaseDocumentoNuevo(platform::db::Connection& db, const QString& serie,
                                                long long folio, QString* error) {
    return nombreBase(db, serie, folio, true, error);
}

// Works from parts the caller already holds and reads nothing from the database.
std::optional<QString> NombreBase(const QString& serie, long long folio, const QString& rfc,
                                  const QString& fechaPago, QString* error) {
    return cfdi::NombreBaseArchivo(serie, folio, rfc, fechaPago, error);
}

std::optional<QString> CarpetaDocumento(platform::db::Connection& db, const QString& serie,
                                        const QString& carpeta, QString* error) {
    // A non-blank `carpeta` is returned exactly as passed, blanks included; only a blank one leads
    // to the CLAFIEL lookup.
    if (!carpeta.trimmed().isEmpty()) return carpeta;
    auto c = db.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
    // A failed query, a missing row and a blank RUTA all end as an empty path. The message below
    // tells the first apart from the other two through ok().
    const QString ruta = c.ok() && c.next() ? c.text(QStringLiteral("RUTA")).trimmed() : QString();
    if (ruta.isEmpty()) {
        if (error)
            *error =
                c.ok()
                    ? QStringLiteral("La serie \"%1\" no tiene carpeta de documentos.").arg(serie)
                    : QStringLiteral("No se pudo leer CLAFIEL: ") + c.error();
        return std::nullopt;
    }
    return ruta;
}

// The extension is appended as given, so it must bring its own dot: ("out", "A15_X_2023-09-12",
// ".xml") gives "out/A15_X_2023-09-12.xml".
QString RutaDocumento(const QString& carpeta, const QString& nombreBase, const QString& extension) {
    // QDir joins with one separator whether or not the folder ends with one.
    return QDir(carpeta).filePath(nombreBase + extension);
}

}  // namespace cfdi
