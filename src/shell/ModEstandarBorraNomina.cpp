// Removal of every stored row of one payroll document.
#include "shell/ModEstandarBorraNomina.h"

#include "platform/Db.h"
#include "schema/IndicesSerieFolio.h"
#include "shell/Session.h"

namespace ModEstandar {

const QStringList& TablasNomina() { return schema::TablasSerieFolio(); }

namespace {

// Folios are numbers: bound as one, "015" finds folio 15 in a numeric column.
platform::db::Param folioParam(const QString& folio) {
    bool ok = false;
    const long long n = folio.trimmed().toLongLong(&ok);
    return ok ? platform::db::Param(n) : platform::db::Param(folio);
}

bool borraTodas(platform::db::Connection& cn, const QString& serie, const QString& folio) {
    for (const QString& tabla : TablasNomina()) {
        // Table names are fixed strings of this file; the values are bound.
        if (!cn.exec(QStringLiteral("DELETE FROM ") + tabla +
                         QStringLiteral(" WHERE SERIE = ? AND FOLIO = ?"),
                     {serie, folioParam(folio)}))
            return false;
    }
    return true;
}

}  // namespace

std::optional<QString> PacPendiente(platform::db::Connection& cn, const QString& serie,
                                    const platform::db::Param& folio, QString* error) {
    if (!cn.columnExists(QStringLiteral("DATOS_RESPONSE"), QStringLiteral("TIMBRADOPENDIENTE")))
        return std::nullopt;
    auto c = cn.query(QStringLiteral("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? "
                                     "AND FOLIO = ? AND TIMBRADOPENDIENTE = 1"),
                      {serie, folio});
    if (c.next()) return c.text(0).trimmed();
    if (!c.ok() && error) *error = c.error();
    return std::nullopt;
}

bool BorraNomina(platform::db::Connection& cn, const QString& serie, const QString& folio,
                 QString* error, const Permiso& permitido) {
    // The reason is taken before a rollback can replace it.
    const auto falla = [&] {
        if (error) *error = cn.lastError();
        return false;
    };
    platform::db::Transaction tx(cn);
    if (!tx.ok()) return falla();
    if (permitido) {
        QString motivo;
        if (!permitido(&motivo)) {
            if (error) *error = motivo;
            return false;
        }
    }
    // A stamped document is never removed, whoever asks.
    auto timbre =
        cn.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folioParam(folio)});
    if (!timbre.ok()) return falla();
    if (timbre.next() && !timbre.text(0).trimmed().isEmpty()) {
        if (error)
            *error = QStringLiteral("El documento %1 %2 está timbrado (UUID %3); no se borra")
                         .arg(serie, folio, timbre.text(0).trimmed());
        return false;
    }
    // Nor one a PAC may have stamped: its outcome is still to be asked.
    QString fallaLectura;
    const auto pendiente = PacPendiente(cn, serie, folioParam(folio), &fallaLectura);
    if (!fallaLectura.isEmpty()) {
        if (error) *error = fallaLectura;
        return false;
    }
    if (pendiente) {
        if (error)
            *error =
                QStringLiteral("El documento %1 %2 está pendiente de timbrar en %3; no se borra")
                    .arg(serie, folio, *pendiente);
        return false;
    }
    if (!borraTodas(cn, serie, folio)) return falla();  // tx rolls back
    return tx.commit() || falla();
}

bool BorraNomina(const QString& serie, const QString& folio, QString* error) {
    return BorraNomina(shell::session().cnBaseDatos, serie, folio, error);
}

}  // namespace ModEstandar
