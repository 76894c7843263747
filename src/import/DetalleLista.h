// The list-based way of writing a document's detail rows, and the checks of workbook values
// that go with it: the detail insert by table name, its row numbering, the text normaliser, the
// RFC check and the sheet reader.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/Decimal.h"
#include "platform/Workbook.h"

namespace importacion {

// The next PARTIDA of the document in one of the four detail tables the insert writes
// (DETNOMINAPERCEPCIONES, DETNOMINADEDUCCIONES, DETNOMINAINCAPACIDAD, DETNOMINAHORASEXTRA;
// exactly so spelt): 1 for its first row; 0 for any other name (nothing is asked) or when it
// cannot be read.
int TraeNumPartida(platform::db::Connection& cn, const QString& tabla, long long folio,
                   const QString& serie);

// One row of the named detail table (exactly as TraeNumPartida spells them; any other name
// writes nothing). The key is trimmed. Perceptions and deductions: the key's catalogue row by
// TIPO gives CLAVE and CONCEPTO, `importe1` taxed and `importe2` exempt. Incapacity: the
// catalogue row by CLAVE gives the type, `importe3` the days and `importe1` the discount.
// Overtime (no catalogue): `importe3` the days, `texto` the type of hours, `importe4` the hours,
// `importe1` the amount paid. A key its catalogue lacks writes nothing and is no failure. The
// reason when a statement failed, empty otherwise.
QString InsertaPartidaDetalle(platform::db::Connection& cn, long long folio, const QString& serie,
                              const QString& clave, const platform::Decimal& importe1,
                              const platform::Decimal& importe2, const platform::Decimal& importe3,
                              const QString& texto, const platform::Decimal& importe4,
                              const QString& tabla);

// Small accented vowels to capitals, non-breaking spaces to blanks, then runs of blanks
// shortened four times over by halving (a run of up to 16 becomes one; of 17, two).
QString CONVERTIRMAY(const QString& texto);

// The RFC without separators when it has the shape of one (3 or 4 letters, 6 digits, 3 letters
// or digits); "XAXX010101000" for an empty one; otherwise "No es un rfc Valido".
QString VALIDARFC(const QString& texto);

// The rows of sheet `hoja` of the workbook, or nullopt with the reason in `error`. `hoja`
// comes back as the provider names it: "[" name "$]".
std::optional<platform::workbook::Sheet> Leer_Excel(const QString& ruta, QString& hoja,
                                                    QString* error);

}  // namespace importacion
