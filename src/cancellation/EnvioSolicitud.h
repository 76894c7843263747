// One send of a cancellation request as the request form starts it: under the document's
// cancellation turn, the earlier request settled first, the row recorded, the request dispatched
// and the row put back when the PAC did not take this request.
#pragma once

#include <QString>
#include <functional>

#include "cancellation/CancelaMultiPac.h"
#include "cancellation/Resultado.h"
#include "cancellation/SolicitudCancelacion.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

struct EnvioSolicitud {
    enum class Estado {
        Enviada,         // dispatched: its outcome in `resultado`
        OtraEstacion,    // another workstation is cancelling the document: nothing sent or written
        YaCancelada,     // the document stands cancelled: nothing sent
        EnProceso,       // the earlier request is in process: nothing sent
        SinSat,          // the earlier request's answer is outstanding, or a stored cancellation
                         // awaits the SAT's word, and the SAT could not be asked: nothing sent
        SatNoCancelado,  // the stored code says cancelled but the SAT does not: nothing sent
                         // or changed, its answer in `texto`
        Desistida,       // the operator declined before anything was recorded
        Error,           // the reason in `texto`
    };
    Estado estado = Estado::Error;
    QString texto;                   // the one box, for every state but Enviada and Desistida
    Cajas cajas;                     // what happened beside, shown before it
    ResultadoCancelacion resultado;  // for Enviada
};

// Called once the earlier request is settled and the send may go ahead, with the boxes of that
// settling (to show first) and the PAC the request goes to: false stops the send before anything
// is recorded.
using AntesDeEnviar = std::function<bool(const Cajas& cajas, const QString& pac)>;

// Sends the request `datos` for the document of `tabla` ("NOMINAS"). Nobody waits for the turn:
// a workstation that finds it taken is told so. Signing material or a PAC password this session
// cannot open (MotivoSinMaterial) stops it before its row is written, in an Error saying why. A
// document whose stored code says cancelled while CANCELADA is unset gets no request: the SAT is
// asked under the turn and its "Cancelado" sets the flag (YaCancelada); any other answer leaves it
// as it was (SatNoCancelado). A request the PAC did not take (it stopped before it went out, or the
// PAC refused it, answered "already in process" or "already cancelled") leaves the row's reason,
// substitute, QUE, who, when and where as they were, whatever looked open before it: the status
// rules may show a document free while the SAT holds a request. One that was or may have been taken
// keeps its row, and so does the first request of a document; a 214 or 202 after an attempt of this
// send whose answer was lost, with nothing open before, may be about that attempt and keeps it too.
// A send that lost its turn once its request was out puts the row back only while the row is still
// exactly what it wrote.
EnvioSolicitud EnviaSolicitud(platform::db::Connection& db, const DatosSolicitud& datos,
                              const QString& tabla, const stamping::Espera& espera,
                              const AntesDeEnviar& antes);

}  // namespace cancellation
