// The DFACTURE cancellation client.
#include "cancellation/CancelaDfacture.h"

#include <QDir>
#include <QFileInfo>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/PkiEncoding.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraDfacture.h"

namespace cancellation {

// Each pair becomes <nombre>valor</nombre>, in the given order, with only valor escaped, so
// operacion and the names must be valid XML names as given. For example, {"uuid", "X"} gives
// "<uuid>X</uuid>". The namespace is escaped into the operation's xmlns.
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

// Empty when the path is missing or the element has no text, so a missing code and an empty one
// look the same to callers.
QString texto(const pugi::xml_document& d, const char* ruta) {
    return QString::fromUtf8(d.first_element_by_path(ruta).text().get());
}

// The text of a code DFACTURE answers without one of its own.
std::optional<QString> avisoDe(const QString& codigo) {
    // Searched in order. A code not listed here gives nullopt and falls through to the generic
    // refusal in CancelaCFDIDfacture, which uses DFACTURE's own message.
    static const std::vector<std::pair<QString, QString>> tabla = {
        {"203", QStringLiteral("UUID No aplicable para cancelación")},
        {"205", QStringLiteral("UUID No existe")},
        {"402", QStringLiteral("El UUID enviado no tiene un formato correcto")},
        {"602", QStringLiteral("Comprobante no encontrado.")},
    };
    for (const auto& [c, t] : tabla)
        if (c == codigo) return t;
    return std::nullopt;
}

// DFACTURE's account with the SOAP action of its cancellation: the PACS row's, else the
// service's namespace's.
std::optional<stamping::CuentaPac> cuentaDfacture(const QString& soapAction,
                                                  const QString& endpoint,
                                                  const stamping::Espera& espera, QString* error) {
    const QString espacio = stamping::AjusteTexto(stamping::kAjusteDfactureEspacio);
    // A non-empty soapAction is used as given. When it is empty and the namespace setting is not,
    // the namespace followed by "IWSTimbradoSOAP/CancelarCFDI" is used. When both are empty, the
    // action stays empty.
    const QString accion = !soapAction.isEmpty() || espacio.isEmpty()
                               ? soapAction
                               : espacio + QStringLiteral("IWSTimbradoSOAP/CancelarCFDI");
    auto cuenta = stamping::CuentaDfacture(accion, endpoint, error);
    // The account's wait is replaced with the caller's, so every request under this account waits
    // as the caller asked.
    if (cuenta) cuenta->estacion.espera = espera;
    return cuenta;
}

}  // namespace

QString TotalDfacture(const platform::Decimal& total) { return total.toString(); }

// Fetches the acknowledgement with a bounded set of attempts of its own, separate from the
// cancellation's. It posts to the kAjusteDfactureDireccion setting, not to the account's
// direccion.
QByteArray AcuseCancelacionDfacture(const stamping::CuentaPac& cuenta, const QString& uuid) {
    const QByteArray envio =
        SobreOperacionDfacture(QStringLiteral("AcuseCancelacion"), cuenta.espacio,
                               {{QStringLiteral("user"), cuenta.usuario},
                                {QStringLiteral("password"), cuenta.password},
                                {QStringLiteral("uuid"), uuid}});
    const QString direccion = stamping::AjusteTexto(stamping::kAjusteDfactureDireccion);
    QByteArray acuse;
    RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            cuenta.estacion.espera,
            QStringLiteral(" Obteniendo el acuse de cancelación, espere un momento... "), direccion,
            cuenta.espacio + QStringLiteral("IWSTimbradoSOAP/AcuseCancelacion"), envio);
        // Only an unanswered attempt is retried. If every attempt goes unanswered, acuse stays
        // empty.
        if (!http.answered()) return false;
        pugi::xml_document d;
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        const QString base64 =
            texto(d, "/s:Envelope/s:Body/AcuseCancelacionResponse/AcuseCancelacionResult/a:acuse");
        const auto bytes = platform::pki::fromBase64(base64);
        // When the text is not valid Base64, its own bytes are used.
        acuse = DesdePrimerMenor(bytes ? *bytes : base64.toUtf8());
        return true;
    });
    return acuse;
}

