// Feeds a list's model with the result of a statement.
#include "catalogs/ModeloConsulta.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace catalogs {

bool LlenaModelo(QSqlQueryModel* modelo, platform::db::Connection& cn, const QString& sql,
                 const platform::db::Params& params, QString* error) {
    QSqlQuery q(cn.handle());
    bool ok = cn.isOpen() && q.prepare(platform::db::translateStatement(sql, cn.engine()));
    if (ok) {
        for (const platform::db::Param& p : params) q.addBindValue(p.value());
        ok = q.exec();
    }
    if (!ok) {
        if (error) *error = cn.isOpen() ? q.lastError().text() : QStringLiteral("No hay conexión abierta");
        modelo->clear();
        return false;
    }
    modelo->setQuery(std::move(q));
    // Read to the end: the statement is then finished and holds nothing of the database.
    while (modelo->canFetchMore()) modelo->fetchMore();
    if (modelo->lastError().isValid()) {
        if (error) *error = modelo->lastError().text();
        return false;
    }
    return true;
}

}  // namespace catalogs
