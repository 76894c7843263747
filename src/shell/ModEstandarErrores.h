// The error reporter that failure handlers hand their failure to.
#pragma once

#include <QString>

namespace ModEstandar {

// The data-access code of an INSERT whose column and value lists disagree; the payroll
// saving passes it as the context and reads it back from sErrorInsercion.
inline const QString kErrorColumnasInsert = QStringLiteral("-2147217900");

// True when a database message says an INSERT's values do not match its columns
// ("4 values for 5 columns", "table X has 5 columns but 4 values were supplied"; on the
// server "INSERT has more target columns than expressions" and the reverse).
bool EsErrorColumnasInsert(const QString& descripcion);

// Reports a failure. Context "InsrPartidasArray" stays silent; context -2147217900, or a
// failure whose description is a column-count mismatch, explains the INSERT mismatch and
// sets the session's sErrorInsercion; anything else shows the failure's number and
// description. Case and surrounding blanks of the context are ignored.
void ManejaError(const QString& contexto, const QString& numero, const QString& descripcion);

}  // namespace ModEstandar
