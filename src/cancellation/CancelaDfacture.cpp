// The DFACTURE cancellation client.
#include "cancellation/CancelaDfacture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/PkiEncoding.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraDfacture.h"

namespace cancellation {

namespace {

using platform::Icon;
const QString kTitulo = QStringLiteral("TOLVEXFAC");

}  // namespace

QByteArray SobreOperacionDfacture(const QString& operacion, const QString& espacio,
                                  const std::vector<std::pair<QString, QString>>& hijos) {
    QString cuerpo;
    for (const auto& [nombre, valor] : hijos)
        cuerpo += QStringLiteral("<%1>%2</%1>").arg(nombre, EscapaTextoXML(valor));
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><%1 "
                           "xmlns=\"%2\">%3</%1></s:Body></s:Envelope>")
                .arg(operacion, EscapaTextoXML(espacio), cuerpo))
        .toUtf8();
}

namespace {

QString texto(const pugi::xml_document& d, const char* ruta) {
    return QString::fromUtf8(d.first_element_by_path(ruta).text().get());
}

std::optional<QByteArray> leeArchivo(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.isEmpty()) return std::nullopt;
    return b;
}

// The code's message and icon; "201" and "202" are told once their file is written.
struct Aviso {
    QString texto;
    Icon icono = Icon::None;
};
std::optional<Aviso> avisoDe(const QString& codigo) {
    static const std::vector<std::pair<QString, Aviso>> tabla = {
        {"203", {QStringLiteral("UUID No aplicable para cancelación"), Icon::None}},
        {"205", {QStringLiteral("UUID No existe"), Icon::None}},
        {"402", {QStringLiteral("El UUID enviado no tiene un formato correcto"), Icon::None}},
        {"602", {QStringLiteral("Comprobante no encontrado."), Icon::Critical}},
        {"211", {QStringLiteral("Comprobante enviado a Cancelar, Pendiente de respuesta."), Icon::Warning}},
        {"214", {QStringLiteral("Comprobante en Proceso de cancelación."), Icon::Warning}},
    };
    for (const auto& [c, a] : tabla)
        if (c == codigo) return a;
    return std::nullopt;
}

}  // namespace

QString TotalDfacture(const platform::Decimal& total) { return total.toString(); }

QByteArray AcuseCancelacionDfacture(const stamping::CuentaPac& cuenta, const QString& uuid) {
    const QByteArray envio = SobreOperacionDfacture(QStringLiteral("AcuseCancelacion"), cuenta.espacio,
                                   {{QStringLiteral("user"), cuenta.usuario},
                                    {QStringLiteral("password"), cuenta.password},
                                    {QStringLiteral("uuid"), uuid}});
    const QString direccion = stamping::AjusteTexto(stamping::kAjusteDfactureDireccion);
    QByteArray acuse;
    RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            QStringLiteral(" Obteniendo el acuse de cancelación, espere un momento... "), direccion,
            cuenta.espacio + QStringLiteral("IWSTimbradoSOAP/AcuseCancelacion"), envio);
        if (!http.answered()) return false;
        pugi::xml_document d;
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        const QString base64 = texto(
            d, "/s:Envelope/s:Body/AcuseCancelacionResponse/AcuseCancelacionResult/a:acuse");
        const auto bytes = platform::pki::fromBase64(base64);
        acuse = DesdePrimerMenor(bytes ? *bytes : base64.toUtf8());
        return true;
    });
    return acuse;
}

