// Many rows inserted at once: on SQLite straight through the engine's own statement, since Qt's
// binding costs more per value than SQLite's insert of it.
#include <sqlite3.h>

#include <QSqlDriver>
#include <memory>
#include <string>

#include "platform/Db.h"

namespace platform::db {

namespace {

// The engine's handle when the connection is SQLite's.
sqlite3* sqliteHandle(const QSqlDatabase& db) {
    if (!db.isValid() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(h.constData());
}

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
        case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull() ? Kind::Null : Kind::Text;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong: return Kind::Integer;
        case QMetaType::Double:
        case QMetaType::Float: return Kind::Real;
        case QMetaType::QByteArray: return Kind::Blob;
        default: return Kind::Text;
    }
}

}  // namespace

bool Connection::insertRows(const QString& table, const QStringList& columns, const std::vector<Param>& values) {
    if (!isOpen()) return fail(QStringLiteral("No hay conexión abierta"));
    const size_t n = static_cast<size_t>(columns.size());
    if (n == 0 || values.size() % n != 0)
        return fail(QStringLiteral("Los valores no llenan renglones completos de %1 columnas").arg(n));
    const QString sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                            .arg(table, columns.join(QLatin1Char(',')),
                                 QStringList(static_cast<qsizetype>(n), QStringLiteral("?")).join(QLatin1Char(',')));
    if (observer_) observer_(sql, {});
    sqlite3* engine = sqliteHandle(handle());
    if (!engine) {
        // Another engine: one statement, run per row.
        Statement st = prepare(sql);
        if (!st.ok()) return false;
        std::vector<Param> row;
        for (size_t at = 0; at < values.size(); at += n) {
            row.assign(values.begin() + static_cast<long>(at), values.begin() + static_cast<long>(at + n));
            if (!st.exec(row)) return fail(st.error());
        }
        rowsAffected_ = static_cast<int>(values.size() / n);
        lastError_.clear();
        return true;
    }
    const QByteArray text = translateStatement(sql).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(engine, text.constData(), static_cast<int>(text.size()), &raw, nullptr) != SQLITE_OK) {
        if (raw) sqlite3_finalize(raw);
        return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    // One row's texts side by side in one buffer, bound in place: no allocation per value.
    std::string buffer;
    std::vector<std::pair<size_t, size_t>> spans(n);
    std::vector<Kind> kinds(n);
    for (size_t at = 0; at < values.size(); at += n) {
        buffer.clear();
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = values[at + c].value();
            kinds[c] = kindOf(v);
            if (kinds[c] == Kind::Text) {
                const size_t from = buffer.size();
                if (v.typeId() == QMetaType::QString) appendUtf8(buffer, *static_cast<const QString*>(v.constData()));
                else appendUtf8(buffer, v.toString());
                spans[c] = {from, buffer.size() - from};
            }
        }
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = values[at + c].value();
            const int i = static_cast<int>(c) + 1;
            int rc = SQLITE_OK;
            switch (kinds[c]) {
                case Kind::Null: rc = sqlite3_bind_null(stmt.get(), i); break;
                case Kind::Integer: rc = sqlite3_bind_int64(stmt.get(), i, v.toLongLong()); break;
                case Kind::Real: rc = sqlite3_bind_double(stmt.get(), i, v.toDouble()); break;
                case Kind::Blob: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(stmt.get(), i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                case Kind::Text:
                    rc = sqlite3_bind_text(stmt.get(), i, buffer.data() + spans[c].first,
                                           static_cast<int>(spans[c].second), SQLITE_STATIC);
                    break;
            }
            if (rc != SQLITE_OK) return fail(QString::fromUtf8(sqlite3_errmsg(engine)));
        }
        const int rc = sqlite3_step(stmt.get());
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(engine));
            sqlite3_reset(stmt.get());
            return fail(why);
        }
        sqlite3_reset(stmt.get());
    }
    rowsAffected_ = static_cast<int>(values.size() / n);
    lastError_.clear();
    return true;
}

}  // namespace platform::db
