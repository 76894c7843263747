// Loads a saved payroll receipt once into the CFDI 3.3 model that both its original string and
// its XML render.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiComprobante33.h"
#include "platform/Db.h"

namespace cfdi {

// The loaded document with what names its files, read from the same NOMINAS row.
struct Recibo33 {
    v33::Comprobante comprobante;
    QString rfc, fechaPago;  // NOMINAS.RFC and FECHAPAGO as stored
};

// Everything but the seal, the certificate number and the certificate (the callers give them),
// with the payroll complement. Every value takes the form the stored original string gave it.
// nullopt, with the reason in `error`, when the receipt, its date, the company row or its
// concept rows are missing or a table cannot be read, so that no incomplete document is built.
std::optional<Recibo33> CargaComprobante33(platform::db::Connection& db, const QString& serie,
                                           long long folio, QString* error);

// The currency as a 3.3 receipt wrote it: "P" or "PESOS" are MXN without exchange rate, "D",
// "U" or "DOLARES" USD, "E" or "EUROS" EUR, any other text taken as stored; compared trimmed
// and with case. `tipoCambio` is set for every currency but MXN.
QString Moneda33(const QString& almacenada, const platform::Decimal& tipoCambio,
                 std::optional<QString>& destinoTipoCambio);

}  // namespace cfdi
