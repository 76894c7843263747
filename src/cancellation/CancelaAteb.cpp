// The ATEB cancellation client.
#include "cancellation/CancelaAteb.h"

#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/PkiEncoding.h"
#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraAteb.h"

namespace cancellation {

namespace {

// Prefix under which campo finds the children of CancelaCFDIsResult. A name is appended to it
// directly, so it must end in "/": "CodigoError" becomes ".../CancelaCFDIsResult/CodigoError".
const char* const kResultado = "/soap:Envelope/soap:Body/CancelaCFDIsResponse/CancelaCFDIsResult/";
// The answer's texts as they came: line ends untouched.
constexpr unsigned kComoVino = pugi::parse_default & ~pugi::parse_eol;

// The namespace goes into both AuthenticationHeader and CancelaCFDIs. User and password are
// escaped, but carga is inserted as it stands, so it must hold no XML markup characters, as Base64
// text does not.
QByteArray sobre(const QString& espacio, const QString& usuario, const QString& password,
                 const QString& carga) {
    // Escaped once and used for both xmlns attributes.
    const QString e = EscapaTextoXML(espacio);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
                           "<AuthenticationHeader xmlns=\"") +
            e + QStringLiteral("\"><UserName>") + EscapaTextoXML(usuario) +
            QStringLiteral("</UserName><Password>") + EscapaTextoXML(password) +
            QStringLiteral(
                "</Password></AuthenticationHeader></soap:Header><soap:Body><CancelaCFDIs "
                "xmlns=\"") +
            e + QStringLiteral("\"><xmlBytes>") + carga +
            QStringLiteral("</xmlBytes></CancelaCFDIs></soap:Body></soap:Envelope>"))
        .toUtf8();
}

// A looked-up answer field. hay tells a missing element from one that is present but empty, and
// the caller treats these differently: a missing field is a failed attempt, while an empty
// CodigoError means no refusal.
struct Campo {
    bool hay = false;
    QString texto;
};

// Both values come from the same node. A missing element gives hay false and, through pugixml's
// null node, an empty texto.
Campo campo(const pugi::xml_document& d, const char* nombre) {
    const auto n = d.first_element_by_path((QByteArray(kResultado) + nombre).constData());
    return {static_cast<bool>(n), QString::fromUtf8(n.text().get())};
}

}  // namespace

// The five predefined entities are replaced one after another, in this order. For example, "a
// &lt;b&gt; &amp; c" gives "a <b> & c".
QString RestauraCaracteresXML(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return t;
}

// Forwards to the stamping client's check, so cancellation reads the stored password exactly as
// stamping does.
QString PasswordAtebIlegible(platform::db::Connection& db) {
    return stamping::ContrasenaAtebIlegible(db);
}

