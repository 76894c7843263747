// The structure check of a Mexican taxpayer key (RFC).
#pragma once

#include <QString>

namespace TOLVEX {

// True when `texto` does NOT have the shape of an RFC: 3 (company) or 4 (person) letters
// from A-Z, Ñ and &, six digits, three letters or digits. Case is ignored; the text is
// not trimmed; the date and the check digit are not tested.
bool ValidaConfiguracionRFC(const QString& texto);

}  // namespace TOLVEX
