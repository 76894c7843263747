// Rebuilding a stored CFDI 3.3 receipt and checking it against what was sealed.
#include "cfdi33/DocumentoSellado33.h"

#include <QDir>

#include "cfdi/NombreArchivo.h"
#include "cfdi33/CadenaOriginal33.h"
#include "seal/CertificadoDocumento.h"
#include "seal/ContextoSello.h"

namespace cfdi33 {

namespace db = platform::db;
using seal::Resultado;

namespace {

std::optional<DatosElectronicos33> leeDatos(db::Connection& db, const QString& serie,
                                            long long folio, Resultado& falla) {
    // The stored original string and seal are kept untrimmed, because the rebuilt string is later
    // compared with the stored one and the seal verified against it. The certificate number and
    // UUID are trimmed.
    auto c = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, NOCERTIFICADO, UUID, TIMBRADO "
                                     "FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    // A failed query and a missing row both fail here. A missing row is reported as a document
    // whose original string was not generated yet.
    if (!c.ok() || !c.next()) {
        falla = Resultado::falla(
            c.ok() ? QStringLiteral("Aun no se genera la Cadena Original del documento")
                   : QStringLiteral("No se pudo leer DATOSELECTRONICA: ") + c.error());
        return std::nullopt;
    }
    return DatosElectronicos33{c.text(0), c.text(1), c.text(2).trimmed(), c.text(3).trimmed(),
                               c.text(4)};
}

bool terminaEnSeparador(const QString& ruta) {
    // Both separators count, so a folder typed in either style is recognised.
    return ruta.endsWith(QLatin1Char('/')) || ruta.endsWith(QLatin1Char('\\'));
}

// There are three cases. A file name is returned unchanged. A name ending in a separator gives
// that folder + base + ".xml", so "out/" with base "X" gives "out/X.xml". A blank name gives the
// series' folder from CLAFIEL.
std::optional<QString> rutaSalida(db::Connection& db, const QString& serie, const QString& base,
                                  const QString& archivo, Resultado& falla) {
    const QString xml = base + QStringLiteral(".xml");
    if (!archivo.trimmed().isEmpty()) {
        if (!terminaEnSeparador(archivo)) return archivo;
        QString carpeta = archivo;
        // A Windows-style separator names the same folder here.
        if (carpeta.endsWith(QLatin1Char('\\'))) carpeta.chop(1);
        return QDir(carpeta).filePath(xml);
    }
    auto c = db.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
    // A failed query, a missing row and a blank RUTA all leave the path empty. The message tells a
    // read failure apart from a series that has no folder.
    const QString ruta = c.ok() && c.next() ? c.text(0).trimmed() : QString();
    if (ruta.isEmpty()) {
        falla = Resultado::falla(
            c.ok() ? QStringLiteral("La serie \"%1\" no tiene carpeta de documentos.").arg(serie)
                   : QStringLiteral("No se pudo leer CLAFIEL: ") + c.error());
        return std::nullopt;
    }
    return QDir(ruta).filePath(xml);
}

}  // namespace

// The checks run in order: the stored row, the 3.3 prefix and the seal first, then the receipt
// load, file name, path and certificate. After those, the rebuilt string must equal the stored one
// and the seal must verify. Any failure sets falla and returns nullopt before anything is
// returned.
std::optional<DocumentoSellado33> ArmaDocumentoSellado33(db::Connection& db,
                                                         const QString& carpetaPrograma,
                                                         const QString& serie, long long folio,
                                                         const QString& archivo, Resultado& falla) {
    auto datos = leeDatos(db, serie, folio, falla);
    if (!datos) return std::nullopt;
    // "||3.3|" is the shape CadenaOriginal33 gives a 3.3 document's string.
    if (!datos->cadena.startsWith(QLatin1String("||3.3|"))) {
        falla = Resultado::falla(
            QStringLiteral("La cadena original guardada del documento no es de un CFDI 3.3."));
        return std::nullopt;
    }
    if (datos->sello.isEmpty()) {
        falla = Resultado::falla(QStringLiteral("El documento no tiene sello."));
        return std::nullopt;
    }

    QString error;
    auto recibo = cfdi::CargaComprobante33(db, serie, folio, &error);
    if (!recibo) {
        falla = Resultado::falla(error);
        return std::nullopt;
    }
    const auto base = cfdi::NombreBaseArchivo(serie, folio, recibo->rfc, recibo->fechaPago, &error);
    if (!base) {
        falla = Resultado::falla(error);
        return std::nullopt;
    }
    const auto ruta = rutaSalida(db, serie, *base, archivo, falla);
    if (!ruta) return std::nullopt;

    // The certificate that sealed it: stamped 3.3 receipts outlive the series' certificate of
    // the time.
    // Read only for its certificate: nothing sealed, no record of who.
    const seal::ContextoSello contexto(db, carpetaPrograma, serie, seal::Autoria{});
    // Whether a UUID is stored is passed along, telling the certificate lookup if the document was
    // stamped.
    const auto certificado = seal::CertificadoDelDocumento(contexto, datos->noCertificado,
                                                           !datos->uuid.isEmpty(), falla);
    if (!certificado) return std::nullopt;
    cfdi::v33::Comprobante& c = recibo->comprobante;
    // The stored number and seal are set before the string is rendered, so the rebuilt string is
    // made from what was sealed.
    c.NoCertificado = datos->noCertificado;
    c.Sello = datos->sello;
    const QString cadena = CadenaOriginal33(c);
    // Any difference, even one character, means the receipt's rows changed after sealing.
    if (cadena != datos->cadena) {
        falla = Resultado::falla(QStringLiteral(
            "Los datos del recibo ya no son los que se sellaron; el XML no se escribe."));
        return std::nullopt;
    }
    if (!certificado->verifica(cadena, datos->sello)) {
        falla = Resultado::falla(QStringLiteral(
            "El sello del documento no corresponde a su cadena original y certificado."));
        return std::nullopt;
    }
    // The certificate's base64 goes on the document only after both checks pass.
    c.Certificado = certificado->base64;
    // This is true only for an explicit file name, the case where rutaSalida returns `archivo`
    // unchanged.
    const bool nombrado = !archivo.trimmed().isEmpty() && !terminaEnSeparador(archivo);
    return DocumentoSellado33{std::move(*recibo), std::move(*datos), *ruta, nombrado};
}

}  // namespace cfdi33
