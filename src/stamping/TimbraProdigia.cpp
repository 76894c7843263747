// Stamping at PRODIGIA, and what its cancellation client shares with it.
#include "stamping/TimbraProdigia.h"

#include <QFile>
#include <pugixml.hpp>
#include <sstream>

#include "cfdi/ProdigiaXMLPatch.h"
#include "cfdi/TextoVerificacion.h"
#include "platform/Decimal.h"
#include "platform/PkiEncoding.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/GeneraCodigoQR.h"
#include "stamping/ModValidaPruebaTimbrado.h"
#include "stamping/RegistraConsumoTimbrado.h"

namespace stamping {

using platform::net::Reach;

namespace {

// Title of every message box this file adds, whether it carries a refusal (Aviso) or an error.
const QString kTitulo = QStringLiteral("Error al Timbrar");
// The two request kinds; PlantillaProdigia, OperacionProdigia and RespuestaProdigia return empty
// text for any other tipo.
const QString kTimbrado = QStringLiteral("TIMBRADO");
const QString kCancelacion = QStringLiteral("CANCELACION");

// The account the vendor holds at PRODIGIA, as it was shipped; the settings may replace it.
const QString kContratoOmision = QStringLiteral("a7e03b94-6c1f-4e27-9b85-3d0c2f6a81e4");
// CuentaProdigia passes this to AjusteSecreto as the fallback for the stored password.
const QString kPasswordOmision = QStringLiteral("R902817364#");

// Builds an absolute path for first_element_by_path. For example, operacion "tim:timbrado" and
// hijo "cfdiXml" give "/soapenv:Envelope/soapenv:Body/tim:timbrado/cfdiXml". pugixml matches
// qualified names as plain text, so the prefixes must be the template's own.
QByteArray rutaHijo(const QString& operacion, const char* hijo) {
    return "/soapenv:Envelope/soapenv:Body/" + operacion.toUtf8() + "/" + hijo;
}

// Serializes with no indentation and no XML declaration, in UTF-8, so the envelope sent keeps the
// template's exact structure; the CDATA node holding the CFDI is written back as CDATA.
std::string textoDe(const pugi::xml_document& d) {
    std::ostringstream salida;
    d.save(salida, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return salida.str();
}

// Empty both when the child is missing and when it is empty, because pugixml's null node yields
// empty text. LeeRespuestaProdigia checks presence with child() wherever the difference matters.
QString hijo(const pugi::xml_node& n, const char* nombre) {
    return QString::fromUtf8(n.child(nombre).text().get());
}

}  // namespace

// The password check comes first: when it gives a reason, no account is built and faltante gets
// that reason followed by kSinEnvioPorContrasena. Otherwise contrato and password fall back to the
// shipped values, while usuario and espacio have no fallback. All missing pieces are reported
// together; a missing address and user give "falta la dirección de timbrado, el usuario de la
// cuenta".
std::optional<CuentaPac> CuentaProdigia(const QString& direccionPacs, QString* faltante) {
    // Not sent empty, nor replaced by the vendor's default: the stored one is meant.
    if (const QString porQue =
            PorQueNoAbreContrasenaPac(QStringLiteral("PRODIGIA"), kAjusteProdigiaPassword);
        !porQue.isEmpty()) {
        if (faltante) *faltante = porQue + kSinEnvioPorContrasena;
        return std::nullopt;
    }
    CuentaPac c;
    c.pac = QStringLiteral("PRODIGIA");
    c.contrato = AjusteTexto(kAjusteProdigiaContrato, kContratoOmision);
    c.usuario = AjusteTexto(kAjusteProdigiaUsuario);
    c.password = AjusteSecreto(kAjusteProdigiaPassword, kPasswordOmision);
    c.espacio = AjusteTexto(kAjusteProdigiaEspacio);
    // A PACS address takes precedence; the setting is read only when it is empty.
    c.direccion = direccionPacs.isEmpty() ? AjusteTexto(kAjusteProdigiaDireccion) : direccionPacs;
    QStringList faltan;
    if (c.direccion.isEmpty()) faltan << QStringLiteral("la dirección de timbrado");
    if (c.espacio.isEmpty()) faltan << QStringLiteral("el espacio de nombres del servicio");
    if (c.usuario.isEmpty()) faltan << QStringLiteral("el usuario de la cuenta");
    // Contrato and password share one message, so the text does not say which of the two is
    // absent.
    if (c.contrato.isEmpty() || c.password.isEmpty())
        faltan << QStringLiteral("el contrato o la contraseña de la cuenta");
    if (faltan.isEmpty()) return c;
    if (faltante)
        *faltante = QStringLiteral(
                        "El PAC PRODIGIA no está configurado (falta %1); no se le envió "
                        "el documento.")
                        .arg(faltan.join(QStringLiteral(", ")));
    return std::nullopt;
}

// Placeholders are uppercase words. ESPACIO is the only attribute value among them; the rest are
// element texts, so the fillers set text nodes instead of replacing strings. The stamping body
// asks for REGRESAR_CON_ERROR_307_XML, which goes with the "307" answers that LeeRespuestaProdigia
// stores as a stamp.
QString PlantillaProdigia(const QString& tipo) {
    const QString cabeza = QStringLiteral(
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:tim=\"ESPACIO\"><soapenv:Header/><soapenv:Body>");
    const QString cola = QStringLiteral("</soapenv:Body></soapenv:Envelope>");
    const QString cuenta = QStringLiteral(
        "<contrato>CONTRATO</contrato><usuario>USUARIO</usuario><passwd>CONTRASEÑA</passwd>");
    if (tipo == kTimbrado)
        return cabeza + QStringLiteral("<tim:timbrado>") + cuenta +
               QStringLiteral(
                   "<cfdiXml><![CDATA[CFDIVALUE]]></cfdiXml>"
                   "<opciones>REGRESAR_CON_ERROR_307_XML</opciones></tim:timbrado>") +
               cola;
    // The cancellation body keeps its own placeholders (the emitter's RFC, the pipe-joined UUID
    // record, certificate, key and key password) for the cancellation client to fill. Here only
    // the account is set.
    if (tipo == kCancelacion)
        return cabeza + QStringLiteral("<tim:cancelar>") + cuenta +
               QStringLiteral(
                   "<rfcEmisor>RFCEmisor</rfcEmisor><arregloUUID>UUID|RFC_Receptor|"
                   "RFC_Emisor|Total|Motivo|FolioFiscalSustituye</arregloUUID>"
                   "<cert>CertificadoBytes</cert><key>KeyBytes</key>"
                   "<keyPass>KeyPassword</keyPass></tim:cancelar>") +
               cola;
    return {};
}

// Operation elements exactly as written in the templates; rutaHijo paths compare them byte for
// byte.
QString OperacionProdigia(const QString& tipo) {
    if (tipo == kTimbrado) return QStringLiteral("tim:timbrado");
    if (tipo == kCancelacion) return QStringLiteral("tim:cancelar");
    return {};
}

// The answer element expected under S:Body. Its ns2 prefix is matched literally, so an answer that
// uses another prefix is not found.
QString RespuestaProdigia(const QString& tipo) {
    if (tipo == kTimbrado) return QStringLiteral("ns2:timbradoResponse");
    if (tipo == kCancelacion) return QStringLiteral("ns2:cancelarResponse");
    return {};
}

// Steps run in order: parse the template, overwrite the ESPACIO placeholder in xmlns:tim with the
// account's namespace, then fill the credentials under the operation element. An unknown kind
// gives an empty template and false before anything is parsed.
bool CargaPlantillaProdigia(pugi::xml_document& peticion, const QString& tipo,
                            const CuentaPac& cuenta) {
    const QByteArray plantilla = PlantillaProdigia(tipo).toUtf8();
    if (plantilla.isEmpty() ||
        !peticion.load_buffer(plantilla.constData(), static_cast<size_t>(plantilla.size())))
        return false;
    peticion.document_element()
        .attribute("xmlns:tim")
        .set_value(cuenta.espacio.toUtf8().constData());
    AsignaCredencialesProdigia(peticion, OperacionProdigia(tipo), cuenta);
    return true;
}

void AsignaCredencialesProdigia(pugi::xml_document& peticion, const QString& operacion,
                                const CuentaPac& cuenta) {
    // Each value replaces its element's placeholder text. If the path is not found, the null node
    // ignores the set, so an operation name that is not in the template leaves the request
    // unchanged.
    const auto pon = [&](const char* nombre, const QString& valor) {
        peticion.first_element_by_path(rutaHijo(operacion, nombre).constData())
            .text()
            .set(valor.toUtf8().constData());
    };
    pon("contrato", cuenta.contrato);
    pon("usuario", cuenta.usuario);
    pon("passwd", cuenta.password);
}

// error is cleared first, so callers can test error.isEmpty() for success. There are three
// outcomes: no answer, an answer other than 200, or a 200 body returned as text.
QString EnviaPeticionProdigia(const Espera& espera, const QString& url, const QString& soapAction,
                              const pugi::xml_document& peticion, QString& error,
                              platform::net::Response* http) {
    error.clear();
    const platform::net::Response r =
        EnviaSoap(espera, QStringLiteral(" Enviando petición, espere un momento... "), url,
                  soapAction, QByteArray::fromStdString(textoDe(peticion)));
    // Filled before any check, so the caller has the status and reach of a failed exchange too.
    if (http) *http = r;
    // kCannotConnect and kNameNotResolved get their own explanation, and any other unanswered
    // status gets the generic one. For example, kCannotConnect with status text T gives "Error:
    // <status>: T ERROR_INTERNET_CANNOT_CONNECT: …".
    if (!r.answered()) {
        QString explicacion;
        if (r.status == platform::net::kCannotConnect)
            explicacion = QStringLiteral(
                " ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con "
                "el Servidor ha fallado");
        else if (r.status == platform::net::kNameNotResolved)
            explicacion = QStringLiteral(
                " ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor "
                "no se pudo resolver");
        else
            explicacion = QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
        error = QStringLiteral("Error: %1: %2%3").arg(r.status).arg(r.statusText, explicacion);
        return {};
    }
    // For a status other than 200 the whole body goes into the message, unless FallaSoap finds a
    // fault; then its text, cut to 500 characters, replaces the body.
    if (r.status != 200) {
        // A SOAP fault is told by its faultstring, not by its envelope.
        const auto falla = FallaSoap(r.body);
        error = QStringLiteral(
                    "Error Codigo de Estado Web Service Status: %1: %2 , Respuesta "
                    "recibida: %3")
                    .arg(r.status)
                    .arg(r.statusText, falla ? TextoFallaSoap(*falla) : QString::fromUtf8(r.body));
        return {};
    }
    // Only a 200 reaches here; error stays empty.
    return QString::fromUtf8(r.body);
}

namespace {

// The stamping request: the template with the account, the CFDI in cfdiXml's CDATA section.
void llenaTimbrado(pugi::xml_document& peticion, const CuentaPac& cuenta, const QString& cfdi) {
    CargaPlantillaProdigia(peticion, kTimbrado, cuenta);
    // The template's cfdiXml has exactly one child, the CDATA node whose text is CFDIVALUE.
    // Setting that node's value puts the CFDI in unescaped.
    peticion.first_element_by_path(rutaHijo(OperacionProdigia(kTimbrado), "cfdiXml").constData())
        .first_child()
        .set_value(cfdi.toUtf8().constData());
}

}  // namespace

// The same envelope TimbraProdigia sends, as bytes, for callers that need the request without
// sending it.
QByteArray SobreProdigia(const CuentaPac& cuenta, const QString& cfdi) {
    pugi::xml_document peticion;
    llenaTimbrado(peticion, cuenta, cfdi);
    return QByteArray::fromStdString(textoDe(peticion));
}

// The UUID condition keeps a stored stamp from being wiped. For a row whose UUID is already set,
// the update matches nothing and the text is dropped. A row with a NULL or blank UUID gets the
// text and four emptied stamp columns.
void GuardaErrorProdigia(platform::db::Connection& db, const QString& serie, long long folio,
                         const QString& texto) {
    db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, SELLOSAT = '', "
                           "CERTIFICADOSAT = '', FECHATIMBRADO = '', UUID = '' WHERE SERIE = ? AND "
                           "FOLIO = ? AND TRIM(COALESCE(UUID, '')) = ''"),
            {texto, serie, folio});
}

