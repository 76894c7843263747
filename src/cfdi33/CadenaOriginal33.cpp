// Rendering the CFDI 3.3 original string by walking the model's nodes.
#include "cfdi33/CadenaOriginal33.h"

#include "cfdi/RecorridoNodos.h"

namespace cfdi33 {

QString CadenaOriginal33(const cfdi::v33::Comprobante& comprobante) {
    cfdi::RecorridoCadena cadena;
    comprobante.recorre(cadena);
    return QLatin1Char('|') + cadena.texto() + QStringLiteral("||");
}

}  // namespace cfdi33
