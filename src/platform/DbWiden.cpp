/*
 * Reads the column's info and, only when its positive character length is below `length`, alters
 * it to its lower-cased type sized max(`minimum`, `length`): varchar(20), length 30, minimum 50
 * becomes varchar(50).
 */
#include "platform/DbWiden.h"

#include <algorithm>

namespace platform::db {

bool widenToHold(Connection& db, const QString& table, const QString& column, qsizetype length,
                 int minimum) {
    const auto info = db.columnInfo(table, column);
    if (!info || info->charLength <= 0 || length <= info->charLength) return true;
    const qsizetype size = std::max<qsizetype>(minimum, length);
    return db.alterColumnType(table, info->name,
                              QStringLiteral("%1(%2)").arg(info->dataType.toLower()).arg(size));
}

}  // namespace platform::db
