// Where a payroll document's files live and what they are called: the base name that every part
// of the system uses for its XML and PDF, in the series' output folder.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace cfdi {

// The series (unchanged) + the folio + "_" + the worker's RFC + "_" + the payment date, the last
// two as NOMINAS stores them: A15_XAXX010101000_2023-09-12. nullopt, with the reason in
// `error`, when the receipt cannot be read or the name would lead out of the folder; the files
// of a document already made are found whatever the shape of its RFC.
std::optional<QString> NombreBaseDocumento(platform::db::Connection& db, const QString& serie,
                                           long long folio, QString* error = nullptr);

// The same name for a document about to be sealed: nullopt also when its RFC does not seal as
// one the SAT takes.
std::optional<QString> NombreBaseDocumentoNuevo(platform::db::Connection& db, const QString& serie,
                                                long long folio, QString* error = nullptr);

// The rule itself, from the stored parts, for the files of a document already made; nullopt,
// with the reason in `error`, when the name would lead out of the folder.
std::optional<QString> NombreBase(const QString& serie, long long folio, const QString& rfc,
                                  const QString& fechaPago, QString* error = nullptr);

// `carpeta` when it is not blank, otherwise the series' output folder (CLAFIEL.RUTA). nullopt,
// with the reason in `error`, when the series has no folder.
std::optional<QString> CarpetaDocumento(platform::db::Connection& db, const QString& serie,
                                        const QString& carpeta, QString* error = nullptr);

// The folder joined with the base name and the extension (".xml", ".pdf").
QString RutaDocumento(const QString& carpeta, const QString& nombreBase, const QString& extension);

}  // namespace cfdi
