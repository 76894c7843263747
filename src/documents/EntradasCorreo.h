// Where the rest of the program asks for a mail window: the offer after a receipt has been
// generated, and the day's mailing after an import. The windows register themselves at
// start-up, so their callers need no link to them.
#pragma once

#include <QString>
#include <functional>

namespace documents {

using OfertaCorreo = std::function<void(const QString& serie, long long folio)>;
// Registers (or, with an empty function, removes) the offer.
void registraOfertaCorreo(OfertaCorreo oferta);
// Offers to mail the receipt just generated and returns when the offer has closed; false when
// no offer is registered (nothing shown).
bool OfreceCorreo(const QString& serie, long long folio);

// `leyenda`: the window's head line in place of its success line; empty keeps that line.
using EnvioDelDia = std::function<void(const QString& leyenda)>;
void registraEnvioDelDia(EnvioDelDia envio);
// Opens the mailing of the day's receipts and returns when it has closed; false when none is
// registered. A run that did not stamp every receipt says so in `leyenda`.
bool AbreEnvioDelDia(const QString& leyenda = {});

}  // namespace documents
