// Feeds a list's model with the result of a statement.
#include "catalogs/ModeloConsulta.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>

namespace catalogs {

namespace {

// The headers as the statement spells its columns: an engine may hand the names back folded
// to one case, and the lists show them as captions.
void EncabezadosComoLaConsulta(QSqlQueryModel* modelo, const QString& sql) {
    static const QRegularExpression nombre(QStringLiteral(R"([A-Za-z_][A-Za-z0-9_]*)"));
    QHash<QString, QString> escritos;
    for (auto it = nombre.globalMatch(sql); it.hasNext();) {
        const QString n = it.next().captured();
        if (!escritos.contains(n.toLower())) escritos.insert(n.toLower(), n);
    }
    for (int i = 0; i < modelo->columnCount(); ++i) {
        const QString actual = modelo->headerData(i, Qt::Horizontal).toString();
        const QString escrito = escritos.value(actual.toLower());
        if (!escrito.isEmpty() && escrito != actual)
            modelo->setHeaderData(i, Qt::Horizontal, escrito);
    }
}

}  // namespace

bool LlenaModelo(QSqlQueryModel* modelo, platform::db::Connection& cn, const QString& sql,
                 const platform::db::Params& params, QString* error) {
    // Asked of the connection first: a session lost under the program is opened again, and a
    // server out of reach is told in the connection's words.
    if (!cn.scalar(QStringLiteral("SELECT 1"))) {
        if (error) *error = cn.lastError();
        modelo->clear();
        return false;
    }
    QSqlQuery q(cn.handle());
    bool ok = cn.isOpen() && q.prepare(platform::db::translateStatement(sql, cn.engine()));
    if (ok) {
        for (const platform::db::Param& p : params) q.addBindValue(p.value());
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = cn.isOpen() ? q.lastError().text() : QStringLiteral("No hay conexión abierta");
        modelo->clear();
        return false;
    }
    modelo->setQuery(std::move(q));
    // Read to the end: the statement is then finished and holds nothing of the database.
    while (modelo->canFetchMore()) modelo->fetchMore();
    EncabezadosComoLaConsulta(modelo, sql);
    if (modelo->lastError().isValid()) {
        if (error) *error = modelo->lastError().text();
        return false;
    }
    return true;
}

}  // namespace catalogs
