// The mark of a document whose cancellation request got no answer from its PAC.
#pragma once

#include "platform/Db.h"

namespace schema {

// DATOSELECTRONICA.CANCELACIONSINRESPUESTA (1 = a cancellation request may have reached the SAT
// without its answer reaching us). Added while missing; a database that has it is left alone.
void AgregaMarcaCancelacionSinRespuesta(platform::db::Connection& db);

}  // namespace schema
