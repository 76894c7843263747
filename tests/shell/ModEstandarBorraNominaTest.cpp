// Tests of the removal of one payroll document from every document table.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/Db.h"
#include "shell/ModEstandarBorraNomina.h"

namespace {

using platform::db::Connection;

// The fixture gives each test a fresh database in a temporary folder, with one table for every
// name TablasNomina returns, so tests can seed rows and count what the removal leaves behind.
class BorraNomina : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        cn_.setDataFolder(dir_.path());
        ASSERT_TRUE(cn_.createDatabase(QStringLiteral("EMPRESA")));
        ASSERT_TRUE(cn_.open(QStringLiteral("EMPRESA")));
        for (const QString& t : ModEstandar::TablasNomina()) {
            // One table keeps its folio as text, as some older tables do.
            const QString folio = t == QStringLiteral("DATOS_RESPONSE")
                                      ? QStringLiteral("varchar(20)")
                                      : QStringLiteral("int");
            // Every table gets the same columns. SERIE compares without regard to case, and UUID
            // starts null on every row until a test fills it.
            ASSERT_TRUE(
                cn_.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                        "SERIE varchar(5) COLLATE NOCASE, FOLIO %2, DATO "
                                        "varchar(10), UUID varchar(50))")
                             .arg(t, folio)))
                << cn_.lastError().toStdString();
        }
    }

    // Series and folio are bound values, so a series holding a quote goes in unchanged. DATO is
    // always 'x' and UUID is left null.
    void inserta(const QString& tabla, const QString& serie, int folio) {
        ASSERT_TRUE(cn_.exec(
            QStringLiteral("INSERT INTO %1 (SERIE, FOLIO, DATO) VALUES (?, ?, 'x')").arg(tabla),
            {serie, folio}))
            << cn_.lastError().toStdString();
    }
    // The document's rows in a few tables, and neighbours that must stay.
    void llenaDocumentos() {
        // Each of these five tables gets two rows of A/15 (the document), one of A/16 and one of
        // B/15. That makes A/15 total 10 rows across them, and each neighbour 5.
        for (const char* t : {"NOMINAS", "DETNOMINA", "DETNOMINAPERCEPCIONES", "DATOSELECTRONICA",
                              "DATOS_RESPONSE"}) {
            inserta(QString::fromLatin1(t), QStringLiteral("A"), 15);
            inserta(QString::fromLatin1(t), QStringLiteral("A"), 15);
            inserta(QString::fromLatin1(t), QStringLiteral("A"), 16);
            inserta(QString::fromLatin1(t), QStringLiteral("B"), 15);
        }
    }
    // Returns -1 when the query gives no value, so a failed count never reads as zero rows.
    long long cuenta(const QString& tabla, const QString& serie, int folio) {
        const auto n = cn_.scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla),
            {serie, folio});
        return n ? n->toLongLong() : -1;
    }
    // Tables that no longer exist are skipped, so a test that drops one still gets a plain total
    // rather than a -1 folded in.
    long long cuentaDocumento(const QString& serie, int folio) {
        long long total = 0;
        for (const QString& t : ModEstandar::TablasNomina()) {
            if (cn_.tableExists(t)) total += cuenta(t, serie, folio);
        }
        return total;
    }

    QTemporaryDir dir_;
    Connection cn_{QStringLiteral("test_borra_nomina")};
};

// The folio is passed as the text "15" even though most tables keep it as int. All 10 rows go, the
// neighbours keep 5 each, and no transaction is left open.
TEST_F(BorraNomina, RemovesEveryRowOfTheDocumentAndOnlyThose) {
    llenaDocumentos();
    ASSERT_EQ(cuentaDocumento(QStringLiteral("A"), 15), 10);

    QString error;
    EXPECT_TRUE(ModEstandar::BorraNomina(cn_, QStringLiteral("A"), QStringLiteral("15"), &error))
        << error.toStdString();

    EXPECT_EQ(cuentaDocumento(QStringLiteral("A"), 15), 0);
    EXPECT_EQ(cuentaDocumento(QStringLiteral("A"), 16), 5);
    EXPECT_EQ(cuentaDocumento(QStringLiteral("B"), 15), 5);
    EXPECT_FALSE(cn_.inTransaction());
}