// The verification data comes from the stamped CFDI itself: the UUID from TimbreFiscalDigital, the
// emitter and receptor RFCs, Total and the comprobante's Sello. With no stamp element it returns
// false and leaves error untouched.
bool GeneraQRProdigia(platform::db::Connection& db, const QString& serie, long long folio,
                      const pugi::xml_document& cfdiTimbrado, QString* error) {
    const pugi::xml_node timbre = cfdiTimbrado.first_element_by_path(
        "cfdi:Comprobante/cfdi:Complemento/tfd:TimbreFiscalDigital");
    if (!timbre) return false;
    const pugi::xml_node raiz = cfdiTimbrado.child("cfdi:Comprobante");
    const auto rfc = [&](const char* ruta) {
        return QString::fromUtf8(cfdiTimbrado.first_element_by_path(ruta).attribute("Rfc").value());
    };
    // A missing or unreadable Total becomes a default Decimal instead of stopping the QR.
    const auto total = platform::Decimal::parse(QString::fromUtf8(raiz.attribute("Total").value()));
    const QString texto = cfdi::TextoVerificacion(
        QString::fromUtf8(timbre.attribute("UUID").value()), rfc("cfdi:Comprobante/cfdi:Emisor"),
        rfc("cfdi:Comprobante/cfdi:Receptor"), total.value_or(platform::Decimal()),
        QString::fromUtf8(raiz.attribute("Sello").value()));
    return GeneraCodigoQR(db, texto, serie, folio, error);
}