bool CancelaCFDIDfacture(platform::db::Connection& db, const QString& rutaSolicitud,
                         const QString& serie, long long folio, const QString& tabla,
                         const QString& soapAction, const QString& endpoint) {
    auto p = platform::prompt;
    const QString documento = serie + QString::number(folio);
    const auto detiene = [&](const QString& texto) {
        p().message(texto, kTitulo, Icon::Critical);
        return false;
    };
    const QString espacio = stamping::AjusteTexto(stamping::kAjusteDfactureEspacio);
    const QString accion = !soapAction.isEmpty() || espacio.isEmpty()
                               ? soapAction
                               : espacio + QStringLiteral("IWSTimbradoSOAP/CancelarCFDI");
    QString error;
    auto cuenta = stamping::CuentaDfacture(accion, endpoint, &error);
    if (!cuenta) return detiene(error.replace(QStringLiteral("el documento"), QStringLiteral("la cancelación")));

    const auto datos = DatosDocumento(db, serie, folio, tabla);
    if (!datos.error.isEmpty()) return detiene(datos.error);
    if (datos.uuid.isEmpty())
        return detiene(QStringLiteral("El documento %1 no tiene Folio Fiscal (UUID); no se envió a "
                                      "cancelar.")
                           .arg(documento));

    // Read afresh: no call keeps another series' material.
    auto material = MaterialFirmaSerie(db, serie, OrigenFirma::AprobacionOClafiel, &error);
    if (!material) return detiene(error);
    const bool abre = AbreMaterial(*material, &error).has_value();
    const auto certificado = leeArchivo(material->rutaCertificado);
    const auto llave = leeArchivo(material->rutaLlave);
    if (!abre || !certificado || !llave) {
        BorraMemoria(material->password);
        return detiene(abre ? QStringLiteral("No se pudo leer el certificado o la llave de la serie %1.").arg(serie)
                            : error);
    }
    QByteArray envio = SobreOperacionDfacture(QStringLiteral("CancelarCFDI"), cuenta->espacio,
                             {{QStringLiteral("user"), cuenta->usuario},
                              {QStringLiteral("password"), cuenta->password},
                              {QStringLiteral("rfcEmisor"), datos.rfcEmisor},
                              {QStringLiteral("rfcReceptor"), datos.rfcReceptor},
                              {QStringLiteral("uuid"), datos.uuid},
                              {QStringLiteral("total"), datos.documento ? TotalDfacture(datos.total) : QString()},
                              {QStringLiteral("certificado"), platform::pki::toBase64(*certificado)},
                              {QStringLiteral("llave"), platform::pki::toBase64(*llave)},
                              {QStringLiteral("password_llave"), material->password}});
    BorraMemoria(material->password);
    const QString carpeta = datos.ruta.isEmpty() ? QFileInfo(rutaSolicitud).absolutePath() : datos.ruta;

    shell::session().sMensajePac.clear();
    QString ultimo;
    const bool respondio = RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            QStringLiteral(" Enviando cancelación, espere un momento... "), cuenta->direccion,
            cuenta->soapAction, envio);
        if (!http.answered()) {
            ultimo = QStringLiteral("Error: %1: %2").arg(http.status).arg(http.statusText);
            return false;
        }
        pugi::xml_document d;
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        const auto nodo = d.first_element_by_path(
            "/s:Envelope/s:Body/CancelarCFDIResponse/CancelarCFDIResult/a:codigo");
        if (!nodo) {
            ultimo = QStringLiteral("la respuesta (HTTP %1) no trae código de cancelación").arg(http.status);
            return false;
        }
        const QString codigo = QString::fromUtf8(nodo.text().get());
        const QString mensaje = texto(d, "/s:Envelope/s:Body/CancelarCFDIResponse/CancelarCFDIResult/a:mensaje");
        QString falla;
        if (codigo == QStringLiteral("201") || codigo == QStringLiteral("202")) {
            const QByteArray acuse = AcuseCancelacionDfacture(*cuenta, datos.uuid);
            if (!GuardaCodigoCancelacion(db, serie, folio, codigo, acuse, false, &falla)) {
                ConservaRespuesta(db, QStringLiteral("DFACTURE"), serie, folio, http.body + "\n" + acuse, falla);
                return true;
            }
            if (GuardaAcuseCancelacion(RutaAcuse(carpeta, serie, folio), acuse))
                p().message(codigo == QStringLiteral("201")
                                ? QStringLiteral("El Documento Electronico ha sido Cancelalado")
                                : QStringLiteral("El UUID ha sido Previamente Cancelado"),
                            QString(), Icon::None);
            return true;
        }
        std::optional<QByteArray> acuse;
        if (const auto aviso = avisoDe(codigo)) {
            p().message(aviso->texto, QString(), aviso->icono);
        } else {
            p().message(QStringLiteral("Error al Procesar la Cancelacion.\nDetalles:\nCódigo ") + codigo +
                            QStringLiteral(": ") + mensaje,
                        kTitulo, Icon::Critical);
            acuse = QByteArray();
        }
        if (!GuardaCodigoCancelacion(db, serie, folio, codigo, acuse, false, &falla))
            ConservaRespuesta(db, QStringLiteral("DFACTURE"), serie, folio, http.body, falla);
        return true;
    });
    envio.fill('\0');
    BorraSolicitud(rutaSolicitud);
    if (!respondio)
        p().message(TextoSinRespuesta(QStringLiteral("DFACTURE"), documento, ultimo),
                    kTitulo, Icon::Critical);
    return respondio;
}

}  // namespace cancellation
