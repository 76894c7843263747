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

// The file written again from outside the program: read again by the same store, with the value
// this session set and had not yet written kept, and written with the rest.
TEST_F(SettingsTest, TheFileWrittenFromOutsideIsReadAgainKeepingWhatThisSessionSet) {
    escribe("fuera.ini", "[VELSARIO]\nDfacturePassword=enc:v1:vieja\nDfactureUsuario=cuenta\n");
    EXPECT_EQ(platform::Settings::value("VELSARIO", "DfacturePassword"), "enc:v1:vieja");
    EXPECT_EQ(platform::Settings::fileName(), dir.filePath("fuera.ini"));
    platform::Settings::setValue("VELSARIO", "Pendiente", "de esta sesión");
    QFile f(dir.filePath("fuera.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[VELSARIO]\nDfacturePassword=Nueva'1\nDfactureUsuario=cuenta\n");
    f.close();
    platform::Settings::reread();
    EXPECT_EQ(platform::Settings::value("VELSARIO", "DfacturePassword"), "Nueva'1");
    EXPECT_EQ(platform::Settings::value("VELSARIO", "DfactureUsuario"), "cuenta");
    EXPECT_EQ(platform::Settings::value("VELSARIO", "Pendiente"), "de esta sesión");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Pendiente")) << "written with the file read again";
}

}  // namespace
