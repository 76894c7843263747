#include "documents/RefrescaDocumentos.h"

namespace documents {

namespace {
std::function<void()>& busqueda() {
    static std::function<void()> b;
    return b;
}
}  // namespace

void registraRefrescaDocumentos(std::function<void()> busca) { busqueda() = std::move(busca); }

bool RefrescaDocumentos() {
    // A copy: the search may close the browser, which removes the registration.
    const auto busca = busqueda();
    if (!busca) return false;
    busca();
    return true;
}

}  // namespace documents
