// The unique index of the stamps' UUIDs: not made while two documents hold one UUID (they are
// named instead), made once they do not, and nothing but a catalogue read once it is there.
#include <gtest/gtest.h>

#include "CompanyLoadDatabase.h"
#include "schema/IndiceUnicoUuid.h"

namespace {

class IndiceUnicoUuidTest : public loadtest::CompanyLoadDatabase {
protected:
    bool hayIndice() {
        for (const auto& i : db.indexes("DATOSELECTRONICA"))
            if (i.name.compare(schema::kIndiceUnicoUuid, Qt::CaseInsensitive) == 0) return i.unique;
        return false;
    }
    // The step, with the statements it ran.
    bool corre(QStringList* sentencias) {
        db.setStatementObserver(
            [sentencias](const QString& sql, const platform::db::Params&) { *sentencias << sql; });
        const bool hecho = schema::CreaIndiceUnicoUuid(db);
        db.setStatementObserver(nullptr);
        return hecho;
    }
    static bool conDdl(const QStringList& sentencias) {
        for (const QString& s : sentencias) {
            const QString t = s.trimmed().toUpper();
            if (t.startsWith("CREATE") || t.startsWith("ALTER") || t.startsWith("DROP"))
                return true;
        }
        return false;
    }
};

TEST_F(IndiceUnicoUuidTest, DuplicatesAreNamedAndKeepTheIndexOutUntilTheyAreGone) {
    const QString uuid = "9FB6ED1A-5F37-4FEF-980A-7F8C83B51894";
    for (const auto& [serie, folio, valor] : std::vector<std::tuple<QString, int, QVariant>>{
             {"B", 7, uuid},
             {"A", 1, uuid},
             {"A", 2, "1D2C3B4A-0000-4000-8000-000000000001"},
             {"A", 3, ""},
             {"A", 4, "   "},
             {"A", 5, QVariant()}})
        exec("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID) VALUES (?, ?, ?)",
             {folio, serie, valor});

    QStringList sentencias;
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        EXPECT_FALSE(corre(&sentencias));
        ASSERT_EQ(prompt.shown().size(), 1u);
        const QString caja = prompt.last().text;
        EXPECT_TRUE(caja.startsWith("Hay UUID guardados para más de un documento"))
            << caja.toStdString();
        EXPECT_TRUE(
            caja.contains("Serie A, folio 1: UUID " + uuid + "\nSerie B, folio 7: UUID " + uuid))
            << caja.toStdString();
        EXPECT_FALSE(caja.contains("folio 2")) << caja.toStdString();
    }
    EXPECT_FALSE(conDdl(sentencias)) << sentencias.join('\n').toStdString();
    EXPECT_FALSE(hayIndice());

    // Settled by hand: the index is made, blank UUIDs stay allowed, a second one is refused.
    exec("UPDATE DATOSELECTRONICA SET UUID = '' WHERE SERIE = 'B' AND FOLIO = 7");
    sentencias.clear();
    {
        test::ScriptedPrompt prompt;
        EXPECT_TRUE(corre(&sentencias));
        EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();
    }
    EXPECT_TRUE(hayIndice());
    exec("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID) VALUES (8, 'B', '')");
    EXPECT_FALSE(
        db.exec("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = 'A' AND FOLIO = 3", {uuid}));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE UUID = ?", {uuid}),
              QStringList{"1"});

    // Once there, a sign-in reads the catalogue and runs nothing else.
    sentencias.clear();
    {
        test::ScriptedPrompt prompt;
        EXPECT_TRUE(corre(&sentencias));
        EXPECT_TRUE(prompt.shown().empty());
    }
    EXPECT_FALSE(conDdl(sentencias)) << sentencias.join('\n').toStdString();
    for (const QString& s : sentencias) EXPECT_FALSE(s.contains("GROUP BY")) << s.toStdString();
}

// The whole load makes it on a new company.
TEST_F(IndiceUnicoUuidTest, TheCompanyLoadMakesIt) {
    loadQuietly();
    EXPECT_TRUE(hayIndice());
}

}  // namespace
