// Sending a cancellation request under the document's turn.
#include "cancellation/EnvioSolicitud.h"

#include <QDir>

#include "cancellation/ConsultaEstatusSAT.h"
#include "platform/DbLock.h"

namespace cancellation {

EnvioSolicitud EnviaSolicitud(platform::db::Connection& db, const DatosSolicitud& datos,
                              const QString& tabla, const stamping::Espera& espera,
                              const AntesDeEnviar& antes) {
    using E = EnvioSolicitud::Estado;
    EnvioSolicitud e;
    const QString& serie = datos.serie;
    const long long folio = datos.folio;
    const QString documento = serie + QString::number(folio);
    const auto termina = [&](E estado, const QString& texto = {}) {
        e.estado = estado;
        e.texto = texto;
        return e;
    };
    // Series compare case-blind in the database: one document, one turn.
    platform::db::ItemLock turno(db, QStringLiteral("cancelacion"),
                                 serie.trimmed().toUpper() + u':' + QString::number(folio));
    if (!turno.tryLock()) {
        if (turno.heldElsewhere())
            return termina(E::OtraEstacion,
                           QStringLiteral("Otra estación está cancelando el documento %1 en este "
                                          "momento; desde esta no se envió ni se registró nada.")
                               .arg(documento));
        return termina(E::Error,
                       QStringLiteral("No se pudo tomar el turno de cancelación del documento "
                                      "%1: %2")
                           .arg(documento, turno.error()));
    }

    // A cancellation stored (201, 202) but never settled (CANCELADA unset): the SAT says whether
    // it holds, and nothing is sent either way.
    QString problema;
    const auto sinAsentar = CancelacionSinAsentar(db, serie, folio, &problema);
    if (!sinAsentar) return termina(E::Error, problema);
    if (*sinAsentar) {
        const auto antes = CodigoCancelacion(db, serie, folio, &problema);
        if (!antes) return termina(E::Error, problema);
        const EstatusSat sat = ConsultaSat(db, serie, folio, espera, &turno);
        e.cajas = sat.cajas;
        if (!sat.aviso.isEmpty()) AgregaCaja(e.cajas, sat.aviso, Tono::Aviso);
        if (sat.sinTurno)
            return termina(E::Error, TurnoPerdido(serie, folio) +
                                         QStringLiteral(" No se registró ni se envió nada."));
        if (sat.resultado == EstatusSat::Resultado::NoGuardado) return termina(E::Error, sat.texto);
        const auto codigo = CodigoCancelacion(db, serie, folio, &problema);
        const auto cancelado = DocumentoCancelado(db, serie, folio, &problema);
        const auto pendiente = CancelacionSinAsentar(db, serie, folio, &problema);
        if (!codigo || !cancelado || !pendiente) return termina(E::Error, problema);
        if (*cancelado && !*pendiente) return termina(E::YaCancelada);
        if (sat.resultado != EstatusSat::Resultado::Guardado) {
            QString texto = QStringLiteral(
                                "La cancelación del documento %1 está registrada (código %2) "
                                "pero no asentada, y no se pudo consultar al SAT; no se envió "
                                "otra solicitud.")
                                .arg(documento, *antes);
            if (!sat.texto.isEmpty()) texto += u'\n' + sat.texto;
            return termina(E::SinSat, texto);
        }
        // Only the SAT's "En proceso" moves the code (to 211), as its rules say.
        const QString queda =
            *codigo == *antes
                ? QStringLiteral("no se cambió nada ni se envió otra solicitud.")
                : QStringLiteral("su código queda en %1 y no se envió otra solicitud.")
                      .arg(codigo->isEmpty() ? QStringLiteral("blanco") : *codigo);
        return termina(
            E::SatNoCancelado,
            QStringLiteral("La cancelación del documento %1 está registrada (código %2), pero el "
                           "SAT lo reporta %3%4: %5")
                .arg(documento, *antes,
                     sat.estado.isEmpty() ? QStringLiteral("sin estado") : sat.estado,
                     sat.estatusCancelacion.isEmpty()
                         ? QString()
                         : QStringLiteral(" (estado de cancelación: %1)")
                               .arg(sat.estatusCancelacion),
                     queda));
    }

    using P = SolicitudPendiente::Estado;
    const auto previa = AsientaSolicitudPendiente(db, serie, folio, espera, &turno);
    e.cajas = previa.cajas;
    switch (previa.estado) {
        case P::Error:
            return termina(E::Error, previa.texto);
        case P::Cancelada:
            return termina(E::YaCancelada);
        case P::EnProceso:
            return termina(E::EnProceso, previa.texto);
        case P::SinConsulta:
            return termina(E::SinSat, previa.texto);
        case P::SinPendiente:
        case P::NoVista:
            break;
    }
    // Material this session cannot open stops the send before its row: no request that cannot
    // go out is recorded. The boxes of the settling stay, to be shown first.
    const QString pac = PacPrincipalCancelacion(db);
    if (const QString motivo = MotivoSinMaterial(db, serie, pac); !motivo.isEmpty())
        return termina(E::Error,
                       motivo + QStringLiteral("\nNo se registró ni se envió la solicitud de "
                                               "cancelación del documento %1.")
                                    .arg(documento));
    const Cajas previas = std::move(e.cajas);
    e.cajas.clear();
    if (antes && !antes(previas, pac)) return termina(E::Desistida);

    // Written only when the store, read in the same transaction, does not say cancelled.
    const auto registro = RegistraSolicitud(db, datos, &turno);
    using R = RegistroSolicitud::Estado;
    if (registro.estado == R::Error) return termina(E::Error, registro.error);
    if (registro.estado == R::YaCancelada) return termina(E::YaCancelada);
    // The row as it was before this request, with the reason when it could not be put back.
    const auto devuelve = [&] {
        QString error;
        if (RestauraSolicitud(db, serie, folio, registro.anterior, &error, &turno))
            return QString();
        return QStringLiteral(
                   "\nNo se pudo conservar en la solicitud el motivo de la cancelación "
                   "anterior: ") +
               error;
    };

    auto c = db.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie});
    QString ruta;
    if (c.ok() && c.next()) ruta = c.text(0).trimmed();
    const QString falla =
        !c.ok() ? c.error()
        : ruta.isEmpty()
            ? QStringLiteral("La serie %1 no tiene carpeta de salida (RUTA).").arg(serie)
            : QString();
    c = platform::db::Cursor();
    if (!falla.isEmpty()) return termina(E::Error, falla + devuelve());
    ruta = QDir(ruta).filePath(QStringLiteral("CancelXML") + serie + QString::number(folio) +
                               QStringLiteral(".xml"));

    e.resultado = CancelaMultiPac(db, ruta, serie, folio, tabla, espera, &turno);
    auto& r = e.resultado;
    e.estado = E::Enviada;
    // The turn lost once the request was out: the row is the business of the workstation that
    // holds it now. An answer that took nothing puts back only a row still exactly this send's.
    if (r.sinTurno) {
        if (r.entrega == Entrega::Respondida && !r.tomada) {
            QString error;
            const auto puesta = RestauraSolicitudPropia(db, datos, registro.anterior, &error);
            if (!puesta)
                r.texto += QStringLiteral(
                               "\nNo se pudo devolver a la solicitud del documento lo que "
                               "registraba antes de este envío: ") +
                           error;
            else if (*puesta)
                r.texto += QStringLiteral(
                    "\nLa solicitud del documento vuelve a ser la registrada antes de este "
                    "envío.");
        }
        return e;
    }
    // Never sent, refused, already in process or "already cancelled" (another request was taken
    // first): the row goes on naming the request the SAT may hold, even where nothing looked open
    // (the SAT's status may still show an earlier refusal). A request whose own answer was lost
    // may be the one the SAT took, and so may an earlier attempt of this send: its row stays.
    const bool noTomada =
        r.entrega == Entrega::NoEnviada || (r.entrega == Entrega::Respondida && !r.tomada);
    if ((r.codigo == QStringLiteral("202") && !r.propia) || noTomada) r.texto += devuelve();
    return e;
}

}  // namespace cancellation
