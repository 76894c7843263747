#include "documents/EntradasCorreo.h"

namespace documents {

namespace {
OfertaCorreo& oferta() {
    static OfertaCorreo f;
    return f;
}
EnvioDelDia& envioDelDia() {
    static EnvioDelDia f;
    return f;
}
}  // namespace

void registraOfertaCorreo(OfertaCorreo f) { oferta() = std::move(f); }

bool OfreceCorreo(const QString& serie, long long folio) {
    if (!oferta()) return false;
    oferta()(serie, folio);
    return true;
}

void registraEnvioDelDia(EnvioDelDia f) { envioDelDia() = std::move(f); }

bool AbreEnvioDelDia(const QString& leyenda) {
    if (!envioDelDia()) return false;
    envioDelDia()(leyenda);
    return true;
}

}  // namespace documents
