// Tests of the catalogue-key lookup and the selection of combo entries by key.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTemporaryDir>

#include "platform/Db.h"
#include "shell/Mod_Helper_Pagos20.h"
#include "shell/forms/ModEstandarCombos.h"

namespace {

// Builds a company database with three catalogues. CAT_MONEDA is left out on purpose, so that
// MissingTableReportsTheFailure can see a failed query.
class ValidaClaveCatalogo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        cn_.setDataFolder(dir_.path());
        ASSERT_TRUE(cn_.createDatabase(QStringLiteral("EMPRESA")));
        ASSERT_TRUE(cn_.open(QStringLiteral("EMPRESA")));
        ASSERT_TRUE(cn_.exec(QStringLiteral(
            "CREATE TABLE CAT_FORMAPAGO (C_FORMAPAGO varchar(5), DESCRIPCION varchar(100))")));
        ASSERT_TRUE(cn_.exec(QStringLiteral(
            "CREATE TABLE CAT_CLAVEUNIDAD (C_CLAVEUNIDAD varchar(5), NOMBRE varchar(100))")));
        ASSERT_TRUE(
            cn_.exec(QStringLiteral("CREATE TABLE CAT_CODIGOPOSTAL (C_CODIGOPOSTAL varchar(5))")));
        // The values are bound, so "O'Hara" needs no quoting in the SQL.
        for (const auto& [k, d] : {std::pair{"01", "Efectivo"},
                                   {"02", "Cheque nominativo"},
                                   {"03", "Transferencia electrónica de fondos"},
                                   {"04", "O'Hara"}})
            ASSERT_TRUE(
                cn_.exec(QStringLiteral(
                             "INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES (?, ?)"),
                         {k, QString::fromUtf8(d)}));
        ASSERT_TRUE(cn_.exec(QStringLiteral(
            "INSERT INTO CAT_CLAVEUNIDAD (C_CLAVEUNIDAD, NOMBRE) VALUES ('ACT', 'Actividad')")));
        ASSERT_TRUE(cn_.exec(
            QStringLiteral("INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL) VALUES ('06600')")));
    }

    // Any error from the lookup fails the test, so an empty return here means "not found", not
    // "query failed".
    QString busca(const char* valor, int indice) {
        QString error;
        const QString r =
            Mod_Helper_Pagos20::ValidaClaveCatalogo(cn_, QString::fromUtf8(valor), indice, &error);
        EXPECT_TRUE(error.isEmpty()) << valor << ": " << error.toStdString();
        return r;
    }

    QTemporaryDir dir_;
    platform::db::Connection cn_{QStringLiteral("test_valida_clave")};
};

// A value matches either the key column or the description, ignoring case, accents and trailing
// blanks. A description with extra words does not match. An empty value finds nothing.
TEST_F(ValidaClaveCatalogo, FindsTheKeyByKeyOrByDescriptionIgnoringCaseAndAccents) {
    const std::pair<const char*, const char*> casos[] = {
        {"01", "01"},
        {"efectivo", "01"},
        {"EFECTIVO", "01"},
        {"Éfectivo", "01"},
        {"Efectivo  ", "01"},  // trailing blanks do not count
        {"transferencia electronica de fondos", "03"},
        {"o'hara", "04"},  // an apostrophe is just a character of a bound value
        {"99", ""},
        {"Efectivo x", ""},
        {"", ""},
    };
    for (const auto& [valor, clave] : casos)
        EXPECT_EQ(busca(valor, 0), QString::fromLatin1(clave)) << valor;
}

// Index 4 reaches the unit-key catalogue, matched by key or by name. Index 9 reaches the
// postal-code catalogue, which has only a key column and is matched exactly.
TEST_F(ValidaClaveCatalogo, UsesEachCataloguesOwnColumns) {
    EXPECT_EQ(busca("act", 4), QStringLiteral("ACT"));
    EXPECT_EQ(busca("actividad", 4), QStringLiteral("ACT"));
    EXPECT_EQ(busca("06600", 9), QStringLiteral("06600"));
    EXPECT_EQ(busca("06601", 9), QString());
}

