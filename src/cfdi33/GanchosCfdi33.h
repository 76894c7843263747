// The CFDI 3.3 writers that other subsystems call; the CFDI 3.3 documents fill them at start-up.
#pragma once

#include <QString>
#include <functional>

#include "platform/Db.h"

namespace cfdi33 {

struct Ganchos {
    // Writes the stamped CFDI 3.3 XML of a stored receipt again: into `archivo` exactly, or under
    // the document's base name in the series' folder when `archivo` is empty. Empty `error` on
    // success.
    std::function<bool(platform::db::Connection& db, const QString& serie, long long folio,
                       const QString& archivo, QString* error)>
        GeneraXMLTimbrado33;
};

Ganchos& ganchos();

}  // namespace cfdi33
