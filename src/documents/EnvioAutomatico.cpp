/*
 * Selects the day's unsent receipts, names their PDF and XML by the shared naming rule, checks
 * those files on disk and builds each mail's values. RecibosPorEnviar fills ReciboPorEnviar
 * records; ArchivosListos, PdfQueFalta and AdjuntoEnlazado decide from them whether a receipt can
 * go, and ValoresEnvioAutomatico lays its subject, address and files over the server values.
 */
#include "documents/EnvioAutomatico.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include "cfdi/NombreBaseDocumento.h"
#include "documents/CorreoDocumento.h"
#include "platform/SharedFolderFile.h"

namespace documents {

std::optional<bool> HayServidorCorreo(platform::db::Connection& db, QString* error) {
    auto c =
        db.query(QStringLiteral("SELECT 1 FROM VARSIS WHERE LENGTH(RTRIM(DOMINIO)) > 0 LIMIT 1"));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    // Any row means some DOMINIO is non-blank; no row gives false, not nullopt.
    return c.next();
}

std::optional<std::vector<ReciboPorEnviar>> RecibosPorEnviar(platform::db::Connection& db,
                                                             const QDate& hoy, QString* error) {
    // The WHERE on d.FACELEC drops receipts with no DATOSELECTRONICA row despite the LEFT JOIN,
    // since NULL <> 2 is not true; CUANDO is compared with midnight of hoy.
    auto c = db.query(
        QStringLiteral("SELECT n.NOMBRE, n.CORREO, n.SERIE, n.FOLIO, "
                       "d.UUID, d.FACELEC FROM NOMINAS n "
                       "LEFT JOIN DATOSELECTRONICA d ON n.FOLIO = d.FOLIO AND n.SERIE = d.SERIE "
                       "WHERE d.FACELEC <> 2 AND d.CUANDO >= ?"),
        {QDateTime(hoy, QTime(0, 0))});
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    std::vector<ReciboPorEnviar> recibos;
    while (c.next()) {
        // Checked again on the trimmed text, so a value that reads 2 once trimmed is skipped
        // whatever the SQL comparison made of it.
        if (c.text(QStringLiteral("FACELEC")).trimmed().toLongLong() == 2) continue;
        const QString correo = c.text(QStringLiteral("CORREO")).trimmed();
        if (correo.isEmpty() || c.text(QStringLiteral("UUID")).trimmed().isEmpty()) continue;
        ReciboPorEnviar r;
        r.serie = c.text(QStringLiteral("SERIE"));
        r.folio = c.integer(QStringLiteral("FOLIO"));
        r.nombre = c.text(QStringLiteral("NOMBRE"));
        r.correo = correo;
        // Named by the one rule the rest of the program uses for a receipt's files.
        const auto base = cfdi::NombreBaseDocumento(db, r.serie, r.folio, &r.error);
        // The folder is looked up only when the base name was found; a failure in either leaves
        // both paths empty and the reason in r.error, and the receipt is still returned.
        const auto carpeta =
            base ? cfdi::CarpetaDocumento(db, r.serie, QString(), &r.error) : std::nullopt;
        if (base && carpeta) {
            r.archivoPDF = cfdi::RutaDocumento(*carpeta, *base, QStringLiteral(".pdf"));
            r.archivoXML = cfdi::RutaDocumento(*carpeta, *base, QStringLiteral(".xml"));
        }
        recibos.push_back(std::move(r));
    }
    return recibos;
}

bool ArchivosListos(const ReciboPorEnviar& r) {
    if (!r.error.isEmpty()) return false;
    const QFileInfo pdf(r.archivoPDF), xml(r.archivoXML);
    // The XML only has to be a file, while a zero-byte PDF counts as not ready.
    return pdf.isFile() && pdf.size() > 0 && xml.isFile();
}

QString PdfQueFalta(const ReciboPorEnviar& r) {
    if (!r.error.isEmpty() || r.archivoPDF.isEmpty()) return {};
    const QFileInfo pdf(r.archivoPDF);
    if (pdf.isFile() && pdf.size() > 0) return {};
    // What else stands in the PDF's place (a pipe, a folder) is named as what it is.
    struct stat st {};
    // lstat follows no link, so a link at the name is excluded here and gets the missing-or-empty
    // sentence; AdjuntoEnlazado names links separately.
    if (::lstat(QFile::encodeName(r.archivoPDF).constData(), &st) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        return AdjuntoNoEsArchivo(r.archivoPDF,
                                  platform::files::notAFileRefusal(r.archivoPDF, st.st_mode));
    return QStringLiteral(
               "%1 el PDF %2. Si no se está generando en este momento, escríbalo de "
               "nuevo: ")
               .arg(pdf.exists() ? QStringLiteral("Está vacío") : QStringLiteral("Falta"),
                    QDir::toNativeSeparators(r.archivoPDF)) +
           ComoEscribirPdf(r.archivoPDF);
}

QString AdjuntoEnlazado(const ReciboPorEnviar& r) {
    for (const QString& ruta : {r.archivoPDF, r.archivoXML})
        if (!ruta.isEmpty() && QFileInfo(ruta).isSymLink()) return AdjuntoEsEnlace(ruta);
    return {};
}

QString AsuntoEnvioAutomatico(const ReciboPorEnviar& r) {
    // Series " A ", folio 12 and name "Ana" give "Nomina/A12 Ana".
    return QStringLiteral("Nomina/") + r.serie.trimmed() + QString::number(r.folio) + u' ' +
           r.nombre;
}

ValoresEnvio ValoresEnvioAutomatico(const AjustesCorreo& ajustes, const ReciboPorEnviar& r) {
    ValoresEnvio v = ValoresServidor(ajustes);
    v.VSubject = AsuntoEnvioAutomatico(r);
    v.VAddress = r.correo;
    // Cleared over whatever ValoresServidor set, so no configured body reaches these mails.
    v.VMensaje = QString();
    v.VArchivoPDF = r.archivoPDF;
    v.VArchivoXML = r.archivoXML;
    return v;
}

}  // namespace documents
