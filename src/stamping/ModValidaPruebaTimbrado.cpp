// Recognising test stamps.
#include "stamping/ModValidaPruebaTimbrado.h"

#include <pugixml.hpp>

namespace stamping {

namespace {

// Shared by both checks, so the stamp and the answer message raise the same warning text, tone and
// title.
void avisa(platform::Cajas& cajas) {
    platform::AgregaCaja(
        cajas,
        QStringLiteral("El Comprobante se ha timbrado correctamente pero se ha detectado que ha "
                       "sido en modo pruebas por lo que el comprobante posiblemente no sea válido, "
                       "si es usted cliente final contacte a soporte técnico TOLVEX"),
        platform::Tono::Error, QStringLiteral("Alerta De Timbrado"));
}

}  // namespace

bool EsTimbrePrueba(const QString& timbre) {
    pugi::xml_document documento;
    const QByteArray bytes = timbre.toUtf8();
    // Text that does not parse as XML counts as no test stamp, so no warning and no error.
    if (!documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    const pugi::xml_attribute leyenda = documento.document_element().attribute("Leyenda");
    // Compared exactly, case and spaces included; a missing attribute reads as false.
    return leyenda && QString::fromUtf8(leyenda.value()) == QLatin1String("Timbre de prueba");
}

void ValidaTimbrePrueba(const QString& timbre, platform::Cajas& cajas) {
    if (EsTimbrePrueba(timbre)) avisa(cajas);
}

void ValidaMensajePrueba(const pugi::xml_document& respuesta, platform::Cajas& cajas) {
    // The path starts at the document, so the answer's root element must be servicioTimbrado; the
    // message text is trimmed before the exact comparison.
    const pugi::xml_node mensaje = respuesta.first_element_by_path("servicioTimbrado/mensaje");
    if (mensaje && QString::fromUtf8(mensaje.text().get()).trimmed() ==
                       QLatin1String("*** generado en modo de pruebas ***"))
        avisa(cajas);
}

}  // namespace stamping
