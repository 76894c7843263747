// Bound parameters and forward-only cursors of the database layer.
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/Db.h"

namespace platform::db {

// An invalid date leaves value_ as default-constructed; a valid one is stored as yyyy-MM-dd text.
Param::Param(const QDate& v) {
    if (v.isValid()) value_ = v.toString(Qt::ISODate);
}

// Same rule as the date form: the text has a space between date and time and whole seconds, with
// no zone and no milliseconds.
Param::Param(const QDateTime& v) {
    if (v.isValid()) value_ = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The cursor becomes the first owner of the query and gets an empty column index that is filled on
// the first lookup; error carries any failure already met before stepping.
Cursor::Cursor(QSqlQuery q, QString error)
    : query_(std::make_shared<QSqlQuery>(std::move(q))),
      columns_(std::make_shared<ColumnIndex>()),
      error_(std::move(error)) {}

// Shares a statement and its column index with other holders, so column positions found once are
// kept across cursors over the same statement.
Cursor::Cursor(std::shared_ptr<QSqlQuery> q, std::shared_ptr<ColumnIndex> columns)
    : query_(std::move(q)), columns_(std::move(columns)) {}

Cursor::~Cursor() { release(); }

// The cursor's own statement is released first, so a shared one is finished before it is replaced;
// assigning a cursor to itself changes nothing.
Cursor& Cursor::operator=(Cursor&& other) noexcept {
    if (this != &other) {
        release();
        query_ = std::move(other.query_);
        columns_ = std::move(other.columns_);
        error_ = std::move(other.error_);
    }
    return *this;
}

// A use count above one means some other holder keeps the query alive, so finish() closes its
// current result; a sole owner just drops it.
void Cursor::release() {
    // A statement kept for reuse must not hold its read open after the cursor is gone.
    if (query_ && query_.use_count() > 1) query_->finish();
    query_.reset();
}

// Once an error is recorded, stepping stops without touching the query, so a loop over next() ends
// and ok() reports the failure.
bool Cursor::next() {
    if (!query_ || !ok()) return false;
    if (query_->next()) return true;
    // A damaged file shows itself while stepping, not when the statement is prepared.
    const QSqlError e = query_->lastError();
    // The driver's own message is preferred; the generic text is used only when the database gives
    // none.
    if (e.isValid()) error_ = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
    return false;
}

int Cursor::columnCount() const { return query_ ? query_->record().count() : 0; }

QString Cursor::columnName(int index) const {
    return query_ ? query_->record().fieldName(index) : QString();
}

// The name map is built lazily from the current record, with keys upper-cased, so lookups ignore
// case. Example: columns Id and id both become ID; the backward walk inserts 1 and then 0, so ID
// maps to 0.
int Cursor::indexOf(const QString& column) const {
    if (!query_ || !columns_) return -1;
    if (!columns_->built) {
        const QSqlRecord record = query_->record();
        // The first of two equal names stands, as QSqlRecord::indexOf would find it.
        for (int i = record.count() - 1; i >= 0; --i)
            columns_->positions.insert(record.fieldName(i).toUpper(), i);
        // A record with no fields leaves the map unbuilt, so the next call tries again instead of
        // caching nothing.
        columns_->built = record.count() > 0;
        if (!columns_->built) return -1;
    }
    // The exact spelling is tried first, then the upper-cased one, which saves a conversion when
    // callers already write names in upper case.
    auto it = columns_->positions.constFind(column);
    if (it == columns_->positions.cend()) it = columns_->positions.constFind(column.toUpper());
    return it == columns_->positions.cend() ? -1 : *it;
}

int Cursor::indexOf(const char* column) const {
    if (!columns_) return -1;
    // The cache is keyed by the literal's address; qstrcmp confirms the text, because other text
    // can later sit at the same address.
    const auto it = columns_->literals.constFind(column);
    if (it != columns_->literals.cend() && qstrcmp(it->first, column) == 0) return it->second;
    const int i = indexOf(QString::fromLatin1(column));
    // Results, including -1, are cached only once the name map exists, so a miss before the record
    // has fields is not remembered.
    if (columns_->built) columns_->literals.insert(column, {QByteArray(column), i});
    return i;
}

namespace {
// "9500.5000" as "9500.5", "10000.0000" as "10000": the number as the embedded engine tells it.
QVariant withoutPaddedZeros(const QVariant& v) {
    QString t = v.toString();
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0 || t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return v;
    // Only text with a dot and no exponent is trimmed. Example: in "9500.5000" the dot is at 4,
    // trailing zeros are cut back to "9500.5"; "1e5" comes back untouched.
    qsizetype end = t.size();
    while (end > dot + 1 && t[end - 1] == QLatin1Char('0')) --end;
    // When every decimal digit was zero the dot goes too, so "10000.0000" becomes "10000".
    if (end == dot + 1) --end;
    t.truncate(end);
    // "-0.000" trims to "-0", which is shown as "0".
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}
}  // namespace

QVariant Cursor::value(int index) const {
    // A negative index (an unknown column) or no current row gives an invalid QVariant.
    if (!query_ || index < 0 || !query_->isValid()) return {};
    QVariant v = query_->value(index);
    // The server's driver hands a positive bigint as unsigned; whole numbers are signed here.
    if (v.typeId() == QMetaType::ULongLong) return QVariant(v.toLongLong());
    // Only non-null text needs the exact-number check; every other type is returned as the driver
    // gave it.
    if (v.typeId() != QMetaType::QString || v.isNull() || !columns_) return v;
    // The per-column flags are built once, from the first text value read; on any driver other
    // than PostgreSQL every flag stays 0 and text passes through unchanged.
    if (!columns_->kindsBuilt) {
        // Only the server gives exact numbers as text.
        const QSqlRecord record = query_->record();
        columns_->exactNumber.assign(static_cast<size_t>(record.count()), 0);
        if (query_->driver() && query_->driver()->dbmsType() == QSqlDriver::PostgreSQL)
            for (int i = 0; i < record.count(); ++i)
                columns_->exactNumber[static_cast<size_t>(i)] =
                    record.field(i).metaType().id() == QMetaType::Double;
        columns_->kindsBuilt = true;
    }
    // The bounds check covers an index past the record's field count.
    if (static_cast<size_t>(index) < columns_->exactNumber.size() &&
        columns_->exactNumber[static_cast<size_t>(index)])
        return withoutPaddedZeros(v);
    return v;
}

// Unlike value(), numeric text becomes a number here: "10000.0000" trims to "10000" and is
// returned as the integer 10000, while "9500.5000" becomes the double 9500.5. Text that fails to
// parse is returned as it came.
QVariant storedNumber(const QVariant& value, const QSqlField& field) {
    if (value.typeId() == QMetaType::ULongLong) return QVariant(value.toLongLong());
    if (value.typeId() != QMetaType::QString || value.isNull() ||
        field.metaType().id() != QMetaType::Double)
        return value;
    const QString t = withoutPaddedZeros(value).toString();
    bool ok = false;
    // Only text without a dot is tried as a 64-bit whole number; a whole number too large for that
    // falls through to double.
    if (!t.contains(QLatin1Char('.'))) {
        const qlonglong whole = t.toLongLong(&ok);
        if (ok) return whole;
    }
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : value;
}

// Reads the raw driver value rather than value(), so the number conversion sees the untrimmed text
// and the field's own type.
QVariant Cursor::stored(int index) const {
    if (!query_ || index < 0 || !query_->isValid()) return {};
    return storedNumber(query_->value(index), query_->record().field(index));
}

QVariant Cursor::value(const QString& column) const { return value(indexOf(column)); }

bool Cursor::isNull(const QString& column) const { return value(column).isNull(); }

namespace {
QString textOf(const QVariant& v) {
    if (v.isNull()) return {};
    // Fifteen significant digits drop the binary noise of a double, so 0.1 prints as "0.1".
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    // The server's truth values, as the embedded engine's comparisons give them.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}
}  // namespace

// value() already gives the server's exact numbers as the embedded engine does.
QString Cursor::text(const QString& column) const { return text(indexOf(column)); }
QString Cursor::text(int index) const { return textOf(value(index)); }

Decimal Cursor::decimal(const QString& column) const {
    return Decimal::fromText(textOf(value(column)));
}
Decimal Cursor::decimal(const char* column) const {
    return Decimal::fromText(textOf(value(indexOf(column))));
}

long long Cursor::integer(const QString& column) const { return integer(indexOf(column)); }

long long Cursor::integer(int index) const {
    const QVariant v = value(index);
    // Null reads as 0, and so does text that Decimal::parse rejects.
    if (v.isNull()) return 0;
    if (v.typeId() == QMetaType::QString) {
        const auto d = Decimal::parse(v.toString());
        return d ? d->integerPart() : 0;
    }
    return v.toLongLong();
}

bool Cursor::boolean(const QString& column) const { return integer(column) != 0; }

QDate Cursor::date(const QString& column) const {
    const QString t = text(column).trimmed();
    // Only the first ten characters are read, so "yyyy-MM-dd HH:mm:ss" text gives its date; text
    // that is empty or not ISO gives an invalid date.
    return QDate::fromString(t.left(10), Qt::ISODate);
}

QDateTime Cursor::dateTime(const char* column) const {
    return dateTime(QString::fromLatin1(column));
}

QDateTime Cursor::dateTime(const QString& column) const {
    QString t = text(column).trimmed();
    // Ten characters are a date alone, which is read as midnight.
    if (t.size() == 10) return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    // The separator at position 10, a space in stored text, becomes 'T' so the ISO parser accepts
    // it.
    t.replace(10, 1, QLatin1Char('T'));
    return QDateTime::fromString(t, Qt::ISODate);
}

QByteArray Cursor::blob(const QString& column) const { return value(column).toByteArray(); }

}  // namespace platform::db
