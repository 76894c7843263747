// The stored documents whose stamping is pending at a PAC, as the documents list tells them
// apart from the ones that were never stamped.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <utility>

#include "platform/Db.h"

namespace documents {

// Series (trimmed) and folio of a document.
using ClaveDocumento = std::pair<QString, long long>;

// Every document marked pending (DATOS_RESPONSE.TIMBRADOPENDIENTE 1) and the PAC that may hold its
// stamp (trimmed; empty when the mark names none). Empty on a database that predates the mark;
// nullopt when the read failed, with the reason in `error`.
std::optional<std::map<ClaveDocumento, QString>> LeePendientesPac(platform::db::Connection& db,
                                                                  QString* error = nullptr);

// What the list says of such a document: why it is not stamped yet and that it must not be
// captured again.
QString AvisoPendientePac(const QString& pac);

}  // namespace documents
