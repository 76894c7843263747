// The workbooks of the imports in a folder of the group, watched by RecorridoCompartido: the
// payroll import's template written there, then chosen and read by the payroll import and by the
// SAT catalogues' import.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Recorrido.h"
#include "import/ColumnasImportacion.h"
#include "import/DetalleLista.h"
#include "import/PlantillaImportacion.h"
#include "satcatalogs/CatalogoExcel.h"
#include "support/ScriptedPrompt.h"

namespace {

TEST(CaminoLibros, Recorre) {
    SOLO_EN_RECORRIDO();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString carpeta = dir.filePath(QStringLiteral("libros"));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString libro = QDir(carpeta).filePath(QStringLiteral("Plantilla.xlsx"));
    const recorrido::Vigilancia vigilancia({carpeta}, {libro});

    QString error;
    const bool escrita = import::EscribePlantillaImportacion(libro, &error);
    EN_LA_PRIMERA(EXPECT_TRUE(escrita) << error.toStdString());
    recorrido::sinVigilar([&] { recorrido::sinEnlaceEn(libro); });

    QString hoja = import::kHojaExporta;
    const auto leida = importacion::Leer_Excel(libro, hoja, &error);
    EN_LA_PRIMERA(ASSERT_TRUE(leida) << error.toStdString());

    test::ScriptedPrompt prompt;
    const auto catalogo = satcatalogs::pasos::abreLibro(libro, QStringLiteral("sin proveedor"),
                                                        QStringLiteral("VELSARIO"));
    EN_LA_PRIMERA(EXPECT_TRUE(catalogo) << prompt.messages().join('\n').toStdString());
}

}  // namespace
