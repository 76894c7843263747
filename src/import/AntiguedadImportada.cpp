// Seniority as an ISO 8601 duration in days or weeks, as the payroll complement asks.
#include "import/AntiguedadImportada.h"

namespace import {

namespace {

// From `*i` of `t`, between `menos` and `mas` digits 0-9 as a number; false when fewer.
bool cifras(const QString& t, qsizetype* i, int menos, int mas, int* valor) {
    int n = 0;
    int v = 0;
    while (*i < t.size() && n < mas && t[*i] >= u'0' && t[*i] <= u'9') {
        v = v * 10 + (t[*i].unicode() - u'0');
        ++*i;
        ++n;
    }
    *valor = v;
    return n >= menos;
}

// Whether `t` has `c` at `*i`, stepping past it.
bool signo(const QString& t, qsizetype* i, char16_t c) {
    if (*i >= t.size() || t[*i] != c) return false;
    ++*i;
    return true;
}

}  // namespace

std::optional<QDate> LeeFechaImportada(const QString& texto) {
    const QString t = texto.trimmed();
    int a = 0, b = 0, c = 0;
    QDate d;
    qsizetype i = 0;
    // d/m/yyyy (one or two digits for day and month), else yyyy-m-d.
    if (cifras(t, &i, 1, 2, &a) && signo(t, &i, u'/') && cifras(t, &i, 1, 2, &b) &&
        signo(t, &i, u'/') && cifras(t, &i, 4, 4, &c) && i == t.size()) {
        d = QDate(c, b, a);
    } else if (i = 0; cifras(t, &i, 4, 4, &a) && signo(t, &i, u'-') && cifras(t, &i, 1, 2, &b) &&
                      signo(t, &i, u'-') && cifras(t, &i, 1, 2, &c) && i == t.size()) {
        d = QDate(a, b, c);
    }
    if (!d.isValid()) return std::nullopt;
    return d;
}

bool ValidaFechasRelacionLaboralImportada(const QString& inicio, const QString& fin,
                                          bool* fechaInvalida) {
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
