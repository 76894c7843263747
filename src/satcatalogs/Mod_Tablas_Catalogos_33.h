// Import of one SAT CFDI catalogue (21 names) from the SAT's catalogue workbook.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "satcatalogs/CatalogoExcel.h"

namespace Mod_Tablas_Catalogos_33 {

// Checks the workbook, its sheet ("c_" + name, CodigoPostal in two parts) and the table's
// columns, reads the sheet and replaces the rows of "CAT_" + name. Shows its boxes; true when
// the table was replaced. The name is matched exactly, case included.
bool ImportaCatalogo33(platform::db::Connection& db, const QString& rutaLibro,
                       const QString& nombre);

// The catalogue-text normaliser: one line, no control characters, apostrophes or typographic
// quotes, plain capital vowels, single blanks. Throws std::overflow_error beyond 32,766
// characters.
QString LimpiaTexto(const QString& texto);

// The 21 catalogues, in the order of the dispatch.
const satcatalogs::Modulo& Modulo();

}  // namespace Mod_Tablas_Catalogos_33
