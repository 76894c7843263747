// The version report's envelope and request.
#include "maintenance/ModRegistroActualizacion.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <pugixml.hpp>
#include <sstream>

#include "maintenance/ServicioActualizacion.h"
#include "platform/Net.h"
#include "shell/Session.h"

namespace maintenance::ModRegistroActualizacion {

namespace {

// Every field holds the placeholder text "string" until it is filled, and the ns1 namespace is
// left empty so each call can set it.
const char* const kPlantilla =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:ns1=\"\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body><RegistroActualizacion><rfc>string</rfc><version>string</version>"
    "<aplicacion>string</aplicacion><fecha>string</fecha></RegistroActualizacion></SOAP-ENV:Body>"
    "</SOAP-ENV:Envelope>";

// Looks the element up by its absolute path and replaces its text, which pugixml escapes. A path
// that matches nothing changes nothing, so that field goes out still holding the placeholder.
void llena(pugi::xml_document& doc, const char* ruta, const QString& valor) {
    pugi::xml_node n = doc.first_element_by_path(ruta);
    if (n) n.text().set(valor.toUtf8().constData());
}

}  // namespace

QByteArray SobreRegistro(const QString& base, const QString& rfc, const QString& version,
                         const QString& aplicacion, const QDateTime& fecha) {
    pugi::xml_document doc;
    doc.load_string(kPlantilla);
    // The ns1 namespace is the base address followed by kRutaEspacio. It is written into the
    // attribute that the template declares empty on the root element.
    doc.document_element()
        .attribute("xmlns:ns1")
        .set_value((base + kRutaEspacio).toUtf8().constData());
    const char* cuerpo = "/SOAP-ENV:Envelope/SOAP-ENV:Body/RegistroActualizacion/";
    llena(doc, (std::string(cuerpo) + "rfc").c_str(), rfc);
    llena(doc, (std::string(cuerpo) + "version").c_str(), version);
    llena(doc, (std::string(cuerpo) + "aplicacion").c_str(), aplicacion);
    // The date goes as text in the form yyyy-MM-dd HH:mm:ss, with no time-zone part.
    llena(doc, (std::string(cuerpo) + "fecha").c_str(),
          fecha.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    std::ostringstream salida;
    // With an empty indent and format_raw, the envelope is written on one line without line
    // breaks.
    doc.save(salida, "", pugi::format_raw);
    return QByteArray::fromStdString(salida.str());
}

void EnviaRegistroActualizacion(const QString& rfc, const QString& aplicacion,
                                const QDateTime& fecha) {
    // With no configured address, no request is built and nothing is sent.
    const QString base = DireccionBase(kAjusteActualizacion);
    if (base.isEmpty()) return;
    const QString servicio = base + kRutaServicio;
    platform::net::Request peticion =
        platform::net::requestFromSettings(servicio + QStringLiteral("?wsdl"));
    // The main window's load waits for it.
    peticion.connectTimeoutSeconds = qMin(peticion.connectTimeoutSeconds, 5);
    // Each configured time-out is kept when it is shorter, otherwise capped: a 30-second total
    // becomes 15 and a 3-second connect stays 3.
    peticion.totalTimeoutSeconds = qMin(peticion.totalTimeoutSeconds, 15);
    peticion.headers = {{"Content-Type", "text/xml; charset=utf-8"},
                        {"SOAPAction", servicio.toUtf8()}};
    peticion.body = SobreRegistro(base, rfc, VersionEnEjecucion(), aplicacion, fecha);
    // The answer is not used.
    platform::net::post(peticion);
}

void ReportaActualizacion() {
    const QFileInfo programa(QCoreApplication::applicationFilePath());
    // The executable's modification date is what gets reported as the date, so without the file
    // there is nothing to send.
    if (!programa.exists()) return;
    const auto& s = shell::session();
    EnviaRegistroActualizacion(s.sRFCRegistrado, s.sAplicacion, programa.lastModified());
}

}  // namespace maintenance::ModRegistroActualizacion