RespuestaPac CancelaCFDIDfacture(platform::db::Connection& db, const QString& rutaSolicitud,
                                 const QString& serie, long long folio, const QString& tabla,
                                 const QString& soapAction, const QString& endpoint,
                                 const stamping::Espera& espera, bool conservaAnterior,
                                 const platform::db::ItemLock* turno) {
    const QString documento = serie + QString::number(folio);
    RespuestaPac r;
    // For exits before anything is sent: it sets the text and returns a copy of r.
    const auto detiene = [&](const QString& texto) {
        r.texto = texto;
        return r;
    };
    QString error;
    // The account lookup's message is reworded from "el documento" to "la cancelación".
    auto cuenta = cuentaDfacture(soapAction, endpoint, espera, &error);
    if (!cuenta)
        return detiene(
            error.replace(QStringLiteral("el documento"), QStringLiteral("la cancelación")));

    const auto datos = DatosDocumento(db, serie, folio, tabla);
    if (!datos.error.isEmpty()) return detiene(datos.error);
    // A document without a UUID is not sent.
    if (datos.uuid.isEmpty())
        return detiene(QStringLiteral("El documento %1 no tiene Folio Fiscal (UUID); no se envió a "
                                      "cancelar.")
                           .arg(documento));

    // Read afresh: no call keeps another series' material.
    auto material = MaterialFirmaSerie(db, serie, OrigenFirma::AprobacionOClafiel, &error);
    // The series' material is read on every call.
    if (!material) return detiene(error);
    // Opening the material and reading both files all happen before the check. enlace then reports
    // a refused link from either file, and the password is wiped on this way out as on the normal
    // path.
    const bool abre = AbreMaterial(db, *material, &error).has_value();
    QString enlace;
    const auto certificado = LeeArchivo(material->rutaCertificado, &enlace);
    const auto llave = LeeArchivo(material->rutaLlave, &enlace);
    if (!abre || !certificado || !llave) {
        BorraMemoria(material->password);
        // The first reason that applies is shown: a refused link, then a failed read when the
        // material opened, else AbreMaterial's error.
        return detiene(
            !enlace.isEmpty() ? enlace
            : abre ? QStringLiteral("No se pudo leer el certificado o la llave de la serie %1.")
                         .arg(serie)
                   : error);
    }
    // Certificate and key travel in Base64 together with the key's password. total is sent empty
    // when datos.documento is false.
    QByteArray envio = SobreOperacionDfacture(
        QStringLiteral("CancelarCFDI"), cuenta->espacio,
        {{QStringLiteral("user"), cuenta->usuario},
         {QStringLiteral("password"), cuenta->password},
         {QStringLiteral("rfcEmisor"), datos.rfcEmisor},
         {QStringLiteral("rfcReceptor"), datos.rfcReceptor},
         {QStringLiteral("uuid"), datos.uuid},
         {QStringLiteral("total"), datos.documento ? TotalDfacture(datos.total) : QString()},
         {QStringLiteral("certificado"), platform::pki::toBase64(*certificado)},
         {QStringLiteral("llave"), platform::pki::toBase64(*llave)},
         {QStringLiteral("password_llave"), material->password}});
    // Wiped once it sits in the envelope; envio is zero-filled after the attempts.
    BorraMemoria(material->password);
    // The acknowledgement and any separate files go to the document's folder, or to the request
    // file's folder when the document has none.
    const QString carpeta =
        datos.ruta.isEmpty() ? QFileInfo(rutaSolicitud).absolutePath() : datos.ruta;

    // One attempt, one request at the PAC: the transport sends none of them again on its own.
    const stamping::EnvioUnico unaVez;
    UltimoIntento ultimo;
    const bool respondio = RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            espera, QStringLiteral(" Enviando cancelación, espere un momento... "),
            cuenta->direccion, cuenta->soapAction, envio);
        if (!http.answered()) {
            r.intentoPerdido |= http.reach != platform::net::Reach::NotReached;
            ultimo = {false, http.status,
                      QStringLiteral("Error: %1: %2").arg(http.status).arg(http.statusText)};
            return false;
        }
        pugi::xml_document d;
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        const QString codigo =
            texto(d, "/s:Envelope/s:Body/CancelarCFDIResponse/CancelarCFDIResult/a:codigo");
        // A missing, nil or empty code says nothing of the request: another attempt, nothing
        // stored.
        if (codigo.isEmpty()) {
            r.intentoPerdido = true;
            ultimo = {true, http.status,
                      QStringLiteral("su respuesta (HTTP %1) no trae el código de cancelación")
                          .arg(http.status)};
            return false;
        }
        const QString mensaje =
            texto(d, "/s:Envelope/s:Body/CancelarCFDIResponse/CancelarCFDIResult/a:mensaje");
        QString falla;
        // Set for every coded answer, including refusals and in-process codes.
        r.codigo = codigo;
        CodigoGuardado guardado = CodigoGuardado::Escrito;
        // A turn gone meanwhile: the answer is kept apart, over nothing another workstation wrote.
        const auto aparte = [&](const QByteArray& respuesta) {
            r.sinTurno = true;
            r.respuestaAparte = GuardaRespuestaAparte(carpeta, serie, folio, respuesta, r.cajas);
        };
        // The message comes from the answer, or a default. The acknowledgement is fetched with a
        // second request before anything is stored.
        if (codigo == QStringLiteral("201") || codigo == QStringLiteral("202")) {
            r.dicho = DichoPac(codigo, !mensaje.trimmed().isEmpty() ? mensaje
                                       : codigo == QStringLiteral("201")
                                           ? QStringLiteral("cancelado")
                                           : QStringLiteral("ya estaba cancelado"));
            const QByteArray acuse = AcuseCancelacionDfacture(*cuenta, datos.uuid);
            if (!GuardaCodigoCancelacion(db, serie, folio, codigo, acuse, true, &falla, turno,
                                         &guardado)) {
                // Body and acknowledgement are kept together, joined by a newline.
                if (guardado == CodigoGuardado::SinTurno)
                    aparte(http.body + "\n" + acuse);
                else
                    r.cajas.push_back(ConservaRespuesta(db, QStringLiteral("DFACTURE"), serie,
                                                        folio, http.body + "\n" + acuse, falla,
                                                        &r.errores));
                // The answer is kept apart or conserved, and the attempts end.
                return true;
            }
            // On this path a successful store always counts as registrada; the Asentado check
            // below does not apply here.
            r.registrada = true;
            GuardaAcuseCancelacion(RutaAcuse(carpeta, serie, folio), acuse, r.cajas);
            return true;
        }
        // Stays unset for the in-process codes and for the codes avisoDe lists. It becomes an
        // empty array only for unlisted codes, and the storing calls receive that difference.
        std::optional<QByteArray> acuse;
        if (codigo == QStringLiteral("211") || codigo == QStringLiteral("214")) {
            // In process: the receiver must still accept it; 214 says so of an earlier request.
            r.yaEnProceso = codigo == QStringLiteral("214");
            // For 214 with no message, the text stays empty.
            r.dicho = DichoPac(codigo, !mensaje.trimmed().isEmpty() ? mensaje
                                       : codigo == QStringLiteral("211")
                                           ? QStringLiteral("en proceso de cancelación")
                                           : QString());
        } else if (const auto aviso = avisoDe(codigo)) {
            r.rechazada = true;
            r.texto = QStringLiteral("Código %1: %2").arg(codigo, *aviso);
            r.dicho = DichoPac(codigo, *aviso);
        } else {
            r.rechazada = true;
            r.texto = QStringLiteral("Error al Procesar la Cancelacion.\nDetalles:\nCódigo ") +
                      codigo + QStringLiteral(": ") + mensaje;
            r.dicho = DichoPac(codigo, mensaje);
            acuse = QByteArray();
        }
        // An answer that took nothing writes over no acknowledgement already kept.
        bool conservado = false;
        // A refusal while an earlier request is still open writes only its own file and reads
        // asentada from the document, false when that cannot be read.
        if (r.rechazada && conservaAnterior) {
            r.rechazoAparte = GuardaRechazoAparte(carpeta, serie, folio, http.body,
                                                  QStringLiteral("DFACTURE"), r.dicho, r.cajas);
            r.asentada = DocumentoCancelado(db, serie, folio).value_or(false);
        } else if (!(r.rechazada || r.yaEnProceso
                         ? GuardaCodigoNoTomada(db, serie, folio, codigo, acuse, &falla, turno,
                                                &guardado, &conservado)
                         : GuardaCodigoCancelacion(db, serie, folio, codigo, acuse, true, &falla,
                                                   turno, &guardado))) {
            // A failed store keeps the body apart when the turn is gone, otherwise through
            // ConservaRespuesta.
            if (guardado == CodigoGuardado::SinTurno)
                aparte(http.body);
            else
                r.cajas.push_back(ConservaRespuesta(db, QStringLiteral("DFACTURE"), serie, folio,
                                                    http.body, falla, &r.errores));
        } else {
            r.asentada = guardado == CodigoGuardado::Asentado;
            r.registrada = !r.asentada;
            // Set by GuardaCodigoNoTomada when an acknowledgement was already kept; the refusal
            // then also gets its own file.
            if (conservado)
                r.rechazoAparte = GuardaRechazoAparte(carpeta, serie, folio, http.body,
                                                      QStringLiteral("DFACTURE"), r.dicho, r.cajas);
        }
        return true;
    });
    // Zero-fills the envelope, which holds the key and both passwords.
    envio.fill('\0');
    // The request file is deleted after the attempts, answered or not; early returns above leave
    // it in place.
    BorraSolicitud(rutaSolicitud);
    if (!respondio) {
        r.entrega = Entrega::SinRespuesta;
        r.texto = TextoSinRespuesta(QStringLiteral("DFACTURE"), documento, ultimo);
        return r;
    }
    r.entrega = Entrega::Respondida;
    return r;
}

