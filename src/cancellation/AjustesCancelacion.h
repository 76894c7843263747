// The cancellation's settings (section VELSARIO): the SAT status service, ATEB's cancellation
// service, and how often an unanswered request is sent again.
#pragma once

#include <QString>
#include <functional>

namespace cancellation {

// The SAT's CFDI status service and the SOAP action of its Consulta.
inline const QString kAjusteSatConsulta = QStringLiteral("SatConsultaDireccion");
inline const QString kSatConsultaOmision = QStringLiteral(
    "https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc?wsdl");
inline const QString kAccionConsultaSat =
    QStringLiteral("http://tempuri.org/IConsultaCFDIService/Consulta");

// ATEB's cancellation namespace (the envelope's, and the SOAP action's start when PACS has
// none) and its address when PACS has none.
inline const QString kAjusteAtebEspacioCancelacion = QStringLiteral("AtebEspacioCancelacion");
inline const QString kAjusteAtebDireccionCancelacion = QStringLiteral("AtebDireccionCancelacion");

// How many times a request that got no usable answer is sent in all, and the pause between two
// sends, in milliseconds.
inline const QString kAjusteIntentos = QStringLiteral("CancelacionIntentos");
inline const QString kAjustePausa = QStringLiteral("CancelacionPausaMs");
int IntentosCancelacion();  // 3 unless set (at least 1)
int PausaCancelacionMs();   // 2000 unless set

// Runs `intento` until it gives true, at most IntentosCancelacion() times, pausing between two
// runs; whether one gave true.
bool RepiteAcotado(const std::function<bool()>& intento);
// What is shown when a PAC gave no answer after every attempt; `ultimo` is the last failure.
QString TextoSinRespuesta(const QString& pac, const QString& documento, const QString& ultimo);

}  // namespace cancellation
