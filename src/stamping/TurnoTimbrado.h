// One document is dispatched by one process at a time.
#pragma once

#include <QString>
#include <memory>

#include "platform/Db.h"
#include "platform/DbLock.h"

namespace stamping {

// The turn of a document (serie, folio) to be dispatched: taken before its mark and held until
// its outcome, and by the generation road until a receipt that came out unstamped is removed,
// so that no request of another process can be at a PAC when a refusal clears the mark or the
// receipt goes. Nobody waits for it: another session holding it is told in words. It goes with
// its holder (a process that dies, a server session lost), and with its lock file when that is
// removed or replaced. Each step that relies on it (the mark, clearing the mark, the removal)
// asks for it inside its own transaction. Taken again on the same thread and connection for the
// same document, it is the same turn.
class TurnoTimbrado {
public:
    TurnoTimbrado(platform::db::Connection& db, const QString& serie, long long folio);
    ~TurnoTimbrado();
    TurnoTimbrado(const TurnoTimbrado&) = delete;
    TurnoTimbrado& operator=(const TurnoTimbrado&) = delete;

    bool tomado() const;
    bool enOtraSesion() const;
    // Why it was not taken: another session has it, or the reason it could not be asked for.
    QString mensaje() const;
    // Held without a break since taken: only then may a refusal or a request that certainly
    // did not leave clear the mark.
    bool sinInterrupcion() const;
    // Held now through the connection's session (inside a transaction, the transaction's, which
    // keeps it to its end) or the lock file now at its path: asked inside the transaction of a
    // step that relies on it, which then reads the rows afresh.
    bool vigente() const;
    // Still held, or taken again now: enough for a step that then reads the rows afresh.
    bool sigue();

private:
    QString documento_;  // the lock's item: the series as the database compares it
    QString nombre_;     // as the messages name it
    std::unique_ptr<platform::db::ItemLock> propio_;  // empty when an outer turn holds it
    platform::db::ItemLock* cerrojo_ = nullptr;
};

}  // namespace stamping
