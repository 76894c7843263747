// Re-saving a text file as UTF-8 with a byte-order mark and CR LF line ends.
#pragma once

#include <QString>

#include "seal/Resultado.h"

namespace payroll {

// Reads `origen` (UTF-8 when it is valid UTF-8, otherwise the single-byte Latin-1 of the older
// files), writes its lines to `destino` as UTF-8 after the mark EF BB BF, each ended by CR LF
// (a line ends at CR LF or a lone CR; a lone LF stays inside its line), replacing `destino`,
// and deletes `origen`. On failure `destino` is left as it was and `origen` stays.
seal::Resultado GuardaArchivoUTF8(const QString& origen, const QString& destino);

}  // namespace payroll
