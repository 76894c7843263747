// The expiry check of a series' certificate and its warning, on a fixed clock.
#include <gtest/gtest.h>

#include "PruebaSat.h"
#include "platform/Clock.h"
#include "seal/VigenciaCertificado.h"
#include "support/ScriptedPrompt.h"

namespace {

using platform::Icon;

const QString kCaduco = QStringLiteral(
    "El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave Renovados; Vigencia del "
    "Certificado Actual: ");
const QString kPorCaducar = QStringLiteral(" Certificado de Sellos por Caducar; Válido hasta: ");

class Vigencia : public pruebasat::EmpresaPrueba {
protected:
    void SetUp() override {
        EmpresaPrueba::SetUp();
        instala(QStringLiteral("EKU9003173C9.cer"));
        ejecuta(QStringLiteral(
            "INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('NOM', 'EKU9003173C9.cer')"));
        ejecuta(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE) VALUES ('ESCUELA KEMPER')"));
    }
    void aviso(const QVariant& dias, const QVariant& mensaje) {
        ejecuta(QStringLiteral("UPDATE VARSIS SET LIMITEDIAARCHIVO = ?, MENSAJECERTIFICADO = ?"),
                {dias, mensaje});
    }
    // Checks the series on the given day; the messages shown, answered with OK.
    std::pair<bool, QStringList> verifica(const QDate& hoy, int mensajes,
                                          const QString& serie = "NOM") {
        platform::Clock::set(QDateTime(hoy, QTime(9, 0)));
        test::ScriptedPrompt prompt;
        for (int i = 0; i < mensajes; ++i) prompt.answer(platform::Answer::Ok);
        const bool r = seal::VerificaVigenciaCertificado(serie);
        return {r, prompt.messages()};
    }
};

TEST_F(Vigencia, WarningPeriodEndsOnTheExpiryDate) {
    const QString avisoEku =
        QStringLiteral("REVISE SU CSD") + kPorCaducar + QStringLiteral("18/05/2027");
    const struct {
        QVariant dias;
        QDate hoy;
        bool detiene;
        QStringList mensajes;
    } casos[] = {
        {10, QDate(2027, 5, 18), false, {avisoEku}},
        {10, QDate(2027, 5, 8), false, {avisoEku}},
        {10, QDate(2027, 5, 7), false, {}},
        {1, QDate(2027, 5, 17), false, {avisoEku}},
        {1, QDate(2027, 5, 16), false, {}},
        {150, QDate(2026, 12, 20), false, {avisoEku}},
        // Below 1 or NULL: the last six days.
        {0, QDate(2027, 5, 13), false, {avisoEku}},
        {0, QDate(2027, 5, 12), false, {}},
        {-4, QDate(2027, 5, 13), false, {avisoEku}},
        {QVariant(), QDate(2027, 5, 13), false, {avisoEku}},
        {QVariant(), QDate(2027, 5, 12), false, {}},
        {10, QDate(2027, 5, 19), true, {kCaduco + QStringLiteral("18/05/2027")}},
    };
    for (const auto& c : casos) {
        aviso(c.dias, QStringLiteral("REVISE SU CSD"));
        const auto r = verifica(c.hoy, int(c.mensajes.size()));
        const std::string caso =
            c.dias.toString().toStdString() + " " + c.hoy.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(r.first, c.detiene) << caso;
        EXPECT_EQ(r.second, c.mensajes) << caso;
    }
}

TEST_F(Vigencia, WarningWithoutLeadTextUsesTheDefault) {
    aviso(10, QVariant());
    platform::Clock::set(QDateTime(QDate(2027, 5, 10), QTime(9, 0)));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_FALSE(seal::VerificaVigenciaCertificado(QStringLiteral("NOM")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("CERTIFICADO POR CADUCAR") + kPorCaducar +
                                      QStringLiteral("18/05/2027"));
    EXPECT_EQ(prompt.last().icon, Icon::None);
    EXPECT_EQ(prompt.last().title, QString());
}

TEST_F(Vigencia, MissingSeriesRowLetsTheCallerGoOnSilently) {
    EXPECT_EQ(verifica(QDate(2027, 5, 18), 0, QStringLiteral("OTRA")),
              std::make_pair(false, QStringList()));
}

TEST_F(Vigencia, MissingCertificateFileStopsTheCaller) {
    ejecuta(QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('B', 'NOEXISTE.cer')"));
    ejecuta(QStringLiteral("INSERT INTO CLAFIEL (SERIE, ARCHIVOCER) VALUES ('C', NULL)"));
    platform::Clock::set(QDateTime(QDate(2025, 1, 1), QTime(9, 0)));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    EXPECT_TRUE(seal::VerificaVigenciaCertificado(QStringLiteral("B")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("El Certificado Especificado en: ") +
                                      QDir(datos).filePath(QStringLiteral("NOEXISTE.cer")) +
                                      QStringLiteral(" No Existe "));
    EXPECT_EQ(prompt.last().icon, Icon::Critical);
    EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXFAC"));
    EXPECT_TRUE(seal::VerificaVigenciaCertificado(QStringLiteral("C")));
    EXPECT_EQ(prompt.last().text, QStringLiteral("El Certificado Especificado en:  No Existe "));
}

TEST_F(Vigencia, FileThatIsNoCertificateIsReportedAndRefusedAsExpired) {
    instala(QStringLiteral("EKU9003173C9.key"), QStringLiteral("EKU9003173C9.cer"));
    const auto r = verifica(QDate(2025, 1, 1), 2);
    EXPECT_TRUE(r.first);
    ASSERT_EQ(r.second.size(), 2);
    EXPECT_TRUE(r.second[0].startsWith(QStringLiteral("Ocurrio el Siguiente Error: ")))
        << r.second[0].toStdString();
    EXPECT_EQ(r.second[1], kCaduco + QStringLiteral("30/12/1899"));
}

TEST_F(Vigencia, DatabaseFailureIsReportedAndLetsTheCallerGoOn) {
    ejecuta(QStringLiteral("DROP TABLE VARSIS"));
    const auto r = verifica(QDate(2025, 1, 1), 1);
    EXPECT_FALSE(r.first);
    ASSERT_EQ(r.second.size(), 1);
    EXPECT_TRUE(r.second[0].startsWith(QStringLiteral("Ocurrio el Siguiente Error: ")));
    EXPECT_TRUE(r.second[0].contains(QStringLiteral("VARSIS"), Qt::CaseInsensitive))
        << r.second[0].toStdString();
}

TEST(FechaDeTexto, ReadsTheFirstTenCharactersOrGivesTheZeroDate) {
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("  2027-05-18 11:43:51Z")), QDate(2027, 5, 18));
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("18/05/2027")), QDate(2027, 5, 18));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    EXPECT_EQ(seal::FechaDeTexto(QStringLiteral("mañana")), seal::kFechaCero);
    EXPECT_EQ(prompt.last().title, QStringLiteral("TOLVEXFAC"));
    EXPECT_EQ(prompt.last().icon, Icon::Information);
}

}  // namespace
