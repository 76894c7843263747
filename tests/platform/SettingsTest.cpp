// The settings store read from a file written by hand, as the README shows its values.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/Settings.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { platform::Settings::useFile(dir.filePath("fin.ini")); }

    // The store pointed at a file holding `texto`.
    void escribe(const QString& nombre, const QByteArray& texto) {
        const QString ruta = dir.filePath(nombre);
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
        f.close();
        platform::Settings::useFile(ruta);
    }

    QTemporaryDir dir;
};

TEST_F(SettingsTest, AValueWithCommasReadsAsWrittenWithOrWithoutQuotes) {
    const struct {
        const char* linea;  // as typed in the file
        const char* valor;  // what the program reads
    } casos[] = {
        {"PacsActivos=ATEB,DFACTURE", "ATEB,DFACTURE"},
        {"PacsActivos=ATEB, DFACTURE", "ATEB,DFACTURE"},
        {"PacsActivos=DFACTURE,ATEB,PRODIGIA", "DFACTURE,ATEB,PRODIGIA"},
        {"PacsActivos=\"ATEB, DFACTURE\"", "ATEB, DFACTURE"},
        {"PacsActivos=ATEB", "ATEB"},
        {"DfacturePassword=Secreta,1", "Secreta,1"},
        {"DfacturePassword=\"Secreta, 1\"", "Secreta, 1"},
        {"ExtraCaFile=/datos/certificados,2024/ca.pem", "/datos/certificados,2024/ca.pem"},
        {"PacsActivos=", ""},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linea);
        const QString linea = QString::fromUtf8(caso.linea);
        const QString clave = linea.section(QLatin1Char('='), 0, 0);
        escribe(QStringLiteral("ajustes%1.ini").arg(++n),
                "[VELSARIO]\n" + linea.toUtf8() + "\nDfactureUsuario=cuenta\n");
        EXPECT_EQ(platform::Settings::value("VELSARIO", clave, "omision"),
                  QString::fromUtf8(caso.valor));
        EXPECT_EQ(platform::Settings::value("VELSARIO", "DfactureUsuario"), "cuenta");
    }
}

// A value the program stores and reads again keeps its commas and blanks (the store quotes it).
TEST_F(SettingsTest, AStoredValueWithCommasReadsBackWhole) {
    escribe("guardado.ini", "[VELSARIO]\n");
    platform::Settings::setValue("VELSARIO", "PacsActivos", "ATEB, DFACTURE");
    ASSERT_TRUE(platform::Settings::sync());
    platform::Settings::useFile(dir.filePath("guardado.ini"));
    EXPECT_EQ(platform::Settings::value("VELSARIO", "PacsActivos"), "ATEB, DFACTURE");
    // A list stays a list.
    platform::Settings::setList("VELSARIO", "RfcsFormatoCliente", {"AAA010101AAA", "BBB010101BBB"});
    EXPECT_EQ(platform::Settings::list("VELSARIO", "RfcsFormatoCliente"),
              (QStringList{"AAA010101AAA", "BBB010101BBB"}));
}

}  // namespace
