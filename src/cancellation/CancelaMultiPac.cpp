// Dispatching a cancellation to the principal PAC.
#include "cancellation/CancelaMultiPac.h"

#include <QDir>
#include <functional>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/CancelaProdigia.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/XML_MakeSig.h"
#include "shell/ModEstandarBorraNomina.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraProdigia.h"

namespace cancellation {

namespace {

// The heading of every failure box built in this file; noCancelado, noEnviada and the NoCancelada
// outcomes put their own reason under it on a new line.
const QString kNoCancelado = QStringLiteral("No se pudo Cancelar el Documento");

// What the SAT said, or why it could not be asked, for the outcome's box.
QString notaSat(const EstatusSat& sat) {
    // A stored status adds only its warning, on a new line. A status that was not stored adds the
    // SAT's text as the reason it could not be known. With no text at all, nothing is added. For
    // example, Guardado with an empty aviso gives an empty string.
    if (sat.resultado == EstatusSat::Resultado::Guardado)
        return sat.aviso.isEmpty() ? QString() : u'\n' + sat.aviso;
    if (sat.texto.isEmpty()) return {};
    return QStringLiteral("\nNo se pudo conocer el estatus en el SAT: ") + sat.texto;
}

// The PAC's text under the box's first line, unless the text says already that it could not cancel.
QString noCancelado(const QString& texto) {
    // The PRODIGIA client builds its refusals as "Error al cancelar…". Such a text already says
    // the document was not cancelled, so it replaces the heading instead of going under it. An
    // empty text gives the bare heading.
    if (texto.startsWith(QStringLiteral("Error al"))) return texto;
    return texto.isEmpty() ? kNoCancelado : kNoCancelado + u'\n' + texto;
}

// One write of a send, in a durable transaction of its own that asks the turn first (with none,
// as it stands).
enum class Escritura { Hecha, SinTurno, Falla };
// The turn is checked inside the transaction, so a lost turn never runs `cambio`. Both the change
// and the durable commit must succeed for Hecha. When the transaction did not open, neither check
// runs and the result is Falla. With a null `turno` no turn is asked.
Escritura escribe(platform::db::Connection& db, const platform::db::ItemLock* turno,
                  const std::function<bool()>& cambio, QString* error) {
    platform::db::Transaction tx(db, true);
    if (tx.ok() && turno && !turno->held()) return Escritura::SinTurno;
    if (tx.ok() && cambio() && tx.commitDurable()) return Escritura::Hecha;
    // Only an empty `error` is filled, so a more specific text that `cambio` wrote survives.
    // Otherwise the connection's last error is used, or a generic text when there is none.
    if (error && error->isEmpty())
        *error = db.lastError().isEmpty() ? QStringLiteral("la transacción no se pudo confirmar")
                                          : db.lastError();
    return Escritura::Falla;
}

// Empty unless the status was stored with a state. For example, estado "Cancelado" with an empty
// estatusCancelacion gives "\nEl SAT reporta el documento Cancelado.".
QString estadoSat(const EstatusSat& sat) {
    if (sat.resultado != EstatusSat::Resultado::Guardado || sat.estado.isEmpty()) return {};
    return QStringLiteral("\nEl SAT reporta el documento %1%2.")
        .arg(sat.estado,
             sat.estatusCancelacion.isEmpty()
                 ? QString()
                 : QStringLiteral(" (estado de cancelación: %1)").arg(sat.estatusCancelacion));
}

}  // namespace

QString PacPrincipalCancelacion(platform::db::Connection& db) {
    // The active list is reloaded before it is read. value(0) yields an empty string when no PAC
    // is active, and CancelaMultiPac answers that with "no active PAC".
    stamping::CargaPacsActivos(db);
    return stamping::ListaPacsActivos.value(0);
}

QString MotivoSinMaterial(platform::db::Connection& db, const QString& serie, const QString& pac) {
    const bool ateb = pac == QStringLiteral("ATEB");
    // Any other PAC name gets no check here, so an unknown PAC passes with an empty reason.
    if (!ateb && pac != QStringLiteral("DFACTURE") && pac != QStringLiteral("PRODIGIA")) return {};
    // PRODIGIA signs with the series' own material; the others take an approval row first.
    const QString material = MaterialIlegible(
        db, serie,
        pac == QStringLiteral("PRODIGIA") ? OrigenFirma::Clafiel : OrigenFirma::AprobacionOClafiel);
    // A signing-material problem is reported before any password problem.
    if (!material.isEmpty()) return material;
    if (ateb) return PasswordAtebIlegible(db);
    // DFACTURE's and PRODIGIA's accounts are this user's settings: one that does not open would
    // go out empty, or as the vendor's default.
    return stamping::PorQueNoAbreAjusteSecreto(pac == QStringLiteral("DFACTURE")
                                                   ? stamping::kAjusteDfacturePassword
                                                   : stamping::kAjusteProdigiaPassword);
}

QString MotivoSinEnvio(platform::db::Connection& db, const QString& serie, long long folio) {
    const QString documento = serie + QString::number(folio);
    auto c =
        db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    // A failed query returns the driver's error as the reason, so a non-empty result is not always
    // a missing UUID.
    if (!c.ok()) return c.error();
    const QString uuid = c.next() ? c.text(0).trimmed() : QString();
    // The cursor is released before PacPendiente runs its own query on the same connection.
    c = platform::db::Cursor();
    QString error;
    // A lookup failure comes back in `error` and wins over everything else.
    const auto pac = ModEstandar::PacPendiente(db, serie, folio, &error);
    if (!error.isEmpty()) return error;
    // A present optional means the stamping is still pending. It is reported before the UUID check
    // because such a document has no UUID yet. An empty PAC name falls back to a generic phrase.
    if (pac)
        return QStringLiteral(
                   "El documento %1 está pendiente de timbrar en el PAC %2: no tiene Folio "
                   "Fiscal (UUID) que cancelar. Consulte primero su timbrado.")
            .arg(documento, pac->isEmpty() ? QStringLiteral("que lo recibió") : *pac);
    // Covers both a missing DATOSELECTRONICA row and a blank UUID.
    if (uuid.isEmpty())
        return QStringLiteral(
                   "El documento %1 no cuenta con un Folio Fiscal (UUID); no se puede enviar "
                   "a cancelar al SAT.")
            .arg(documento);
    return {};
}

SolicitudPendiente AsientaSolicitudPendiente(platform::db::Connection& db, const QString& serie,
                                             long long folio, const stamping::Espera& espera,
                                             const platform::db::ItemLock* turno) {
    using E = SolicitudPendiente::Estado;
    SolicitudPendiente p;
    // With no unanswered mark, the default SinPendiente comes back and no SAT query is made.
    if (!TieneMarcaSinRespuesta(db, serie, folio)) return p;
    const EstatusSat sat = ConsultaSat(db, serie, folio, espera, turno);
    // The status query's boxes ride along with every outcome below, including errors.
    p.cajas = sat.cajas;
    // Each error path sets Error with its text and returns a copy of `p` as it stands.
    const auto error = [&](const QString& texto) {
        p.estado = E::Error;
        p.texto = texto;
        return p;
    };
    if (sat.sinTurno)
        return error(TurnoPerdido(serie, folio) +
                     QStringLiteral(" No se registró ni se envió nada."));
    // The SAT answered, but its answer could not be stored, so the send must not go ahead.
    if (sat.resultado == EstatusSat::Resultado::NoGuardado) return error(sat.texto);
    QString falla;
    // An empty optional means the lookup itself failed, with the reason in `falla`.
    const auto cancelado = DocumentoCancelado(db, serie, folio, &falla);
    if (!cancelado) return error(falla);
    if (*cancelado) {
        p.estado = E::Cancelada;
        return p;
    }
    // Another request goes out only once the SAT has shown where the earlier one stands.
    if (sat.resultado != EstatusSat::Resultado::Guardado) {
        p.estado = E::SinConsulta;
        p.texto = QStringLiteral(
                      "La solicitud anterior del documento %1%2 sigue sin respuesta y no se pudo "
                      "consultar al SAT; no se envía otra solicitud hasta que el SAT responda.")
                      .arg(serie)
                      .arg(folio);
        if (!sat.texto.isEmpty()) p.texto += u'\n' + sat.texto;
        return p;
    }
    // NoVista is the default once the SAT answered and the document is not cancelled; a stored 211
    // or 214 turns it into EnProceso.
    p.estado = E::NoVista;
    const auto codigo = CodigoCancelacion(db, serie, folio, &falla);
    if (!codigo) return error(falla);
    if (*codigo == QStringLiteral("211") || *codigo == QStringLiteral("214")) {
        p.estado = E::EnProceso;
        p.texto = QStringLiteral(
                      "La solicitud de cancelación anterior del documento %1%2 está En Proceso "
                      "de Cancelación: el receptor aún debe aceptarla. No se envió otra "
                      "solicitud.")
                      .arg(serie)
                      .arg(folio);
    }
    return p;
}

ResultadoCancelacion CancelaMultiPac(platform::db::Connection& db, const QString& rutaSolicitud,
                                     const QString& serie, long long folio, const QString& tabla,
                                     const stamping::Espera& espera,
                                     const platform::db::ItemLock* turno) {
    ResultadoCancelacion r;
    const QString documento = serie + QString::number(folio);
    const auto noEnviada = [&](const QString& texto) {
        r.desenlace = Desenlace::NoEnviada;
        r.texto = kNoCancelado + u'\n' + texto;
        return r;
    };
    // The table is validated before any query or mark, so a bad name sends nothing and writes
    // nothing.
    if (!TablaValida(tabla))
        return noEnviada(QStringLiteral("La tabla de documentos \"%1\" no es válida.").arg(tabla));
    if (const QString motivo = MotivoSinEnvio(db, serie, folio); !motivo.isEmpty())
        return noEnviada(motivo);
    const QString pac = PacPrincipalCancelacion(db);
    QString soapAction, endpoint;
    {
        // A failed query or a missing PACS row leaves both addresses empty. ATEB then falls back
        // to settings; DFACTURE and PRODIGIA receive the empty strings.
        auto c = db.query(
            QStringLiteral("SELECT URLSOAPCAN, URLPOSTCAN FROM PACS WHERE PAC = ? LIMIT 1"), {pac});
        if (c.ok() && c.next()) {
            soapAction = c.text(0).trimmed();
            endpoint = c.text(1).trimmed();
        }
    }
    // An earlier request still open (in process, or its answer outstanding) is what the SAT may
    // have taken: a refusal of this one must not wipe out its trace.
    const bool marcaPrevia = TieneMarcaSinRespuesta(db, serie, folio);
    QString fallaCodigo;
    const auto codigoPrevio = CodigoCancelacion(db, serie, folio, &fallaCodigo);
    // A failed code lookup stops the send before any mark is written.
    if (!codigoPrevio) return noEnviada(fallaCodigo);
    // For example, with no mark but a stored code of 214, the result is true. The clients then
    // keep the earlier row when this request is refused.
    const bool conservaAnterior = marcaPrevia || *codigoPrevio == QStringLiteral("211") ||
                                  *codigoPrevio == QStringLiteral("214");
    // The mark goes on before anything goes out, so that not even a crash loses the doubt; a
    // send whose turn is gone sends nothing.
    QString error;
    // `error` is cleared so that the message describes only this write. A lost turn also sets
    // r.sinTurno, so the caller's NoEnviada carries it.
    const auto marca = [&] {
        error.clear();
        const auto hecha = escribe(
            db, turno, [&] { return PonMarcaSinRespuesta(db, serie, folio, true, &error); },
            &error);
        if (hecha == Escritura::Hecha) return true;
        if (hecha == Escritura::SinTurno) {
            r.sinTurno = true;
            error = TurnoPerdido(serie, folio) + QStringLiteral(" No se envió la solicitud.");
            return false;
        }
        error = QStringLiteral(
                    "No se pudo registrar la solicitud del documento %1%2 antes de enviarla: %3")
                    .arg(serie)
                    .arg(folio)
                    .arg(error);
        return false;
    };

    RespuestaPac respuesta;
    if (pac == QStringLiteral("ATEB")) {
        DireccionAteb d;
        d.espacio = stamping::AjusteTexto(kAjusteAtebEspacioCancelacion);
        // The PACS row's addresses win over settings. An empty SOAP action is built from the
        // namespace, e.g. espacio "N" gives "N/CancelaCFDIs".
        d.endpoint =
            endpoint.isEmpty() ? stamping::AjusteTexto(kAjusteAtebDireccionCancelacion) : endpoint;
        d.soapAction = soapAction.isEmpty() && !d.espacio.isEmpty()
                           ? d.espacio + QStringLiteral("/CancelaCFDIs")
                           : soapAction;
        // Any of the three still empty means nothing is marked or sent.
        if (d.espacio.isEmpty() || d.endpoint.isEmpty() || d.soapAction.isEmpty())
            return noEnviada(
                QStringLiteral(
                    "El PAC ATEB no tiene configurada su dirección de cancelación (%1 y %2); "
                    "no se envió la cancelación.")
                    .arg(kAjusteAtebEspacioCancelacion, kAjusteAtebDireccionCancelacion));
        // The signed request is built before the mark, so a signing failure leaves no mark behind.
        const auto solicitud = GeneraXMLCancelacionFirmado(db, serie, folio, tabla, &error);
        if (!solicitud.ok) {
            // The request's own boxes say why; the outcome's follows them.
            r.avisos = solicitud.cajas;
            r.desenlace = Desenlace::NoEnviada;
            r.texto = kNoCancelado;
            return r;
        }
        // When the mark cannot be written, the signed file is deleted and nothing goes out.
        if (!marca()) {
            BorraSolicitud(solicitud.ruta);
            return noEnviada(error);
        }
        respuesta = CancelaCFDIAteb(db, solicitud.ruta, solicitud.carpeta, serie, folio, d, espera,
                                    conservaAnterior, turno);
    } else if (pac == QStringLiteral("DFACTURE")) {
        // DFACTURE and PRODIGIA build their requests themselves from `rutaSolicitud`; only the
        // mark precedes them here.
        if (!marca()) return noEnviada(error);
        respuesta = CancelaCFDIDfacture(db, rutaSolicitud, serie, folio, tabla, soapAction,
                                        endpoint, espera, conservaAnterior, turno);
    } else if (pac == QStringLiteral("PRODIGIA")) {
        if (!marca()) return noEnviada(error);
        respuesta = CancelaProdigia(db, rutaSolicitud, serie, folio, endpoint, espera,
                                    conservaAnterior, turno);
    } else {
        // Reached for an empty list and for any PAC name without a client here.
        return noEnviada(QStringLiteral("No hay un PAC activo para cancelar el documento."));
    }
    r.entrega = respuesta.entrega;
    // Each attempt is a request of its own at the PAC: with nothing open before, a 214 or 202
    // after an attempt whose answer was lost may answer that attempt, which the PAC took.
    const bool yaCancelado = respuesta.codigo == QStringLiteral("202");
    // For example, with nothing open before, a first attempt lost and a retry answered 214, propia
    // is true. With an earlier request open it is always false.
    r.propia = respuesta.entrega == Entrega::Respondida && !conservaAnterior &&
               respuesta.intentoPerdido && (respuesta.yaEnProceso || yaCancelado);
    // A 211 that is not refused counts as taken. A 214 or 202 counts only through propia.
    r.tomada = r.propia || (respuesta.entrega == Entrega::Respondida && !respuesta.rechazada &&
                            !respuesta.codigo.isEmpty() && !respuesta.yaEnProceso && !yaCancelado);
    // Nothing reached the PAC, so this send's own mark is taken off. An earlier request's mark is
    // left alone. The result of that write is not checked.
    if (respuesta.entrega == Entrega::NoEnviada) {
        // Nothing went out: an earlier request's mark stays.
        if (!marcaPrevia)
            escribe(
                db, turno, [&] { return PonMarcaSinRespuesta(db, serie, folio, false, nullptr); },
                nullptr);
        return noEnviada(respuesta.texto);
    }
    r.avisos = respuesta.cajas;
    // The turn found gone once the request was out: what the workstation holding it now wrote
    // stands; nothing more of this send is stored, and the box says what the PAC answered and
    // where its answer is.
    const auto sinTurno = [&] {
        r.sinTurno = true;
        r.desenlace = Desenlace::OtraEstacion;
        r.texto = QStringLiteral(
                      "Se perdió el turno de cancelación del documento %1 durante el envío de su "
                      "solicitud al PAC %2: otra estación tiene ahora el documento.")
                      .arg(documento, pac);
        // Without a readable answer, the client's own text says what became of the request.
        if (respuesta.entrega != Entrega::Respondida) {
            r.texto += u'\n' + respuesta.texto;
        } else {
            // What the PAC did with this request, and where its answer is, as the client kept it.
            const QString tomada =
                r.propia ? QStringLiteral(
                               "un intento anterior de esta solicitud quedó sin respuesta y pudo "
                               "ser el que el PAC tomó")
                : respuesta.yaEnProceso
                    ? QStringLiteral(
                          "esta solicitud no fue tomada: una solicitud anterior del "
                          "documento ya está en proceso en el SAT")
                : r.tomada && respuesta.codigo != QStringLiteral("202")
                    ? QStringLiteral("esta solicitud fue tomada")
                    : QStringLiteral("esta solicitud no fue tomada");
            const auto ruta = [](const QString& archivo) {
                return QDir::toNativeSeparators(archivo);
            };
            QString donde;
            // Where the answer went, in order: kept apart because the turn was gone; the refusal
            // file; the error file; already cancelled; registered; nowhere.
            if (respuesta.sinTurno)
                donde = QStringLiteral(
                            "Para no escribir sobre lo que registró la otra estación, no se "
                            "registró nada de esa respuesta. ") +
                        (respuesta.respuestaAparte.isEmpty()
                             ? QStringLiteral("Tampoco se pudo guardar en un archivo.")
                             : QStringLiteral("La respuesta se guardó en %1.")
                                   .arg(ruta(respuesta.respuestaAparte)));
            else if (!respuesta.rechazoAparte.isEmpty())
                donde = QStringLiteral("La respuesta se guardó en %1.")
                            .arg(ruta(respuesta.rechazoAparte));
            else if (!respuesta.errores.isEmpty())
                donde = QStringLiteral("La respuesta no se pudo registrar; se guardó en %1.")
                            .arg(ruta(respuesta.errores));
            else if (respuesta.asentada)
                donde = QStringLiteral(
                    "El documento ya estaba cancelado y así sigue: la respuesta no se registró.");
            else if (respuesta.registrada)
                donde = QStringLiteral("La respuesta quedó registrada.");
            else
                donde = QStringLiteral("La respuesta no se registró ni se guardó en un archivo.");
            r.texto += QStringLiteral("\nEl PAC respondió a esta solicitud %1; %2. %3")
                           .arg(respuesta.dicho, tomada, donde);
        }
        r.texto += QStringLiteral(" No se registró nada más de este envío.");
        return r;
    };
    // The turn is rechecked even when the client did not report it lost, because it may have gone
    // after the client's last write.
    if (respuesta.sinTurno || (turno && !turno->held())) return sinTurno();
    QString nota;
    // An answer that took nothing (a refusal) says nothing of an earlier request's lost answer.
    const bool tomada = !respuesta.rechazada && !respuesta.codigo.isEmpty();
    // This send's own request in process: its doubt lasts until the SAT shows where it stands.
    const bool enDuda = r.propia && respuesta.yaEnProceso;
    // The mark is cleared only for an answer that took something, or when the only mark is this
    // send's own. For example, a refusal while an earlier mark stood leaves that mark. A failure
    // to clear it becomes a note, not an outcome.
    if (respuesta.entrega == Entrega::Respondida && (tomada || !marcaPrevia) && !enDuda) {
        error.clear();
        const auto hecha = escribe(
            db, turno, [&] { return PonMarcaSinRespuesta(db, serie, folio, false, &error); },
            &error);
        if (hecha == Escritura::SinTurno) return sinTurno();
        if (hecha == Escritura::Falla)
            nota =
                QStringLiteral("\nNo se pudo quitar la marca de solicitud sin respuesta: ") + error;
    }
    // `asentada` tells whether the document was already cancelled or the earlier request's row was
    // kept.
    if (!respuesta.rechazoAparte.isEmpty())
        nota += (respuesta.asentada
                     ? QStringLiteral("\nLa respuesta del PAC a esta solicitud se guardó en %1.")
                     : QStringLiteral("\nSe conserva lo registrado de la solicitud anterior; la "
                                      "respuesta del PAC a esta solicitud se guardó en %1."))
                    .arg(QDir::toNativeSeparators(respuesta.rechazoAparte));

    // Answered or not, refused or not, the SAT says where the document stands (an earlier
    // request may still be in process).
    const EstatusSat sat = ConsultaSat(db, serie, folio, espera, turno);
    r.avisos.insert(r.avisos.end(), sat.cajas.begin(), sat.cajas.end());
    // A turn lost during the query still lets its boxes through, because they were appended first.
    if (sat.sinTurno) return sinTurno();
    nota += notaSat(sat);

    // The final code is read from the row the client and the query wrote, not taken from the PAC's
    // answer.
    auto c = db.query(
        QStringLiteral("SELECT CODIGOCANCELACION, UUID FROM DATOSELECTRONICA WHERE SERIE = ? "
                       "AND FOLIO = ?"),
        {serie, folio});
    // A read failure after a send reports NoCancelada, never NoEnviada, because the request did go
    // out.
    if (!c.ok()) {
        r.desenlace = Desenlace::NoCancelada;
        r.texto = kNoCancelado + u'\n' + c.error();
        return r;
    }
    QString uuid;
    if (c.next()) {
        r.codigo = c.text(0);
        uuid = c.text(1).trimmed();
    }
    // The cursor is released before the UPDATE below runs on the same connection.
    c = platform::db::Cursor();
    const bool satCancelado = sat.resultado == EstatusSat::Resultado::Guardado &&
                              sat.estado == QStringLiteral("Cancelado");
    // Only 201 or 202 in the stored row sets CANCELADA, under the turn and in a durable
    // transaction of its own.
    if (r.codigo == QStringLiteral("201") || r.codigo == QStringLiteral("202")) {
        QString falla;
        const auto hecha = escribe(
            db, turno,
            [&] {
                return db.exec(
                    QStringLiteral(
                        "UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                    {serie, folio});
            },
            &falla);
        if (hecha == Escritura::SinTurno) return sinTurno();
        if (hecha == Escritura::Falla) {
            r.desenlace = Desenlace::NoCancelada;
            r.texto = kNoCancelado + u'\n' + falla;
            return r;
        }
        r.cancelada = true;
        r.desenlace = Desenlace::Cancelada;
        // An answer that came once the document stood cancelled (another workstation settled it)
        // says what it was: the document is not cancelled by it.
        const QString tardia =
            respuesta.asentada
                ? QStringLiteral(
                      "El PAC %1 respondió a esta solicitud %2, pero el documento %3 ya "
                      "estaba cancelado y así sigue.")
                      .arg(pac, respuesta.dicho, documento)
                : QString();
        // Only a 202 says it was cancelled before; a 201 the SAT has not confirmed is the PAC's.
        QString quien;
        // Order: the SAT's confirmation first, then a late answer, then a 201 from the PAC, and
        // otherwise a 202.
        if (satCancelado)
            quien = QStringLiteral("El SAT reporta cancelado el Folio Fiscal %1.").arg(sat.uuid) +
                    (tardia.isEmpty() ? QString() : u'\n' + tardia);
        else if (!tardia.isEmpty())
            quien = tardia + estadoSat(sat);
        else if (r.codigo == QStringLiteral("201"))
            quien =
                QStringLiteral("El PAC %1 reporta cancelado el Folio Fiscal %2.").arg(pac, uuid) +
                estadoSat(sat);
        else
            quien =
                QStringLiteral("El acuse del SAT dice que el Folio Fiscal ya estaba cancelado.") +
                estadoSat(sat);
        // A late answer is not this send's; only a propia answer that settled something is kept as
        // the document's request.
        if (r.propia && !respuesta.asentada)
            quien += QStringLiteral(
                "\nUn intento anterior de esta solicitud quedó sin respuesta y pudo ser el que "
                "lo canceló: se conserva como la solicitud del documento.");
        r.texto = QStringLiteral("Documento Electrónico Cancelado\n") + quien + nota;
        return r;
    }
    if (respuesta.entrega == Entrega::SinRespuesta) {
        r.desenlace = Desenlace::SinRespuesta;
        r.texto =
            respuesta.texto +
            QStringLiteral(
                "\nLa solicitud pudo haber llegado al SAT: no la envíe de nuevo. Su estatus en el "
                "SAT se volverá a consultar al abrir la consulta de documentos.") +
            estadoSat(sat) + nota;
        return r;
    }
    // A refusal of this request leaves the earlier one's doubt standing.
    const QString anteriorSinRespuesta =
        marcaPrevia && TieneMarcaSinRespuesta(db, serie, folio)
            ? QStringLiteral(
                  "\nLa solicitud anterior sigue sin respuesta y pudo haber llegado al SAT: su "
                  "estatus en el SAT se volverá a consultar al abrir la consulta de documentos.")
            : QString();
    const QString quedaEnProceso = QStringLiteral(
        "\nEl documento queda En Proceso de Cancelación hasta que el SAT lo reporte cancelado.");
    // An earlier attempt of this send may be the request in process: it stays this send's, and
    // the document marked.
    if (enDuda) {
        r.desenlace = Desenlace::SinRespuesta;
        r.texto = QStringLiteral(
                      "El PAC %1 respondió 214: una solicitud de cancelación del documento %2 ya "
                      "está en proceso en el SAT. Un intento anterior de esta solicitud quedó sin "
                      "respuesta y pudo ser esa: se conserva como la solicitud del documento. No "
                      "la envíe de nuevo; su estatus en el SAT se volverá a consultar al abrir la "
                      "consulta de documentos.")
                      .arg(pac, documento) +
                  (r.enProceso() ? quedaEnProceso : QString()) + estadoSat(sat) + nota;
        return r;
    }
    // Whatever the SAT shows now, the PAC's word on this request is that it did not take it.
    if (respuesta.yaEnProceso) {
        r.desenlace = Desenlace::NoCancelada;
        r.texto = QStringLiteral(
                      "El PAC %1 respondió 214: una solicitud anterior de cancelación del "
                      "documento %2 ya está en proceso en el SAT; esta solicitud no fue tomada.")
                      .arg(pac, documento) +
                  (r.enProceso() ? quedaEnProceso : QString()) + estadoSat(sat) +
                  anteriorSinRespuesta + nota;
        return r;
    }
    if (respuesta.rechazada) {
        r.desenlace = Desenlace::Rechazada;
        r.texto = noCancelado(respuesta.texto) + estadoSat(sat) +
                  (r.enProceso() ? quedaEnProceso : QString()) + anteriorSinRespuesta + nota;
        return r;
    }
    // A stored 211 or 214 that is neither refused nor a 214 answer of this send means the request
    // was received.
    if (r.enProceso()) {
        r.desenlace = Desenlace::Recibida;
        const bool satEnProceso = sat.resultado == EstatusSat::Resultado::Guardado &&
                                  sat.estatusCancelacion == QStringLiteral("En proceso");
        // The PAC took it, but nothing says yet whether the receiver has to accept it.
        const QString recibida = QStringLiteral("La solicitud de cancelación fue recibida; ");
        // A PAC 201 (aceptada) that the SAT does not yet show as "En proceso" only may need the
        // receiver. Otherwise the receiver must accept it, and the SAT state is not added.
        if (respuesta.aceptada && !satEnProceso)
            r.texto = recibida +
                      QStringLiteral("puede que el receptor del documento deba aceptarla.") +
                      quedaEnProceso + estadoSat(sat) + nota;
        else
            r.texto = recibida + QStringLiteral("el receptor del documento aún debe aceptarla.") +
                      quedaEnProceso + nota;
        return r;
    }
    // Answered with a code that neither cancelled, refused nor left the document in process.
    r.desenlace = Desenlace::NoCancelada;
    r.texto = noCancelado(respuesta.texto) + estadoSat(sat) + anteriorSinRespuesta + nota;
    return r;
}

}  // namespace cancellation
