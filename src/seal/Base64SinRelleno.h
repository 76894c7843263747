// The program's own Base64 without padding over the single-byte codes of a text, which stored
// and exchanged texts keep to (the DFACTURE request, older stored key passwords).
#pragma once

#include <QString>

namespace seal {

// Base64 of the text's single-byte codes with no "=" ("ab" gives "YWI"); empty for empty.
QString CodificaBase64SinRelleno(const QString& texto);
// The reverse, padded or not, one character per decoded byte; a character outside the alphabet
// spoils only the byte it completes.
QString DecodificaBase64SinRelleno(const QString& texto);
// The alphabet's character at 0..63; empty otherwise.
QString CaracterBase64(int indice);
// The index of a one-character text in the alphabet; -1 for anything else.
int IndiceBase64(const QString& caracter);

}  // namespace seal
