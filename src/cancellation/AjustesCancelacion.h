// The cancellation's settings (section VELSARIO): the SAT status service, ATEB's cancellation
// service, and how often an unanswered request is sent again.
#pragma once

#include <QString>
#include <functional>

namespace cancellation {

// The SAT's CFDI status service and the SOAP action of its Consulta.
inline const QString kAjusteSatConsulta = QStringLiteral("SatConsultaDireccion");
inline const QString kSatConsultaOmision =
    QStringLiteral("https://consultaqr.facturaelectronica.sat.gob.mx/ConsultaCFDIService.svc?wsdl");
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
// The last of a request's failed attempts: whether the PAC answered at all (and its HTTP status)
// and what went wrong, in the operator's words.
struct UltimoIntento {
    bool respondio = false;
    int http = 0;
    QString detalle;
};
// What is shown when a PAC gave no usable answer after every attempt: that it did not answer, or
// that it answered with an error page, or with an answer that does not say how the request went.
QString TextoSinRespuesta(const QString& pac, const QString& documento,
                          const UltimoIntento& ultimo);

}  // namespace cancellation