bool CompletaAcuseDfacture(platform::db::Connection& db, const QString& serie, long long folio,
                           QString* error, Cajas& cajas, const stamping::Espera& espera,
                           const platform::db::ItemLock* turno) {
    // Writes the reason only when error is non-null.
    const auto falla = [&](const QString& t) {
        if (error) *error = t;
        return false;
    };
    QString soapAction, endpoint;
    {
        // A missing PACS row leaves both values empty, and cuentaDfacture then derives the action
        // from the namespace setting.
        auto c = db.query(QStringLiteral(
            "SELECT URLSOAPCAN, URLPOSTCAN FROM PACS WHERE PAC = 'DFACTURE' LIMIT 1"));
        if (c.ok() && c.next()) {
            soapAction = c.text(0).trimmed();
            endpoint = c.text(1).trimmed();
        }
    }
    QString e;
    // Without DFACTURE's account there is no one to ask: nothing to report either.
    const auto cuenta = cuentaDfacture(soapAction, endpoint, espera, &e);
    // Returns false without a reason, as the header describes.
    if (!cuenta) return false;
    // Always reads the document from NOMINAS.
    const auto datos = DatosDocumento(db, serie, folio, QStringLiteral("NOMINAS"));
    if (!datos.error.isEmpty()) return falla(datos.error);
    if (datos.uuid.isEmpty())
        return falla(QStringLiteral("el documento no tiene Folio Fiscal (UUID)"));
    const QByteArray acuse = AcuseCancelacionDfacture(*cuenta, datos.uuid);
    // An empty result also covers the case where every attempt went unanswered.
    if (acuse.isEmpty())
        return falla(QStringLiteral("DFACTURE no entregó el acuse de cancelación"));
    // Stored under the document's own code, datos.codigo, with no CodigoGuardado passed.
    if (!GuardaCodigoCancelacion(db, serie, folio, datos.codigo, acuse, true, &e, turno))
        return falla(e);
    // The file is written only when the document has a folder; there is no fallback folder here.
    if (!datos.ruta.isEmpty())
        GuardaAcuseCancelacion(RutaAcuse(datos.ruta, serie, folio), acuse, cajas);
    return true;
}

}  // namespace cancellation
