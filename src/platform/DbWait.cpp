// The embedded engine shared by the threads of this program (the bulk run's workers, each with
// its connection). They take turns at its one writer, each holding it for a commit of a
// millisecond or two; the engine's own wait sleeps 1, 2, 5, 10... milliseconds, so the waiting
// one lost several times what it waited for. Here it looks again within a tenth of a millisecond
// at first, less often the longer the wait (another program holding the file).
#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

#include "platform/Db.h"
#include "platform/DbFiles.h"

namespace platform::db {

namespace {

using Reloj = std::chrono::steady_clock;

// The engine counts its memory under one lock that every connection takes at each allocation;
// the program never reads the count. It can be turned off only before the engine starts: before
// main, then.
[[maybe_unused]] const bool sinCuentaDeMemoria =
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
// Before any connection too, and after the setting above, which the engine takes only before
// it starts.
[[maybe_unused]] const bool porSusNombres = openDatabasesByTheirOwnNames();

// The last wait of this thread that ran out: when, and how long it waited. The engine's busy
// answer follows it at once; one that comes without it waited for nothing.
thread_local Reloj::time_point agotadaEn;
thread_local Reloj::duration agotadaTras{};

// `limite`: the milliseconds to wait, carried in the pointer.
int espera(void* limite, int intento) {
    // A connection is used by one thread at a time, and a wait ends before the next begins.
    thread_local Reloj::time_point desde;
    const auto ahora = Reloj::now();
    if (intento == 0) desde = ahora;
    const auto transcurrido = ahora - desde;
    if (transcurrido >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(limite))) {
        agotadaEn = ahora;
        agotadaTras = transcurrido;
        return 0;
    }
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    const microseconds paso = transcurrido < milliseconds(20)     ? microseconds(50)
                              : transcurrido < milliseconds(200)  ? microseconds(250)
                              : transcurrido < milliseconds(2000) ? microseconds(1000)
                                                                  : microseconds(10000);
    std::this_thread::sleep_for(paso);
    return 1;
}

}  // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

int takeExhaustedWaitMs() {
    const auto tras = std::exchange(agotadaTras, Reloj::duration{});
    if (tras == Reloj::duration{} || Reloj::now() - agotadaEn > std::chrono::seconds(1)) return 0;
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tras).count());
}

QStringList Connection::openReads() const {
    QStringList open;
    sqlite3* engine = server_ ? nullptr : sqliteHandle(handle());
    if (!engine) return open;
    for (sqlite3_stmt* s = sqlite3_next_stmt(engine, nullptr); s; s = sqlite3_next_stmt(engine, s))
        if (sqlite3_stmt_busy(s)) open << QString::fromUtf8(sqlite3_sql(s));
    return open;
}

void waitWhenBusy(const QSqlDatabase& db, int timeoutMs) {
    if (sqlite3* engine = sqliteHandle(db))
        sqlite3_busy_handler(engine, espera,
                             reinterpret_cast<void*>(static_cast<std::intptr_t>(timeoutMs)));
}

}  // namespace platform::db
