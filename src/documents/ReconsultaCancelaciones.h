// The start-up offer of the windows that list documents for cancellation: the document whose
// cancellation is in process and, besides it, every document whose cancellation request got no
// answer, asked again of the SAT.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "documents/BusquedaDocumentos.h"
#include "platform/Cajas.h"
#include "platform/Db.h"
#include "stamping/EsperaPeticion.h"

namespace documents {

struct DocumentosPorConsultar {
    std::optional<DocumentoEnProceso> enProceso;   // the first one found
    std::vector<DocumentoEnProceso> sinRespuesta;  // every marked one but that, by series and folio
    // Every one whose stored code says cancelled while CANCELADA is unset and not listed above.
    std::vector<DocumentoEnProceso> sinAsentar;
    bool vacio() const { return !enProceso && sinRespuesta.empty() && sinAsentar.empty(); }
};
// nullopt when the read failed (`error` set then).
std::optional<DocumentosPorConsultar> DocumentosPorReconsultar(platform::db::Connection& db,
                                                               QString* error = nullptr);

// The offer's question: the window's own words when a document is in process; else the words of
// the unanswered requests (one document named, or each of several) and of the stored
// cancellations not settled.
QString PreguntaReconsulta(const DocumentosPorConsultar& documentos, const QString& textoEnProceso);

// Asks the SAT for each one ("MASIVO"), the one in process first, and gives back the boxes of the
// queries in order; a stored cancellation the SAT does not report cancelled gets a box that says
// what it answered. It stops after a query the service did not answer: the others would wait for
// it alike.
platform::Cajas ReconsultaDocumentos(platform::db::Connection& db,
                                     const DocumentosPorConsultar& documentos,
                                     const stamping::Espera& espera);

}  // namespace documents
