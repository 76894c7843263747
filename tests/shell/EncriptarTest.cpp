// Tests of the settings scrambler.
#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/Settings.h"
#include "shell/modEncriptar.h"

namespace {

using modEncriptar::Encriptar;

// Every Windows-1252 character once: a zero key code grows by an odd step through all 256
// values, and a text of zero codes takes each of them in turn.
QString todosLosCaracteres() {
    static_assert(modEncriptar::kPaso % 2 == 1);
    return Encriptar(QString(256, QChar(u'\0')), QString(QChar(u'\0')));
}

QString codigos(std::initializer_list<char16_t> cs) {
    QString s;
    for (char16_t c : cs) s += QChar(c);
    return s;
}

TEST(Encriptar, GivesTheKnownScrambling) {
    struct C {
        QString texto, clave, esperado;
    };
    const C casos[] = {
        {"", "ABCDEFGH", ""},
        {"A", "B", codigos({0x03})},
        // The ninth character meets the first key code grown once by the step (0x41 + 7).
        {"AAAAAAAAAA", "ABCDEFGH",
         codigos({0x00, 0x03, 0x02, 0x05, 0x04, 0x07, 0x06, 0x09, 0x09, 0x08})},
        // A one-character key grows at every character: 0x61, then 0x68, then 0x6F.
        {"aaa", "a", codigos({0x00, 0x09, 0x0E})},
        // Codes wrap at 8 bits (0xFF + 7 is 0x06), and 0x9E is the Windows-1252 z caron.
        {"aa", QString(QChar(0xFF)), codigos({0x017E, 0x67})},
        // Unassigned Windows-1252 codes come out as the C1 control of the same value.
        {QString(QChar(0x20AC)), "\x01", codigos({0x0081})},
    };
    for (const C& c : casos) {
        EXPECT_EQ(Encriptar(c.texto, c.clave), c.esperado) << c.texto.toStdString();
        EXPECT_EQ(Encriptar(c.texto, c.clave).size(), c.texto.size());
    }
}

TEST(Encriptar, TwiceWithTheSameKeyRestoresTheText) {
    const QString todos = todosLosCaracteres().repeated(3);
    ASSERT_EQ(QSet<QChar>(todos.begin(), todos.end()).size(), 256);
    const QString textos[] = {
        QStringLiteral("ACME DE MÉXICO, S.A. DE C.V."),
        QStringLiteral("CALLE Ñ Num. Ext. 12 Num. Int.B"),
        QStringLiteral("contacto@empresa.com.mx"),
        QStringLiteral("“comillas” – € ‰ Œ ž"),
        todos,
    };
    for (const QString& clave : {QStringLiteral("Mostaza."), QStringLiteral("x"),
                                 modEncriptar::kClaveAjustesPredeterminada}) {
        for (const QString& t : textos) {
            const QString revuelto = Encriptar(t, clave);
            EXPECT_EQ(Encriptar(revuelto, clave), t);
            if (t.size() > 4) {
                EXPECT_NE(revuelto, t);
            }
        }
    }
}

TEST(Encriptar, CharactersOutsideWindows1252AreLost) {
    const QString clave = QStringLiteral("ABCDEFGH");
    EXPECT_EQ(Encriptar(Encriptar(QStringLiteral("a\u4E2Db"), clave), clave),
              QStringLiteral("a?b"));
}

TEST(Encriptar, AnEmptyKeyIsRefused) {
    EXPECT_THROW(Encriptar(QStringLiteral("texto"), QString()), std::invalid_argument);
}

TEST(Encriptar, TheKeyIsASettingWithADefault) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::Settings::useFile(dir.filePath("ajustes.ini"));
    EXPECT_EQ(modEncriptar::ClaveAjustes(), modEncriptar::kClaveAjustesPredeterminada);
    EXPECT_EQ(modEncriptar::ClaveAjustes().size(), 8);
    platform::Settings::setValue(modEncriptar::kSeccionAjustes, modEncriptar::kClaveAjustesKey,
                                 QStringLiteral("OTRA8CAR"));
    EXPECT_EQ(modEncriptar::ClaveAjustes(), QStringLiteral("OTRA8CAR"));
}

// Scrambled text holds control characters; the settings file must give them back intact.
TEST(Encriptar, ScrambledValuesSurviveTheSettingsFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archivo = dir.filePath("ajustes.ini");
    const QString clave = modEncriptar::kClaveAjustesPredeterminada;
    const QString textos[] = {todosLosCaracteres(), clave,
                              QStringLiteral("PÉREZ ñ; = , \"x\" \\ #")};

    platform::Settings::useFile(archivo);
    int n = 0;
    for (const QString& t : textos)
        platform::Settings::setValue("VELSARIO", QStringLiteral("v%1").arg(n++),
                                     Encriptar(t, clave));
    ASSERT_TRUE(platform::Settings::sync());

    platform::Settings::useFile(archivo);  // read back from the file, not the cache
    n = 0;
    for (const QString& t : textos)
        EXPECT_EQ(
            Encriptar(platform::Settings::value("VELSARIO", QStringLiteral("v%1").arg(n++)), clave),
            t);
}

}  // namespace
