// The base name of a payroll document's files, the same for every CFDI version's writer.
#pragma once

#include <QString>
#include <optional>

namespace cfdi {

// Whether `rfc` is an RFC as the SAT's schema writes it: three or four letters (Ñ and & among
// them), a date of six digits and three letters or digits; 12 or 13 characters, capitals only.
// XAXX010101000 and XEXX010101000, the generic ones, pass.
bool RfcValido(const QString& rfc);

// The RFC as the XML writer seals it out of its stored text (blanks around it dropped).
QString RfcSellado(const QString& rfc);
// Whether the stored RFC seals as one the SAT takes: the text differs from a valid RFC only by
// blanks around it, as a workbook cell may leave them.
bool RfcSellable(const QString& rfc);

// Why the receiver of the receipt (serie, folio) cannot be sealed as stored: an RFC that does
// not seal as one, or a name with a character XML cannot carry (the XML would then say another
// name than NOMINAS). Empty when both can.
QString MotivoReceptorNoSellable(const QString& serie, long long folio, const QString& rfc,
                                 const QString& nombre);

// The series (unchanged) + the folio + "_" + the worker's RFC + "_" + the payment date, the last
// two as NOMINAS stores them: A15_XAXX010101000_2023-09-12 (a blank the RFC was stored with
// stays in the name, as the files already written carry it). nullopt, with the reason in
// `error`, only when the name would lead out of the folder: the files of a document already
// sealed or stamped are found whatever the shape of its RFC.
std::optional<QString> NombreBaseArchivo(const QString& serie, long long folio, const QString& rfc,
                                         const QString& fechaPago, QString* error = nullptr);

// The same name for a document about to be made: nullopt also when the RFC does not seal as one
// the SAT takes (no file, and no seal, is made for it).
std::optional<QString> NombreBaseArchivoNuevo(const QString& serie, long long folio,
                                              const QString& rfc, const QString& fechaPago,
                                              QString* error = nullptr);

}  // namespace cfdi
