// Feeds a list's model with the result of a statement with bound values, read whole, so that
// no statement stays open between two listings.
#pragma once

#include <QString>

#include "platform/Db.h"

class QSqlQueryModel;

namespace catalogs {

// Replaces the model's rows and columns with the result; on failure the model is left empty
// and false is returned with the database's message in `error`.
bool LlenaModelo(QSqlQueryModel* modelo, platform::db::Connection& cn, const QString& sql,
                 const platform::db::Params& params = {}, QString* error = nullptr);

}  // namespace catalogs
