// Database locks: a lock file, or the server's advisory lock held by a session of its own.
#include "platform/DbLock.h"

#include <QAtomicInt>
#include <QSqlQuery>

namespace platform::db {

namespace {
QAtomicInt sessions;
}

DatabaseLock::DatabaseLock(const Connection& db, const QString& purpose, int staleMs) {
    if (!db.isServer()) {
        file_ = std::make_unique<QLockFile>(db.fileFor(db.databaseName()) + QLatin1Char('.') + purpose + QStringLiteral(".lock"));
        file_->setStaleLockTime(staleMs);
        return;
    }
    key_ = QStringLiteral("velsario:%1:%2").arg(db.databaseName().toLower(), purpose);
    sessionName_ = QStringLiteral("velsario-lock-%1").arg(sessions.fetchAndAddRelaxed(1));
    const QSqlDatabase from = db.handle();
    QSqlDatabase session = QSqlDatabase::cloneDatabase(from, sessionName_);
    session.setPassword(from.password());
}

DatabaseLock::~DatabaseLock() {
    unlock();
    if (!sessionName_.isEmpty()) {
        QSqlDatabase::database(sessionName_, false).close();
        QSqlDatabase::removeDatabase(sessionName_);
    }
}

bool DatabaseLock::tryLock() {
    if (locked_) return true;
    heldElsewhere_ = false;
    if (file_) {
        locked_ = file_->tryLock(0);
        heldElsewhere_ = !locked_ && file_->error() == QLockFile::LockFailedError;
        return locked_;
    }
    QSqlDatabase session = QSqlDatabase::database(sessionName_, false);
    if (!session.isOpen() && !session.open()) return false;
    QSqlQuery q(session);
    q.prepare(QStringLiteral("SELECT pg_catalog.pg_try_advisory_lock(pg_catalog.hashtextextended(?, 0))"));
    q.addBindValue(key_);
    if (!q.exec() || !q.next()) return false;
    locked_ = q.value(0).toBool();
    heldElsewhere_ = !locked_;
    return locked_;
}

bool DatabaseLock::keep() {
    if (!locked_) return false;
    if (file_) return true;
    QSqlDatabase session = QSqlDatabase::database(sessionName_, false);
    {
        QSqlQuery q(session);
        if (session.isOpen() && q.exec(QStringLiteral("SELECT 1"))) return true;
    }
    session.close();
    locked_ = false;
    return tryLock();
}

bool lockRows(Connection& db, const QString& table, const QString& where, const Params& params) {
    if (!db.isServer()) return true;
    Cursor c = db.query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 FOR UPDATE").arg(table, where), params);
    while (c.next()) {
    }
    return c.ok();
}

void DatabaseLock::unlock() {
    if (!locked_) return;
    locked_ = false;
    if (file_) {
        file_->unlock();
        return;
    }
    // Closing the session lets the lock go with it.
    QSqlDatabase::database(sessionName_, false).close();
}

}  // namespace platform::db