namespace {

// What is done with an answer that does not settle anything: its text is kept for the document
// and the same PAC is asked again (a document it did stamp then comes back as "307").
IntentoPac sinRespuestaClara(platform::db::Connection& db, const QString& serie, long long folio,
                             const QString& texto) {
    // The text is stored only while the row has no UUID. MaybeReached tells the caller the PAC may
    // still hold a stamp for this document.
    GuardaErrorProdigia(db, serie, folio, texto);
    IntentoPac r;
    r.mensaje = texto;
    r.alcance = Reach::MaybeReached;
    r.estatus = 200;
    return r;
}

// The same for an answer that may hold a stamp: the answer itself is kept under XmlErrores.
IntentoPac dudosa(platform::db::Connection& db, const QString& serie, long long folio,
                  const QByteArray& respuesta, const QString& motivo) {
    // RespuestaDudosa saves the raw answer and composes the message; that full message, not motivo
    // alone, becomes the row's TIMBRADO text.
    IntentoPac r = RespuestaDudosa(db, QStringLiteral("PRODIGIA"), serie, folio, respuesta, motivo);
    GuardaErrorProdigia(db, serie, folio, r.mensaje);
    return r;
}

// PRODIGIA said stamped but the stamp cannot be had or kept: its answer is the only copy.
IntentoPac timbreSinGuardar(platform::db::Connection& db, const QString& serie, long long folio,
                            const QByteArray& respuesta, const QString& motivo) {
    // Unlike the two helpers above, this one leaves the row untouched. The attempt is Answered
    // with timbreSinGuardar set, and the file name is appended only when saving the answer worked.
    IntentoPac r;
    r.mensaje = QStringLiteral("Ha ocurrido un error inesperado: ") + motivo;
    const QString archivo =
        GuardaRespuestaSinTimbre(db, QStringLiteral("PRODIGIA"), serie, folio, respuesta);
    if (!archivo.isEmpty()) r.mensaje += QStringLiteral(" (respuesta guardada en %1)").arg(archivo);
    platform::AgregaCaja(r.cajas, r.mensaje, platform::Tono::Error, kTitulo);
    r.alcance = Reach::Answered;
    r.estatus = 200;
    r.timbreSinGuardar = true;
    return r;
}

}  // namespace

