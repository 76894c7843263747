// The mail of one payroll receipt: what the browser's mail and the offer after generation send.
#pragma once

#include <QString>
#include <optional>

#include "documents/AjustesCorreo.h"
#include "platform/Db.h"

namespace documents {

// The browser's mail: the configured subject and body, a blank, then the caller's own.
ValoresEnvio ValoresCorreoDocumento(const AjustesCorreo& ajustes, const QString& direccion,
                                    const QString& asunto, const QString& mensaje,
                                    const QString& archivoPDF, const QString& archivoXML);

// The offer after generation: the receipt's address, "Nomina/" + its previous folio and the
// worker's name after the configured subject, its PDF and XML in the series' folder. nullopt,
// with the reason in `error`, when the receipt, its series or the settings cannot be read.
std::optional<ValoresEnvio> ValoresOfertaCorreo(platform::db::Connection& db, const QString& serie,
                                                long long folio, QString* error = nullptr);

// How the receipt's PDF at `rutaPdf` is written again with the program: its view in the
// browser exported as PDF at that name.
QString ComoEscribirPdf(const QString& rutaPdf);
// The words refusing a file to attach whose name is a link; for a PDF, followed by how it is
// written again once the link is gone.
QString AdjuntoEsEnlace(const QString& ruta);
// `rechazo`, the reader's words refusing the file to attach at `ruta`; for a PDF whose name holds
// what is no file (a pipe, a folder), followed by how it is written again once that is gone.
QString AdjuntoNoEsArchivo(const QString& ruta, const QString& rechazo);
// The words for a file to attach that is not there; for a PDF, with how it is written again.
QString PdfNoEncontrado(const QString& ruta);

// The receipt's mailing has been carried out (sent or not): FACELEC = 2.
bool MarcaCorreoEnviado(platform::db::Connection& db, const QString& serie, long long folio,
                        QString* error = nullptr);

}  // namespace documents
