// The SAT's CFDI status service: the state of one stamped document, brought into its stored
// cancellation code and CANCELADA flag.
#pragma once

#include <QString>

#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "platform/DbLock.h"
#include "platform/Decimal.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// The total as the printed expression carries it ("#################0.00####": 1500 gives
// "1500.00", 12.3456789 gives "12.345679").
QString TotalExpresion(const platform::Decimal& total);
// "?re=" issuer "&rr=" receiver "&tt=" total "&id=" UUID.
QString ExpresionImpresa(const QString& re, const QString& rr, const platform::Decimal& total,
                         const QString& uuid);

// What the SAT's status service said of one document, and what became of it.
struct EstatusSat {
    enum class Resultado {
        SinDatos,      // the document's data was not found: nothing sent
        SinRespuesta,  // no answer after the bounded attempts: nothing stored
        Ilegible,      // an answer that could not be read: nothing stored
        NoExitosa,     // the service's own failure code: nothing stored
        NoGuardado,    // answered, but its rules could not be stored: nothing stored
        Guardado,      // answered and its rules stored
    };
    Resultado resultado = Resultado::SinDatos;
    QString uuid, codigoEstatus, estado, esCancelable, estatusCancelacion;
    QString texto;    // what went wrong, said for the operator; empty when all went well
    QString aviso;    // a note beside a stored answer (an acknowledgement that could not be had)
    QString mensaje;  // "Sin conexión a internet" when no answer came
    Cajas cajas;      // the boxes for the window, in order
    // Asked under a cancellation turn that was no longer this connection's when the answer was
    // to be stored: nothing stored (resultado NoGuardado), or, once the rules were stored,
    // DFACTURE's acknowledgement not fetched or not stored.
    bool sinTurno = false;
    bool respondio() const {
        return resultado != Resultado::SinDatos && resultado != Resultado::SinRespuesta;
    }
};

// Asks the service (setting SatConsultaDireccion) for the document's state and, on a readable
// success, applies the three rules in one transaction, all or nothing. "Cancelado" settles a
// document whatever code it holds but 201, 202 and an unmarked Null (a refusal of a later request
// included); a 201 or 202 without CANCELADA gets the flag, its code kept. A document marked with an
// unanswered cancellation request keeps its mark on "Vigente" without a cancellation status (the
// service lags) while its request (CANCELACION.CUANDO) is within the receiver's 72 hours, and
// loses it when the answer shows the outcome, says "No cancelable", or still says that past the
// term; a document in process keeps its code on that answer within the term. A document that
// stands cancelled while DFACTURE is the principal PAC gets its acknowledgement fetched and
// stored whenever it is missing. Its boxes hold only what happened beside the answer (an
// acknowledgement file that could not be written). Its requests wait under `espera`
// (stamping::EsperaEn). With `turno` (a send's own query), the document's cancellation turn must
// still be this connection's inside each transaction that stores.
EstatusSat ConsultaSat(platform::db::Connection& db, const QString& serie, long long folio,
                       const stamping::Espera& espera,
                       const platform::db::ItemLock* turno = nullptr);

// ConsultaSat with the boxes a window shows after it: "PASIVA" the answer; any mode the failures.
// respondio() tells whether an answer came (whatever it said): not when the document's data was
// not found (nothing sent) or the service gave no answer after the bounded attempts (nothing
// stored).
[[nodiscard]] EstatusSat ConsultaEstatusSAT(platform::db::Connection& db, const QString& serie,
                                            long long folio, const QString& modo,
                                            const stamping::Espera& espera);

}  // namespace cancellation
