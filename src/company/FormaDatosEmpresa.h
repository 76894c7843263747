// The shape checks of the company data: the RFC's structure and the sender address.
#pragma once

#include <QString>

namespace company {

// True when `texto`, untrimmed, is not an RFC: 12 characters (a company: three letters) or 13
// (a person: four letters), then six digits, then three letters or digits. Letters are the
// capitals A-Z, Ñ and &; small letters fail. The six digits are not read as a date.
bool RfcMalFormado(const QString& texto);

// True when no part of `texto` reads as an address: a word, "@", a word, and a dot with two
// or three word characters at the end (words may hold single "." or "-" between their
// characters; word characters are A-Z, a-z, digits and "_"). Text around that part is allowed.
bool CorreoMalEscrito(const QString& texto);

}  // namespace company
