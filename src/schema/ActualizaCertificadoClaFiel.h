// Certificate numbers of series registered before CFDI 4.0.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace schema {

// Every CLAFIEL row without CERTIFICADO gets the number read from its own certificate file
// (archivocer, relative to `programFolder` unless absolute). When that file cannot be read, the
// registry's first number serves, or else the newest active number of APROBACION, or else the
// empty text. A number longer than the column's 20 characters is not written. Shows nothing.
void ActualizaCertificadoClaFiel(platform::db::Connection& db, const QString& programFolder);

}  // namespace schema
