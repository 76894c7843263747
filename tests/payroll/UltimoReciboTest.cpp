// Reading a worker's last receipt back: its rows in saved order, only its own series and folio.
#include "NominaPrueba.h"
#include "payroll/UltimoRecibo.h"

using namespace nominaprueba;
using payroll::Decimal;

namespace {

// Builds an expected Decimal from plain text, so amounts compare exactly rather than through
// floating point.
Decimal d(const char* t) { return Decimal::fromText(QString::fromLatin1(t)); }

class UltimoReciboTest : public BaseNomina {};

}  // namespace

TEST_F(UltimoReciboTest, ElReciboRicoVuelveConSusFilasContadoresYTotales) {
    registraSerie(QStringLiteral("A"));
    registraSerie(QStringLiteral("B"));
    // Series A gets two receipts for the same worker, folios 7 and 40000. The read below must
    // return folio 40000.
    guarda(reciboMinimo(QStringLiteral("A"), 7));
    guarda(reciboRico(QStringLiteral("A"), 40000));
    // Another worker's receipt of another series under the same folio stays out.
    auto otro = reciboRico(QStringLiteral("B"), 40000);
    // The series-B copy shares folio 40000 but carries another RFC. Its lines must not leak into
    // the series-A receipt that is read back.
    pon(otro.nomina, QStringLiteral("RFC"), QStringLiteral("XOXO800101AB1"));
    guarda(otro);

    QString error;
    // The worker is looked up by RFC. On failure the reason is written into error, and the
    // assertion below prints it.
    const auto r = payroll::LeeUltimoRecibo(db, QStringLiteral("NUPJ800101AB1"), &error);
    ASSERT_TRUE(r) << error.toStdString();
    EXPECT_EQ(r->serie, QStringLiteral("A"));
    EXPECT_EQ(r->folio, 40000);
    payroll::CapturaNomina c;
    // The read receipt is unpacked into a fresh capture, and every count and total below is taken
    // from that capture.
    payroll::CapturaDeRecibo(*r, c);
    // As many lines as the receipt stored, in their saved order.
    EXPECT_EQ(
        QString::number(c.partidaPercepciones()),
        uno(QStringLiteral(
            "SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE SERIE = 'A' AND FOLIO = 40000")));
    EXPECT_EQ(c.partidaDeducciones(), 3);
    EXPECT_EQ(c.partidaIncapacidad(), 1);
    EXPECT_EQ(c.partidaHorasExtra(), 2);
    EXPECT_EQ(c.partidaAcTitulos(), 1);
    EXPECT_EQ(c.partidaOtrosPagos(), 2);
    EXPECT_EQ(c.partidaSubCausado(), 1);
    EXPECT_EQ(c.partidaCSF(), 1);
    EXPECT_EQ(c.Relacionados.size(), 2u);
    EXPECT_EQ(c.ArregloPercepciones[1].CLAVE, QStringLiteral("019"));
    EXPECT_EQ(c.ArregloHorasExtra[0].PARTIDAPADRE, 2);
    EXPECT_EQ(c.ArregloOtrosPagos[0].CLAVE, QStringLiteral("002"));
    EXPECT_EQ(c.ArregloCompensaciones[0].ANIO, 2023);
    EXPECT_EQ(c.TotSueld(), d("6600"));
    EXPECT_EQ(c.TotSepIndem(), d("10000"));
    // The expected amount is summed from the stored 039 and 044 lines, so the check follows
    // whatever reciboRico saves rather than a fixed number.
    EXPECT_EQ(c.TotJubPenRet(),
              d(uno(QStringLiteral(
                        "SELECT SUM(IMPORTEGRAVADO + IMPORTEEXENTO) FROM DETNOMINAPERCEPCIONES "
                        "WHERE SERIE = 'A' AND FOLIO = 40000 AND CLAVE IN ('039', '044')"))
                    .toLatin1()
                    .constData()));
    EXPECT_EQ(c.TotOtDeducciones(), d("550.5"));
    EXPECT_EQ(c.TotImpRetenidos(), d("3000.25"));
    EXPECT_EQ(c.TotOtrPagos, d("450"));
    // The keys follow from the reloaded lines.
    EXPECT_EQ(c.valhrs(), QStringLiteral("019"));
    EXPECT_EQ(c.valindem(), QStringLiteral("025"));
    // The expected key is that of the 039 or 044 line with the highest PARTIDA, that is, the last
    // one saved.
    EXPECT_EQ(c.valjubila(),
              uno(QStringLiteral(
                  "SELECT CLAVE FROM DETNOMINAPERCEPCIONES WHERE SERIE = 'A' AND FOLIO = 40000 "
                  "AND CLAVE IN ('039', '044') ORDER BY PARTIDA DESC LIMIT 1")));
    EXPECT_EQ(c.valorSub(), QStringLiteral("002"));
    EXPECT_EQ(c.valorCSF(), QStringLiteral("004"));

    // An RFC with no receipt is not an error: the call still returns a value, and its folio is 0.
    const auto ninguno = payroll::LeeUltimoRecibo(db, QStringLiteral("SINR800101AB1"), &error);
    ASSERT_TRUE(ninguno);
    EXPECT_EQ(ninguno->folio, 0);
}
