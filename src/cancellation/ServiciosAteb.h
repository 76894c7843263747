// ATEB's services for the company as a receiver: the documents related to a UUID (a signed
// PeticionConsultaRelacionados) and the cancellation requests pending for its RFC.
#pragma once

#include <QString>

#include "cancellation/XML_MakeSig.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

// ATEB's cancellation services address (".../CancelacionServices/CancelacionServices.asmx") and
// the RFC of the PAC that forwards the query.
inline const QString kAjusteAtebServiciosCancelacion =
    QStringLiteral("AtebDireccionServiciosCancelacion");
inline const QString kAjusteRfcPacEnviaSolicitud = QStringLiteral("RfcPacEnviaSolicitud");

// Signs the query of the documents related to `uuid` with the company's material
// (MaterialFirmaSucursal) and writes it as RUTA + "Rel" + nombre1 + nombre2 + ".xml". A UUID
// that does not have the SAT's form is refused, nothing written; the result's boxes say why.
SolicitudFirmada GeneraXMLConsultaRelacionadosFirmado(platform::db::Connection& db,
                                                      const QString& nombre1, long long nombre2,
                                                      const QString& uuid);

// ConsultaRelacionados, sent once with the signed request (deleted afterwards): clave 2000
// replaces CRELACIONADO with the children and parents; the answer's acknowledgement is kept as
// `carpeta` + "RelAcuse" + uuid + ".xml". Hecho only for 2000; ATEB's refusal is the message of
// a Respondido result, with no box. Shows nothing: the boxes come back.
ResultadoServicio ConsultaRelacionadosAteb(platform::db::Connection& db,
                                           const SolicitudFirmada& solicitud, const QString& uuid,
                                           const stamping::Espera& espera);

// PeticionesPendientes for the receiver RFC, sent once: CodEstatus 1100 replaces PPENDIENTES and
// keeps the acknowledgement as the branch folder's "PPendAcusePP0.xml". Hecho when an answer came.
ResultadoServicio PeticionesPendientesAteb(platform::db::Connection& db, const QString& rfcReceptor,
                                           const stamping::Espera& espera);

}  // namespace cancellation
