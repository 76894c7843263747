// Seniority and RFC shape.
#include "payroll/ValidacionCaptura.h"

namespace payroll {

QString CalculaAntiguedad(const QDate& inicio, const QDate& final) {
    const qint64 d = inicio.daysTo(final);
    // Both ends count, hence d + 1. Same day gives P1D. d = 7 gives (8)/7 = P1W. d = 13 gives 14/7
    // = P2W. d = 12 gives 13/7 = P1W, because division truncates.
    if (d >= 7) return QStringLiteral("P%1W").arg((d + 1) / 7);
    return QStringLiteral("P%1D").arg(d + 1);
}

namespace {

// Key characters do not include Ñ, unlike the leading letters.
bool clave(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('&') ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}
// Mexican RFCs carry Ñ in their letters, as the employee editor accepts.
bool letra(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('&') ||
           c == QChar(0x00D1);
}
bool digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

bool FormaRfcValida(const QString& rfc) {
    int letras = 0;
    // The length alone decides the letter count. Positions split into letters, then six digits,
    // then three key characters. For 13 characters that is 0–3, 4–9 and 10–12.
    if (rfc.size() == 12)
        letras = 3;
    else if (rfc.size() == 13)
        letras = 4;
    else
        return false;
    for (int i = 0; i < rfc.size(); ++i) {
        const QChar c = rfc[i];
        // Lower-case letters fail every class, so the text must already be upper case.
        const bool bien = i < letras ? letra(c) : i < letras + 6 ? digito(c) : clave(c);
        if (!bien) return false;
    }
    return true;
}

}  // namespace payroll
