// Many rows inserted at once: on SQLite straight through the engine's own statement, since Qt's
// binding costs more per value than SQLite's insert of it.
#include <sqlite3.h>

#include <QSqlDriver>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Db.h"
#include "platform/DbFiles.h"

namespace platform::db {

namespace {

// Appends `s` as UTF-8 (lone surrogates as U+FFFD, as Qt's conversion does).
void appendUtf8(std::string& out, const QString& s) {
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        uint32_t c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        if (c >= 0x80) out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// How Qt's SQLite driver binds a value, so both paths store the same: a null or null-text
// value as NULL, whole numbers as integers, doubles as reals, bytes as a blob, the rest as text.
enum class Kind { Null, Integer, Real, Blob, Text };

Kind kindOf(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return Kind::Null;
    switch (v.typeId()) {
        case QMetaType::QString:
            return static_cast<const QString*>(v.constData())->isNull() ? Kind::Null : Kind::Text;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return Kind::Integer;
        case QMetaType::Double:
        case QMetaType::Float:
            return Kind::Real;
        case QMetaType::QByteArray:
            return Kind::Blob;
        default:
            return Kind::Text;
    }
}

}  // namespace

// Takes `values` as a flat row-major list, n per row: with 3 columns, 6 values make two rows and 7
// are refused. No values with at least one column passes, inserts nothing, sets rowsAffected_ to 0
// and returns true. The observer is told of the statement once per call, not once per row.
bool Connection::insertRows(const QString& table, const QStringList& columns,
                            const std::vector<Param>& values) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    const size_t n = static_cast<size_t>(columns.size());
    if (n == 0 || values.size() % n != 0)
        return fail(
            QStringLiteral("Los valores no llenan renglones completos de %1 columnas").arg(n));
    // Gives for example "INSERT INTO t(a,b,c) VALUES(?,?,?)"; the table and column names go in
    // exactly as given, and the same statement serves every row.
    const QString sql =
        QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
            .arg(
                table, columns.join(QLatin1Char(',')),
                QStringList(static_cast<qsizetype>(n), QStringLiteral("?")).join(QLatin1Char(',')));
    if (observer_) observer_(sql, {});
    // A null handle means the connection is not on SQLite, so the portable per-row path through
    // Statement is taken instead.
    sqlite3* engine = sqliteHandle(handle());
    if (!engine) {
        // Another engine: one statement, run per row.
        Statement st = prepare(sql);
        if (!st.ok()) return false;
        std::vector<Param> row;
        for (size_t at = 0; at < values.size(); at += n) {
            row.assign(values.begin() + static_cast<long>(at),
                       values.begin() + static_cast<long>(at + n));
            // The rows before a failing one have already been run by this call, and nothing here
            // takes them back.
            if (!st.exec(row)) return fail(st.error());
        }
        // Counts the rows handed in, not a count reported by the engine.
        rowsAffected_ = static_cast<int>(values.size() / n);
        lastError_.clear();
        return true;
    }
    // Skipping Qt's prepare means the statement must go through translateStatement here itself
    // before SQLite sees it.
    const QByteArray text = translateStatement(sql, this->engine()).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, text.constData(), static_cast<int>(text.size()), &raw,
                           nullptr) != SQLITE_OK) {
        // A failed prepare may still have set a statement, which is finalized before the error is
        // read from the engine.
        if (raw) sqlite3_finalize(raw);
        return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
    }
    // Owning the statement here finalizes it on every return below, the early failures in the
    // loops included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    // One row's texts side by side in one buffer, bound in place: no allocation per value.
    std::string buffer;
    // Each column's text as an offset and byte length in `buffer`. Offsets are kept, not pointers,
    // because later appends may move the buffer's storage.
    std::vector<std::pair<size_t, size_t>> spans(n);
    std::vector<Kind> kinds(n);
    for (size_t at = 0; at < values.size(); at += n) {
        // All of a row's texts are appended first and bound only afterwards. Binding while still
        // appending could leave SQLITE_STATIC pointers into storage that a later append has moved.
        buffer.clear();
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = values[at + c].value();
            kinds[c] = kindOf(v);
            if (kinds[c] == Kind::Text) {
                const size_t from = buffer.size();
                // A QString is read in place, without the copy that toString would make; other
                // kinds (dates, for example) go through their text form.
                if (v.typeId() == QMetaType::QString)
                    appendUtf8(buffer, *static_cast<const QString*>(v.constData()));
                else
                    appendUtf8(buffer, v.toString());
                spans[c] = {from, buffer.size() - from};
            }
        }
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = values[at + c].value();
            // SQLite numbers its parameters from 1, so column c is parameter c+1.
            const int i = static_cast<int>(c) + 1;
            int rc = SQLITE_OK;
            switch (kinds[c]) {
                case Kind::Null:
                    rc = sqlite3_bind_null(stmt.get(), i);
                    break;
                case Kind::Integer:
                    rc = sqlite3_bind_int64(stmt.get(), i, v.toLongLong());
                    break;
                case Kind::Real:
                    rc = sqlite3_bind_double(stmt.get(), i, v.toDouble());
                    break;
                case Kind::Blob: {
                    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `b` is destroyed at the
                    // end of this case.
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(stmt.get(), i, b.constData(), static_cast<int>(b.size()),
                                           SQLITE_TRANSIENT);
                    break;
                }
                case Kind::Text:
                    // SQLITE_STATIC is enough here: `buffer` is not touched again until after this
                    // row's step and reset. The next row rebinds every parameter before stepping,
                    // so stale pointers are never read.
                    rc = sqlite3_bind_text(stmt.get(), i, buffer.data() + spans[c].first,
                                           static_cast<int>(spans[c].second), SQLITE_STATIC);
                    break;
            }
            if (rc != SQLITE_OK) return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
        }
        const int rc = sqlite3_step(stmt.get());
        // An insert that worked ends in SQLITE_DONE. The message is taken before the reset so that
        // it is the step's own.
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(engine));
            sqlite3_reset(stmt.get());
            return fail(why);
        }
        // Reset makes the same prepared statement ready for the next row. Bindings survive it, but
        // each one is replaced before the next step.
        sqlite3_reset(stmt.get());
    }
    rowsAffected_ = static_cast<int>(values.size() / n);
    lastError_.clear();
    return true;
}

