// The entries of the payroll catalogue combos, read from the catalogue tables, and the hint
// that stands in for a catalogue that still has to be imported.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"

namespace Mod_Catalogos_Nomina {

// An empty catalogue gives one entry: this text followed by the catalogue's name.
inline const QString kImportarCatalogo = QStringLiteral("IMPORTAR CATÁLOGO DE ");

// The entries of the catalogue `nombre` ("BANCO", "TIPONOMINA", ...; exact, case counts) in the
// order the table returns them. A name that is none of the catalogues gives no entry and runs no
// query. nullopt, with the database's message in `error`, when the table could not be read.
std::optional<QStringList> ElementosCatalogoNomina(platform::db::Connection& cn,
                                                   const QString& nombre, QString* error = nullptr);

// True for the import hint of an empty catalogue: it names no value.
bool EsAvisoImportacion(const QString& texto);

// The text of a combo entry as a value to store: the import hint stores nothing.
QString ValorCatalogo(const QString& texto);

}  // namespace Mod_Catalogos_Nomina
