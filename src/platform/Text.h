// Whitespace and accent helpers shared by the document writers and the lookups done in code.
#pragma once

#include <QString>

namespace platform::text {

// What the SAT's original-string transformation does to an attribute value
// (XPath normalize-space): runs of space, tab, CR and LF become one space and
// the ends are trimmed. Other characters, non-breaking spaces included, stay.
QString collapseWhitespace(const QString& value);

// Drops trailing spaces only, as SQL Server ignores them when comparing text.
QString trimRight(const QString& value);

enum class Enye { Keep, Fold };

// Removes accents, diaeresis and other combining marks from Latin letters
// (á -> a, É -> E, ü -> u). Ñ and ñ stay unless `enye` is Enye::Fold.
QString foldAccents(const QString& value, Enye enye = Enye::Keep);

// Equal when they differ only in letter case and accents (Ñ still differs from N).
bool equalsCaseAccentBlind(const QString& a, const QString& b);

// True when `value` can stand inside a file name without leaving its folder: no path
// separator (/ or \), no "..", no control character.
bool isSafeFileNamePart(const QString& value);

}  // namespace platform::text