// Once the connection is closed, any query would fail and set the error, which busca would then
// report. Indexes -1, 15 and 100 return empty with no error, so they are turned away before any
// query is sent.
TEST_F(ValidaClaveCatalogo, IndexOutsideTheCataloguesSendsNoQuery) {
    cn_.close();  // a query would now fail and report an error
    for (int indice : {-1, 15, 100}) EXPECT_EQ(busca("01", indice), QString()) << indice;
}

// Index 2 names CAT_MONEDA, which the fixture never creates. The result is empty, and the error
// names the missing table.
TEST_F(ValidaClaveCatalogo, MissingTableReportsTheFailure) {
    QString error;
    EXPECT_EQ(Mod_Helper_Pagos20::ValidaClaveCatalogo(cn_, QStringLiteral("MXN"), 2, &error),
              QString());
    EXPECT_TRUE(error.contains(QStringLiteral("CAT_MONEDA"), Qt::CaseInsensitive))
        << error.toStdString();
}

// Index 1 is an empty entry and index 4 has no separator, so matching must cope with entries that
// are blank or that have no key part.
QStringList entradasPago() {
    return {QStringLiteral("01 - Efectivo"), QString(), QStringLiteral("02 - Cheque nominativo"),
            QStringLiteral("99 - Por definir"), QStringLiteral("Otro")};
}

// With the flag true, a key matches either the text before "-" or the part after it, exactly and
// with case: "efectivo" finds nothing. With the flag false, "01" selects nothing, and an empty key
// never picks the empty entry.
TEST(SeleccionaItemCombo, SelectsByKeyOrLastPartExactly) {
    struct C {
        const char* clave;
        bool aplica;
        int esperado;
    };
    const C casos[] = {
        {"01", true, 0},   {"Efectivo", true, 0},  {"02", true, 2},   {"Por definir", true, 3},
        {"Otro", true, 4}, {"efectivo", true, -1}, {"01", false, -1}, {"", true, -1},
    };
    for (const C& c : casos) {
        QComboBox combo;
        combo.addItems(entradasPago());
        combo.setCurrentIndex(-1);
        Mod_Helper_Pagos20::SeleccionaItemCombo(&combo, QString::fromUtf8(c.clave),
                                                QStringLiteral("-"), c.aplica);
        EXPECT_EQ(combo.currentIndex(), c.esperado) << c.clave << " " << c.aplica;
    }
}

// When no entry matches, the current selection is kept, whether that is 3 or -1 in an empty combo.
TEST(SeleccionaItemCombo, NoMatchKeepsTheSelection) {
    QComboBox combo;
    combo.addItems(entradasPago());
    combo.setCurrentIndex(3);
    Mod_Helper_Pagos20::SeleccionaItemCombo(&combo, QStringLiteral("98"), QStringLiteral("-"),
                                            true);
    EXPECT_EQ(combo.currentIndex(), 3);
    QComboBox vacio;
    Mod_Helper_Pagos20::SeleccionaItemCombo(&vacio, QStringLiteral("01"), QStringLiteral("-"),
                                            true);
    EXPECT_EQ(vacio.currentIndex(), -1);
}

// An empty combo gives an empty key. With a length of 2, the key is the first two characters of
// "02 - Cheque nominativo". A length of 30 runs past the text and gives an empty string.
TEST(ObtenClaveComboSeparador, ReadsTheCurrentEntry) {
    QComboBox combo;
    EXPECT_EQ(ModEstandar::ObtenClaveComboSeparador(&combo, QStringLiteral("-")), QString());
    combo.addItems(entradasPago());
    combo.setCurrentIndex(2);
    EXPECT_EQ(ModEstandar::ObtenClaveComboSeparador(&combo, QStringLiteral("-")),
              QStringLiteral("02"));
    EXPECT_EQ(ModEstandar::ObtenClaveComboSeparador(&combo, QStringLiteral("-"), 2),
              QStringLiteral("02"));
    EXPECT_EQ(ModEstandar::ObtenClaveComboSeparador(&combo, QStringLiteral("-"), 30), QString());
}

}  // namespace
