/*
 * Builds what mailing a stored payroll receipt needs. It writes the refusal texts for an
 * attachment that is a link, is not a plain file, or is missing; for a PDF each of these adds the
 * steps to export it again. It assembles the send values from the company's mail settings and the
 * receipt's row, folder and base name, and it marks the document once the mail is sent.
 */
#include "documents/CorreoDocumento.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "cfdi/NombreBaseDocumento.h"
#include "platform/SharedFolderFile.h"

namespace documents {

QString ComoEscribirPdf(const QString& rutaPdf) {
    // The path is shown with the platform's native separators.
    return QStringLiteral(
               "en Documentos Electrónicos seleccione el recibo y pulse \"Visualizar PDF\"; en "
               "la vista pulse \"Exportar\", elija el formato \"Portable Document Format "
               "(PDF)\", escriba en Archivo %1 y pulse \"Aceptar\".")
        .arg(QDir::toNativeSeparators(rutaPdf));
}

QString AdjuntoEsEnlace(const QString& ruta) {
    const QString enlace = platform::files::linkRefusal(ruta);
    // A name not ending in ".pdf" (case ignored), such as the XML, gets the link refusal alone.
    if (!ruta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return enlace;
    // Removing the link leaves the receipt without its PDF: the refusal says how to write it.
    return enlace +
           QStringLiteral(
               "\nQuitado el enlace, el recibo queda sin PDF; para escribirlo "
               "de nuevo, ") +
           ComoEscribirPdf(ruta);
}

QString AdjuntoNoEsArchivo(const QString& ruta, const QString& rechazo) {
    if (!ruta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return rechazo;
    // Only what stands at the name itself: removing it leaves the receipt without its PDF.
    struct stat st {};
    // These cases keep the refusal unchanged: lstat failing (nothing at the name), a regular file,
    // or a link. A folder or another special file at the name gets the rewrite steps appended.
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0 || S_ISREG(st.st_mode) ||
        S_ISLNK(st.st_mode))
        return rechazo;
    return rechazo +
           QStringLiteral("\nQuitado eso, el recibo queda sin PDF; para escribirlo de nuevo, ") +
           ComoEscribirPdf(ruta);
}

QString PdfNoEncontrado(const QString& ruta) {
    const QString falta =
        QStringLiteral("No se ha encontrado el archivo en la siguiente ruta: ") + ruta;
    if (!ruta.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) return falta;
    return falta + QStringLiteral("\nPara escribir el PDF de nuevo, ") + ComoEscribirPdf(ruta);
}

ValoresEnvio ValoresCorreoDocumento(const AjustesCorreo& ajustes, const QString& direccion,
                                    const QString& asunto, const QString& mensaje,
                                    const QString& archivoPDF, const QString& archivoXML) {
    ValoresEnvio v = ValoresServidor(ajustes);
    // The settings' subject and message come first, joined to the caller's text by one space. An
    // empty caller text leaves a trailing space.
    v.VSubject = ajustes.ASUNTOCORREO + u' ' + asunto;
    v.VAddress = direccion;
    v.VMensaje = ajustes.MENSAJECORREO + u' ' + mensaje;
    v.VArchivoPDF = archivoPDF;
    v.VArchivoXML = archivoXML;
    return v;
}

std::optional<ValoresEnvio> ValoresOfertaCorreo(platform::db::Connection& db, const QString& serie,
                                                long long folio, QString* error) {
    auto c = db.query(QStringLiteral("SELECT NOMBRE, FOLIOANTERIOR, CORREO FROM NOMINAS "
                                     "WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    // Testing ok() before next() tells a failed read from a missing row, so the message says which
    // one happened.
    if (!c.ok() || !c.next()) {
        if (error)
            *error =
                c.ok() ? QStringLiteral("No existe el recibo de nómina %1%2.").arg(serie).arg(folio)
                       : QStringLiteral("No se pudo leer NOMINAS: ") + c.error();
        return std::nullopt;
    }
    // A FOLIOANTERIOR that is not a number reads as 0, so the subject becomes "<subject> Nomina/0
    // <name>".
    const long long folioAnterior = c.text(QStringLiteral("FOLIOANTERIOR")).trimmed().toLongLong();
    const QString nombre = c.text(QStringLiteral("NOMBRE")).trimmed();
    const QString correo = c.text(QStringLiteral("CORREO")).trimmed();

    // Each step passes `error` on and returns nullopt at the first one that fails, so later steps
    // are not run.
    const auto base = cfdi::NombreBaseDocumento(db, serie, folio, error);
    if (!base) return std::nullopt;
    const auto carpeta = cfdi::CarpetaDocumento(db, serie, QString(), error);
    if (!carpeta) return std::nullopt;
    const auto ajustes = LeeAjustesCorreo(db, error);
    if (!ajustes) return std::nullopt;

    ValoresEnvio v = ValoresServidor(*ajustes);
    v.VSubject = ajustes->ASUNTOCORREO + QStringLiteral(" Nomina/") +
                 QString::number(folioAnterior) + u' ' + nombre;
    v.VAddress = correo;
    v.VMensaje = ajustes->MENSAJECORREO + u' ';
    // Both attachments share the folder and base name and differ only in extension. Whether the
    // files exist is not checked here.
    v.VArchivoPDF = cfdi::RutaDocumento(*carpeta, *base, QStringLiteral(".pdf"));
    v.VArchivoXML = cfdi::RutaDocumento(*carpeta, *base, QStringLiteral(".xml"));
    return v;
}

bool MarcaCorreoEnviado(platform::db::Connection& db, const QString& serie, long long folio,
                        QString* error) {
    // Returns true whenever the UPDATE runs, even when no DATOSELECTRONICA row matches the series
    // and folio.
    if (db.exec(
            QStringLiteral("UPDATE DATOSELECTRONICA SET FACELEC = 2 WHERE SERIE = ? AND FOLIO = ?"),
            {serie, folio}))
        return true;
    if (error) *error = db.lastError();
    return false;
}

}  // namespace documents
