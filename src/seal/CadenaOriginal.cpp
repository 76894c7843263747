// Rendering the original string by walking the model's nodes.
#include "seal/CadenaOriginal.h"

#include "cfdi/RecorridoNodos.h"

namespace seal {

QString CadenaOriginal(const cfdi::Comprobante& comprobante) {
    cfdi::RecorridoCadena cadena;
    comprobante.recorre(cadena);
    return QLatin1Char('|') + cadena.texto() + QStringLiteral("||");
}

}  // namespace seal
