// Bound parameters and forward-only cursors of the database layer.
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "platform/Db.h"

namespace platform::db {

Param::Param(const QDate& v) {
    if (v.isValid()) value_ = v.toString(Qt::ISODate);
}

Param::Param(const QDateTime& v) {
    if (v.isValid()) value_ = v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Cursor::Cursor(QSqlQuery q, QString error)
    : query_(std::make_unique<QSqlQuery>(std::move(q))), error_(std::move(error)) {}

bool Cursor::next() {
    if (!query_ || !ok()) return false;
    if (query_->next()) return true;
    // A damaged file shows itself while stepping, not when the statement is prepared.
    const QSqlError e = query_->lastError();
    if (e.isValid()) error_ = (e.databaseText().isEmpty() ? e.text() : e.databaseText()).trimmed();
    return false;
}

int Cursor::columnCount() const { return query_ ? query_->record().count() : 0; }

QString Cursor::columnName(int index) const { return query_ ? query_->record().fieldName(index) : QString(); }

int Cursor::indexOf(const QString& column) const { return query_ ? query_->record().indexOf(column) : -1; }

QVariant Cursor::value(int index) const {
    if (!query_ || index < 0 || !query_->isValid()) return {};
    return query_->value(index);
}

QVariant Cursor::value(const QString& column) const { return value(indexOf(column)); }

bool Cursor::isNull(const QString& column) const { return value(column).isNull(); }

namespace {
QString textOf(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}
}  // namespace

QString Cursor::text(const QString& column) const { return textOf(value(column)); }
QString Cursor::text(int index) const { return textOf(value(index)); }

Decimal Cursor::decimal(const QString& column) const { return Decimal::fromText(textOf(value(column))); }

long long Cursor::integer(const QString& column) const { return integer(indexOf(column)); }

long long Cursor::integer(int index) const {
    const QVariant v = value(index);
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
    return QDate::fromString(t.left(10), Qt::ISODate);
}

QDateTime Cursor::dateTime(const QString& column) const {
    QString t = text(column).trimmed();
    if (t.size() == 10) return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    t.replace(10, 1, QLatin1Char('T'));
    return QDateTime::fromString(t, Qt::ISODate);
}

QByteArray Cursor::blob(const QString& column) const { return value(column).toByteArray(); }

}  // namespace platform::db
