// Import of one foreign-trade or address catalogue (10 names) from the SAT's workbook.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "satcatalogs/CatalogoExcel.h"

namespace Mod_Tablas_Complemento_CE {

// As the CFDI catalogue import, for the ten names of this module (Colonia in three parts).
bool ImportaCatalogoCE(platform::db::Connection& db, const QString& rutaLibro,
                       const QString& catalogo);

// This module's normaliser: capital accented vowels become lower-case acute ones, typographic
// apostrophes one plain apostrophe, curly quotes straight ones. Throws std::overflow_error at
// 32,767 characters (apostrophes counted twice, as they were stored doubled).
QString LimpiaTextoCE(const QString& texto);

const satcatalogs::Modulo& Modulo();

}  // namespace Mod_Tablas_Complemento_CE
