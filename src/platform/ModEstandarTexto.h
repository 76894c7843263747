// Text routines shared by the windows and the CFDI model: clean-up, apostrophes and the keys
// inside list texts.
#pragma once

#include <QString>

namespace ModEstandar {

// Trims, drops control characters and the signs that broke SQL or XML text, and folds
// typographic quotes; the acute accent and ’ become one apostrophe (values are bound, so
// no doubling is needed).
QString LimpiaCadena(const QString& texto);

// Doubles every apostrophe; for text that is stored whole inside a SQL literal.
QString EscapaApostrofes(const QString& texto);

// The digits and commas of `texto` in their order ("02 Sueldos" gives "02"), or `texto`
// itself when it holds none.
QString ObtenClaveNumerica(const QString& texto);

// The key part of a catalogue combo's text ("01 - Efectivo"): with `longitud` -1 (or any
// negative) the text before the first `delimitador`, trimmed; otherwise the first
// `longitud` characters untrimmed, or the empty text when the text is shorter.
QString ObtenClaveSeparador(const QString& texto, const QString& delimitador, int longitud = -1);

}  // namespace ModEstandar
