// Dispatching a cancellation to the principal PAC.
#include "cancellation/CancelaMultiPac.h"

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/CancelaProdigia.h"
#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/TablaDocumento.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/Prompt.h"
#include "shell/ModEstandarBorraNomina.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"

namespace cancellation {

namespace {

using platform::Icon;

void avisa(const QString& texto) {
    platform::prompt().message(texto, QStringLiteral("VELSARIO"), Icon::Critical);
}

}  // namespace

QString MotivoSinEnvio(platform::db::Connection& db, const QString& serie, long long folio) {
    const QString documento = serie + QString::number(folio);
    auto c = db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) return c.error();
    const QString uuid = c.next() ? c.text(0).trimmed() : QString();
    c = platform::db::Cursor();
    QString error;
    const auto pac = ModEstandar::PacPendiente(db, serie, folio, &error);
    if (!error.isEmpty()) return error;
    if (pac)
        return QStringLiteral("El documento %1 está pendiente de timbrar en el PAC %2: no tiene Folio "
                              "Fiscal (UUID) que cancelar. Consulte primero su timbrado.")
            .arg(documento, pac->isEmpty() ? QStringLiteral("que lo recibió") : *pac);
    if (uuid.isEmpty())
        return QStringLiteral("El documento %1 no cuenta con un Folio Fiscal (UUID); no se puede enviar "
                              "a cancelar al SAT.")
            .arg(documento);
    return {};
}

ResultadoCancelacion CancelaMultiPac(platform::db::Connection& db, const QString& rutaSolicitud,
                                     const QString& serie, long long folio, const QString& tabla) {
    ResultadoCancelacion r;
    if (!TablaValida(tabla)) {
        avisa(QStringLiteral("La tabla de documentos \"%1\" no es válida.").arg(tabla));
        return r;
    }
    if (const QString motivo = MotivoSinEnvio(db, serie, folio); !motivo.isEmpty()) {
        avisa(motivo);
        return r;
    }
    stamping::CargaPacsActivos(db);
    const QString pac = stamping::ListaPacsActivos.value(0);
    QString soapAction, endpoint;
    {
        auto c = db.query(QStringLiteral("SELECT URLSOAPCAN, URLPOSTCAN FROM PACS WHERE PAC = ? LIMIT 1"), {pac});
        if (c.ok() && c.next()) {
            soapAction = c.text(0).trimmed();
            endpoint = c.text(1).trimmed();
        }
    }

    bool consulta = false;
    if (pac == QStringLiteral("ATEB")) {
        DireccionAteb d;
        d.espacio = stamping::AjusteTexto(kAjusteAtebEspacioCancelacion);
        d.endpoint = endpoint.isEmpty() ? stamping::AjusteTexto(kAjusteAtebDireccionCancelacion) : endpoint;
        d.soapAction = soapAction.isEmpty() && !d.espacio.isEmpty()
                           ? d.espacio + QStringLiteral("/CancelaCFDIs")
                           : soapAction;
        if (d.espacio.isEmpty() || d.endpoint.isEmpty() || d.soapAction.isEmpty()) {
            avisa(QStringLiteral("El PAC ATEB no tiene configurada su dirección de cancelación (%1 y %2); "
                                 "no se envió la cancelación.")
                      .arg(kAjusteAtebEspacioCancelacion, kAjusteAtebDireccionCancelacion));
            return r;
        }
        const auto solicitud = GeneraXMLCancelacionFirmado(db, serie, folio, tabla);
        if (!solicitud.ok) return r;
        CancelaCFDIAteb(db, solicitud.ruta, solicitud.carpeta, serie, folio, d);
        consulta = true;
    } else if (pac == QStringLiteral("DFACTURE")) {
        consulta = CancelaCFDIDfacture(db, rutaSolicitud, serie, folio, tabla, soapAction, endpoint);
    } else if (pac == QStringLiteral("PRODIGIA")) {
        CancelaProdigia(db, rutaSolicitud, serie, folio, endpoint);
        consulta = true;
    } else {
        avisa(QStringLiteral("No hay un PAC activo para cancelar el documento."));
        return r;
    }
    if (!consulta) return r;
    ConsultaEstatusSAT(db, serie, folio, QStringLiteral("MASIVO"));

    auto c = db.query(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = ? "
                                     "AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) {
        avisa(c.error());
        return r;
    }
    if (c.next()) r.codigo = c.text(0);
    c = platform::db::Cursor();
    if (r.codigo == QStringLiteral("201") || r.codigo == QStringLiteral("202")) {
        if (!db.exec(QStringLiteral("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                     {serie, folio})) {
            avisa(db.lastError());
            return r;
        }
        r.cancelada = true;
    }
    return r;
}

}  // namespace cancellation
