// A saved receipt with no electronic data: the program stopped after the receipt was saved and
// before its original string and seal were stored, so no PAC ever received it. The browser lists
// it as unstamped and its stamping retry seals it first; nothing removes it on its own, since
// another workstation may be generating it at that moment.
#pragma once

#include <QString>
#include <optional>

#include "platform/Db.h"

namespace documents {

struct ReciboSinSellar {
    QString version;  // NOMINAS.VERSIONCFDI, trimmed; empty for CFDI 3.3
    bool cancelada = false;
};

// The receipt (serie, folio) of `tabla` when it exists and has no DATOSELECTRONICA row; nullopt
// otherwise, with `error` set only when a read failed.
std::optional<ReciboSinSellar> LeeReciboSinSellar(platform::db::Connection& db,
                                                  const QString& tabla, const QString& serie,
                                                  long long folio, QString* error = nullptr);

}  // namespace documents