// A UUID on the document's DATOSELECTRONICA rows marks it stamped. The removal must then refuse
// with a message containing "timbrado" and leave all 10 rows.
TEST_F(BorraNomina, AStampedDocumentIsNeverRemoved) {
    llenaDocumentos();
    ASSERT_TRUE(cn_.exec(QStringLiteral(
        "UPDATE DATOSELECTRONICA SET UUID = 'AB12' WHERE SERIE = 'A' AND FOLIO = 15")));
    QString error;
    EXPECT_FALSE(ModEstandar::BorraNomina(cn_, QStringLiteral("A"), QStringLiteral("15"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("timbrado"))) << error.toStdString();
    EXPECT_EQ(cuentaDocumento(QStringLiteral("A"), 15), 10);
    EXPECT_FALSE(cn_.inTransaction());
}

// A series and folio with no rows in any table still counts as success.
TEST_F(BorraNomina, DocumentWithoutRowsIsNoFailure) {
    EXPECT_TRUE(ModEstandar::BorraNomina(cn_, QStringLiteral("Z"), QStringLiteral("1")));
    EXPECT_FALSE(cn_.inTransaction());
}

// Only the quoted series' row goes, while A/3 stays. This shows the quote neither breaks the
// statement nor widens the match.
TEST_F(BorraNomina, SeriesIsABoundValue) {
    const QString rara = QStringLiteral("O'X");
    inserta(QStringLiteral("NOMINAS"), rara, 3);
    inserta(QStringLiteral("NOMINAS"), QStringLiteral("A"), 3);
    EXPECT_TRUE(ModEstandar::BorraNomina(cn_, rara, QStringLiteral("3")));
    EXPECT_EQ(cuenta(QStringLiteral("NOMINAS"), rara, 3), 0);
    EXPECT_EQ(cuenta(QStringLiteral("NOMINAS"), QStringLiteral("A"), 3), 1);
}

// With the table dropped, its delete fails, and the error must name it, in any case. NOMINAS still
// holds its 2 rows and the total is still 10, so the deletes already done were undone.
TEST_F(BorraNomina, OneFailingDeleteLeavesEveryRowInPlace) {
    llenaDocumentos();
    // A late table is missing: the deletes before it must be undone.
    ASSERT_TRUE(cn_.exec(QStringLiteral("DROP TABLE DETNOMINACOMPENSACIONES")));

    QString error;
    EXPECT_FALSE(ModEstandar::BorraNomina(cn_, QStringLiteral("A"), QStringLiteral("15"), &error));

    EXPECT_TRUE(error.contains(QStringLiteral("DETNOMINACOMPENSACIONES"), Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("NOMINAS"), QStringLiteral("A"), 15), 2);
    EXPECT_EQ(cuentaDocumento(QStringLiteral("A"), 15), 10);
    EXPECT_FALSE(cn_.inTransaction());
}

// The failure at the dropped DATOSELECTRONICA undoes only the removal's deletes. The caller's
// transaction stays open and still commits its own insert of C/1. After the commit A/15 totals 8:
// the 10 seeded less the 2 in the dropped table, which cuentaDocumento skips.
TEST_F(BorraNomina, InsideACallersTransactionAFailureUndoesOnlyTheDeletes) {
    llenaDocumentos();
    ASSERT_TRUE(cn_.exec(QStringLiteral("DROP TABLE DATOSELECTRONICA")));
    platform::db::Transaction tx(cn_);
    ASSERT_TRUE(tx.ok());
    inserta(QStringLiteral("NOMINAS"), QStringLiteral("C"), 1);

    EXPECT_FALSE(ModEstandar::BorraNomina(cn_, QStringLiteral("A"), QStringLiteral("15")));

    ASSERT_TRUE(cn_.inTransaction());
    ASSERT_TRUE(tx.commit()) << cn_.lastError().toStdString();
    EXPECT_EQ(cuentaDocumento(QStringLiteral("A"), 15), 8);
    EXPECT_EQ(cuenta(QStringLiteral("NOMINAS"), QStringLiteral("C"), 1), 1);
}

}  // namespace
