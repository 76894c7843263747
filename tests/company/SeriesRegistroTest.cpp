// The series registry's queries and deletion.
#include <gtest/gtest.h>

#include "company/SeriesRegistro.h"
#include "seal/PruebaSat.h"

namespace {

using company::CriterioBusqueda;

// Fixture on the shared company test base. Each test starts with four CLAFIEL rows in branch
// MATRIZ, all with route '/xml/'.
class SeriesRegistro : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        // Three "Nominas" series, one of them holding a quote, plus "AA" as "Facturas". Searching
        // "A" can then show that series match whole (AA is not returned), and the type search
        // returns exactly three rows.
        for (const char* s : {"B", "A", "O'N", "AA"})
            ejecuta(
                "INSERT INTO CLAFIEL (SUCURSAL, TIPO_DOCUMENTO, SERIE, RUTA) VALUES ('MATRIZ', "
                "?, ?, '/xml/')",
                {QString::fromLatin1(s) == "AA" ? QStringLiteral("Facturas")
                                                : QStringLiteral("Nominas"),
                 QString::fromLatin1(s)});
    }
    // Collects the SERIE value of each row in order. A failed query (empty optional) yields the
    // single marker "<falla>", so a failure can never equal the empty list of a search that ran
    // and found nothing.
    QStringList seriesDe(const std::optional<company::TablaSeries>& t) {
        QStringList r;
        if (!t) return {"<falla>"};
        for (int i = 0; i < t->filas.size(); ++i) r << t->serie(i);
        return r;
    }
};

TEST_F(SeriesRegistro, SearchesByWholeSeriesOrByTrimmedDocumentType) {
    const auto porSerie = company::BuscaSeries(cn(), CriterioBusqueda::Serie, "A");
    ASSERT_TRUE(porSerie);
    EXPECT_EQ(porSerie->columnas, (QStringList{"SUCURSAL", "TIPO_DOCUMENTO", "SERIE", "RUTA"}));
    EXPECT_EQ(porSerie->filas, (QList<QStringList>{{"MATRIZ", "Nominas", "A", "/xml/"}}));
    EXPECT_EQ(seriesDe(company::BuscaSeries(cn(), CriterioBusqueda::Serie, "O'N")),
              QStringList{"O'N"});
    EXPECT_EQ(seriesDe(company::BuscaSeries(cn(), CriterioBusqueda::Serie, "")), QStringList());
    // The padded " Nominas " still finds all three payroll rows. They come back as A, B, O'N,
    // which is sorted order rather than the insertion order B, A, O'N.
    EXPECT_EQ(seriesDe(company::BuscaSeries(cn(), CriterioBusqueda::TipoDocumento, " Nominas ")),
              (QStringList{"A", "B", "O'N"}));
    const auto todas = company::TodasLasSeries(cn());
    ASSERT_TRUE(todas);
    EXPECT_EQ(todas->columnas, QStringList{"SERIE"});
    EXPECT_EQ(todas->filas.size(), 4);
}

TEST_F(SeriesRegistro, DeletesOnlyTheSeriesNamed) {
    EXPECT_TRUE(company::EliminaSerie(cn(), "O'N"));
    EXPECT_EQ(seriesDe(company::TodasLasSeries(cn())).size(), 3);
    EXPECT_EQ(seriesDe(company::BuscaSeries(cn(), CriterioBusqueda::Serie, "O'N")), QStringList());
    // Once the table is dropped, each later call must fail: deletion returns false and fills the
    // error text, and the search returns an empty optional.
    ejecuta("DROP TABLE CLAFIEL");
    QString error;
    EXPECT_FALSE(company::EliminaSerie(cn(), "A", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(company::BuscaSeries(cn(), CriterioBusqueda::Serie, "A", &error));
}

}  // namespace
