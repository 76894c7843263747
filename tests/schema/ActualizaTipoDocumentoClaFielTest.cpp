// Series without a document type get "Nominas" and the branch that carries them; unmatched and
// NULL series are left as they are.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/ActualizaTipoDocumentoClaFiel.h"

namespace {

class ActualizaTipoDocumentoClaFielTest : public loadtest::CompanyLoadDatabase {};

TEST_F(ActualizaTipoDocumentoClaFielTest, SeriesTakeTypeAndBranchFromTheBranchesThatCarryThem) {
    loadQuietly();
    exec(
        "INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES ('1', 'A'), ('2', 'B''1'), ('3', "
        "'C'), "
        "('4', 'C'), ('5', 'D')");
    struct Case {
        const char* serie;  // as stored in CLAFIEL; nullptr for NULL
        const char* tipo;   // TIPO_DOCUMENTO before
        const char* after;  // TIPO_DOCUMENTO|SUCURSAL after
    };
    const Case cases[] = {
        {"A", nullptr, "Nominas|1"},
        {" B'1 ", "", "Nominas|2"},       // trimmed to match; an apostrophe is just a letter
        {"C", nullptr, "Nominas|4"},      // the last branch that carries it
        {"d", nullptr, "<null>|<null>"},  // no branch carries it in these letters
        {"E", nullptr, "<null>|<null>"},
        {"F", "Facturas", "Facturas|<null>"},  // already typed
        {nullptr, nullptr, "<null>|<null>"},
    };
    // The order of the cases, kept apart from the rows' place in storage, which an update may
    // change.
    exec("ALTER TABLE CLAFIEL ADD COLUMN ORDEN_PRUEBA int");
    int orden = 0;
    for (const Case& c : cases)
        exec("INSERT INTO CLAFIEL (serie, TIPO_DOCUMENTO, ORDEN_PRUEBA) VALUES (?, ?, ?)",
             {c.serie ? QVariant(QString::fromUtf8(c.serie)) : QVariant(),
              c.tipo ? QVariant(c.tipo) : QVariant(), orden++});

    schema::ActualizaTipoDocumentoClaFiel(db);

    const QStringList after =
        rows("SELECT TIPO_DOCUMENTO, SUCURSAL FROM CLAFIEL ORDER BY ORDEN_PRUEBA");
    ASSERT_EQ(after.size(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(after[int(i)], cases[i].after) << (cases[i].serie ? cases[i].serie : "NULL");
}

}  // namespace
