// The SAT status query and the rules that settle the stored code from its answer.
#include "cancellation/ConsultaEstatusSAT.h"

#include <cstdlib>
#include <optional>
#include <pugixml.hpp>
#include <sstream>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/SolicitudCancelacion.h"
#include "cancellation/XML_MakeSig.h"
#include "cfdi/NombreArchivo.h"
#include "cfdi/TotalesRecibo.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/Mod_MultiPac.h"

namespace cancellation {

namespace {

const char* const kRuta = "/s:Envelope/s:Body/ConsultaResponse/ConsultaResult/";
const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");

QString campo(const pugi::xml_document& d, const char* nombre) {
    return QString::fromUtf8(
        d.first_element_by_path((QByteArray(kRuta) + nombre).constData()).text().get());
}

// The code to both tables and the flag to the document's.
bool registra(platform::db::Connection& db, const QString& serie, long long folio,
              const QString& codigo, int cancelada) {
    return db.exec(
               QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = ? "
                              "AND FOLIO = ?"),
               {codigo, serie, folio}) &&
           db.exec(
               QStringLiteral("UPDATE CANCELACION SET CODIGOCANCELACION = ? WHERE SERIE = ? AND "
                              "FOLIO = ?"),
               {codigo, serie, folio}) &&
           db.exec(QStringLiteral("UPDATE NOMINAS SET CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"),
                   {cancelada, serie, folio});
}

// How long the receiver has to answer a request: while the last request is younger, a "Vigente"
// without a cancellation status is the service lagging, not a refusal.
constexpr qint64 kPlazoReceptorSegundos = 72 * 3600;

// Whether the document's last cancellation request (its CANCELACION row's time) is within the
// receiver's term; nullopt for a request without a time.
std::optional<bool> solicitudReciente(platform::db::Connection& db, const QString& serie,
                                      long long folio) {
    auto c =
        db.query(QStringLiteral("SELECT CUANDO FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    if (!c.next() || c.isNull(QStringLiteral("CUANDO"))) return std::nullopt;
    const QDateTime cuando = c.dateTime(QStringLiteral("CUANDO"));
    if (!cuando.isValid()) return std::nullopt;
    // A time ahead of the clock counts alike, so that a wrong clock cannot hold it in process for
    // good.
    return std::llabs(cuando.secsTo(platform::Clock::now())) < kPlazoReceptorSegundos;
}

// The three rules, each on the code stored before the answer (a later one overwrites), and the
// unanswered-request mark, in one transaction. Empty when stored; else the reason, nothing kept.
// `quedaCancelado` tells whether the document stands cancelled afterwards (its code 201 or 202).
QString aplicaReglas(platform::db::Connection& db, const QString& serie, long long folio,
                     const EstatusSat& r, bool* quedaCancelado, const platform::db::ItemLock* turno,
                     bool* sinTurno) {
    *quedaCancelado = false;
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return db.lastError();
    if (turno && !turno->held()) {
        *sinTurno = true;
        return TurnoPerdido(serie, folio);
    }
    auto c = db.query(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = "
                                     "? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) return c.error();
    if (!c.next()) return {};
    const bool nulo = c.isNull(QStringLiteral("CODIGOCANCELACION"));
    const QString guardado = c.text(0);
    c = platform::db::Cursor();
    const bool enProceso =
        !nulo && (guardado == QStringLiteral("211") || guardado == QStringLiteral("214"));
    const bool cancelado = r.estado == QStringLiteral("Cancelado");
    const bool procesando = r.estatusCancelacion == QStringLiteral("En proceso");
    // "Vigente" with no cancellation status may only mean the service has not seen the request yet.
    const bool desfasado = r.estado == QStringLiteral("Vigente") && r.estatusCancelacion.isEmpty();
    const std::optional<bool> reciente =
        desfasado ? solicitudReciente(db, serie, folio) : std::optional<bool>();
    // A request the receiver may still answer stays in process; past the term (or without a
    // time) the rule applies.
    const bool aTiempo = enProceso && reciente.value_or(false);
    // An unanswered request stays in doubt while the SAT may not have seen it yet; a document the
    // SAT will not cancel, or one still in force past the request's term, has no doubt left. A
    // request without a time keeps it: its term cannot be told.
    const bool marcaInicial = TieneMarcaSinRespuesta(db, serie, folio);
    const bool sinSalida =
        r.esCancelable == QStringLiteral("No cancelable") && !cancelado && !procesando;
    const bool vencida = desfasado && reciente.has_value() && !*reciente;
    const bool marca = marcaInicial && !sinSalida && !vencida;
    bool ok = true;
    QString queda = nulo ? QString() : guardado;
    // The SAT's "Cancelado" is final over whatever a refusal or a failed send left; a document
    // already settled (201, 202) and one never sent (Null, unmarked) stay as they are.
    const bool asentado = guardado == QStringLiteral("201") || guardado == QStringLiteral("202");
    if (cancelado && ((!nulo && !asentado) || marca)) {
        ok = registra(db, serie, folio, QStringLiteral("201"), 1);
        queda = QStringLiteral("201");
    } else if (cancelado && asentado) {
        // A send cut short after storing its 201 or 202 left the flag unset: the SAT's word
        // completes it, the stored code kept.
        auto n = db.query(QStringLiteral("SELECT COALESCE(CANCELADA, 0) FROM NOMINAS WHERE SERIE = "
                                         "? AND FOLIO = ?"),
                          {serie, folio});
        if (!n.ok()) return n.error();
        const bool sinBandera = n.next() && n.integer(0) == 0;
        n = platform::db::Cursor();
        if (sinBandera) ok = registra(db, serie, folio, guardado, 1);
    }
    if (ok && enProceso && r.estado == QStringLiteral("Vigente") && !procesando &&
        !(marca && desfasado) && !aTiempo) {
        ok = registra(db, serie, folio, QStringLiteral(""), 0);
        queda.clear();
    }
    if (ok && procesando) {
        ok = registra(db, serie, folio, QStringLiteral("211"), 0);
        queda = QStringLiteral("211");
    }
    if (ok && marcaInicial && (cancelado || !r.estatusCancelacion.isEmpty() || !marca))
        ok = PonMarcaSinRespuesta(db, serie, folio, false, nullptr);
    if (!ok || !tx.commitDurable())
        return db.lastError().isEmpty() ? QStringLiteral("la transacción no se pudo confirmar")
                                        : db.lastError();
    *quedaCancelado = queda == QStringLiteral("201") || queda == QStringLiteral("202");
    return {};
}

}  // namespace

QString TotalExpresion(const platform::Decimal& total) {
    return platform::formatNumber(total, QStringLiteral("#################0.00####"));
}

QString ExpresionImpresa(const QString& re, const QString& rr, const platform::Decimal& total,
                         const QString& uuid) {
    return QStringLiteral("?re=") + re + QStringLiteral("&rr=") + rr + QStringLiteral("&tt=") +
           TotalExpresion(total) + QStringLiteral("&id=") + uuid;
}

EstatusSat ConsultaSat(platform::db::Connection& db, const QString& serie, long long folio,
                       const stamping::Espera& espera, const platform::db::ItemLock* turno) {
    using R = EstatusSat::Resultado;
    EstatusSat e;
    // The series must be registered as it is written.
    auto s = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!s.ok() || !s.next() || s.text(0) != serie) {
        e.texto = s.ok() ? QStringLiteral(
                               "La serie %1 no está registrada; no se consultó el estatus "
                               "del documento en el SAT.")
                               .arg(serie)
                         : s.error();
        return e;
    }
    s = platform::db::Cursor();
    auto c = db.query(
        QStringLiteral("SELECT V.RFC, F.RFC, D.CADENAORIG, D.UUID FROM VARSIS V, NOMINAS F "
                       "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE "
                       "= F.SERIE WHERE F.FOLIO = ? AND F.SERIE = ?"),
        {folio, serie});
    if (!c.ok()) {
        e.texto = c.error();
        return e;
    }
    if (!c.next()) return e;
    e.uuid = c.text(3);
    const QString emisor = c.text(0), receptor = c.text(1), cadena = c.text(2);
    c = platform::db::Cursor();
    // The SAT finds the document by what was stamped: the receiver's RFC as sealed and the
    // sealed total.
    const auto total = cfdi::TotalSellado(db, serie, folio, &e.texto, cadena);
    if (!total) return e;
    const QString expresion = ExpresionImpresa(emisor, cfdi::RfcSellado(receptor), *total, e.uuid);

    pugi::xml_document peticion;
    auto sobre = peticion.append_child("s:Envelope");
    sobre.append_attribute("xmlns:s") = "http://schemas.xmlsoap.org/soap/envelope/";
    sobre.append_child("s:Header");
    auto consulta = sobre.append_child("s:Body").append_child("Consulta");
    consulta.append_attribute("xmlns") = "http://tempuri.org/";
    consulta.append_child("expresionImpresa").text().set(expresion.toUtf8().constData());
    std::ostringstream texto;
    peticion.save(texto, "", pugi::format_raw);

    const QString direccion = stamping::AjusteTexto(kAjusteSatConsulta, kSatConsultaOmision);
    platform::net::Response http;
    const bool respondio = RepiteAcotado([&] {
        http = stamping::EnviaSoap(
            espera, QStringLiteral(" Consultando el estatus en el SAT, espere un momento... "),
            direccion, kAccionConsultaSat, QByteArray::fromStdString(texto.str()));
        return http.answered();
    });
    if (!respondio) {
        e.mensaje = QStringLiteral("Sin conexión a internet");
        e.resultado = R::SinRespuesta;
        e.texto = QStringLiteral("No se pudo consultar el estatus del documento %1%2 en el SAT: %3")
                      .arg(serie)
                      .arg(folio)
                      .arg(http.statusText);
        return e;
    }

    pugi::xml_document d;
    const auto leido = d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
    const auto nodoCodigo =
        d.first_element_by_path((QByteArray(kRuta) + "a:CodigoEstatus").constData());
    if (!leido || !nodoCodigo) {
        // Say which service answered what, so that the operator can tell an outage from a fault.
        e.resultado = R::Ilegible;
        if (http.status < 200 || http.status > 299)
            e.texto = QStringLiteral(
                          "El servicio de estatus del SAT (%1) respondió con una página de error "
                          "(HTTP %2) en lugar del estatus del documento.")
                          .arg(direccion)
                          .arg(http.status);
        else
            e.texto = QStringLiteral(
                          "El servicio de estatus del SAT (%1) respondió HTTP %2 sin una respuesta "
                          "que se pueda leer: %3.")
                          .arg(direccion)
                          .arg(http.status)
                          .arg(!leido ? QStringLiteral("no es XML (%1)")
                                            .arg(QString::fromUtf8(leido.description()))
                                      : QStringLiteral("no trae el estatus del documento"));
        return e;
    }
    e.codigoEstatus = campo(d, "a:CodigoEstatus");
    e.estado = campo(d, "a:Estado");
    e.esCancelable = campo(d, "a:EsCancelable");
    e.estatusCancelacion = campo(d, "a:EstatusCancelacion");
    if (e.codigoEstatus != kExito) {
        e.resultado = R::NoExitosa;
        e.texto = QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ") +
                  e.codigoEstatus;
        return e;
    }
    bool cancelado = false;
    if (const QString error = aplicaReglas(db, serie, folio, e, &cancelado, turno, &e.sinTurno);
        !error.isEmpty()) {
        e.resultado = R::NoGuardado;
        e.texto = QStringLiteral("No se pudo guardar el estatus del SAT del documento %1%2: %3")
                      .arg(serie)
                      .arg(folio)
                      .arg(error);
        return e;
    }
    e.resultado = R::Guardado;
    if (cancelado) {
        // DFACTURE gives the acknowledgement of a cancellation on request, also one it could not
        // give before: asked whenever it is missing.
        stamping::CargaPacsActivos(db);
        QString falla;
        if (stamping::ListaPacsActivos.value(0) == QStringLiteral("DFACTURE") &&
            AcuseFaltante(db, serie, folio) &&
            !CompletaAcuseDfacture(db, serie, folio, &falla, e.cajas, espera, turno) &&
            !falla.isEmpty()) {
            e.sinTurno = turno && !turno->held();
            e.aviso =
                QStringLiteral("No se pudo obtener el acuse de cancelación de DFACTURE: ") + falla;
        }
    }
    return e;
}

EstatusSat ConsultaEstatusSAT(platform::db::Connection& db, const QString& serie, long long folio,
                              const QString& modo, const stamping::Espera& espera) {
    using R = EstatusSat::Resultado;
    EstatusSat e = ConsultaSat(db, serie, folio, espera);
    if (!e.texto.isEmpty()) AgregaCaja(e.cajas, e.texto, Tono::Error);
    if (e.resultado == R::Guardado && modo == QStringLiteral("PASIVA")) {
        QString aviso = QStringLiteral("Comprobante: ") + e.uuid;
        if (!e.estado.isEmpty()) aviso += QStringLiteral("\r\nEstado: ") + e.estado + u'.';
        if (!e.estatusCancelacion.isEmpty())
            aviso += QStringLiteral("\r\nEstado de cancelación: ") + e.estatusCancelacion + u'.';
        if (!e.esCancelable.isEmpty())
            aviso += QStringLiteral("\r\nInformacion del comprobante: ") + e.esCancelable + u'.';
        if (!e.aviso.isEmpty()) aviso += QStringLiteral("\r\n") + e.aviso;
        AgregaCaja(e.cajas, aviso, Tono::Informacion);
    } else if (!e.aviso.isEmpty()) {
        AgregaCaja(e.cajas, e.aviso, Tono::Aviso);
    }
    return e;
}

}  // namespace cancellation
