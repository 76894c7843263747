// The cancellation dispatch: the document to the principal PAC (the first of the active list),
// then the SAT's status, then CANCELADA when the stored code says cancelled.
#pragma once

#include <QString>

#include "cancellation/RegistroCancelacion.h"
#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "platform/DbLock.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// How a cancellation ended, as the window tells it in one box.
enum class Desenlace {
    NoEnviada,  // nothing went to a PAC (the reason in the text)
    Cancelada,  // the SAT reports it cancelled (or the PAC's acknowledgement says it was already)
    Recibida,   // the request was received; the receiver must (or may have to) accept it
    Rechazada,  // the PAC refused the UUID: its code and text
    SinRespuesta,  // no answer came: the request may have arrived, the document stays marked
    NoCancelada,   // answered, but the document is not cancelled
    OtraEstacion,  // the send's turn was lost to another workstation while its request was out:
                   // nothing more of it was stored, its answer kept in a file
};

struct ResultadoCancelacion {
    bool cancelada = false;  // the stored code is "201" or "202" and CANCELADA is 1
    QString codigo;          // the code stored at the end
    Desenlace desenlace = Desenlace::NoEnviada;
    QString texto;  // the outcome's one box
    Cajas avisos;   // shown before it: an answer kept aside, a file that could not be written
    Entrega entrega = Entrega::NoEnviada;  // what became of this request at the PAC
    // The PAC took this very request: it answered a code that is neither a refusal, "already in
    // process" (214, at ATEB any status but 201, 202, 203 and 205) nor "already cancelled" (202),
    // or the answer is `propia`.
    bool tomada = false;
    // Nothing was open when the send began, an attempt that may have reached the PAC got no
    // readable answer, and a later one was answered 214 or 202: that answer may be about the
    // attempt the PAC took, this send's own request.
    bool propia = false;
    // The send's turn was found gone: nothing more of it was written (OtraEstacion once its
    // request was out, NoEnviada before).
    bool sinTurno = false;
    bool enProceso() const {
        return codigo == QStringLiteral("211") || codigo == QStringLiteral("214");
    }
};

// Why the document may not go to a PAC: it has no UUID, or its stamping is pending at a PAC.
// Empty when it may; a database failure is named as well.
QString MotivoSinEnvio(platform::db::Connection& db, const QString& serie, long long folio);

// The PAC a cancellation goes to: the first of the active list.
QString PacPrincipalCancelacion(platform::db::Connection& db);

// Why this session cannot open what a request to `pac` needs: the series' signing material
// (MaterialIlegible, from where that PAC's client takes it), or its PAC password: ATEB's of the
// company, DFACTURE's and PRODIGIA's of this user's settings. Empty when it can; every other fault
// is told where the request is made.
QString MotivoSinMaterial(platform::db::Connection& db, const QString& serie, const QString& pac);

// An earlier request of the document whose answer is outstanding (the unanswered mark), settled
// by the SAT's status before another request is sent, as the start-up settling does.
struct SolicitudPendiente {
    enum class Estado {
        SinPendiente,  // no mark: the send goes ahead
        Cancelada,     // the SAT cancelled the document: settled with the earlier request's row
        EnProceso,     // the earlier request is in process: nothing is sent
        NoVista,       // the SAT shows it live with no cancellation: the send goes ahead
        SinConsulta,   // the SAT could not be asked: nothing is sent until it answers
        Error,         // its answer could not be stored: nothing is sent, the reason in `texto`
    };
    Estado estado = Estado::SinPendiente;
    QString texto;  // for EnProceso, SinConsulta and Error, the one box
    Cajas cajas;    // what happened beside the answer, shown first
};
// With `turno` (the send's), its status query stores under it, as ConsultaSat.
SolicitudPendiente AsientaSolicitudPendiente(platform::db::Connection& db, const QString& serie,
                                             long long folio, const stamping::Espera& espera,
                                             const platform::db::ItemLock* turno = nullptr);

// Cancels the document of `tabla` ("NOMINAS") through the principal PAC, its addresses from its
// PACS row (URLSOAPCAN, URLPOSTCAN) or else from the settings, then asks the SAT for its status,
// answered, refused or not (an earlier request may be in process). A refusal while an earlier
// request is open (in process, or marked) leaves its code, acknowledgement and mark. Nothing is
// sent for a document MotivoSinEnvio refuses or a PAC without addresses. ATEB signs the request
// written at `rutaSolicitud` first. While a request is out the document carries the unanswered
// mark; an answer clears it. Shows nothing: the outcome and its text come back. Its requests wait
// under `espera` (stamping::EsperaEn). With `turno` (the document's cancellation turn the send
// holds), every write asks it inside its own transaction: a send that finds it gone sends
// nothing, or once its request is out stores nothing more and keeps the PAC's answer in a file.
ResultadoCancelacion CancelaMultiPac(platform::db::Connection& db, const QString& rutaSolicitud,
                                     const QString& serie, long long folio, const QString& tabla,
                                     const stamping::Espera& espera,
                                     const platform::db::ItemLock* turno = nullptr);

}  // namespace cancellation
