// One send of a cancellation request as the request form starts it: under the document's
// cancellation turn, the earlier request settled first, the row recorded, the request dispatched
// and the row put back when this request did not replace the one the SAT holds.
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
        Enviada,       // dispatched: its outcome in `resultado`
        OtraEstacion,  // another workstation is cancelling the document: nothing sent or written
        YaCancelada,   // the document stands cancelled: nothing sent
        EnProceso,     // the earlier request is in process: nothing sent
        SinSat,        // the earlier request's answer is outstanding and the SAT could not be
                       // asked: nothing sent
        Desistida,     // the operator declined before anything was recorded
        Error,         // the reason in `texto`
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
// a workstation that finds it taken is told so. A request over an earlier open one (in process,
// or its answer outstanding) that the PAC refused, answered "already in process", or that
// stopped before it went out leaves the row's reason, substitute, who, when and where as they
// were, and so does one answered "already cancelled".
EnvioSolicitud EnviaSolicitud(platform::db::Connection& db, const DatosSolicitud& datos,
                              const QString& tabla, const stamping::Espera& espera,
                              const AntesDeEnviar& antes);

}  // namespace cancellation
