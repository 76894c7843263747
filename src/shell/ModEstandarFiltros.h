// Keystroke filters of the text boxes: each keeps a typed character or drops it.
#pragma once

#include <QChar>
#include <QString>

namespace ModEstandar {

// A filter returns the character to keep, or a null QChar to drop the keystroke.
// Enter and Backspace always pass.
using FiltroTecla = QChar (*)(QChar);

// Digits only.
QChar SoloNumeros(QChar c);
// Letters, ñ, accented vowels, digits and the signs allowed in names and addresses.
QChar SoloCaracteresValidos(QChar c);
// The characters of an RFC: digits, letters, Ñ and &, in either case.
QChar SoloCaracteresRFC(QChar c);

// `texto` as if typed one character at a time through `filtro`: for pasted text.
QString FiltraTexto(const QString& texto, FiltroTecla filtro);

}  // namespace ModEstandar
