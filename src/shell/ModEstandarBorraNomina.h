// Removal of every stored row of one payroll document.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/Db.h"

namespace ModEstandar {

// The document tables, in the order their rows are removed; each has SERIE and FOLIO.
const QStringList& TablasNomina();

// Deletes the rows of the document (series, folio) from every document table, all or
// nothing: when one delete fails, none takes effect and false comes back with the
// database's reason in `error`. Inside a caller's transaction the deletes form a savepoint
// of it. A document without rows is no failure. A document with a stored UUID is never
// removed, nor one whose stamping is pending at a PAC (DATOS_RESPONSE.TIMBRADOPENDIENTE 1):
// false, saying so.
// `permitido`, when given, is asked first inside the transaction (on the server, in the session
// that will make the deletes): false, with its reason, removes nothing. For a condition that must
// hold until the commit, such as the document's stamping turn.
using Permiso = std::function<bool(QString* motivo)>;
bool BorraNomina(platform::db::Connection& cn, const QString& serie, const QString& folio,
                 QString* error = nullptr, const Permiso& permitido = {});
// Whether the document's stamping is pending at a PAC (DATOS_RESPONSE.TIMBRADOPENDIENTE 1), and
// at which (trimmed; empty when the row names none). nullopt when it is not pending, when the
// database predates the mark, or when the lookup failed: then `error` holds the reason.
std::optional<QString> PacPendiente(platform::db::Connection& cn, const QString& serie,
                                    const platform::db::Param& folio, QString* error = nullptr);
// The same on the session's connection.
bool BorraNomina(const QString& serie, const QString& folio, QString* error = nullptr);

}  // namespace ModEstandar
