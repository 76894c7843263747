// The start-up offer's documents and their queries.
#include "documents/ReconsultaCancelaciones.h"

#include <QStringList>
#include <algorithm>

#include "cancellation/ConsultaEstatusSAT.h"
#include "cancellation/SolicitudCancelacion.h"

namespace documents {

// Three reads in turn: the first document whose code is 211 or 214 becomes enProceso; then the
// ones marked unanswered, minus that one; then receipts not cancelled whose trimmed code is 201 or
// 202, minus those already unanswered. Any failed read returns nullopt with that read's error.
std::optional<DocumentosPorConsultar> DocumentosPorReconsultar(platform::db::Connection& db,
                                                               QString* error) {
    DocumentosPorConsultar d;
    auto c =
        db.query(QStringLiteral("SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE "
                                "COALESCE(CODIGOCANCELACION,'') IN ('211','214') LIMIT 1"));
    if (c.next()) d.enProceso = DocumentoEnProceso{c.text(0), c.integer(1), false};
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    // Replaces the spent cursor with an empty one before the next reads.
    c = platform::db::Cursor();
    // On a database without CANCELACIONSINRESPUESTA, sinRespuesta stays empty.
    if (db.columnExists(QStringLiteral("DATOSELECTRONICA"),
                        QStringLiteral("CANCELACIONSINRESPUESTA"))) {
        auto m = db.query(QStringLiteral(
            "SELECT SERIE, FOLIO FROM DATOSELECTRONICA WHERE CANCELACIONSINRESPUESTA = 1 "
            "ORDER BY SERIE, FOLIO"));
        while (m.next()) {
            DocumentoEnProceso doc{m.text(0), m.integer(1), true};
            if (d.enProceso && d.enProceso->serie == doc.serie && d.enProceso->folio == doc.folio)
                continue;
            d.sinRespuesta.push_back(doc);
        }
        if (!m.ok()) {
            if (error) *error = m.error();
            return std::nullopt;
        }
    }
    // A send cut short after storing its 201 or 202 left the document listed as live.
    auto a = db.query(QStringLiteral(
        "SELECT D.SERIE, D.FOLIO FROM DATOSELECTRONICA D INNER JOIN NOMINAS F ON F.SERIE = "
        "D.SERIE AND F.FOLIO = D.FOLIO WHERE RTRIM(LTRIM(COALESCE(D.CODIGOCANCELACION,''))) IN "
        "('201','202') AND COALESCE(F.CANCELADA,0) = 0 ORDER BY D.SERIE, D.FOLIO"));
    while (a.next()) {
        DocumentoEnProceso doc{a.text(0), a.integer(1), false, true};
        // A document both marked unanswered and holding a 201/202 code is offered once, as
        // unanswered; enProceso is not checked here.
        const bool listado = std::any_of(d.sinRespuesta.begin(), d.sinRespuesta.end(),
                                         [&](const DocumentoEnProceso& o) {
                                             return o.serie == doc.serie && o.folio == doc.folio;
                                         });
        if (!listado) d.sinAsentar.push_back(doc);
    }
    if (!a.ok()) {
        if (error) *error = a.error();
        return std::nullopt;
    }
    return d;
}

namespace {

QString nombres(const std::vector<DocumentoEnProceso>& documentos) {
    QStringList l;
    // Series trimmed, folio appended: "A " and 7 give "A7", joined with ", ".
    for (const auto& d : documentos) l << d.serie.trimmed() + QString::number(d.folio);
    return l.join(QStringLiteral(", "));
}

QString preguntaVarias(const std::vector<DocumentoEnProceso>& sinRespuesta) {
    return QStringLiteral(
               "Las solicitudes de cancelación de los documentos %1 se enviaron sin recibir "
               "respuesta "
               "del PAC: pudieron haber llegado al SAT. Mientras el SAT no diga su estatus, los "
               "documentos se listan como \"Timbrada\".\n¿Desea Consultar su Estatus en el SAT?")
        .arg(nombres(sinRespuesta));
}

const QString kPreguntaEstatus = QStringLiteral("\n¿Desea Consultar su Estatus en el SAT?");

}  // namespace

QString PreguntaReconsulta(const DocumentosPorConsultar& documentos,
                           const QString& textoEnProceso) {
    // A document in process, or nothing to ask about, leaves the window's own question unchanged.
    if (documentos.enProceso || documentos.vacio()) return textoEnProceso;
    QString sinAsentar;
    // One unsettled document takes the singular sentence, several the plural; none leaves
    // sinAsentar empty.
    if (documentos.sinAsentar.size() == 1)
        sinAsentar = QStringLiteral(
                         "La cancelación del documento %1 quedó registrada sin asentarse: se lista "
                         "como \"Timbrada\" mientras el SAT no la confirme.")
                         .arg(nombres(documentos.sinAsentar));
    else if (!documentos.sinAsentar.empty())
        sinAsentar = QStringLiteral(
                         "Las cancelaciones de los documentos %1 quedaron registradas sin "
                         "asentarse: se listan como \"Timbrada\" mientras el SAT no las confirme.")
                         .arg(nombres(documentos.sinAsentar));
    // With no unanswered requests, the unsettled sentence carries the question itself.
    if (documentos.sinRespuesta.empty()) return sinAsentar + kPreguntaEstatus;
    // A single request uses the cancellation module's question, several the local one; the chop
    // below cuts kPreguntaEstatus's length from the end of either.
    QString sinRespuesta = documentos.sinRespuesta.size() == 1
                               ? PreguntaSolicitudSinRespuesta(documentos.sinRespuesta.front())
                               : preguntaVarias(documentos.sinRespuesta);
    if (sinAsentar.isEmpty()) return sinRespuesta;
    // One question after both.
    sinRespuesta.chop(kPreguntaEstatus.size());
    return sinRespuesta + u'\n' + sinAsentar + kPreguntaEstatus;
}

platform::Cajas ReconsultaDocumentos(platform::db::Connection& db,
                                     const DocumentosPorConsultar& documentos,
                                     const stamping::Espera& espera) {
    // Order is in process first, then unanswered, then unsettled, and the boxes come back in that
    // order.
    std::vector<DocumentoEnProceso> todos;
    if (documentos.enProceso) todos.push_back(*documentos.enProceso);
    todos.insert(todos.end(), documentos.sinRespuesta.begin(), documentos.sinRespuesta.end());
    todos.insert(todos.end(), documentos.sinAsentar.begin(), documentos.sinAsentar.end());
    platform::Cajas cajas;
    for (const auto& d : todos) {
        const auto e = cancellation::ConsultaEstatusSAT(db, d.serie, d.folio,
                                                        QStringLiteral("MASIVO"), espera);
        platform::AgregaCajas(cajas, e.cajas);
        // A query without answer stops the run; the boxes gathered so far, that query's included,
        // are returned.
        if (e.resultado == cancellation::EstatusSat::Resultado::SinRespuesta) break;
        // Only failures show in this mode: a stored cancellation the SAT does not confirm is told.
        if (d.sinAsentar && e.resultado == cancellation::EstatusSat::Resultado::Guardado &&
            e.estado != QStringLiteral("Cancelado")) {
            const auto codigo = cancellation::CodigoCancelacion(db, d.serie, d.folio);
            platform::AgregaCaja(
                cajas,
                QStringLiteral("La cancelación del documento %1%2 está registrada, pero el SAT lo "
                               "reporta %3%4; su código queda en %5.")
                    .arg(d.serie.trimmed())
                    .arg(d.folio)
                    .arg(e.estado.isEmpty() ? QStringLiteral("sin estado") : e.estado,
                         e.estatusCancelacion.isEmpty()
                             ? QString()
                             : QStringLiteral(" (estado de cancelación: %1)")
                                   .arg(e.estatusCancelacion),
                         codigo.value_or(QString()).isEmpty() ? QStringLiteral("blanco") : *codigo),
                platform::Tono::Aviso);
        }
    }
    return cajas;
}

}  // namespace documents
