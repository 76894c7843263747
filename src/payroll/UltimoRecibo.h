// A worker's last saved payroll receipt, read back for a new capture: its header and its
// detail rows, with the lines put into a capture state.
#pragma once

#include <QString>
#include <QVariant>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "payroll/CapturaNomina.h"
#include "platform/Db.h"

namespace payroll {

// One stored row: column (upper case) to value.
using FilaGuardada = std::vector<std::pair<QString, QVariant>>;
QVariant ValorDe(const FilaGuardada& fila, const QString& columna);

struct ReciboGuardado {
    FilaGuardada encabezado;  // the NOMINAS row
    QString serie;
    long long folio = 0;
    // Detail rows by table, in PARTIDA order.
    std::map<QString, std::vector<FilaGuardada>> detalles;
};

// The receipt of the RFC with the highest folio (any series), with the detail rows of that series
// and folio. nullopt, with the database's message in `error`, when a query failed; a receipt
// with folio 0 when the worker has none.
std::optional<ReciboGuardado> LeeUltimoRecibo(platform::db::Connection& cn, const QString& rfc,
                                              QString* error = nullptr);

// Puts the receipt's lines into `captura` (emptied first): every row table, the related UUIDs
// when the header says so, and TotOtrPagos. A NULL reads as empty text or 0.
void CapturaDeRecibo(const ReciboGuardado& recibo, CapturaNomina& captura);

}  // namespace payroll
