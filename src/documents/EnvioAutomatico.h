// The day's receipts still to be mailed: stamped today, not yet mailed, with an address.
#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "documents/AjustesCorreo.h"
#include "platform/Db.h"

namespace documents {

// Whether a settings row names a mail server. nullopt, with the reason, when VARSIS cannot be read.
std::optional<bool> HayServidorCorreo(platform::db::Connection& db, QString* error = nullptr);

struct ReciboPorEnviar {
    QString serie;
    long long folio = 0;
    QString nombre;  // as stored
    QString correo;  // trimmed
    QString archivoPDF, archivoXML;
    QString error;  // the series' folder could not be found: nothing to send
};

// Receipts whose electronic data were written on `hoy` or later, with FACELEC other than 2
// (NULL is not selected), a non-blank address and a stamp, in the database's order.
std::optional<std::vector<ReciboPorEnviar>> RecibosPorEnviar(platform::db::Connection& db,
                                                             const QDate& hoy,
                                                             QString* error = nullptr);

// Both files present, the PDF not empty.
bool ArchivosListos(const ReciboPorEnviar& r);
// Words naming the receipt's PDF when it is missing or empty, with how it is written again;
// empty when it is there (or the receipt's files could not be named).
QString PdfQueFalta(const ReciboPorEnviar& r);
// The words refusing the first of the receipt's files whose name is a link (which is not
// followed); empty when neither is one.
QString AdjuntoEnlazado(const ReciboPorEnviar& r);

// "Nomina/" + series + folio + " " + the worker's name as stored.
QString AsuntoEnvioAutomatico(const ReciboPorEnviar& r);

// The values of one mail of the run: no configured subject or body.
ValoresEnvio ValoresEnvioAutomatico(const AjustesCorreo& ajustes, const ReciboPorEnviar& r);

}  // namespace documents
