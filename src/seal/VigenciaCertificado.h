// The check of a series' certificate before documents are generated: missing or expired stops
// the caller; inside the company's warning period it warns and lets the caller go on.
#pragma once

#include <QDate>
#include <QString>

namespace seal {

// The date that stands for an unreadable one: 30 December 1899.
inline const QDate kFechaCero = QDate(1899, 12, 30);

// True, after its message, when the caller must stop: the series' certificate file is missing,
// cannot be read by this session (the failure report with the reason, not the expired box) or
// the certificate expired before today. False otherwise: valid (with the warning when today lies
// in the last N days, N from VARSIS.LIMITEDIAARCHIVO, 5 when it is below 1), or the series has no
// CLAFIEL row. A failure met on the way is reported at the end and the answer stays false.
bool VerificaVigenciaCertificado(const QString& serie);

// The certificate's end of validity as a calendar date in local time; after the failure report,
// the zero date when the file is not a certificate.
QDate FechaVencimientoCertificado(const QString& ruta);

// The date of the first ten characters of the trimmed text ("2027-05-18 ..." or "18/05/2027");
// after the failure report, the zero date when they are not one.
QDate FechaDeTexto(const QString& texto);

}  // namespace seal