// The double's bit pattern is stored in the integer field: 1.0 is kept as 0x3FF0000000000000.
// memcpy copies the bits without any numeric conversion, and real() undoes it the same way.
void BulkRows::addReal(double v) {
    long long bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    values_.push_back({bits, 0, Kind::Real});
}

double BulkRows::real(const Value& v) const {
    double d = 0;
    std::memcpy(&d, &v.number, sizeof d);
    return d;
}

// A null QString is stored as NULL, while an empty one is Text of length 0. Text goes into the
// shared text_ buffer as UTF-8, and the value keeps its offset in `number` and its byte length.
void BulkRows::addText(const QString& v) {
    if (v.isNull()) {
        addNull();
        return;
    }
    const size_t from = text_.size();
    appendUtf8(text_, v);
    values_.push_back(
        {static_cast<long long>(from), static_cast<uint32_t>(text_.size() - from), Kind::Text});
}

void BulkRows::add(const Param& p) {
    const QVariant& v = p.value();
    // Uses the same kind rules as the per-value path, so both insertRows overloads store a given
    // value alike.
    switch (kindOf(v)) {
        case platform::db::Kind::Null:
            addNull();
            break;
        case platform::db::Kind::Integer:
            addInteger(v.toLongLong());
            break;
        case platform::db::Kind::Real:
            addReal(v.toDouble());
            break;
        case platform::db::Kind::Blob:  // not met in a catalogue; kept as its text
        case platform::db::Kind::Text:
            if (v.typeId() == QMetaType::QString)
                addText(*static_cast<const QString*>(v.constData()));
            else
                addText(v.toString());
            break;
    }
}

// Compacts rows in place, front to back. Since to ≤ r, a copy never overwrites a row not yet read.
// Rows past keep's end are kept. With 4 rows and keep {1,0,1}, rows 0, 2 and 3 stay and end up in
// slots 0, 1 and 2. text_ is left as it is, so kept Text values still find their bytes at their
// offsets.
void BulkRows::keepRows(const std::vector<char>& keep) {
    size_t to = 0;
    const size_t total = rows();
    for (size_t r = 0; r < total; ++r) {
        if (r < keep.size() && !keep[r]) continue;
        if (to != r)
            std::copy(values_.begin() + static_cast<long>(r * columns_),
                      values_.begin() + static_cast<long>((r + 1) * columns_),
                      values_.begin() + static_cast<long>(to * columns_));
        ++to;
    }
    values_.resize(to * columns_);
}

