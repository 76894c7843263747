// Where the rest of the program asks for a mail window: the offer after a receipt has been
// generated, and the day's mailing after an import. The windows sit above their callers, so
// start-up fills them into shell::Servicios.
#pragma once

#include <QString>

namespace documents {

// Offers to mail the receipt just generated and returns when the offer has closed; false when
// no offer is filled in (nothing shown).
bool OfreceCorreo(const QString& serie, long long folio);

// Opens the mailing of the day's receipts and returns when it has closed; false when none is
// filled in. A run that did not stamp every receipt says so in `leyenda`.
bool AbreEnvioDelDia(const QString& leyenda = {});

}  // namespace documents
