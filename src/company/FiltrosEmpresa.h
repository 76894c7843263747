// Keystroke filters of the company data window's boxes: each keeps a typed character, turns
// it into another or drops it.
#pragma once

#include <QChar>

namespace company::filtros {

// Each answers the character to keep, or a null QChar to drop the key. Enter and Backspace
// always pass. The sets are compared exactly: case counts.
QChar SoloLetrasSinEspacio(QChar c);     // A-Z and Ñ
QChar SoloNumerosLetras(QChar c);        // digits, A-Z, Ñ, "/-+*." and the blank
QChar SoloLetras(QChar c);               // A-Z, Ñ, "/-+*." and the blank
QChar SoloNumeros(QChar c);              // digits
QChar SoloNumLetrasSinEspacio(QChar c);  // digits, A-Z, "-" and "/"
QChar SoloNumerosCalculos(QChar c);      // digits and "."
// The last three turn "Ñ" into "N": host names and addresses take no Ñ.
QChar SoloURL(QChar c);      // digits, A-Z, Ñ, "/" and "-"
QChar SoloDominio(QChar c);  // digits, both cases, ñ, Ñ, "-./"
QChar SoloMail(QChar c);     // what an address may hold

}  // namespace company::filtros
