// Clean-up of a text decoded from a PAC's answer.
#pragma once

#include <QString>

namespace stamping {

// Mode 2: drops every "ï»¿" (a UTF-8 byte-order mark read one byte per character). Any other
// mode: escapes "&", ">", "<" and the apostrophe (double quotes stay), then drops every "ï»¿"
// and every tab.
QString LimpiaTextoXML(const QString& texto, int modo);

}  // namespace stamping
