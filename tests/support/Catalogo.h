// The definitions a database holds, read through the connection's catalogue probes so that
// both engines answer: each table, its columns as declared and its indexes.
#pragma once

#include <QStringList>

#include "platform/Db.h"
#include "support/MotorPrueba.h"

namespace test {

inline QStringList definiciones(platform::db::Connection& db) {
    QStringList lines;
    QStringList tables = db.tables();
    tables.sort(Qt::CaseInsensitive);
    for (const QString& table : tables) {
        lines << QStringLiteral("table|") + table.toUpper();
        for (const auto& c : db.columns(table))
            lines << QStringLiteral("column|%1|%2|%3 %4 %5 %6|%7|%8")
                         .arg(table.toUpper(), c.name.toUpper(), c.dataType.toLower())
                         .arg(c.length)
                         .arg(c.precision)
                         .arg(c.scale)
                         .arg(c.nullable)
                         .arg(c.position);
        QStringList indexes;
        for (const auto& i : db.indexes(table))
            indexes << QStringLiteral("index|%1|%2|%3|%4|%5")
                           .arg(table.toUpper(), i.primary ? QString() : i.name.toUpper())
                           .arg(i.unique)
                           .arg(i.primary)
                           .arg(i.columns.join(','));
        indexes.sort();
        lines << indexes;
    }
    return lines;
}

// One table's definition in the same form.
inline QStringList definicion(platform::db::Connection& db, const QString& table) {
    QStringList lines;
    for (const QString& line : definiciones(db))
        if (line.section('|', 1, 1) == table.toUpper()) lines << line;
    return lines;
}

}  // namespace test

namespace test {

// SQL giving the storage class of `expr` as the embedded engine's typeof() names it
// ("null", "integer", "real", "text", "blob"); on the server, the class its type stores.
inline QString claseGuardada(const QString& expr) {
    if (!enServidor()) return QStringLiteral("typeof(%1)").arg(expr);
    return QStringLiteral(
               "(CASE WHEN (%1) IS NULL THEN 'null' "
               "WHEN pg_typeof(%1) IN ('integer'::regtype, 'bigint'::regtype, 'smallint'::regtype) "
               "THEN 'integer' "
               "WHEN pg_typeof(%1) IN ('real'::regtype, 'double precision'::regtype) THEN 'real' "
               "WHEN pg_typeof(%1) = 'bytea'::regtype THEN 'blob' ELSE 'text' END)")
        .arg(expr);
}

}  // namespace test
