// Seniority as an ISO 8601 duration in days or weeks, as the payroll complement asks.
#include "import/AntiguedadImportada.h"

#include <QRegularExpression>

namespace import {

std::optional<QDate> LeeFechaImportada(const QString& texto) {
    static const QRegularExpression diaPrimero(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4})$)"));
    static const QRegularExpression iso(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})$)"));
    const QString t = texto.trimmed();
    QDate d;
    if (const auto m = diaPrimero.match(t); m.hasMatch())
        d = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    else if (const auto m2 = iso.match(t); m2.hasMatch())
        d = QDate(m2.captured(1).toInt(), m2.captured(2).toInt(), m2.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

bool ValidaFechasRelacionLaboralImportada(const QString& inicio, const QString& fin, bool* fechaInvalida) {
    if (fechaInvalida) *fechaInvalida = false;
    if (inicio.trimmed().isEmpty() || fin.trimmed().isEmpty()) return true;
    const auto a = LeeFechaImportada(inicio);
    const auto b = LeeFechaImportada(fin);
    if (!a || !b) {
        if (fechaInvalida) *fechaInvalida = true;
        return true;
    }
    return *a > *b;
}

QString CalculaAntiguedadImportada(const QDate& inicio, const QDate& fin) {
    const qint64 d = inicio.daysTo(fin);
    if (d >= 7) return QStringLiteral("P%1W").arg((d + 1) / 7);
    return QStringLiteral("P%1D").arg(d + 1);
}

QString CalculaAntiguedadImportada(const QString& inicio, const QString& fin) {
    const auto a = LeeFechaImportada(inicio);
    const auto b = LeeFechaImportada(fin);
    if (!a || !b) return {};
    return CalculaAntiguedadImportada(*a, *b);
}

}  // namespace import
