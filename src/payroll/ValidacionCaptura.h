// The checks of a capture that need no window: seniority and the shape of an RFC.
#pragma once

#include <QDate>
#include <QString>

namespace payroll {

// The seniority from the start of the labour relation to the final payment date, both days
// counted: below 8 days "P<n>D" (6 days apart gives P7D), otherwise whole weeks "P<n>W".
QString CalculaAntiguedad(const QDate& inicio, const QDate& final);

// A company's RFC (12: three letters, six digits, three key characters) or a person's (13:
// four letters, six digits, three key characters). Letters are A-Z, Ñ and &; key characters
// A-Z, & and the digits. The text is taken as it is: a blank makes it fail.
bool FormaRfcValida(const QString& rfc);

}  // namespace payroll
