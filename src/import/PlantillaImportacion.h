// The blank payroll import workbook that the operator fills.
#pragma once

#include <QString>

namespace import {

// Writes an .xlsx with the sheets "Exporta" and "Exporta2", each holding only its header row in
// check order. False with the reason in `error`.
bool EscribePlantillaImportacion(const QString& ruta, QString* error);

}  // namespace import
