// Writing a stored CFDI 3.3 receipt with its stamp.
#include "cfdi33/GeneraXMLTimbrado33.h"

#include "cfdi33/DocumentoSellado33.h"
#include "cfdi33/EscritorXml33.h"

namespace cfdi33 {

using seal::Resultado;

Resultado GeneraXMLTimbrado33(platform::db::Connection& db, const QString& carpetaPrograma,
                              const QString& serie, long long folio, const QString& archivo) {
    Resultado falla;
    // ArmaDocumentoSellado33 fills `falla` when it yields nothing, and that reason is returned
    // unchanged.
    auto documento = ArmaDocumentoSellado33(db, carpetaPrograma, serie, folio, archivo, falla);
    if (!documento) return falla;
    auto& comprobante = documento->recibo.comprobante;
    const auto& datos = documento->datos;
    std::optional<QString> timbre;
    if (datos.uuid.isEmpty()) {
        // Never stamped: the document without any complement.
        comprobante.complemento.reset();
    } else {
        QString error;
        // The stored stamp must name this UUID and certify this seal before it is embedded, so a
        // stamp from another document is refused.
        if (!TimbreDelDocumento(datos.timbrado, datos.uuid, datos.sello, &error))
            return Resultado::falla(error);
        timbre = datos.timbrado;
    }
    const auto bytes = BytesXml33(comprobante, timbre);
    if (!bytes)
        return Resultado::falla(
            QStringLiteral("No se pudo agregar el timbre al XML del documento."));
    // Only a file the operator named misses the series folder's group; durability stays at its
    // default, so the file reaches the disk before it takes the name.
    return GuardaXml33(*bytes, documento->ruta, !documento->nombrado);
}

}  // namespace cfdi33
