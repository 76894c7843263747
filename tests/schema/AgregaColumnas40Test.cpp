// The CFDI 4.0 columns: each is probed on its own, case-blind, and added once.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/AgregaColumnas40.h"

namespace {

class AgregaColumnas40Test : public loadtest::CompanyLoadDatabase {};

TEST_F(AgregaColumnas40Test, EachMissingColumnIsAddedOnce) {
    loadQuietly();
    // A registry with its document type but no certificate number, a name column in capitals.
    exec("ALTER TABLE CLAFIEL DROP COLUMN CERTIFICADO");
    exec("ALTER TABLE VARSIS DROP COLUMN Denominacion");
    exec("ALTER TABLE VARSIS ADD COLUMN DENOMINACION varchar(300)");
    exec("INSERT INTO CLAFIEL (serie, TIPO_DOCUMENTO) VALUES ('A', 'Nominas')");

    schema::AgregaColumnas40(db);

    const auto certificado = db.columnInfo("CLAFIEL", "CERTIFICADO");
    ASSERT_TRUE(certificado.has_value())
        << "the certificate number's column does not hang on the type's";
    EXPECT_EQ(certificado->declaredType, "VARCHAR(20)");
    EXPECT_EQ(rows("SELECT TIPO_DOCUMENTO, CERTIFICADO FROM CLAFIEL"),
              QStringList{"Nominas|<null>"});
    int names = 0;
    for (const auto& c : db.columns("VARSIS"))
        names += c.name.compare("Denominacion", Qt::CaseInsensitive) == 0;
    EXPECT_EQ(names, 1);
}

}  // namespace
