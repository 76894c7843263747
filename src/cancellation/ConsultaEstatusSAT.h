// The SAT's CFDI status service: the state of one stamped document, brought into its stored
// cancellation code and CANCELADA flag.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace cancellation {

// The total as the printed expression carries it ("#################0.00####": 1500 gives
// "1500.00", 12.3456789 gives "12.345679").
QString TotalExpresion(const platform::Decimal& total);
// "?re=" issuer "&rr=" receiver "&tt=" total "&id=" UUID.
QString ExpresionImpresa(const QString& re, const QString& rr, const platform::Decimal& total,
                         const QString& uuid);

// Asks the service (setting SatConsultaDireccion) for the document's state. "PASIVA" shows the
// answer; any other mode ("MASIVO") only failures. True when an answer was processed; False when
// the document's data was not found (nothing sent) or the service gave no answer after the
// bounded attempts (nothing stored, the failure shown).
bool ConsultaEstatusSAT(platform::db::Connection& db, const QString& serie, long long folio,
                        const QString& modo);

}  // namespace cancellation
