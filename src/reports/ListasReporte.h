// What the report windows read to fill their boxes: the workers with stored receipts, the
// branches' series, and the worker looked up by RFC or by name.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"

namespace reports {

struct ListasTrabajadores {
    QStringList rfcs;     // "Todos" first, then every distinct RFC of NOMINAS ascending
    QStringList nombres;  // "Todos" first, then every distinct name ascending
};

// Empty lists (no "Todos") when no receipt is stored.
std::optional<ListasTrabajadores> LeeListasTrabajadores(platform::db::Connection& db,
                                                        QString* error);

// The branches' invoice series, in the order stored; `sinVacias` leaves the blank ones out.
std::optional<QStringList> LeeSeriesSucursales(platform::db::Connection& db, bool sinVacias,
                                               QString* error);

struct Trabajador {
    QString rfc;
    QString nombre;
};

// "Todos" gives "Todos" in both; otherwise the last receipt of that RFC (or name) decides.
// Nullopt when nothing matches, with `error` set only when the query failed.
std::optional<Trabajador> BuscaTrabajadorPorRFC(platform::db::Connection& db, const QString& rfc,
                                                QString* error);
std::optional<Trabajador> BuscaTrabajadorPorNombre(platform::db::Connection& db,
                                                   const QString& nombre, QString* error);

}  // namespace reports
