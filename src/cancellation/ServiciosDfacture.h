// DFACTURE's services for the company as the receiver of other issuers' CFDI: the cancellation
// requests waiting for its answer, its acceptance or rejection, the documents related to a UUID,
// and the reading of a status answer.
#pragma once

#include <QString>

#include "cancellation/Resultado.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// Whether `operacion` can be sent: DFACTURE configured and, with `conMaterial`, the company's
// signing material (MaterialFirmaSucursal) readable and opening with its password: Hecho, else
// the box that says why not.
ResultadoServicio DfactureListo(platform::db::Connection& db, const QString& operacion,
                                bool conMaterial);

// ConsultarPendientesCFDI for the receiver RFC: code 1100 lists each UUID not listed yet in
// PPENDIENTES. Hecho once answered; NoEnviado for an empty RFC or DFACTURE not configured (said),
// SinRespuesta when no answer came after the bounded attempts. Shows nothing: the boxes come back.
ResultadoServicio ConsultaPendientesDfacture(platform::db::Connection& db,
                                             const QString& rfcReceptor,
                                             const stamping::Espera& espera);

// AceptacionRechazoCFDI of one UUID ("ACEPTACION" or "RECHAZO", any case) with the company's
// material (MaterialFirmaSucursal): code 1000 records each answered item in ARECHAZO and takes it
// off PPENDIENTES. Hecho once answered.
ResultadoServicio AceptacionRechazoDfacture(platform::db::Connection& db, const QString& rfc,
                                            const QString& uuid, const QString& tipo,
                                            const stamping::Espera& espera);

// ConsultarRelacionadosCFDI, sent once: code 2000 replaces CRELACIONADO with the UUID's children
// ("HIJO") and parents ("PADRE"); Hecho only then. An answer carries its HTTP status, and the
// text of a code that says there is nothing (2001, 2002, 1101) as its message and box.
ResultadoServicio ConsultaRelacionadosDfacture(platform::db::Connection& db, const QString& rfc,
                                               const QString& uuid, const stamping::Espera& espera);

// Reads an answer of ConsultarEstatusCFDI for the document (`descripcion` names it in the boxes):
// "Cancelado" over a code in process fetches and keeps the acknowledgement and marks the
// document cancelled; "Vigente" over "211" not in process clears the code. "PASIVA" reports every
// outcome, another mode only failures. Hecho unless the answer is not XML.
ResultadoServicio ProcesaEstatusDfacture(platform::db::Connection& db, const QByteArray& respuesta,
                                         const QString& descripcion, const QString& serie,
                                         long long folio, const QString& modo,
                                         const stamping::Espera& espera);

}  // namespace cancellation
