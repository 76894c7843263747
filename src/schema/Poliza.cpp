// The accounting entries of the invoicing schema's documents, as the voucher reports read them.
#include "schema/Poliza.h"

namespace schema {

namespace {

// `orden` keeps the rows of one tipo in the order the entry lists them.
const QString kInvoiceEntry = QStringLiteral(
    "WITH doc AS (SELECT * FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?) "
    "SELECT tipo, campo, cargo, abono FROM ("
    " SELECT 1 AS tipo, NOMBRE AS campo, TOTAL AS cargo, NULL AS abono, 1 AS orden FROM doc"
    " UNION ALL SELECT 2, 'INGRESO POR ' || COALESCE(INGRESOPOR, 'VENTA'), NULL, SUBTOTAL, 2"
    " FROM doc"
    " UNION ALL SELECT 3, 'IVA POR PAGAR ', NULL, TOTALIMPUESTO, 3 FROM doc"
    ") AS asiento ORDER BY tipo, orden");

// %1 is the note's table. Each note gives three rows: two debits under tipo 1, SUBTOTAL then
// TOTALIMPUESTO, and one credit of TOTAL under tipo 2. With SUBTOTAL 100, TOTALIMPUESTO 16 and
// TOTAL 116, that is 100 + 16 debit against 116 credit. There is no COALESCE, so a NULL INGRESOPOR
// makes campo NULL.
const QString kNoteEntry = QStringLiteral(
    "WITH doc AS (SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ?) "
    "SELECT tipo, campo, cargo, abono FROM ("
    " SELECT 1 AS tipo, 'EGRESO POR' || INGRESOPOR AS campo, SUBTOTAL AS cargo,"
    " CAST(NULL AS NUMERIC) AS abono,"
    " 1 AS orden FROM doc"
    " UNION ALL SELECT 1, 'IVA', TOTALIMPUESTO, NULL, 2 FROM doc"
    " UNION ALL SELECT 2, NOMBRE, NULL, TOTAL, 3 FROM doc"
    ") AS asiento ORDER BY tipo, orden");

// It has the same four columns as an entry but never returns a row.
const QString kNoRows =
    QStringLiteral("SELECT 1 AS tipo, '' AS campo, NULL AS cargo, NULL AS abono WHERE 1 = 0");

// Invoices and debit notes book the customer as debit; credit and discount notes the other way.
const QString kMonthEntries = QStringLiteral(
    "WITH docs AS ("
    " SELECT 0 AS lado, 1 AS fuente, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL,"
    "  TOTALIMPUESTO, TOTAL FROM FACTURAS"
    " UNION ALL SELECT 0, 2, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, TOTALIMPUESTO,"
    "  TOTAL FROM NOTASCARGO"
    " UNION ALL SELECT 1, 3, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, TOTALIMPUESTO,"
    "  TOTAL FROM NOTASCRED"
    " UNION ALL SELECT 1, 4, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, TOTALIMPUESTO,"
    "  TOTAL FROM NOTASDESC), "
    "sel AS (SELECT docs.* FROM docs"
    "        WHERE CAST(substr(FECHA, 6, 2) AS INTEGER) = ?"
    "          AND CAST(substr(FECHA, 1, 4) AS INTEGER) = ?) "
    "SELECT serie, tipo, campo, cargo, abono, fecha FROM ("
    " SELECT SERIE || CAST(FOLIO AS TEXT) AS serie, 1 AS tipo, NOMBRE AS campo, TOTAL AS cargo,"
    "  NULL AS abono, FECHA AS fecha, fuente, 1 AS orden FROM sel WHERE lado = 0"
    " UNION ALL SELECT SERIE || CAST(FOLIO AS TEXT), 2, 'INGRESO POR' || INGRESOPOR, NULL,"
    "  SUBTOTAL, FECHA, fuente, 2 FROM sel WHERE lado = 0"
    " UNION ALL SELECT SERIE || CAST(FOLIO AS TEXT), 3, 'IVA POR PAGAR', NULL, TOTALIMPUESTO,"
    "  FECHA, fuente, 3 FROM sel WHERE lado = 0"
    " UNION ALL SELECT SERIE || CAST(FOLIO AS TEXT), 1, 'EGRESO POR' || INGRESOPOR, NULL,"
    "  SUBTOTAL, FECHA, fuente, 1 FROM sel WHERE lado = 1"
    " UNION ALL SELECT SERIE || CAST(FOLIO AS TEXT), 1, 'IVA', NULL, TOTALIMPUESTO, FECHA,"
    "  fuente, 2 FROM sel WHERE lado = 1"
    " UNION ALL SELECT SERIE || CAST(FOLIO AS TEXT), 2, NOMBRE, TOTAL, NULL, FECHA, fuente, 3"
    "  FROM sel WHERE lado = 1"
    ") AS asiento ORDER BY serie COLLATE NOCASE, tipo, fuente, orden");

}  // namespace

// Every branch reads from doc, so a series and folio that match no invoice give zero rows rather
// than rows of NULLs.
platform::db::Cursor poliza(platform::db::Connection& db, const QString& serie, int folio) {
    return db.query(kInvoiceEntry, {serie, folio});
}

platform::db::Cursor polizaNC(platform::db::Connection& db, const QString& serie, int folio,
                              int tipo) {
    // These tipo codes differ from the fuente codes in kMonthEntries, where NOTASCARGO is 2,
    // NOTASCRED is 3 and NOTASDESC is 4.
    const char* table = tipo == 1   ? "NOTASCRED"
                        : tipo == 2 ? "NOTASCARGO"
                        : tipo == 3 ? "NOTASDESC"
                                    : nullptr;
    // An unknown tipo gives an empty result without touching any note table.
    if (!table) return db.query(kNoRows);
    // Only one of the three literal names above is pasted into the SQL. serie and folio are bound
    // as parameters.
    return db.query(kNoteEntry.arg(QLatin1String(table)), {serie, folio});
}

platform::db::Cursor polizaGENERAL(platform::db::Connection& db, const QString& mes, int anio) {
    bool numeric = false;
    // Spaces are trimmed before parsing, so ' 07' becomes 7. The range is not checked: 13 parses
    // and simply matches no document.
    const int month = mes.trimmed().toInt(&numeric);
    // The database is not queried. The cursor carries the error message instead.
    if (!numeric)
        return platform::db::Cursor(QSqlQuery(),
                                    QStringLiteral("El mes %1 no es un número").arg(mes));
    // The month and year are matched against characters 6–7 and 1–4 of FECHA's text. Rows sort by
    // SERIE and FOLIO joined as text, ignoring case, so 'A12' comes before 'A9'. Within one
    // document they sort by tipo, then source table, then orden.
    return db.query(kMonthEntries, {month, anio});
}

}  // namespace schema
