// The key test over the file sealer and checker.
#include "seal/PruebaLlaveCertificado.h"

#include "seal/SelloArchivo.h"

namespace seal {

bool PruebaLlaveCertificado(const QString& rutaCertificado, const QString& rutaLlave,
                            const QString& password) {
    const QString sello = GeneraSelloArchivo(kTextoPruebaLlave, password, rutaLlave);
    const QString digesto = VerificaSelloArchivo(sello, rutaCertificado);
    return !sello.isEmpty() && !digesto.isEmpty();
}

}  // namespace seal
