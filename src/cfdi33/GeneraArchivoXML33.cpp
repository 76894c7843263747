// Writing and stamping a CFDI 3.3 receipt.
#include "cfdi33/GeneraArchivoXML33.h"

#include "cfdi33/DocumentoSellado33.h"
#include "cfdi33/EscritorXml33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"

namespace cfdi33 {

using seal::Resultado;

Resultado GeneraArchivoXML33(platform::db::Connection& db, const QString& carpetaPrograma,
                             const QString& serie, long long folio, const QString& archivo,
                             const Timbrador& TimbraMultiPac, ResultadoTimbrado* timbrado) {
    Resultado falla;
    const auto documento =
        ArmaDocumentoSellado33(db, carpetaPrograma, serie, folio, archivo, falla);
    if (!documento) return falla;
    // A document already stamped is not sent again: it is written with its stamp.
    if (!documento->datos.uuid.isEmpty()) {
        const Resultado reescrito = GeneraXMLTimbrado33(db, carpetaPrograma, serie, folio, archivo);
        if (!reescrito.ok) return reescrito;
        if (timbrado) {
            *timbrado = ResultadoTimbrado(true);
            timbrado->uuid = documento->datos.uuid;
        }
        return reescrito;
    }
    const auto bytes = BytesXml33(documento->recibo.comprobante);
    if (!bytes)
        return Resultado::falla(QStringLiteral("No se pudo escribir el XML del documento."));
    // The series' file is not synced: what it holds is stored, it is sent at once and replaced
    // by the stamped rewrite (which is); a file the operator named is.
    const Resultado guardado =
        GuardaXml33(*bytes, documento->ruta, !documento->nombrado, documento->nombrado);
    // Only a whole file goes to stamping.
    if (!guardado.ok || !TimbraMultiPac) return guardado;

    const ResultadoTimbrado resultado = TimbraMultiPac(documento->ruta);
    if (timbrado) *timbrado = resultado;
    if (!resultado.timbrado()) return Resultado::exito();
    return GeneraXMLTimbrado33(db, carpetaPrograma, serie, folio);
}

}  // namespace cfdi33
