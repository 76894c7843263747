// The start-up offer's documents and their queries.
#include "documents/ReconsultaCancelaciones.h"

#include <QStringList>

#include "cancellation/ConsultaEstatusSAT.h"

namespace documents {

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
    c = platform::db::Cursor();
    if (!db.columnExists(QStringLiteral("DATOSELECTRONICA"),
                         QStringLiteral("CANCELACIONSINRESPUESTA")))
        return d;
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
    return d;
}

QString PreguntaReconsulta(const DocumentosPorConsultar& documentos,
                           const QString& textoEnProceso) {
    if (documentos.enProceso || documentos.sinRespuesta.empty()) return textoEnProceso;
    if (documentos.sinRespuesta.size() == 1)
        return PreguntaSolicitudSinRespuesta(documentos.sinRespuesta.front());
    QStringList nombres;
    for (const auto& d : documentos.sinRespuesta)
        nombres << d.serie.trimmed() + QString::number(d.folio);
    return QStringLiteral(
               "Las solicitudes de cancelación de los documentos %1 se enviaron sin recibir "
               "respuesta "
               "del PAC: pudieron haber llegado al SAT. Mientras el SAT no diga su estatus, los "
               "documentos se listan como \"Timbrada\".\n¿Desea Consultar su Estatus en el SAT?")
        .arg(nombres.join(QStringLiteral(", ")));
}

platform::Cajas ReconsultaDocumentos(platform::db::Connection& db,
                                     const DocumentosPorConsultar& documentos,
                                     const stamping::Espera& espera) {
    std::vector<DocumentoEnProceso> todos;
    if (documentos.enProceso) todos.push_back(*documentos.enProceso);
    todos.insert(todos.end(), documentos.sinRespuesta.begin(), documentos.sinRespuesta.end());
    platform::Cajas cajas;
    for (const auto& d : todos) {
        const auto e = cancellation::ConsultaEstatusSAT(db, d.serie, d.folio,
                                                        QStringLiteral("MASIVO"), espera);
        platform::AgregaCajas(cajas, e.cajas);
        if (e.resultado == cancellation::EstatusSat::Resultado::SinRespuesta) break;
    }
    return cajas;
}

}  // namespace documents
