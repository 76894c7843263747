// Recognising test stamps.
#include "stamping/ModValidaPruebaTimbrado.h"

#include <pugixml.hpp>

#include "platform/Prompt.h"

namespace stamping {

namespace {

void avisa() {
    platform::prompt().message(
        QStringLiteral("El Comprobante se ha timbrado correctamente pero se ha detectado que ha "
                       "sido en modo pruebas por lo que el comprobante posiblemente no sea válido, "
                       "si es usted cliente final contacte a soporte técnico TOLVEX"),
        QStringLiteral("Alerta De Timbrado"), platform::Icon::Critical);
}

}  // namespace

bool EsTimbrePrueba(const QString& timbre) {
    pugi::xml_document documento;
    const QByteArray bytes = timbre.toUtf8();
    if (!documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    const pugi::xml_attribute leyenda = documento.document_element().attribute("Leyenda");
    return leyenda && QString::fromUtf8(leyenda.value()) == QLatin1String("Timbre de prueba");
}

void ValidaTimbrePrueba(const QString& timbre) {
    if (EsTimbrePrueba(timbre)) avisa();
}

void ValidaMensajePrueba(const pugi::xml_document& respuesta) {
    const pugi::xml_node mensaje = respuesta.first_element_by_path("servicioTimbrado/mensaje");
    if (mensaje &&
        QString::fromUtf8(mensaje.text().get()).trimmed() ==
            QLatin1String("*** generado en modo de pruebas ***"))
        avisa();
}

}  // namespace stamping