// Checks run in order: the envelope parses; it has no undeclared entity; it has a return element;
// return holds servicioTimbrado with timbradoOk and codigo; then the codes. Unclassifiable answers
// are MaybeReached, a clear refusal is stored as Answered with an Aviso box, and a stamp must pass
// every check before GuardaTimbre.
IntentoPac LeeRespuestaProdigia(platform::db::Connection& db, const QByteArray& respuesta,
                                const QString& serie, long long folio,
                                const QString& selloDocumento, const Estacion& estacion) {
    pugi::xml_document sobre;
    // pugixml reads no DTD and expands no external entity.
    const pugi::xml_parse_result leido =
        sobre.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size()));
    // An empty answer is not well-formed either (no document element).
    if (!leido)
        return dudosa(db, serie, folio, respuesta,
                      TextoRespuestaIlegible(static_cast<int>(leido.status),
                                             QString::fromUtf8(leido.description())));
    // Checked on the raw bytes because pugixml keeps an unknown entity reference as text rather
    // than failing the parse.
    if (EntidadNoDeclarada(respuesta))
        return dudosa(
            db, serie, folio, respuesta,
            QStringLiteral(
                "La respuesta de PRODIGIA no se puede leer: trae una entidad no declarada"));
    // The path resolves to "S:Envelope/S:Body/ns2:timbradoResponse/return", relative to the
    // document node.
    const QByteArray ruta =
        "S:Envelope/S:Body/" + RespuestaProdigia(kTimbrado).toUtf8() + "/return";
    const pugi::xml_node retorno = sobre.first_element_by_path(ruta.constData());
    if (!retorno) {
        const auto falla = FallaSoap(respuesta);
        return sinRespuestaClara(db, serie, folio,
                                 falla ? TextoFallaSoap(*falla)
                                       : QStringLiteral("Ocurrio un error al procesar la respuesta "
                                                        "XML del Web Service Error: No se encontró "
                                                        "el nodo Return en la respuesta"));
    }

    pugi::xml_document servicio;
    // The return element's text is itself an XML document, already unescaped once by pugixml. It
    // is therefore checked for entities again before being parsed.
    const char* interior = retorno.text().get();
    if (EntidadNoDeclarada(QByteArray(interior)))
        return dudosa(db, serie, folio, respuesta,
                      QStringLiteral("La respuesta de PRODIGIA no se puede leer: su "
                                     "servicioTimbrado trae una entidad no declarada"));
    // A parse failure and a missing servicioTimbrado both yield a null node, which the next check
    // handles.
    const pugi::xml_node datos =
        servicio.load_string(interior) ? servicio.child("servicioTimbrado") : pugi::xml_node();
    if (!datos || !datos.child("timbradoOk") || !datos.child("codigo"))
        return sinRespuestaClara(db, serie, folio,
                                 QStringLiteral("Ha ocurrido un error inesperado: la respuesta no "
                                                "trae timbradoOk y codigo en servicioTimbrado"));
    // Codes are compared without the blanks around them.
    const QString ok = hijo(datos, "timbradoOk").trimmed();
    const QString codigo = hijo(datos, "codigo").trimmed();
    IntentoPac r;
    r.alcance = Reach::Answered;
    r.estatus = 200;
    // A refusal needs timbradoOk other than "true" and codigo other than "307". For example,
    // "false" with "301" and no stamp fields is stored and shown as a refusal, while "301" with a
    // non-blank UUID goes to dudosa instead.
    if (ok != QLatin1String("true") && codigo != QLatin1String("307")) {
        if (codigo.isEmpty())
            return dudosa(db, serie, folio, respuesta,
                          QStringLiteral("La respuesta de PRODIGIA no trae código"));
        // A stamp under any other code may be this document's: it is not a refusal.
        for (const char* campo : {"UUID", "xmlBase64", "selloSAT"})
            if (!hijo(datos, campo).trimmed().isEmpty())
                return dudosa(db, serie, folio, respuesta,
                              QStringLiteral("La respuesta de PRODIGIA trae un timbre con el "
                                             "código %1, que no es de timbrado")
                                  .arg(codigo));
        // The PAC's mensaje is used as it comes, and may be empty.
        r.mensaje = QStringLiteral(
                        "Error al timbrar\r\nCódigo de respuesta: %1.\r\n Mensaje de "
                        "respuesta: %2")
                        .arg(codigo, hijo(datos, "mensaje"));
        // Stored only while the row has no UUID; alcance stays Answered, so this counts as a
        // definite refusal.
        GuardaErrorProdigia(db, serie, folio, r.mensaje);
        platform::AgregaCaja(r.cajas, r.mensaje, platform::Tono::Aviso, kTitulo);
        return r;
    }

    // Stamped now, or earlier ("307"): either way the stamp is stored as issued.
    for (const char* campo : {"UUID", "FechaTimbrado", "noCertificadoSAT", "selloSAT", "xmlBase64"})
        if (!datos.child(campo))
            return timbreSinGuardar(
                db, serie, folio, respuesta,
                QStringLiteral("la respuesta no trae %1").arg(QLatin1String(campo)));
    // simplified turns line breaks and runs of whitespace into single spaces, and removing the
    // spaces leaves bare Base64. For example, "QUJD\r\nREVG" becomes "QUJDREVG".
    const QString base64 = hijo(datos, "xmlBase64").simplified().remove(u' ');
    // Padded decoding is tried first; the unpadded reader is used only when it refuses.
    const auto bytes = platform::pki::fromBase64(base64);
    const QByteArray cfdiBytes =
        bytes ? *bytes : platform::pki::fromBase64Unpadded(base64);  // some answers drop the "="
    const QString cfdi = QString::fromUtf8(cfdiBytes);
    pugi::xml_document timbrado;
    const QByteArray utf8 = cfdi.toUtf8();
    // If the returned CFDI does not parse, this leaves an empty document, so conTimbre is false
    // and the answer goes to timbreSinGuardar.
    timbrado.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()));
    const bool conTimbre = static_cast<bool>(timbrado.first_element_by_path(
        "cfdi:Comprobante/cfdi:Complemento/tfd:TimbreFiscalDigital"));
    // CortaTimbre slices the element's own text out of the CFDI, so the stored stamp text is
    // exactly what PRODIGIA issued.
    auto timbre = conTimbre ? CortaTimbre(cfdi) : std::nullopt;
    if (!timbre)
        return timbreSinGuardar(db, serie, folio, respuesta,
                                QStringLiteral("el comprobante timbrado no trae el "
                                               "tfd:TimbreFiscalDigital"));
    // The four values are overwritten with servicioTimbrado's separate fields. RevisaTimbre then
    // compares them with the sliced element's attributes, so any disagreement between the two is
    // refused rather than stored.
    timbre->uuid = hijo(datos, "UUID");
    timbre->fechaTimbrado = hijo(datos, "FechaTimbrado");
    timbre->noCertificadoSat = hijo(datos, "noCertificadoSAT");
    timbre->selloSat = hijo(datos, "selloSAT");
    // CortaTimbre's UUID is already replaced at this point, so this tests the servicioTimbrado
    // field.
    if (timbre->uuid.trimmed().isEmpty())
        return timbreSinGuardar(db, serie, folio, respuesta,
                                QStringLiteral("la respuesta no trae UUID"));
    // The CFDI returned must be the one sent, and its stamp this document's, in the SAT's shape.
    auto motivo = RevisaComprobanteTimbrado(cfdi, selloDocumento);
    // RevisaTimbre runs only when the CFDI check passed, so motivo holds the first failure found.
    if (!motivo) motivo = RevisaTimbre(*timbre, selloDocumento);
    // TimbreNoCorresponde saves the answer and leaves the document pending; the Error box is added
    // here.
    if (motivo) {
        IntentoPac ajeno =
            TimbreNoCorresponde(db, QStringLiteral("PRODIGIA"), serie, folio, respuesta, *motivo);
        platform::AgregaCaja(ajeno.cajas, ajeno.mensaje, platform::Tono::Error, kTitulo);
        return ajeno;
    }
    QString error;
    // GuardaTimbre checks the stamp again inside its transaction and counts it for estacion in the
    // same commit. When storing fails, the attempt carries both timbreSinGuardar and
    // timbreNoGuardado.
    if (!GuardaTimbre(db, serie, folio, *timbre, selloDocumento, &error, &estacion)) {
        IntentoPac sinGuardar = timbreSinGuardar(
            db, serie, folio, respuesta, QStringLiteral("no se pudo guardar el timbre: ") + error);
        sinGuardar.timbreNoGuardado = true;
        return sinGuardar;
    }
    r.timbreGuardado = true;
    r.uuid = timbre->uuid;
    r.timbre = timbre->texto;
    // resultado reflects only the QR, since the stamp is already committed when it is false.
    // GeneraCodigoQR's error lands in mensaje, and an empty or encoder-specific text is replaced
    // by a single message about the QR encoder.
    r.resultado = GeneraQRProdigia(db, serie, folio, timbrado, &r.mensaje);
    if (!r.resultado && (r.mensaje.isEmpty() || r.mensaje == QLatin1String("Encode Error") ||
                         r.mensaje == QLatin1String("Error al generar imagen CBB")))
        r.mensaje = QStringLiteral("No se pudo inicializar el codificador de la imagen QR");
    // The test-stamp warning is read from servicioTimbrado and appended to the attempt's boxes.
    ValidaMensajePrueba(servicio, r.cajas);
    return r;
}

