// Rebuilding the sealed document and checking it against what was sealed.
#include "payroll/ComprobanteSellado.h"

#include "cfdi/CargaComprobanteNomina.h"
#include "seal/CadenaOriginal.h"
#include "seal/CertificadoDocumento.h"

namespace payroll {

namespace db = platform::db;
using seal::Resultado;

// Reads the DATOSELECTRONICA row of the series and folio. A failed query and a query that finds no
// row both give nullopt; sinFila tells them apart, since it is true only when the query itself
// ran.
std::optional<DatosElectronicos> LeeDatosElectronicos(db::Connection& db, const QString& serie,
                                                      long long folio, QString* error,
                                                      bool* sinFila) {
    auto c = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, NOCERTIFICADO, UUID, TIMBRADO "
                                     "FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok() || !c.next()) {
        if (sinFila) *sinFila = c.ok();
        if (error)
            *error = c.ok() ? QStringLiteral("Aun no se genera la Cadena Original del documento")
                            : QStringLiteral("No se pudo leer DATOSELECTRONICA: ") + c.error();
        return std::nullopt;
    }
    // The certificate number and the UUID are trimmed, while cadena, sello and timbrado are kept
    // exactly as read. An empty uuid later marks a document that is not yet stamped.
    return DatosElectronicos{c.text(0), c.text(1), c.text(2).trimmed(), c.text(3).trimmed(),
                             c.text(4)};
}

// destino is assigned only when every check passes; on any failure it keeps whatever it held
// before.
Resultado ArmaComprobanteSellado(db::Connection& db, const QString& carpetaPrograma,
                                 const QString& serie, long long folio,
                                 const DatosElectronicos& datos, cfdi::Comprobante& destino) {
    if (datos.sello.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene sello."));
    QString error;
    auto comprobante = cfdi::CargaComprobanteNomina(db, serie, folio, &error);
    if (!comprobante) return Resultado::falla(error);
    // Read only for its certificate: nothing sealed, no record of who.
    const seal::ContextoSello contexto(db, carpetaPrograma, serie, seal::Autoria{});
    const Resultado comprobado = CompruebaSellado(contexto, datos, *comprobante);
    if (!comprobado.ok) return comprobado;
    destino = std::move(*comprobante);
    return Resultado::exito();
}

Resultado CompruebaSellado(const seal::ContextoSello& contexto, const DatosElectronicos& datos,
                           cfdi::Comprobante& comprobante) {
    if (datos.sello.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene sello."));
    // The certificate that sealed it, which a renewal of the series' does not change once the
    // document is stamped.
    Resultado falla;
    // The third argument tells whether the document is stamped, that is, whether it has a
    // non-empty UUID. When no certificate is found, falla carries the reason.
    const auto certificado =
        seal::CertificadoDelDocumento(contexto, datos.noCertificado, !datos.uuid.isEmpty(), falla);
    if (!certificado) return falla;
    // The stored number and seal go into the model before the original string is built, so the
    // string comes from the document as it was sealed.
    comprobante.NoCertificado = datos.noCertificado;
    comprobante.Sello = datos.sello;
    const QString cadena = seal::CadenaOriginal(comprobante);
    // Any change to the receipt's rows since sealing changes this string and stops here, before
    // the seal is verified.
    if (cadena != datos.cadena)
        return Resultado::falla(QStringLiteral(
            "Los datos del recibo ya no son los que se sellaron; el XML no se escribe."));
    if (!certificado->verifica(cadena, datos.sello))
        return Resultado::falla(QStringLiteral(
            "El sello del documento no corresponde a su cadena original y certificado."));
    // The certificate's base64 is set only after the seal verifies. A failed check leaves
    // Certificado as it was, although NoCertificado and Sello are already overwritten.
    comprobante.Certificado = certificado->base64;
    return Resultado::exito();
}

}  // namespace payroll
