// The accounting entries of invoices and notes, read from a master database's invoicing tables.
#include "SchemaTestFolder.h"
#include "schema/BaseSchema.h"
#include "schema/CreaBaseDeDatos.h"
#include "schema/Poliza.h"

using platform::Decimal;

namespace {

// One row of an entry, amounts as canonical decimal text ("" for NULL).
struct Row {
    // campoNull tells a NULL campo from an empty one, since text() of NULL compares as empty text.
    // The defaulted == compares it with the other fields.
    QString serie;
    int tipo;
    QString campo;
    QString cargo;
    QString abono;
    bool campoNull = false;
    bool operator==(const Row&) const = default;
};

// Lets gtest print a Row when EXPECT_EQ on row vectors fails.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.serie.toStdString() << "|" << r.tipo << "|"
              << (r.campoNull ? "NULL" : r.campo.toStdString()) << "|" << r.cargo.toStdString()
              << "|" << r.abono.toStdString();
}

// NULL gives an empty string; any other value gives the decimal's canonical text, matching what
// m() produces.
QString amount(const platform::db::Cursor& c, const char* column) {
    return c.isNull(column) ? QString() : c.decimal(column).toString();
}

// Money comes back at its value, not its written scale: "100.50" reads as 100.5.
QString m(const char* text) { return Decimal::fromText(text).toString(); }

// serie is read only when the result has that column, as polizaGENERAL's does; otherwise it stays
// empty. A failed cursor is reported but still drained.
std::vector<Row> rows(platform::db::Cursor c) {
    std::vector<Row> out;
    EXPECT_TRUE(c.ok()) << c.error().toStdString();
    const bool hasSerie = c.indexOf("serie") >= 0;
    while (c.next())
        out.push_back({hasSerie ? c.text("serie") : QString(), int(c.integer("tipo")),
                       c.text("campo"), amount(c, "cargo"), amount(c, "abono"), c.isNull("campo")});
    return out;
}

class PolizaTest : public schematest::SchemaTestFolder {
protected:
    void SetUp() override {
        SchemaTestFolder::SetUp();
        ASSERT_TRUE(schema::CreaBaseDeDatos(db).ok());
        // The entries are read from the master database, so the test switches to it after creating
        // the base.
        ASSERT_TRUE(db.open(schema::kMasterDatabase));
    }
    // Every document carries the same amounts: subtotal 100.50 plus tax 16.08 gives a total of
    // 116.58. The customer name is built from series and folio, so "A", 1 gives "Cliente A1".
    void document(const QString& table, const QString& serie, int folio, const QDateTime& fecha,
                  const QVariant& ingresoPor) {
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, FECHA, NOMBRE, "
                           "INGRESOPOR, SUBTOTAL, TOTALIMPUESTO, TOTAL) VALUES "
                           "('1', ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(table),
            {serie, folio, fecha, "Cliente " + serie + QString::number(folio), ingresoPor,
             Decimal::fromText("100.50"), Decimal::fromText("16.08"), Decimal::fromText("116.58")}))
            << db.lastError().toStdString();
    }
    const QDateTime march{QDate(2024, 3, 15), QTime(10, 30)};
};

TEST_F(PolizaTest, InvoiceEntryBooksTheCustomerAgainstIncomeAndTax) {
    document("FACTURAS", "A", 1, march, QVariant());
    document("FACTURAS", "A", 2, march, "SERVICIOS");
    // The invoice charges the customer the total and credits income with the subtotal and tax with
    // the tax amount. A NULL INGRESOPOR reads as VENTA, and a given one, such as SERVICIOS, is
    // joined after "POR ".
    EXPECT_EQ(rows(schema::poliza(db, "A", 1)),
              (std::vector<Row>{{"", 1, "Cliente A1", m("116.58"), ""},
                                {"", 2, "INGRESO POR VENTA", "", m("100.50")},
                                {"", 3, "IVA POR PAGAR ", "", m("16.08")}}));
    EXPECT_EQ(rows(schema::poliza(db, "A", 2))[1].campo, "INGRESO POR SERVICIOS");

    // An unknown folio still yields a working cursor with its four columns and no rows.
    auto none = schema::poliza(db, "A", 99);
    EXPECT_TRUE(none.ok());
    EXPECT_EQ(none.columnCount(), 4);
    EXPECT_FALSE(none.next());
}

