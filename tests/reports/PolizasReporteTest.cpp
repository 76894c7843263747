// The accounting voucher layouts over the voucher functions of the company database: one
// document's voucher, and the vouchers of a month, one page and one total per document.
#include "ReportesPrueba.h"
#include "platform/Decimal.h"
#include "reports/PolizasReporte.h"
#include "schema/Poliza.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace reportesprueba;

class PolizasTest : public BaseReportes {
protected:
    // Inserts one header row into `tabla` with branch '1', the fixed time 15/03/2024 10:30, the
    // name "Cliente" plus series and folio (for example "Cliente A9"), and the amounts 100.50 +
    // 16.08 = 116.58. The voucher lines built from it should therefore balance at 116.58 on each
    // side.
    void documento(const QString& tabla, const QString& serie, int folio,
                   const QVariant& ingresoPor) {
        ejecuta(QStringLiteral(
                    "INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, FECHA, NOMBRE, INGRESOPOR, SUBTOTAL, "
                    "TOTALIMPUESTO, TOTAL) VALUES ('1', ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(tabla),
                {serie, folio, QDateTime(QDate(2024, 3, 15), QTime(10, 30)),
                 "Cliente " + serie + QString::number(folio), ingresoPor,
                 platform::Decimal::fromText("100.50"), platform::Decimal::fromText("16.08"),
                 platform::Decimal::fromText("116.58")});
    }
    // Runs the layout, writes its pages to `nombre` in the test folder and copies the file as a
    // sample. Both steps use EXPECT, so the path is returned even after a failure, and the later
    // text checks report what was printed.
    QString pdf(platform::report::Report& r, const QString& nombre) {
        QString error;
        EXPECT_TRUE(r.run(&error)) << error.toStdString();
        const QString archivo = dir.filePath(nombre);
        EXPECT_TRUE(platform::report::writePdf(*r.pages(), archivo, &error)) << error.toStdString();
        lectores::copiaMuestra(archivo, QStringLiteral("reportes"));
        return archivo;
    }
    // The left edge, within the margin, of the text item that reads `texto` on page `p`.
    static double izquierda(const platform::report::Report& r, int p, const QString& texto) {
        // Returns the first item whose trimmed text matches exactly. The result is relative to
        // `marginLeft`, so it compares with the design's left positions; -1 comes back together
        // with a failure when no item matches.
        for (const auto& it : r.pages()->pages[static_cast<size_t>(p)].items)
            if (it.text.trimmed() == texto) return it.left - r.marginLeft;
        ADD_FAILURE() << "no item " << texto.toStdString();
        return -1;
    }
};

TEST_F(PolizasTest, OneInvoicesVoucher) {
    documento("FACTURAS", "A", 9, "VENTA");
    reports::rpPoliza r;
    auto c = schema::poliza(db, "A", 9);
    r.data = platform::report::Rows::fromCursor(c);
    // One invoice yields three lines. The customer prints at left 360, while income and tax print
    // at 1200, so the two amounts are in different columns.
    ASSERT_EQ(r.data.rows.size(), 3u);
    const QString archivo = pdf(r, QStringLiteral("poliza.pdf"));
    EXPECT_EQ(izquierda(r, 0, "Cliente A9"), 360);
    EXPECT_EQ(izquierda(r, 0, "INGRESO POR VENTA"), 1200);
    EXPECT_EQ(izquierda(r, 0, "IVA POR PAGAR"), 1200);
    const QString texto = lectores::sinEspacios(lectores::textoPdf(archivo));
    // Spaces are removed from the extracted text, so "Cliente A9" is searched as "ClienteA9". The
    // last string checks that both column totals read $116.58.
    for (const char* t : {"CONCEPTO", "CARGO", "ABONO", "ClienteA9", "116.58", "100.50", "16.08",
                          "TOTALPOLIZA$116.58$116.58"})
        EXPECT_TRUE(texto.contains(QString::fromLatin1(t))) << t << " in " << texto.toStdString();
    // A second run totals the same, not twice.
    r.run();
    // After a second run, Field5 still reads $116.58 rather than $233.16, which shows the total
    // starts from zero on each run.
    EXPECT_EQ(r.control("Field5")->text, "$116.58");
}

TEST_F(PolizasTest, TheMonthsVouchersEachStartAPageWithTheirTitleAndTotalTheirOwnLines) {
    documento("FACTURAS", "A", 9, "VENTA");
    documento("NOTASCRED", "B", 1, "DEVOLUCION");
    reports::rpPolizagral r;
    auto c = schema::polizaGENERAL(db, "3", 2024);
    r.data = platform::report::Rows::fromCursor(c);
    // Six rows means three lines for each of the two documents.
    ASSERT_EQ(r.data.rows.size(), 6u);
    const QString archivo = pdf(r, QStringLiteral("polizas.pdf"));
    // Each document starts its own page, so two documents give two pages.
    ASSERT_EQ(r.pages()->pages.size(), 2u);
    const QString p1 = lectores::sinEspacios(lectores::textoPdf(archivo, 1));
    const QString p2 = lectores::sinEspacios(lectores::textoPdf(archivo, 2));
    EXPECT_TRUE(p1.contains("POLIZAFOLIOA9")) << p1.toStdString();
    EXPECT_TRUE(p1.contains("POLIZADEDOCUMENTOA9"));
    // The fixture time 2024-03-15 10:30 prints day first, with the spaces stripped.
    EXPECT_TRUE(p1.contains("15/03/202410:30"));
    EXPECT_TRUE(p1.contains("TOTALPOLIZA$116.58$116.58"));
    // The invoice's page must not carry the note's customer.
    EXPECT_FALSE(p1.contains("ClienteB1"));
    EXPECT_TRUE(p2.contains("POLIZAFOLIOB1")) << p2.toStdString();
    EXPECT_TRUE(p2.contains("POLIZADEDOCUMENTOB1"));
    // The note's own lines: the customer as debit, income and tax as credit; not the invoice's.
    EXPECT_TRUE(p2.contains("TOTALPOLIZA$116.58$116.58"));
    // On the note the columns swap compared with the invoice: the expense line sits at 360 and the
    // customer at 1200. The item text is matched exactly as the layout produced it.
    EXPECT_EQ(izquierda(r, 1, "EGRESO PORDEVOLUCION"), 360);
    EXPECT_EQ(izquierda(r, 1, "Cliente B1"), 1200);
}

// No document is inserted, so the month's cursor is empty. The run still succeeds and only shows
// the message, which the scripted prompt answers with Ok.
TEST_F(PolizasTest, NoLinesSaysSo) {
    reports::rpPolizagral r;
    auto c = schema::polizaGENERAL(db, "3", 2024);
    r.data = platform::report::Rows::fromCursor(c);
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_TRUE(r.run());
    EXPECT_EQ(prompt.last().text, "No existe información");
    EXPECT_EQ(prompt.last().title, "TOLVEXFAC");
}

}  // namespace
