// The shape check of an e-mail address typed in a taxpayer's data.
#pragma once

#include <QString>

namespace shell {

// True when the text holds, anywhere in it, a word, "@", a word and a dot followed by two or
// three word characters; case counts, as it did for the original check.
bool CorreoBienEscrito(const QString& texto);

}  // namespace shell
