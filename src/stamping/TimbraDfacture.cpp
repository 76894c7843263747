// Stamping at DFACTURE.
#include "stamping/TimbraDfacture.h"

#include <QFile>
#include <pugixml.hpp>
#include <sstream>

#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/ModBase64.h"
#include "stamping/RegistraConsumoTimbrado.h"

namespace stamping {

using platform::net::Reach;

namespace {

// A missing element at any step of the path gives an empty string, because pugixml's null node
// yields empty text.
QString texto(const pugi::xml_node& raiz, const QByteArray& ruta) {
    return QString::fromUtf8(raiz.first_element_by_path(ruta.constData()).text().get());
}

// The path ends with a slash so that ruta can append a field: ruta("a:codigo") gives this path
// followed by a:codigo. The s: and a: prefixes must match the answer literally.
constexpr const char* kResultado = "/s:Envelope/s:Body/TimbrarCFDI33Response/TimbrarCFDI33Result/";

QString ruta(const char* campo) { return QString::fromLatin1(kResultado) + QLatin1String(campo); }

}  // namespace

// The password check comes first, so a password that does not open is reported with
// kSinEnvioPorContrasena rather than as a missing account. Unlike CuentaAteb, `faltante` may be
// null here.
std::optional<CuentaPac> CuentaDfacture(const QString& soapActionPacs, const QString& direccionPacs,
                                        QString* faltante) {
    // A password that does not open is not sent empty, nor told as one not configured.
    if (const QString porQue =
            PorQueNoAbreContrasenaPac(QStringLiteral("DFACTURE"), kAjusteDfacturePassword);
        !porQue.isEmpty()) {
        if (faltante) *faltante = porQue + kSinEnvioPorContrasena;
        return std::nullopt;
    }
    CuentaPac c;
    c.pac = QStringLiteral("DFACTURE");
    c.espacio = AjusteTexto(kAjusteDfactureEspacio);
    // No separator is added. A namespace setting N/ gives N/IWSTimbradoSOAP/TimbrarCFDI33, while N
    // alone gives NIWSTimbradoSOAP/TimbrarCFDI33.
    c.soapAction = soapActionPacs.isEmpty() && !c.espacio.isEmpty()
                       ? c.espacio + QStringLiteral("IWSTimbradoSOAP/TimbrarCFDI33")
                       : soapActionPacs;
    c.direccion = direccionPacs.isEmpty() ? AjusteTexto(kAjusteDfactureDireccion) : direccionPacs;
    c.usuario = AjusteTexto(kAjusteDfactureUsuario);
    c.password = AjusteSecreto(kAjusteDfacturePassword);
    QStringList faltan;
    if (c.direccion.isEmpty()) faltan << QStringLiteral("la dirección de timbrado");
    if (c.espacio.isEmpty()) faltan << QStringLiteral("el espacio de nombres del servicio");
    // A user or password that is empty, not only null, counts as a missing account.
    if (c.usuario.isEmpty() || c.password.isEmpty()) faltan << QStringLiteral("la cuenta");
    if (faltan.isEmpty()) return c;
    if (faltante)
        *faltante = QStringLiteral(
                        "El PAC DFACTURE no está configurado (falta %1); no se le envió "
                        "el documento.")
                        .arg(faltan.join(QStringLiteral(", ")));
    return std::nullopt;
}

// The credentials travel in the body, with no SOAP header. Base64 drops its trailing '=', so the
// four bytes ABCD become QUJDRA instead of QUJDRA==. Line ends are stripped first, as for ATEB.
QByteArray SobreDfacture(const CuentaPac& cuenta, const QByteArray& archivo) {
    QByteArray sinSaltos = archivo;
    sinSaltos.replace("\r", "").replace("\n", "");
    pugi::xml_document sobre;
    pugi::xml_node declaracion = sobre.append_child(pugi::node_declaration);
    declaracion.append_attribute("version") = "1.0";
    declaracion.append_attribute("encoding") = "utf-8";
    pugi::xml_node envelope = sobre.append_child("s:Envelope");
    envelope.append_attribute("xmlns:s") = "http://schemas.xmlsoap.org/soap/envelope/";
    pugi::xml_node operacion = envelope.append_child("s:Body").append_child("TimbrarCFDI33");
    operacion.append_attribute("xmlns") = cuenta.espacio.toUtf8().constData();
    operacion.append_child("user").text() = cuenta.usuario.toUtf8().constData();
    operacion.append_child("password").text() = cuenta.password.toUtf8().constData();
    operacion.append_child("xml").text() =
        sinSaltos.toBase64(QByteArray::OmitTrailingEquals).constData();
    std::ostringstream salida;
    sobre.save(salida, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(salida.str());
}

namespace {

// Only codes 100 and 506 lead to a stamp: 100 reads the stamp's fields from a:Timbre, and 506
// decodes the document in a:xml. An empty code is a doubt. Any other code is a refusal unless a
// stamp appears with it.
IntentoPac ProcesaTimbreDfacture(platform::db::Connection& db, const pugi::xml_document& respuesta,
                                 const QByteArray& original, const QString& serie, long long folio,
                                 const QString& codigo, const QString& selloDocumento,
                                 const Estacion& estacion) {
    IntentoPac r;
    r.alcance = Reach::Answered;
    r.estatus = 200;
    const auto dudosa = [&](const QString& motivo) {
        return RespuestaDudosa(db, QStringLiteral("DFACTURE"), serie, folio, original, motivo);
    };
    if (codigo.isEmpty()) return dudosa(QStringLiteral("La respuesta de DFACTURE no trae código"));
    if (codigo != QLatin1String("100") && codigo != QLatin1String("506")) {
        // A stamp under any other code may be this document's: it is not a refusal.
        for (const char* campo : {"a:Timbre", "a:xml"}) {
            const pugi::xml_node n =
                respuesta.first_element_by_path(ruta(campo).toUtf8().constData());
            // A field counts as carrying a stamp when it has a child element or non-blank text. A
            // missing field is a null node with neither, so the code goes on to the refusal
            // message.
            const bool conElementos = !n.find_child([](const pugi::xml_node& h) {
                                            return h.type() == pugi::node_element;
                                        }).empty();
            if (conElementos || !QString::fromUtf8(n.child_value()).trimmed().isEmpty())
                return dudosa(QStringLiteral("La respuesta de DFACTURE trae un timbre con el "
                                             "código %1, que no es de timbrado")
                                  .arg(codigo));
        }
        r.mensaje = QStringLiteral(
                        "Problema: \r\nDocumento: %1%2\r\n Código: %3\r\n Mensaje: "
                        "%4\r\n Detalle: %5")
                        .arg(serie)
                        .arg(folio)
                        .arg(codigo, texto(respuesta, ruta("a:mensaje").toUtf8()),
                             texto(respuesta, ruta("a:mensajedetallado").toUtf8()));
        return r;
    }

    // ajeno holds the reason the stamp is not this document's. It is filled by the document check
    // for code 506, or else by RevisaTimbre below.
    std::optional<TimbreFiscal> timbre;
    std::optional<QString> ajeno;
    // All six elements must exist for the stamp to be taken, though empty text still counts as
    // present; a blank UUID is caught below. The stamp's text is rebuilt by TextoTimbre from the
    // fields, not cut from the answer.
    if (codigo == QLatin1String("100")) {
        const auto campo = [&](const char* nombre) -> std::optional<QString> {
            const pugi::xml_node n =
                respuesta.first_element_by_path((ruta("a:Timbre/").toUtf8() + nombre).constData());
            if (!n) return std::nullopt;
            return QString::fromUtf8(n.text().get());
        };
        TimbreFiscal t;
        const auto uuid = campo("a:UUID"), fecha = campo("a:FechaTimbrado"),
                   rfc = campo("a:RfcProvCertif"), selloCfd = campo("a:SelloCFD"),
                   noCertificado = campo("a:NoCertificadoSAT"), selloSat = campo("a:SelloSAT");
        t.uuid = uuid.value_or(QString());
        t.fechaTimbrado = fecha.value_or(QString());
        t.rfcProvCertif = rfc.value_or(QString());
        t.selloCfd = selloCfd.value_or(QString());
        t.noCertificadoSat = noCertificado.value_or(QString());
        t.selloSat = selloSat.value_or(QString());
        t.texto = TextoTimbre(t);
        if (uuid && fecha && rfc && selloCfd && noCertificado && selloSat) timbre = t;
    } else {
        // Bad Base64 leaves timbre unset and is handled like a stamp that cannot be had.
        // RevisaComprobanteTimbrado checks the whole returned document, and its finding takes the
        // place of RevisaTimbre.
        try {
            const QString xml = QString::fromUtf8(
                ModBase64::DecodificaBase64Bytes(texto(respuesta, ruta("a:xml").toUtf8())));
            // The stamp element exactly as the PAC issued it, of the document the PAC returns.
            timbre = CortaTimbre(xml);
            if (timbre) ajeno = RevisaComprobanteTimbrado(xml, selloDocumento);
        } catch (const ModBase64::ErrorBase64&) {
        }
    }
    if (!timbre || timbre->uuid.trimmed().isEmpty()) {
        // The PAC says stamped but its stamp cannot be had: keep its answer, it is the only copy.
        RegistraConsumoTimbrado(db, estacion);
        r.mensaje = QStringLiteral("Error al obtener los datos del timbre");
        r.timbreSinGuardar = true;
        const QString archivo =
            GuardaRespuestaSinTimbre(db, QStringLiteral("DFACTURE"), serie, folio, original);
        if (!archivo.isEmpty())
            r.mensaje += QStringLiteral(" (respuesta guardada en %1)").arg(archivo);
        return r;
    }
    // RevisaTimbre runs only when the document-level check found nothing or did not run.
    if (!ajeno) ajeno = RevisaTimbre(*timbre, selloDocumento);
    if (ajeno)
        return TimbreNoCorresponde(db, QStringLiteral("DFACTURE"), serie, folio, original, *ajeno);
    QString error;
    // The day's count goes with the stored stamp; a stamp that could not be stored still counts.
    if (!GuardaTimbre(db, serie, folio, *timbre, selloDocumento, &error, &estacion)) {
        RegistraConsumoTimbrado(db, estacion);
        // Here GuardaTimbre left a reason, so both flags are set, and the answer is kept as in the
        // no-stamp case.
        r.mensaje = QStringLiteral("Error al obtener los datos del timbre: %1").arg(error);
        r.timbreSinGuardar = true;
        r.timbreNoGuardado = true;
        const QString archivo =
            GuardaRespuestaSinTimbre(db, QStringLiteral("DFACTURE"), serie, folio, original);
        if (!archivo.isEmpty())
            r.mensaje += QStringLiteral(" (respuesta guardada en %1)").arg(archivo);
        return r;
    }
    r.timbreGuardado = true;
    r.uuid = timbre->uuid;
    r.timbre = timbre->texto;
    // An empty message is reworded too. A QR failure that leaves no reason, or either encoder
    // message, becomes the single encoder message; any other reason is returned as is. The stamp
    // stays stored either way, with resultado false.
    if (!GeneraQRDocumento(db, serie, folio, &r.mensaje)) {
        if (r.mensaje != QLatin1String("Encode Error") &&
            r.mensaje != QLatin1String("Error al generar imagen CBB") && !r.mensaje.isEmpty())
            return r;
        r.mensaje = QStringLiteral("No se pudo inicializar el codificador de la imagen QR");
        return r;
    }
    r.resultado = true;
    return r;
}

}  // namespace

// Reads an answer separately from sending it: parse, then the entity check, then a:codigo, each
// failure with its own outcome. Only the missing-code case is not kept as a doubt; it returns
// maybe reached with status 200 and the SOAP fault text or a fixed message.
IntentoPac LeeRespuestaDfacture(platform::db::Connection& db, const QByteArray& respuesta,
                                const QString& serie, long long folio,
                                const QString& selloDocumento, const Estacion& estacion) {
    pugi::xml_document documento;
    // pugixml reads no DTD and expands no external entity.
    const pugi::xml_parse_result leido =
        documento.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size()));
    // An answer that cannot be read may hide a stamp: it is kept and the same PAC asked again.
    if (!leido)
        return RespuestaDudosa(db, QStringLiteral("DFACTURE"), serie, folio, respuesta,
                               TextoRespuestaIlegible(static_cast<int>(leido.status),
                                                      QString::fromUtf8(leido.description())));
    if (EntidadNoDeclarada(respuesta))
        return RespuestaDudosa(
            db, QStringLiteral("DFACTURE"), serie, folio, respuesta,
            QStringLiteral(
                "La respuesta de DFACTURE no se puede leer: trae una entidad no declarada"));
    const pugi::xml_node codigo =
        documento.first_element_by_path(ruta("a:codigo").toUtf8().constData());
    if (!codigo) {
        const auto falla = FallaSoap(respuesta);
        IntentoPac r;
        r.mensaje = falla ? TextoFallaSoap(*falla)
                          : QStringLiteral(
                                " Error: 91\r\nDescripciónLa respuesta no trae el "
                                "elemento a:codigo");
        r.alcance = Reach::MaybeReached;
        r.estatus = 200;
        return r;
    }
    // Codes are compared without the blanks around them.
    return ProcesaTimbreDfacture(db, documento, respuesta, serie, folio,
                                 QString::fromUtf8(codigo.text().get()).trimmed(), selloDocumento,
                                 estacion);
}

// Follows the same order as TimbraAteb up to the transport check. The attempt that is read back is
// a fresh one, so the HTTP status left in r by RevisaTransporte is copied into it.
IntentoPac TimbraDfacture(platform::db::Connection& db, const QString& rutaXml,
                          const QString& serie, long long folio, const CuentaPac& cuenta) {
    IntentoPac r;
    const auto documento = LeeDocumentoATimbrar(rutaXml, r);
    if (!documento) return r;
    const auto sello = SelloATimbrar(db, serie, folio, *documento, rutaXml, r);
    if (!sello) return r;
    const QByteArray sobre = SobreDfacture(cuenta, *documento);
    const platform::net::Response http =
        EnviaSoap(cuenta.estacion.espera, QStringLiteral(" Enviando a Web Service SAT... "),
                  cuenta.direccion, cuenta.soapAction, sobre);
    if (!RevisaTransporte(http, serie, folio, r)) return r;
    IntentoPac leida = LeeRespuestaDfacture(db, http.body, serie, folio, *sello, cuenta.estacion);
    leida.estatusHttp = r.estatusHttp;
    return leida;
}

}  // namespace stamping
