// The monthly payroll file.
#include "reports/ArchivoMensual.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <array>

#include "cfdi/TotalesRecibo.h"
#include "platform/Decimal.h"
#include "platform/NumberFormat.h"
#include "platform/SharedFolderFile.h"

namespace reports {

namespace {

// Windows-1252 codes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> kAlto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The header has fourteen fields, with an empty one first and two empty ones last, to line up with
// the fourteen fields that each row writes in `campos`.
const QByteArray kEncabezado =
    ",SERIE,FOLIO,UUID,FECHA,RFC,STATUS,TOTAL  PERCEPCIONES,TOTAL DEDUCCIONES,SUBTOTAL,IMPORTE "
    "ISR,NETO A PAGAR,,";

// An amount without its sign, "######0.00".
QString importe(const platform::Decimal& valor) {
    // The sign is dropped, so an amount stored as -12.5 prints as "12.50".
    return platform::formatNumber(valor.abs(), QStringLiteral("0.00"));
}

}  // namespace

// Code units below 0x80 and from 0xA0 to 0xFF map to the same byte, because Windows-1252 agrees
// with Unicode there. Everything else is looked up in `kAlto`. For example, U+2013 is at index 22
// and becomes byte 0x96, 'ñ' becomes 0xF1, and any other character becomes '?'. The loop runs over
// UTF-16 units, so a character outside the BMP gives two '?'.
QByteArray A1252(const QString& texto) {
    QByteArray out;
    // Each UTF-16 unit yields exactly one byte, so the output ends up exactly `texto.size()` long.
    out.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        // The whole table is scanned. If no entry matches, the default '?' is kept.
        char codigo = '?';
        for (int i = 0; i < 32; ++i)
            if (kAlto[static_cast<size_t>(i)] == u) codigo = static_cast<char>(0x80 + i);
        out += codigo;
    }
    return out;
}

std::optional<QByteArray> ContenidoArchivoMensual(platform::db::Connection& db, int mes, int anio,
                                                  QString* error) {
    // The month runs from its first day up to, but not including, the first of the next month,
    // compared as ISO text. For December, `addMonths(1)` rolls over into January of the next year.
    const QDate desde(anio, mes, 1);
    auto c = db.query(
        QStringLiteral(
            "SELECT N.SERIE, N.FOLIO, COALESCE(D.UUID,'') AS UUID, D.FECHATIMBRADO, N.RFC, "
            "CASE WHEN N.CANCELADA=1 THEN 'C' ELSE 'A' END AS STATUS "
            "FROM NOMINAS N LEFT JOIN DATOSELECTRONICA D ON D.FOLIO=N.FOLIO AND D.SERIE=N.SERIE "
            "WHERE N.FECHA>=? AND N.FECHA<? ORDER BY N.SERIE, N.FOLIO"),
        {desde.toString(Qt::ISODate), desde.addMonths(1).toString(Qt::ISODate)});
    // The database's message goes into `error` only when the caller passed one.
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    QByteArray out = kEncabezado + "\r\n";
    while (c.next()) {
        // `DATOSELECTRONICA` is LEFT JOINed, so an unstamped receipt has no stamp date. The date
        // is then invalid and its field stays empty.
        const QDateTime timbrado = c.dateTime(QStringLiteral("FECHATIMBRADO"));
        // The figures are the document's: its lines as written and the totals they add up to.
        const auto t = cfdi::LeeTotalesRecibo(db, c.text(QStringLiteral("SERIE")),
                                              c.integer(QStringLiteral("FOLIO")), error);
        // A single receipt whose totals cannot be read abandons the whole month, so no partial
        // content is ever returned.
        if (!t) return std::nullopt;
        const auto& n = t->nomina;
        // The fields are the empty lead, series, folio, UUID, stamp date, RFC, status,
        // perceptions, deductions, subtotal, withheld taxes under IMPORTE ISR, the document's
        // Total under NETO A PAGAR, and two empty trailers.
        const QStringList campos = {
            QString(),
            c.text(QStringLiteral("SERIE")),
            c.text(QStringLiteral("FOLIO")),
            c.text(QStringLiteral("UUID")),
            timbrado.isValid() ? timbrado.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                               : QString(),
            c.text(QStringLiteral("RFC")),
            c.text(QStringLiteral("STATUS")),
            importe(cfdi::ValorEscrito(n.TotalPercepciones)),
            importe(cfdi::ValorEscrito(n.TotalDeducciones)),
            importe(cfdi::ValorEscrito(t->importes.SubTotal)),
            importe(cfdi::ValorEscrito(n.deducciones ? n.deducciones->TotalImpuestosRetenidos
                                                     : std::nullopt)),
            importe(cfdi::ValorEscrito(t->importes.Total)),
            QString(),
            QString()};
        // Each row is joined before it is converted, so the commas and the CR LF are plain ASCII
        // bytes.
        out += A1252(campos.join(u',')) + "\r\n";
    }
    // A month with no receipts gives just the header line.
    return out;
}

bool GeneraArchivoMensual(platform::db::Connection& db, const QString& ruta, int mes, int anio,
                          QString* error) {
    const auto contenido = ContenidoArchivoMensual(db, mes, anio, error);
    // When the content cannot be built, nothing is written and the file at `ruta` is left
    // untouched.
    if (!contenido) return false;
    // Its name is known beforehand, so a link may wait there: it is replaced, never written
    // through; in a folder the office's group shares, the group opens the file too.
    return platform::files::writeFileSharedWithGroup(ruta, *contenido, error);
}

// The month is zero-padded to two digits. For example, RFC R with month 3 and year Y gives
// "1R03Y.TXT".
QString NombreArchivoMensual(const QString& rfc, int mes, int anio) {
    return QStringLiteral("1") + rfc + QStringLiteral("%1").arg(mes, 2, 10, QChar(u'0')) +
           QString::number(anio) + QStringLiteral(".TXT");
}

// This only builds a path next to `ruta`, such as "07" + year + "ADIS.TXT" for month 7. Nothing is
// written here.
QString ArchivoAdis(const QString& ruta, int mes, int anio) {
    return QDir(QFileInfo(ruta).absolutePath())
        .filePath(QStringLiteral("%1").arg(mes, 2, 10, QChar(u'0')) + QString::number(anio) +
                  QStringLiteral("ADIS.TXT"));
}

}  // namespace reports
