// The base name of a payroll document's files, the same for every CFDI version's writer.
#pragma once

#include <QString>
#include <optional>

namespace cfdi {

// The series (unchanged) + the folio + "_" + the worker's RFC + "_" + the payment date, the last
// two as NOMINAS stores them: A15_XAXX010101000_2023-09-12. nullopt, with the reason in
// `error`, when the name would lead out of the folder.
std::optional<QString> NombreBaseArchivo(const QString& serie, long long folio, const QString& rfc,
                                         const QString& fechaPago, QString* error = nullptr);

}  // namespace cfdi
