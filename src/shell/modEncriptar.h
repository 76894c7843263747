// The program's own symmetric scrambler of the values kept in the settings store.
#pragma once

#include <QString>

namespace modEncriptar {

// Settings section and key of the scrambling key, and the key used when none is set.
inline const QString kSeccionAjustes = QStringLiteral("VELSARIO");
inline const QString kClaveAjustesKey = QStringLiteral("ClaveEncriptar");
inline const QString kClaveAjustesPredeterminada = QStringLiteral("Mostaza.");

// What each key code grows by after it has scrambled one character (kept to 8 bits).
inline constexpr int kPaso = 7;

// XORs each character's Windows-1252 code with the key codes, each code growing by kPaso
// every time it is used. Applying it twice with the same key restores the text; a character
// outside Windows-1252 comes back as '?'. Throws std::invalid_argument for an empty key.
QString Encriptar(const QString& texto, const QString& clave);

// The key every settings value is scrambled with.
QString ClaveAjustes();

}  // namespace modEncriptar
