// The Exporta2 load: the generic RFC, amounts as numbers, repeated RFCs, and a bad amount.
#include "ImportacionPrueba.h"

namespace importprueba {
namespace {

class CargaExporta2Test : public ImportacionPrueba {};

// One row without an RFC, one with BANDERA 0, and one whose D048 is a number and whose D049 is a
// text padded with blanks.
TEST_F(CargaExporta2Test, StagesEachFlaggedRowWithItsAmounts) {
    Fila sinRfc = filaExporta2();
    sinRfc.remove("RFC");
    Fila apagada = filaExporta2(QStringLiteral("APAG800101AA1"));
    apagada["BANDERA"] = T("0");
    Fila d048 = filaExporta2();
    d048["D048"] = N(1.5);
    d048["D049"] = T(" 2.75 ");
    test::ScriptedPrompt p;
    corrida.IniciaCorrida();
    // Set beforehand to show the Exporta2 load leaves the count untouched.
    corrida.totalregistros = 7;
    // The Exporta sheet is empty; only Exporta2 rows are staged.
    corrida.ValidaHojaExporta2(db, libro({}, {filaExporta2(), apagada, sinRfc, d048}));
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    EXPECT_EQ(corrida.opi, 1);
    EXPECT_EQ(corrida.totalregistros, 7) << "the Exporta load's count is kept";
    // Two staged rows are the fixture's; the middle one takes the generic RFC. The unflagged row
    // is skipped, and " 2.75 " is trimmed and stored as 2.75.
    EXPECT_EQ(
        filas(
            "SELECT RFC, P001G, D002, D023, OP002, P002G, D048, D049, BANDERA FROM IMPNOMIEXPORTA2 "
            "ORDER BY rowid"),
        QStringList({"PEGJ800101AB1|10000|499.5|12.25|0.01|0|0|0|1",
                     "XAXX010101000|10000|499.5|12.25|0.01|0|0|0|1",
                     "PEGJ800101AB1|10000|499.5|12.25|0.01|0|1.5|2.75|1"}));
    // Position 2 although the row is third in the sheet: the unflagged row before it is not
    // counted. The folio is 0 because this sheet assigns none. The comma ends the phrase in
    // Mensaje but not in Entradas.
    EXPECT_EQ(corrida.Mensaje, "Folio 0 posicion 2 No tiene RFC se utiliza el generico,");
    EXPECT_EQ(corrida.Entradas,
              QStringList({"Folio 0 posicion 2 No tiene RFC se utiliza el generico"}));
    // A text amount is stored as a number: the embedded engine keeps the type a value comes
    // with, the server's column holds its declared one.
    if (!test::enServidor())
        EXPECT_EQ(db.scalar("SELECT typeof(D023) FROM IMPNOMIEXPORTA2 LIMIT 1")->toString(),
                  "real");
}

// Index 4 is the fifth data row; the message says row 6 because the sheet's first row is its
// header.
TEST_F(CargaExporta2Test, ATextAmountOnTheFifthRowEndsTheLoadWithAnEmptyTable) {
    std::vector<Fila> filasLibro(6, filaExporta2());
    filasLibro[4]["P038E"] = T("12a");
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    corrida.IniciaCorrida();
    // opi is set to 1 by hand and the failing load leaves it at 1.
    corrida.opi = 1;
    corrida.ValidaHojaExporta2(db, libro({}, filasLibro));
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(p.last().text,
              "Ocurrio un error intentelo mas tarde\nHoja Exporta2, renglón 6, columna P038E: "
              "\"12a\" no es un importe.");
    EXPECT_EQ(corrida.opi, 1);
    // The four good rows before the bad one are not kept either.
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA2"), 0);
}

// The two Exporta2 rows with the fixture RFC both pair with folio 121. SOLO… has no Exporta2 row
// and OTRO… has no Exporta row, so the inner join drops both.
TEST_F(CargaExporta2Test, JoinedStagingPairsByRfc) {
    test::ScriptedPrompt p;
    importa(libro({filaExporta(), filaExporta(QStringLiteral("SOLO800101AA1"))},
                  {filaExporta2(), filaExporta2(), filaExporta2(QStringLiteral("OTRO800101AA1"))}));
    EXPECT_EQ(filas("SELECT IE.FOLIO, COUNT(*) FROM IMPNOMIEXPORTA IE JOIN IMPNOMIEXPORTA2 IE2 ON "
                    "IE2.RFC = IE.RFC "
                    "GROUP BY IE.FOLIO"),
              QStringList({"121|2"}));
}

}  // namespace
}  // namespace importprueba
