// Widening a text column before it is given a value longer than it was sized for.
#pragma once

#include "platform/Db.h"

namespace platform::db {

// Makes `column` of `table` hold `length` characters: a sized text column narrower than that
// becomes the same type sized max(`minimum`, `length`), rows kept; a wide enough, unsized or
// missing column is left alone. False, with the connection's error, when the change fails.
// The embedded engine ignores sizes and the server refuses what does not fit: the column is
// made right on both.
bool widenToHold(Connection& db, const QString& table, const QString& column, qsizetype length,
                 int minimum);

}  // namespace platform::db