// Steps run in order: read the file, strip the BOM, confirm it is a parsable CFDI, match its seal
// to the stored one, correct the complement namespaces, send, read the answer. Every stop before
// the send sets detener and sends nothing.
IntentoPac TimbraProdigia(platform::db::Connection& db, const QString& rutaXml,
                          const QString& serie, long long folio, const CuentaPac& cuenta) {
    IntentoPac r;
    const auto archivo = LeeDocumentoATimbrar(rutaXml, r);
    if (!archivo) return r;
    QByteArray bytes = *archivo;
    // Drops a UTF-8 byte order mark so pugixml and CorrigeNamespacesComplemento start at the
    // markup.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    pugi::xml_document prueba;
    const pugi::xml_parse_result leido =
        prueba.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!leido || !prueba.child("cfdi:Comprobante")) {
        r.mensaje = QStringLiteral("El archivo XML del documento no es un CFDI legible (%1): %2")
                        .arg(leido ? QStringLiteral("falta cfdi:Comprobante")
                                   : QString::fromUtf8(leido.description()),
                             rutaXml);
        r.detener = true;
        return r;
    }
    // The seal is taken from the bytes as read, before namespace correction. The answer's SelloCFD
    // must later equal it.
    const auto sello = SelloATimbrar(db, serie, folio, bytes, rutaXml, r);
    if (!sello) return r;
    const QString cfdi = cfdi::CorrigeNamespacesComplemento(QString::fromUtf8(bytes));

    pugi::xml_document peticion;
    llenaTimbrado(peticion, cuenta, cfdi);
    QString error;
    platform::net::Response http;
    // PRODIGIA takes an empty SOAPAction, whatever PACS says.
    const QString respuesta = EnviaPeticionProdigia(cuenta.estacion.espera, cuenta.direccion,
                                                    QString(), peticion, error, &http);
    // Copied whether or not the send failed, so a transport failure keeps its real reach.
    r.alcance = http.reach;
    r.estatus = http.status;
    r.estatusHttp = QString::number(http.status);
    // On a connection failure or a status other than 200, the text is stored (unless the row has a
    // UUID) and returned with the transport's reach.
    if (!error.isEmpty()) {
        r.mensaje = error;
        GuardaErrorProdigia(db, serie, folio, error);
        return r;
    }
    // http.body is parsed rather than the returned QString, so the bytes read are exactly those
    // received. The HTTP status text is carried over into the answer's attempt.
    IntentoPac leida = LeeRespuestaProdigia(db, http.body, serie, folio, *sello, cuenta.estacion);
    leida.estatusHttp = r.estatusHttp;
    return leida;
}

}  // namespace stamping
