// Regular expressions for fields of tax documents; the cancellation form checks the substitute
// UUID with entry 20.
#pragma once

#include <QString>
#include <QStringList>

namespace cancellation {

// The 21 patterns, indexes 0 to 20, each anchored with "^" and "$".
extern QStringList PatronesValidacion;
inline constexpr int kPatronUUID = 20;
void InicializaExpresiones();

// True when the text is empty or the pattern matches it whole (case-sensitive).
bool EvaluaExpresion(const QString& patron, const QString& texto);

}  // namespace cancellation