TEST_F(PolizaTest, NoteEntryReadsTheTableOfItsType) {
    document("NOTASCRED", "NC", 1, march, "DEVOLUCION");
    document("NOTASCARGO", "NC", 1, march, "INTERESES");
    document("NOTASDESC", "NC", 1, march, QVariant());
    const struct {
        int tipo;
        QString egreso;
        bool egresoNull;
    } cases[] = {
        {1, "EGRESO PORDEVOLUCION", false}, {2, "EGRESO PORINTERESES", false}, {3, "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(rows(schema::polizaNC(db, "NC", 1, c.tipo)),
                  (std::vector<Row>{{"", 1, c.egreso, m("100.50"), "", c.egresoNull},
                                    {"", 1, "IVA", m("16.08"), ""},
                                    {"", 2, "Cliente NC1", "", m("116.58")}}));
    }
    // A type outside 1 to 3 gives an empty four-column result, not an error.
    auto other = schema::polizaNC(db, "NC", 1, 4);
    EXPECT_TRUE(other.ok());
    EXPECT_EQ(other.columnCount(), 4);
    EXPECT_FALSE(other.next());
}

// Only March 2024 counts, so A11 (April) and A12 (2023) are left out. The series order compares
// text, so "A10" precedes "A9".
TEST_F(PolizaTest, MonthEntriesSortBySeriesTextAndBookNotesOnTheirSide) {
    document("FACTURAS", "A", 9, march, "VENTA");
    document("FACTURAS", "A", 10, march, QVariant());
    document("NOTASCRED", "B", 1, march, "DEVOLUCION");
    document("NOTASCARGO", "C", 1, march, "INTERES");
    document("FACTURAS", "A", 11, QDateTime(QDate(2024, 4, 1), QTime(0, 0)), "VENTA");
    document("FACTURAS", "A", 12, QDateTime(QDate(2023, 3, 1), QTime(0, 0)), "VENTA");

    // A NULL INGRESOPOR leaves the income line's campo NULL here. Credit notes book egreso and IVA
    // as credits and the customer as a charge, while NOTASCARGO C1 is booked like an invoice.
    const std::vector<Row> expected = {
        {"A10", 1, "Cliente A10", m("116.58"), ""},
        {"A10", 2, "", "", m("100.50"), true},
        {"A10", 3, "IVA POR PAGAR", "", m("16.08")},
        {"A9", 1, "Cliente A9", m("116.58"), ""},
        {"A9", 2, "INGRESO PORVENTA", "", m("100.50")},
        {"A9", 3, "IVA POR PAGAR", "", m("16.08")},
        {"B1", 1, "EGRESO PORDEVOLUCION", "", m("100.50")},
        {"B1", 1, "IVA", "", m("16.08")},
        {"B1", 2, "Cliente B1", m("116.58"), ""},
        {"C1", 1, "Cliente C1", m("116.58"), ""},
        {"C1", 2, "INGRESO PORINTERES", "", m("100.50")},
        {"C1", 3, "IVA POR PAGAR", "", m("16.08")},
    };
    EXPECT_EQ(rows(schema::polizaGENERAL(db, "3", 2024)), expected);
    // "3" and "03" select the same month. "13" gives no rows, and a non-numeric month makes the
    // cursor fail.
    EXPECT_EQ(rows(schema::polizaGENERAL(db, "03", 2024)), expected);
    EXPECT_TRUE(rows(schema::polizaGENERAL(db, "13", 2024)).empty());
    EXPECT_FALSE(schema::polizaGENERAL(db, "marzo", 2024).ok());
}

}  // namespace
