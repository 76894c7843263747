// The request row a send records in CANCELACION, written only after the document's stored state
// is read in the same transaction: a document another workstation cancelled meanwhile gets
// nothing recorded and nothing sent.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/Db.h"
#include "platform/DbLock.h"

namespace cancellation {

// What the operator's send records.
struct DatosSolicitud {
    QString sucursal, serie;
    long long folio = 0;
    QString rfcReceptor, motivo, uuid, sustituye, total;
    QString quien, donde;
    QDateTime cuando;
};

// The request a row held before a send: reason, substitute, QUE, who, when and where (NULLs kept
// as such).
struct SolicitudAnterior {
    bool existe = false;
    QVariant motivo, sustituye, que, quien, donde;  // texts, or invalid for NULL
    QDateTime cuando;                               // invalid for NULL
};

struct RegistroSolicitud {
    enum class Estado {
        Registrada,   // inserted, or the document's row updated
        YaCancelada,  // the store says cancelled: nothing written
        Error,        // the database's reason in `error`; nothing written
    };
    Estado estado = Estado::Error;
    QString error;
    SolicitudAnterior anterior;  // the row as this send found it
};

// The document's stored cancellation code (CODIGOCANCELACION), trimmed; empty when it has none.
// nullopt with the reason when it cannot be read.
std::optional<QString> CodigoCancelacion(platform::db::Connection& db, const QString& serie,
                                         long long folio, QString* error = nullptr);

// Whether the stored state says the document is cancelled: CANCELADA set, or its code "201" or
// "202". nullopt with the reason when it cannot be read.
std::optional<bool> DocumentoCancelado(platform::db::Connection& db, const QString& serie,
                                       long long folio, QString* error = nullptr);

// Whether the stored code says cancelled ("201" or "202") while CANCELADA is not set: a send cut
// short before it settled the document, which the SAT's word settles. nullopt with the reason
// when it cannot be read.
std::optional<bool> CancelacionSinAsentar(platform::db::Connection& db, const QString& serie,
                                          long long folio, QString* error = nullptr);

// In one transaction, holding the document's electronic row: reads its state and, unless it is
// cancelled, inserts the request (PARTIDA 1, QUE 'A', empty code and acknowledgement) or updates
// the row already there (QUE 'C'), whichever the store holds now. With `turno`, the document's
// cancellation turn must still be this connection's inside that transaction.
RegistroSolicitud RegistraSolicitud(platform::db::Connection& db, const DatosSolicitud& datos,
                                    const platform::db::ItemLock* turno = nullptr);

// A send the PAC did not take (nothing went out, refused, answered "already in process" or
// "already cancelled"): the row gets back the reason, substitute, QUE, who, when and where it held
// before, so that it still names the request the SAT may hold. Nothing to do for a row that did
// not exist. With `turno`, as RegistraSolicitud.
bool RestauraSolicitud(platform::db::Connection& db, const QString& serie, long long folio,
                       const SolicitudAnterior& anterior, QString* error = nullptr,
                       const platform::db::ItemLock* turno = nullptr);

// The same without the turn, for a send that lost it once its request was out: the row is put
// back only while its request columns are still exactly what `escrita` wrote, compared and written
// in one transaction, so that no other workstation's request is written over. True when put back,
// false when the row changed meanwhile (or there was none before) and nothing was written; nullopt
// with the reason when it could not be done.
std::optional<bool> RestauraSolicitudPropia(platform::db::Connection& db,
                                            const DatosSolicitud& escrita,
                                            const SolicitudAnterior& anterior,
                                            QString* error = nullptr);

// Why a step that writes the row stops when the document's cancellation turn is no longer this
// connection's.
QString TurnoPerdido(const QString& serie, long long folio);

}  // namespace cancellation