bool Connection::insertRows(const QString& table, const QStringList& columns,
                            const BulkRows& rows) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    const size_t n = static_cast<size_t>(columns.size());
    // The columns named must match the width the rows were built with; rows.size() counts values
    // and rows.rows() counts rows.
    if (n == 0 || n != rows.columns())
        return fail(
            QStringLiteral("Los valores no llenan renglones completos de %1 columnas").arg(n));
    const QString head =
        QStringLiteral("INSERT INTO %1(%2) VALUES").arg(table, columns.join(QLatin1Char(',')));
    const QString one =
        QLatin1Char('(') +
        QStringList(static_cast<qsizetype>(n), QStringLiteral("?")).join(QLatin1Char(',')) +
        QLatin1Char(')');
    // The observer sees the single-row form, though on SQLite the statements actually run hold
    // many rows each.
    if (observer_) observer_(head + one, {});
    sqlite3* engine = sqliteHandle(handle());
    if (!engine) {
        // Another engine: one statement, run per row.
        Statement st = prepare(head + one);
        if (!st.ok()) return false;
        // Each slot is overwritten for every row, so its starting null is never bound.
        std::vector<Param> row(n, Param(nullptr));
        for (size_t at = 0; at < rows.size(); at += n) {
            for (size_t c = 0; c < n; ++c) {
                const BulkRows::Value& v = rows.at(at + c);
                switch (v.kind) {
                    case BulkRows::Kind::Null:
                        row[c] = Param(nullptr);
                        break;
                    case BulkRows::Kind::Integer:
                        row[c] = Param(v.number);
                        break;
                    case BulkRows::Kind::Real:
                        row[c] = Param(QVariant(rows.real(v)));
                        break;
                    case BulkRows::Kind::Text: {
                        const std::string_view t = rows.text(v);
                        // The generic path needs QStrings, so the UTF-8 is decoded back.
                        row[c] =
                            Param(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
                        break;
                    }
                }
            }
            if (!st.exec(row)) return fail(st.error());
        }
        rowsAffected_ = static_cast<int>(rows.rows());
        lastError_.clear();
        return true;
    }
    // Several rows per statement: the engine's work per run (the program's start and halt) is
    // shared by them. Bounded by the engine's limit on bound values.
    const size_t most = std::max<size_t>(
        1,
        std::min<size_t>(
            64, static_cast<size_t>(sqlite3_limit(engine, SQLITE_LIMIT_VARIABLE_NUMBER, -1)) / n));
    using Handle = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
    // Builds head followed by count copies of one, separated by commas, e.g. "…VALUES(?,?),(?,?)".
    // It reports failure through fail(), so a false return carries the engine's message.
    auto prepareFor = [&](size_t count, Handle* out) {
        QString sql = head;
        sql.reserve(head.size() + static_cast<qsizetype>(count) * (one.size() + 1));
        for (size_t i = 0; i < count; ++i) {
            if (i) sql += QLatin1Char(',');
            sql += one;
        }
        const QByteArray text = translateStatement(sql, this->engine()).toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(engine, text.constData(), static_cast<int>(text.size()), &raw,
                               nullptr) != SQLITE_OK) {
            if (raw) sqlite3_finalize(raw);
            return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
        }
        *out = Handle(raw, sqlite3_finalize);
        return true;
    };
    // `full` is prepared once, at its first use, and reused for every batch of exactly `most`
    // rows. Only the final short batch gets its own statement. With 150 rows and most=64, the
    // batches are 64, 64 and 22, so two statements are prepared. Zero rows prepares nothing and
    // returns true.
    Handle full(nullptr, sqlite3_finalize);
    const size_t total = rows.rows();
    for (size_t row = 0; row < total;) {
        const size_t count = std::min(most, total - row);
        Handle tail(nullptr, sqlite3_finalize);
        if (count == most && !full && !prepareFor(most, &full)) return false;
        if (count != most && !prepareFor(count, &tail)) return false;
        sqlite3_stmt* st = count == most ? full.get() : tail.get();
        // Parameters run across the whole batch: row j, column c is parameter j·n+c+1, so with n=3
        // the second row's first value is parameter 4.
        const size_t first = row * n;
        for (size_t k = 0; k < count * n; ++k) {
            const BulkRows::Value& v = rows.at(first + k);
            const int i = static_cast<int>(k) + 1;
            int rc = SQLITE_OK;
            switch (v.kind) {
                case BulkRows::Kind::Null:
                    rc = sqlite3_bind_null(st, i);
                    break;
                case BulkRows::Kind::Integer:
                    rc = sqlite3_bind_int64(st, i, v.number);
                    break;
                case BulkRows::Kind::Real:
                    rc = sqlite3_bind_double(st, i, rows.real(v));
                    break;
                case BulkRows::Kind::Text: {
                    const std::string_view t = rows.text(v);
                    // SQLITE_STATIC holds because `rows` is const and outlives this call, and both
                    // statements are finalized before it returns.
                    rc = sqlite3_bind_text(st, i, t.data(), static_cast<int>(t.size()),
                                           SQLITE_STATIC);
                    break;
                }
            }
            if (rc != SQLITE_OK) return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
        }
        const int rc = sqlite3_step(st);
        // Batches already stepped stay inserted; this call does not undo them.
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(engine));
            sqlite3_reset(st);
            return fail(why);
        }
        sqlite3_reset(st);
        row += count;
    }
    // As with the other overload, this is the count of rows handed in.
    rowsAffected_ = static_cast<int>(total);
    lastError_.clear();
    return true;
}

}  // namespace platform::db