// r is filled in step by step. Each early return below sets only r.texto, and this function leaves
// entrega unset on those paths.
RespuestaPac CancelaCFDIAteb(platform::db::Connection& db, const QString& rutaSolicitud,
                             const QString& carpetaAcuse, const QString& serie, long long folio,
                             const DireccionAteb& direccion, const stamping::Espera& espera,
                             bool conservaAnterior, const platform::db::ItemLock* turno) {
    // Serie "A" and folio 15 give "A15". It is used only in the message for when no answer came.
    const QString documento = serie + QString::number(folio);
    RespuestaPac r;
    // Read without following a link planted at its name in the series' folder.
    QByteArray solicitud;
    QString ilegible;
    int why = 0;
    // When readFile refuses because of where the file lies, its own explanation (ilegible) is
    // shown; any other read failure gets a generic message naming the path.
    if (!platform::files::readFile(rutaSolicitud, &solicitud, &ilegible, &why)) {
        r.texto = platform::files::refusedByPlace(why)
                      ? ilegible
                      : QStringLiteral("No se pudo leer la solicitud de cancelación %1.")
                            .arg(rutaSolicitud);
        return r;
    }
    // Only one final CR LF is dropped before the Base64 encoding. A lone LF, or a second CR LF,
    // stays.
    if (solicitud.endsWith("\r\n")) solicitud.chop(2);

    // Only the first VARSIS row is used. A failed query reports the database's error; an empty
    // table gets a message of its own.
    auto c = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS LIMIT 1"));
    if (!c.ok() || !c.next()) {
        r.texto = c.ok() ? QStringLiteral("La empresa no tiene sus datos generales (VARSIS).")
                         : c.error();
        return r;
    }
    // Only NULL columns stop here; an empty but non-NULL user or password goes on.
    if (c.isNull(QStringLiteral("USUARIOPAC")) || c.isNull(QStringLiteral("PASSWORDPAC"))) {
        r.texto = QStringLiteral("Debe especificar usuario y contraseña para timbrado");
        return r;
    }
    const QString usuario = c.text(0);
    QString password = c.text(1);
    // Replacing the cursor with an empty one releases the query before anything is sent over the
    // network.
    c = platform::db::Cursor();
    // A non-empty reason means the stored password cannot be opened in this session, and the
    // request is not sent.
    if (const QString porQue = platform::secrets::whyNotOpened(password, stamping::kDondeClaveAteb);
        !porQue.isEmpty()) {
        r.texto = QStringLiteral(
                      "La contraseña de timbrado de la empresa no se puede leer; no se "
                      "envió la solicitud.\n") +
                  porQue;
        return r;
    }
    // Only an encrypted value is decrypted; a plain one is sent as stored.
    if (platform::secrets::isEncrypted(password))
        password = platform::secrets::decrypt(password).value_or(QString());
    // The request bytes travel Base64-encoded inside xmlBytes, which is why sobre inserts them
    // unescaped.
    QByteArray envio =
        sobre(direccion.espacio, usuario, password, platform::pki::toBase64(solicitud));
    // The password is wiped once it sits in the envelope; envio itself is zero-filled after the
    // attempts.
    BorraMemoria(password);

    // One attempt, one request at the PAC: the transport sends none of them again on its own.
    const stamping::EnvioUnico unaVez;
    // Holds only the latest failed attempt, for TextoSinRespuesta when no attempt is answered.
    UltimoIntento ultimo;
    // RepiteAcotado calls the lambda again while it returns false, within its bound. True ends the
    // attempts: after an acceptance, after a refusal, after an unknown status, and after a failed
    // store alike.
    const bool respondio = RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            espera, QStringLiteral(" Enviando cancelación, espere un momento... "),
            direccion.endpoint, direccion.soapAction, envio);
        // No HTTP answer: the attempt is marked lost only when the request may have reached the
        // server. The |= keeps a mark set by an earlier attempt.
        if (!http.answered()) {
            r.intentoPerdido |= http.reach != platform::net::Reach::NotReached;
            ultimo = {false, http.status,
                      QStringLiteral("Error: %1: %2").arg(http.status).arg(http.statusText)};
            return false;
        }
        // The whole body as text, used for the stored refusal and for the message on an unknown
        // status.
        const QString respuesta = QString::fromUtf8(http.body);
        pugi::xml_document d;
        // Parsed with kComoVino so that texts keep their CR LF. A body that fails to parse leaves
        // an empty document; its lookups then find nothing, and the attempt counts as failed
        // below.
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()), kComoVino);
        const Campo codigo = campo(d, "CodigoError"), mensaje = campo(d, "Mensaje");
        // Both elements must be present, even if empty; otherwise the attempt is lost and tried
        // again.
        if (!codigo.hay || !mensaje.hay) {
            r.intentoPerdido = true;
            ultimo = {
                true, http.status,
                QStringLiteral("su respuesta (HTTP %1) no trae el código de error ni el mensaje")
                    .arg(http.status)};
            return false;
        }
        QString error;
        // Each Guarda* call below updates this; it starts as Escrito.
        CodigoGuardado guardado = CodigoGuardado::Escrito;
        // What storing found: a turn gone meanwhile keeps the answer apart, over nothing another
        // workstation wrote; a settled document kept its code.
        const auto guarda = [&](bool ok) {
            if (ok) {
                r.asentada = guardado == CodigoGuardado::Asentado;
                r.registrada = !r.asentada;
            } else if (guardado == CodigoGuardado::SinTurno) {
                r.sinTurno = true;
                r.respuestaAparte =
                    GuardaRespuestaAparte(carpetaAcuse, serie, folio, http.body, r.cajas);
            } else
                r.cajas.push_back(ConservaRespuesta(db, QStringLiteral("ATEB"), serie, folio,
                                                    http.body, error, &r.errores));
            return ok;
        };
        // A non-empty CodigoError is a refusal. An empty one means the answer should carry the SAT
        // acknowledgement instead.
        if (!codigo.texto.isEmpty()) {
            // ATEB's refusal is its last word on this request.
            r.rechazada = true;
            r.codigo = codigo.texto;
            r.texto = QStringLiteral("Error al Procesar la Cancelacion: Detalles: ") +
                      codigo.texto + QStringLiteral(" Mensaje: ") + mensaje.texto;
            r.dicho = DichoPac(codigo.texto, mensaje.texto);
            // With an earlier request still open, nothing goes to the database. The refusal is
            // written to its own file, and asentada comes from the document's current state, false
            // when that cannot be read.
            if (conservaAnterior) {
                r.rechazoAparte = GuardaRechazoAparte(carpetaAcuse, serie, folio, http.body,
                                                      QStringLiteral("ATEB"), r.dicho, r.cajas);
                r.asentada = DocumentoCancelado(db, serie, folio).value_or(false);
            } else {
                // Over an acknowledgement already kept, the answer goes to a file of its own.
                bool conservado = false;
                // The stored answer is the text with its entities restored. The refusal also gets
                // its own file only when storing succeeded and GuardaCodigoNoTomada reports an
                // acknowledgement already kept.
                if (guarda(GuardaCodigoNoTomada(db, serie, folio, codigo.texto,
                                                RestauraCaracteresXML(respuesta).toUtf8(), &error,
                                                turno, &guardado, &conservado)) &&
                    conservado)
                    r.rechazoAparte = GuardaRechazoAparte(carpetaAcuse, serie, folio, http.body,
                                                          QStringLiteral("ATEB"), r.dicho, r.cajas);
            }
            // True here ends the attempts even when storing failed.
            return true;
        }
        // Neither a CodigoError text nor an XmlAcuseSAT: the attempt is lost and tried again.
        const Campo acuse = campo(d, "XmlAcuseSAT");
        if (!acuse.hay) {
            r.intentoPerdido = true;
            ultimo = {true, http.status, QStringLiteral("su respuesta no trae el acuse del SAT")};
            return false;
        }
        // The acknowledgement is cut from its first "<" before it is parsed and stored; it is
        // parsed with pugixml's default options.
        const QByteArray bytes = DesdePrimerMenor(acuse.texto.toUtf8());
        pugi::xml_document a;
        a.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
        const QString estatus =
            QString::fromUtf8(a.first_element_by_path("/Acuse/Folios/EstatusUUID").text().get())
                .trimmed();
        // No status, or an empty one, says nothing about the request: another attempt.
        if (estatus.isEmpty()) {
            r.intentoPerdido = true;
            ultimo = {true, http.status,
                      QStringLiteral("el acuse del SAT no trae el estatus del Folio Fiscal")};
            return false;
        }
        // Both are stored with the acknowledgement bytes. 201 is stored as code "211" and sets
        // aceptada; 202 keeps its own code.
        if (estatus == QStringLiteral("201") || estatus == QStringLiteral("202")) {
            r.codigo = estatus == QStringLiteral("201") ? QStringLiteral("211") : estatus;
            r.aceptada = estatus == QStringLiteral("201");
            r.dicho =
                DichoPac(estatus, estatus == QStringLiteral("201")
                                      ? QStringLiteral("solicitud de cancelación recibida")
                                      : QStringLiteral("el Folio Fiscal ya estaba cancelado"));
            // When storing fails, guarda has already kept the answer and no acknowledgement file
            // is written; the attempts still end.
            if (!guarda(GuardaCodigoCancelacion(db, serie, folio, r.codigo, bytes, true, &error,
                                                turno, &guardado)))
                return true;
            // Written only after the column was stored; a file that cannot be written adds its box
            // to r.cajas.
            GuardaAcuseCancelacion(RutaAcuse(carpetaAcuse, serie, folio), bytes, r.cajas);
        } else if (estatus == QStringLiteral("203") || estatus == QStringLiteral("205")) {
            r.rechazada = true;
            r.codigo = estatus;
            const QString aviso = estatus == QStringLiteral("203")
                                      ? QStringLiteral("UUID No aplicable para cancelación")
                                      : QStringLiteral("UUID No existe");
            r.texto = QStringLiteral("Código %1: %2").arg(estatus, aviso);
            r.dicho = DichoPac(estatus, aviso);
            if (conservaAnterior) {
                r.rechazoAparte = GuardaRechazoAparte(carpetaAcuse, serie, folio, http.body,
                                                      QStringLiteral("ATEB"), r.dicho, r.cajas);
                r.asentada = DocumentoCancelado(db, serie, folio).value_or(false);
            } else {
                // The outcome lands in r through guarda, so the returned bool is not needed here.
                guarda(GuardaCodigoCancelacion(db, serie, folio, estatus, std::nullopt, true,
                                               &error, turno, &guardado));
            }
        } else {
            // Stored as any other status is: not at all.
            if (estatus == QStringLiteral("214"))
                r.yaEnProceso = true;
            else
                r.texto = QStringLiteral(
                              "Error al procesar la cancelacion, consulte soporte tecnico "
                              "TOLVEX: Detalles: ") +
                          respuesta;
            r.dicho = DichoPac(estatus, QString());
            // With the turn gone it is the one trace of this answer: kept apart, as any other.
            if (turno && !turno->held()) {
                r.sinTurno = true;
                r.respuestaAparte =
                    GuardaRespuestaAparte(carpetaAcuse, serie, folio, http.body, r.cajas);
            }
        }
        return true;
    });
    // Zero-fills the envelope, which holds the password, whatever the outcome.
    envio.fill('\0');
    // The request file is deleted after the attempts, answered or not; early returns above leave
    // it alone.
    BorraSolicitud(rutaSolicitud);
    // No attempt was answered: the message is built from the last failed attempt.
    if (!respondio) {
        r.entrega = Entrega::SinRespuesta;
        r.texto = TextoSinRespuesta(QStringLiteral("ATEB"), documento, ultimo);
        return r;
    }
    // Respondida covers acceptance, refusal, an unknown status and a failed store alike; the flags
    // set on r tell them apart.
    r.entrega = Entrega::Respondida;
    return r;
}

}  // namespace cancellation
