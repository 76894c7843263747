// The entries of the SAT catalogue combos: payment forms, payment methods, tax regimes and
// states.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"

namespace ModCat33 {

// Each reads its table in the order the table returns it; nullopt, with the database's message
// in `error`, when the table could not be read. A NULL column reads as the empty text.

// "01 Efectivo": key, a blank, description.
std::optional<QStringList> ElementosFormaPago(platform::db::Connection& cn,
                                              QString* error = nullptr);
// Key and description as above, cleaned for XML and in capitals.
std::optional<QStringList> ElementosMetodoPago(platform::db::Connection& cn,
                                               QString* error = nullptr);
// "601 - General de Ley Personas Morales".
std::optional<QStringList> ElementosRegimenFiscal(platform::db::Connection& cn,
                                                  QString* error = nullptr);
// The state's key alone.
std::optional<QStringList> ElementosEstados(platform::db::Connection& cn, QString* error = nullptr);

}  // namespace ModCat33
