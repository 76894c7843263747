// Recording a cancellation request against the stored state.
#include "cancellation/SolicitudCancelacion.h"

#include "cancellation/RegistroCancelacion.h"
#include "platform/DbLock.h"

namespace cancellation {

namespace {

using platform::db::Connection;

QVariant valor(const platform::db::Cursor& c, const QString& columna) {
    // A NULL becomes an invalid QVariant, so the saved request can tell NULL from empty text and
    // RestauraSolicitud writes NULL back.
    return c.isNull(columna) ? QVariant() : QVariant(c.text(columna));
}

}  // namespace

std::optional<QString> CodigoCancelacion(Connection& db, const QString& serie, long long folio,
                                         QString* error) {
    // COALESCE turns a NULL code into empty text, so a NULL code and an empty one read the same
    // here.
    auto c = db.query(
        QStringLiteral("SELECT COALESCE(CODIGOCANCELACION, '') FROM DATOSELECTRONICA WHERE "
                       "SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    // A document with no DATOSELECTRONICA row gives an empty code rather than nullopt; trimming
    // lets " 201" compare equal to "201".
    return c.next() ? c.text(0).trimmed() : QString();
}

namespace {

// The document's CANCELADA flag; a NULL one is a live document, as the lists show it.
std::optional<bool> marcadaCancelada(Connection& db, const QString& serie, long long folio,
                                     QString* error) {
    auto n = db.query(
        QStringLiteral("SELECT COALESCE(CANCELADA, 0) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    if (!n.ok()) {
        if (error) *error = n.error();
        return std::nullopt;
    }
    // A missing NOMINAS row reads as not cancelled.
    return n.next() && n.integer(0) != 0;
}

// The state read as it stands: cancelled or not; nullopt with the reason when it cannot be read.
std::optional<bool> cancelado(Connection& db, const QString& serie, long long folio,
                              QString* error) {
    const auto codigo = CodigoCancelacion(db, serie, folio, error);
    if (!codigo) return std::nullopt;
    // Codes "201" and "202" count as cancelled without reading NOMINAS; otherwise the flag
    // decides, so code "" with CANCELADA 1 gives true.
    if (*codigo == QStringLiteral("201") || *codigo == QStringLiteral("202")) return true;
    return marcadaCancelada(db, serie, folio, error);
}

}  // namespace

std::optional<bool> DocumentoCancelado(Connection& db, const QString& serie, long long folio,
                                       QString* error) {
    return cancelado(db, serie, folio, error);
}

std::optional<bool> CancelacionSinAsentar(Connection& db, const QString& serie, long long folio,
                                          QString* error) {
    const auto codigo = CodigoCancelacion(db, serie, folio, error);
    if (!codigo) return std::nullopt;
    // Any other code, the empty one included, leaves nothing to settle.
    if (*codigo != QStringLiteral("201") && *codigo != QStringLiteral("202")) return false;
    const auto marcada = marcadaCancelada(db, serie, folio, error);
    if (!marcada) return std::nullopt;
    // For example, code "202" with CANCELADA 0 gives true, and with CANCELADA 1 gives false.
    return !*marcada;
}

QString TurnoPerdido(const QString& serie, long long folio) {
    return QStringLiteral(
               "Se perdió el turno de cancelación del documento %1%2: otra estación pudo "
               "tomarlo.")
        .arg(serie)
        .arg(folio);
}

RegistroSolicitud RegistraSolicitud(Connection& db, const DatosSolicitud& d,
                                    const platform::db::ItemLock* turno) {
    RegistroSolicitud r;
    const auto falla = [&](const QString& error) {
        r.estado = RegistroSolicitud::Estado::Error;
        // A failure that carries no database text still gets a reason.
        r.error = error.isEmpty() ? QStringLiteral("la transacción no se pudo confirmar") : error;
        return r;
    };
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return falla(db.lastError());
    // The turn is checked inside the transaction; a lost turn stops the send before anything is
    // read or written.
    if (turno && !turno->held())
        return falla(TurnoPerdido(d.serie, d.folio) +
                     QStringLiteral(" No se registró ni se envió nada."));
    // Another workstation's cancellation of this document waits for this transaction, or this for
    // it.
    if (!platform::db::lockRows(db, QStringLiteral("DATOSELECTRONICA"),
                                QStringLiteral("SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}))
        return falla(db.lastError());
    QString error;
    // The state is read only after the row lock, so a cancellation another workstation committed
    // meanwhile is seen.
    const auto ya = cancelado(db, d.serie, d.folio, &error);
    if (!ya) return falla(error);
    if (*ya) {
        // Returns without a commit and with `anterior` left empty, because no row was read.
        r.estado = RegistroSolicitud::Estado::YaCancelada;
        return r;
    }
    auto c = db.query(
        QStringLiteral("SELECT MOTIVO, UUIDSUSTITUYE, QUE, QUIEN, CUANDO, DONDE FROM CANCELACION "
                       "WHERE SERIE = ? AND FOLIO = ?"),
        {d.serie, d.folio});
    if (!c.ok()) return falla(c.error());
    // The earlier request is copied before it is overwritten, so RestauraSolicitud can put it
    // back.
    if (c.next()) {
        r.anterior.existe = true;
        r.anterior.motivo = valor(c, QStringLiteral("MOTIVO"));
        r.anterior.sustituye = valor(c, QStringLiteral("UUIDSUSTITUYE"));
        r.anterior.que = valor(c, QStringLiteral("QUE"));
        r.anterior.quien = valor(c, QStringLiteral("QUIEN"));
        r.anterior.donde = valor(c, QStringLiteral("DONDE"));
        // A NULL CUANDO stays an invalid QDateTime.
        if (!c.isNull(QStringLiteral("CUANDO")))
            r.anterior.cuando = c.dateTime(QStringLiteral("CUANDO"));
    }
    // The read cursor is released before the write on the same connection.
    c = platform::db::Cursor();
    // An existing row keeps its PARTIDA, RFCRECEPTOR, code and acknowledgement and gets QUE 'C'; a
    // new row gets PARTIDA 1, QUE 'A' and an empty code and acknowledgement.
    const bool ok =
        r.anterior.existe
            ? db.exec(
                  QStringLiteral(
                      "UPDATE CANCELACION SET UUID = ?, TOTAL = ?, MOTIVO = ?, UUIDSUSTITUYE = ?, "
                      "QUE = 'C', QUIEN = ?, CUANDO = ?, DONDE = ? WHERE SERIE = ? AND FOLIO = ?"),
                  {d.uuid, d.total, d.motivo, d.sustituye, d.quien, d.cuando, d.donde, d.serie,
                   d.folio})
            : db.exec(
                  QStringLiteral(
                      "INSERT INTO CANCELACION (SUCURSAL, SERIE, FOLIO, PARTIDA, RFCRECEPTOR, "
                      "MOTIVO, UUID, UUIDSUSTITUYE, TOTAL, CODIGOCANCELACION, ACUSECANCELACION, "
                      "QUE, QUIEN, CUANDO, DONDE) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, '', '', 'A', "
                      "?, "
                      "?, ?)"),
                  {d.sucursal, d.serie, d.folio, d.rfcReceptor, d.motivo, d.uuid, d.sustituye,
                   d.total, d.quien, d.cuando, d.donde});
    // Registrada is set only after a durable commit; a failed write or commit reports the
    // connection's last error.
    if (!ok || !tx.commitDurable()) return falla(db.lastError());
    r.estado = RegistroSolicitud::Estado::Registrada;
    return r;
}

bool RestauraSolicitud(Connection& db, const QString& serie, long long folio,
                       const SolicitudAnterior& a, QString* error,
                       const platform::db::ItemLock* turno) {
    // With no earlier row there is nothing to put back, and this counts as success; a row the send
    // inserted stays as it is.
    if (!a.existe) return true;
    platform::db::Transaction tx(db, true);
    // The turn is checked only once the transaction is open; a transaction that failed to open
    // falls through to the error text below.
    if (tx.ok() && turno && !turno->held()) {
        if (error) *error = TurnoPerdido(serie, folio);
        return false;
    }
    if (tx.ok() &&
        db.exec(QStringLiteral(
                    "UPDATE CANCELACION SET MOTIVO = ?, UUIDSUSTITUYE = ?, QUE = ?, QUIEN = ?, "
                    "CUANDO = ?, DONDE = ? WHERE SERIE = ? AND FOLIO = ?"),
                {a.motivo, a.sustituye, a.que, a.quien,
                 a.cuando.isValid() ? platform::db::Param(a.cuando) : platform::db::Param(nullptr),
                 a.donde, serie, folio}) &&
        tx.commitDurable())
        return true;
    // The same fallback text as RegistraSolicitud when the database gives no reason.
    if (error)
        *error = db.lastError().isEmpty() ? QStringLiteral("la transacción no se pudo confirmar")
                                          : db.lastError();
    return false;
}

std::optional<bool> RestauraSolicitudPropia(Connection& db, const DatosSolicitud& d,
                                            const SolicitudAnterior& a, QString* error) {
    // Only a row that RegistraSolicitud updated can reach the statement, because an inserted row
    // had no earlier request; so QUE is still 'C' unless the row changed.
    if (!a.existe) return false;
    const auto cuando = [](const QDateTime& t) {
        return t.isValid() ? platform::db::Param(t) : platform::db::Param(nullptr);
    };
    // The values bound as RegistraSolicitud bound them, compared so that NULL matches NULL.
    platform::db::Transaction tx(db, true);
    // The WHERE clause matches only while every request column equals what `d` wrote; IS NOT
    // DISTINCT FROM makes NULL match NULL, and the CUANDO values on both sides are bound the same
    // way.
    if (tx.ok() &&
        db.exec(QStringLiteral(
                    "UPDATE CANCELACION SET MOTIVO = ?, UUIDSUSTITUYE = ?, QUE = ?, QUIEN = ?, "
                    "CUANDO = ?, DONDE = ? WHERE SERIE = ? AND FOLIO = ? AND MOTIVO IS NOT "
                    "DISTINCT FROM ? AND UUIDSUSTITUYE IS NOT DISTINCT FROM ? AND QUE = 'C' AND "
                    "QUIEN IS NOT DISTINCT FROM ? AND CUANDO IS NOT DISTINCT FROM ? AND DONDE IS "
                    "NOT DISTINCT FROM ?"),
                {a.motivo, a.sustituye, a.que, a.quien, cuando(a.cuando), a.donde, d.serie, d.folio,
                 d.motivo, d.sustituye, d.quien, cuando(d.cuando), d.donde})) {
        // Zero rows means the row changed after the send; the commit still goes through, with
        // nothing written.
        const bool puesta = db.rowsAffected() > 0;
        if (tx.commitDurable()) return puesta;
    }
    if (error)
        *error = db.lastError().isEmpty() ? QStringLiteral("la transacción no se pudo confirmar")
                                          : db.lastError();
    // nullopt covers a transaction that did not open, a failed statement and a failed commit
    // alike.
    return std::nullopt;
}

}  // namespace cancellation
