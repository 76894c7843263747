// A text made safe as an XML attribute value, for the writers that build XML as text (the printed
// receipt's data, signed requests); the CFDI writer lets its XML library escape instead.
#pragma once

#include <QString>

namespace cfdi {

// "&" first, then ">", "<", the double quote and the apostrophe become their entities; nothing
// else changes, blanks at the ends included.
QString EscapaCaracteresXML(const QString& texto);

}  // namespace cfdi
