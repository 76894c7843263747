// The PRODIGIA cancellation client.
#include "cancellation/CancelaProdigia.h"

#include <QFileInfo>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cfdi/TotalesRecibo.h"
#include "platform/NumberFormat.h"
#include "platform/PkiEncoding.h"
#include "platform/SharedFolderFile.h"
#include "stamping/TimbraProdigia.h"

namespace cancellation {

namespace {

// Searches the whole response depth-first for the first element named "return". The result is a
// null node when there is none.
pugi::xml_node retorno(const pugi::xml_document& d) {
    return d.find_node([](pugi::xml_node n) {
        return n.type() == pugi::node_element && std::string_view(n.name()) == "return";
    });
}

// The path is relative to `n`. A missing element gives an empty string, because pugixml returns an
// empty node and empty text for it.
QString texto(pugi::xml_node n, const char* ruta) {
    return QString::fromUtf8(n.first_element_by_path(ruta).text().get());
}

}  // namespace

// Fields are pipe-joined in a fixed order, with the total at two decimals. For example, U, R, E,
// total 1234.5 and motivo "02" give "U|R|E|1234.50|02". With motivo "01" and substitute S, "|S" is
// appended.
QString ArmaArregloUUID(const QString& uuid, const QString& rfcReceptor, const QString& rfcEmisor,
                        const platform::Decimal& total, const QString& motivo,
                        const QString& uuidSustituye) {
    QString entrada = uuid + u'|' + rfcReceptor + u'|' + rfcEmisor + u'|' +
                      platform::formatNumber(total, QStringLiteral("#0.00")) + u'|' + motivo;
    if (motivo == QStringLiteral("01")) entrada += u'|' + uuidSustituye;
    return entrada;
}

RespuestaPac CancelaProdigia(platform::db::Connection& db, const QString& rutaSolicitud,
                             const QString& serie, long long folio, const QString& endpoint,
                             const stamping::Espera& espera, bool conservaAnterior,
                             const platform::db::ItemLock* turno) {
    const QString documento = serie + QString::number(folio);
    RespuestaPac resultado;
    // Every early return goes through here, before any request is sent, leaving entrega as the
    // result was constructed.
    const auto detiene = [&](const QString& t) {
        resultado.texto = t;
        return resultado;
    };
    QString error;
    const auto cuenta = stamping::CuentaProdigia(endpoint, &error);
    // The account error is reworded from "el documento" to "la cancelación" for this operation.
    if (!cuenta)
        return detiene(
            error.replace(QStringLiteral("el documento"), QStringLiteral("la cancelación")));

    // The request as the form stored it: what the operator chose.
    auto c = db.query(QStringLiteral("SELECT UUID, RFCRECEPTOR, UUIDSUSTITUYE, MOTIVO FROM "
                                     "CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) return detiene(c.error());
    if (!c.next())
        return detiene(
            QStringLiteral("El documento %1 no tiene solicitud de cancelación.").arg(documento));
    const QString uuid = c.text(0).trimmed();
    const QString rfcReceptor = c.text(1), sustituye = c.text(2), motivo = c.text(3);
    // The cursor is released before the next query runs on the same connection.
    c = platform::db::Cursor();
    // The total the SAT knows the document by: the sealed one, whatever a request row kept.
    const auto total = cfdi::TotalSellado(db, serie, folio, &error);
    if (!total) return detiene(error);
    // Checked after the total, so a failure to read the sealed total is reported first.
    if (uuid.isEmpty())
        return detiene(
            QStringLiteral("El documento %1 no tiene Folio Fiscal (UUID); no se envió a cancelar.")
                .arg(documento));
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    // A failed query or an empty VARSIS leaves the issuer RFC empty, and it goes out that way.
    const QString rfcEmisor = v.ok() && v.next() ? v.text(0) : QString();
    v = platform::db::Cursor();

    auto material = MaterialFirmaSerie(db, serie, OrigenFirma::Clafiel, &error);
    if (!material) return detiene(error);
    // Opening the material checks that its password works. Both files are then read, sharing one
    // message for a shared-folder link problem.
    const bool abre = AbreMaterial(db, *material, &error).has_value();
    QString enlace;
    const auto certificado = LeeArchivo(material->rutaCertificado, &enlace);
    const auto llave = LeeArchivo(material->rutaLlave, &enlace);
    // The password is wiped on this early path as well. The message prefers the link problem, then
    // a read failure, then the opening error.
    if (!abre || !certificado || !llave) {
        BorraMemoria(material->password);
        return detiene(
            !enlace.isEmpty() ? enlace
            : abre ? QStringLiteral("No se pudo leer el certificado o la llave de la serie %1.")
                         .arg(serie)
                   : error);
    }

    pugi::xml_document peticion;
    const QString operacion = stamping::OperacionProdigia(QStringLiteral("CANCELACION"));
    stamping::CargaPlantillaProdigia(peticion, QStringLiteral("CANCELACION"), *cuenta);
    // Each value is written into its element under the operation's body element. pugixml ignores a
    // set on a missing element, so a template without that child simply lacks the value.
    const auto pon = [&](const char* hijo, const QString& valor) {
        const QByteArray ruta = "/soapenv:Envelope/soapenv:Body/" + operacion.toUtf8() + "/" + hijo;
        peticion.first_element_by_path(ruta.constData()).text().set(valor.toUtf8().constData());
    };
    pon("rfcEmisor", rfcEmisor);
    pon("arregloUUID", ArmaArregloUUID(uuid, rfcReceptor, rfcEmisor, *total, motivo, sustituye));
    pon("cert", platform::pki::toBase64(*certificado));
    pon("key", platform::pki::toBase64(*llave));
    pon("keyPass", material->password);
    // Wiped once it has been copied into the request document.
    BorraMemoria(material->password);

    // One attempt, one request at the PAC: the transport sends none of them again on its own.
    const stamping::EnvioUnico unaVez;
    UltimoIntento ultimo;
    pugi::xml_document interior;
    QByteArray respuestaPac;
    // RepiteAcotado repeats the attempt while it returns false. Each failure records in `ultimo`
    // what the last attempt got.
    const bool respondio = RepiteAcotado([&] {
        QString e;
        platform::net::Response http;
        const QString respuesta = stamping::EnviaPeticionProdigia(espera, cuenta->direccion,
                                                                  QString(), peticion, e, &http);
        if (!e.isEmpty()) {
            // Only a request that may have reached the server can be one the PAC took.
            resultado.intentoPerdido |= http.reach != platform::net::Reach::NotReached;
            ultimo = {http.answered(), http.status, QStringLiteral("No se pudo Cancelar: ") + e};
            return false;
        }
        pugi::xml_document d;
        const auto leido =
            d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        // A body that is not XML still means the server answered, so the attempt may have been
        // taken.
        if (!leido) {
            resultado.intentoPerdido = true;
            ultimo.respondio = true;
            ultimo.http = http.status;
            ultimo.detalle =
                QStringLiteral(
                    "Ocurrio un error al procesar la respuesta XML del Web Service Error "
                    "Code: %1 Razon:  %2")
                    .arg(static_cast<int>(leido.status))
                    .arg(QString::fromUtf8(leido.description()));
            return false;
        }
        // The "return" element's text is itself XML. It is parsed into `interior`, which the code
        // after the loop reads.
        const auto r = retorno(d);
        const std::string contenido = r.text().get();
        if (!r || !interior.load_buffer(contenido.data(), contenido.size()) ||
            !interior.child("servicioCancel")) {
            resultado.intentoPerdido = true;
            ultimo.respondio = true;
            ultimo.http = http.status;
            ultimo.detalle = QStringLiteral(
                "Ocurrio un error al procesar la respuesta XML del Web Service Error: "
                "No se encontró el nodo Return en la respuesta");
            return false;
        }
        // An answer without its status or its code says nothing of the request.
        const auto servicio = interior.child("servicioCancel");
        const QString estado = texto(servicio, "statusOk").trimmed();
        // With statusOk "true" the code sits under the cancellation entry; otherwise it is at the
        // top level.
        const QString codigo = estado == QStringLiteral("true")
                                   ? texto(servicio, "cancelaciones/cancelacion/codigo").trimmed()
                                   : texto(servicio, "codigo").trimmed();
        if (estado.isEmpty() || codigo.isEmpty()) {
            resultado.intentoPerdido = true;
            ultimo = {true, http.status,
                      QStringLiteral("su respuesta no trae el resultado (statusOk) o su código")};
            return false;
        }
        // The raw body is kept for the files the answer may be saved to below.
        respuestaPac = http.body;
        return true;
    });
    // Key and password are blanked in the request once no more attempts will be made. The request
    // file is deleted whether or not an answer came.
    pon("key", QString());
    pon("keyPass", QString());
    BorraSolicitud(rutaSolicitud);
    if (!respondio) {
        resultado.entrega = Entrega::SinRespuesta;
        resultado.texto = TextoSinRespuesta(QStringLiteral("PRODIGIA"), documento, ultimo);
        return resultado;
    }
    resultado.entrega = Entrega::Respondida;
    const auto servicio = interior.child("servicioCancel");
    // Every file of the answer goes to the request's folder.
    const QString carpeta = QFileInfo(rutaSolicitud).absolutePath();
    QString error2;
    CodigoGuardado guardado = CodigoGuardado::Escrito;
    // A turn gone meanwhile: the answer is kept apart, over nothing another workstation wrote.
    const auto aparte = [&] {
        resultado.sinTurno = true;
        resultado.respuestaAparte =
            GuardaRespuestaAparte(carpeta, serie, folio, respuestaPac, resultado.cajas);
        return resultado;
    };
    if (texto(servicio, "statusOk").trimmed() == QStringLiteral("true")) {
        QString codigo = texto(servicio, "cancelaciones/cancelacion/codigo").trimmed();
        static const QStringList aceptados = {QStringLiteral("201"), QStringLiteral("202"),
                                              QStringLiteral("211"), QStringLiteral("214")};
        // Only these codes are treated as the PAC taking the request or settling it. Any other
        // code under statusOk "true" is a refusal.
        if (aceptados.contains(codigo)) {
            const QString mensaje = texto(servicio, "cancelaciones/cancelacion/mensaje");
            // The PAC's message is used when present; otherwise a fixed phrase. A 214 without a
            // message gets an empty one.
            resultado.dicho = DichoPac(
                codigo, !mensaje.trimmed().isEmpty()      ? mensaje
                        : codigo == QStringLiteral("201") ? QStringLiteral("solicitud recibida")
                        : codigo == QStringLiteral("202")
                            ? QStringLiteral("el Folio Fiscal ya estaba cancelado")
                        : codigo == QStringLiteral("211")
                            ? QStringLiteral("en proceso de cancelación")
                            : QString());
            // A received 201 is stored as 211, so the row reads in process. `aceptada` keeps the
            // fact that the PAC said 201.
            if (codigo == QStringLiteral("201")) {
                codigo = QStringLiteral("211");
                resultado.aceptada = true;
            }
            resultado.yaEnProceso = codigo == QStringLiteral("214");
            resultado.codigo = codigo;
            // The file comes before the row; not over what the workstation holding the turn now
            // kept.
            if (turno && !turno->held()) return aparte();
            const QByteArray acuse = DesdePrimerMenor(
                platform::pki::fromBase64Unpadded(texto(servicio, "acuseCancelBase64")));
            const QString rutaAcuse = RutaAcuse(carpeta, serie, folio);
            // "Already in process" did not take this request: its acknowledgement replaces none
            // already kept, in the rows or in the file, and then goes to a file of its own; the
            // file comes after the rows, which decide it.
            const bool archivo = resultado.yaEnProceso && QFileInfo::exists(rutaAcuse);
            // A taken request writes its acknowledgement file before the rows.
            if (!resultado.yaEnProceso) GuardaAcuseCancelacion(rutaAcuse, acuse, resultado.cajas);
            bool conservado = false;
            if (resultado.yaEnProceso
                    ? GuardaCodigoNoTomada(db, serie, folio, codigo,
                                           archivo ? std::nullopt : std::optional(acuse), &error2,
                                           turno, &guardado, &conservado)
                    : GuardaCodigoCancelacion(db, serie, folio, codigo, acuse, true, &error2, turno,
                                              &guardado)) {
                // Asentado means the document already stood cancelled. Any other stored result
                // counts as registered.
                resultado.asentada = guardado == CodigoGuardado::Asentado;
                resultado.registrada = !resultado.asentada;
                // A 214 whose acknowledgement could not go in the usual place, or whose earlier
                // row was kept, goes to a refusal file. Otherwise the 214's acknowledgement is
                // written only now, after the rows decided.
                if (archivo || conservado)
                    resultado.rechazoAparte = GuardaRechazoAparte(
                        carpeta, serie, folio, respuestaPac, QStringLiteral("PRODIGIA"),
                        resultado.dicho, resultado.cajas);
                else if (resultado.yaEnProceso)
                    GuardaAcuseCancelacion(rutaAcuse, acuse, resultado.cajas);
            } else if (guardado == CodigoGuardado::SinTurno) {
                return aparte();
            } else {
                resultado.cajas.push_back(ConservaRespuesta(db, QStringLiteral("PRODIGIA"), serie,
                                                            folio, acuse, error2,
                                                            &resultado.errores));
            }
            return resultado;
        }
        // The request was taken but this UUID refused: no acknowledgement of a cancellation.
        QString mensaje = texto(servicio, "cancelaciones/cancelacion/mensaje").trimmed();
        // Fallback messages apply only when the PAC sent none.
        if (mensaje.isEmpty())
            mensaje = codigo == QStringLiteral("203")
                          ? QStringLiteral("UUID No aplicable para cancelación")
                      : codigo == QStringLiteral("205") ? QStringLiteral("UUID No existe")
                                                        : QStringLiteral("sin mensaje del PAC");
        resultado.codigo = codigo;
        resultado.rechazada = true;
        resultado.texto = QStringLiteral("Error al cancelar\nCódigo de respuesta: ") + codigo +
                          QStringLiteral(".\n Mensaje de respuesta: ") + mensaje;
        resultado.dicho = DichoPac(codigo, mensaje);
    } else {
        // statusOk not "true": the top-level code and message, untrimmed, make the refusal.
        resultado.codigo = texto(servicio, "codigo");
        resultado.rechazada = true;
        resultado.texto = QStringLiteral("Error al cancelar\nCódigo de respuesta: ") +
                          resultado.codigo + QStringLiteral(".\n Mensaje de respuesta: ") +
                          texto(servicio, "mensaje");
        resultado.dicho = DichoPac(resultado.codigo, texto(servicio, "mensaje"));
    }
    // A refusal empties no acknowledgement already kept: its answer then goes to a file of its own.
    bool conservado = false;
    // An earlier request is open, so no row is written. The answer goes to a file, and `asentada`
    // comes from the document's state, a failed lookup counting as not cancelled.
    if (conservaAnterior) {
        resultado.rechazoAparte =
            GuardaRechazoAparte(carpeta, serie, folio, respuestaPac, QStringLiteral("PRODIGIA"),
                                resultado.dicho, resultado.cajas);
        resultado.asentada = DocumentoCancelado(db, serie, folio).value_or(false);
    } else if (GuardaCodigoNoTomada(db, serie, folio, resultado.codigo, QByteArray(), &error2,
                                    turno, &guardado, &conservado)) {
        resultado.asentada = guardado == CodigoGuardado::Asentado;
        resultado.registrada = !resultado.asentada;
        if (conservado)
            resultado.rechazoAparte =
                GuardaRechazoAparte(carpeta, serie, folio, respuestaPac, QStringLiteral("PRODIGIA"),
                                    resultado.dicho, resultado.cajas);
    } else if (guardado == CodigoGuardado::SinTurno) {
        return aparte();
    } else {
        // A refusal has no acknowledgement, so its text is what is kept.
        resultado.cajas.push_back(ConservaRespuesta(db, QStringLiteral("PRODIGIA"), serie, folio,
                                                    resultado.texto.toUtf8(), error2,
                                                    &resultado.errores));
    }
    return resultado;
}

}  // namespace cancellation
