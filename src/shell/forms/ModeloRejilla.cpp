// The model behind a list grid and the widths of its columns.
#include "shell/forms/ModeloRejilla.h"

#include <QDate>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTableView>

#include "platform/Db.h"

namespace shell::forms {

namespace {

// Dates are stored as ISO text, with or without the time.
QString comoFecha(const QVariant& v) {
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})([ T].*)?$"));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (v.typeId() != QMetaType::QString) return {};
    const auto m = iso.match(v.toString());
    if (!m.hasMatch()) return {};
    const QDate fecha(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return fecha.isValid() ? fecha.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// What a grid shows of a stored value: `importe` marks a column that holds amounts, so a whole
// number stored there reads with its two decimals too.
QVariant celda(const QVariant& v, int role, bool importe, const QVariant& otro) {
    bool numero = false;
    v.toString().toDouble(&numero);
    // A NULL reads empty, also when the engine types it as a number.
    const bool esImporte = !v.isNull() && (v.typeId() == QMetaType::Double || (numero && importe));
    if (role == Qt::DisplayRole) {
        if (v.isNull()) return QString();
        if (esImporte) return QString::number(v.toDouble(), 'f', 2);
        const QString fecha = comoFecha(v);
        if (!fecha.isEmpty()) return fecha;
        return v;
    }
    if (role == Qt::TextAlignmentRole && esImporte)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return otro;
}

}  // namespace

QVariant ModeloRejilla::data(const QModelIndex& item, int role) const {
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return QSqlQueryModel::data(item, role);
    // Numbers as the embedded engine stores them, whichever engine ran the statement.
    const QVariant v = platform::db::storedNumber(QSqlQueryModel::data(item, Qt::DisplayRole),
                                                  record().field(item.column()));
    return celda(v, role, importes_.contains(item.column()), QSqlQueryModel::data(item, role));
}

QVariant FormatoRejilla::data(const QModelIndex& item, int role) const {
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole)
        return QIdentityProxyModel::data(item, role);
    return celda(QIdentityProxyModel::data(item, Qt::DisplayRole), role,
                 importes_.contains(item.column()), QIdentityProxyModel::data(item, role));
}

void AjustaColumnas(QTableView* rejilla, const QList<int>& anchos) {
    if (!rejilla->model()) return;
    rejilla->resizeColumnsToContents();
    const int dpi = rejilla->logicalDpiX() > 0 ? rejilla->logicalDpiX() : 96;
    for (int i = 0; i < rejilla->model()->columnCount() && i < anchos.size(); ++i) {
        const int minimo = anchos[i] * dpi / 1440;
        if (rejilla->columnWidth(i) < minimo) rejilla->setColumnWidth(i, minimo);
    }
}

}  // namespace shell::forms
