// The two hexadecimal readings used by the certificate checks.
#pragma once

#include <QString>

namespace seal {

// The value of a text of hexadecimal digits (either case); 0 for an empty text or when any
// character is not a hexadecimal digit.
double HexADecimal(const QString& texto);

// One character per pair of hexadecimal digits ("414243" gives "ABC"); an odd last digit forms
// a pair alone; a pair whose second character is no digit counts its first alone; a pair that
// does not start with a digit gives the character of code 0.
QString HexATexto(const QString& texto);

}  // namespace seal
