// The sheet and column checks of the payroll import workbook, and the blank workbook.
#include <QProcess>

#include "ImportacionPrueba.h"
#include "import/PlantillaImportacion.h"
#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/OtroUsuario.h"

namespace importprueba {
namespace {

// Adds nothing to `ImportacionPrueba`. The tests use its `libro`, `hoja`, `importa`, `cuenta`,
// `corrida` and `dir` as they stand.
class ChequeoLibroTest : public ImportacionPrueba {};

// Reverses the headers, inserts NOTAS at index 3 of the reversed list and appends OTRA, so the
// order differs and two unknown columns appear. For example, A,B,C,D,E becomes
// E,D,C,NOTAS,B,A,OTRA. The list needs at least three names for the insert at index 3.
QStringList conExtras(QStringList c) {
    std::reverse(c.begin(), c.end());
    c.insert(3, QStringLiteral("NOTAS"));
    c << QStringLiteral("OTRA");
    return c;
}

TEST_F(ChequeoLibroTest, AnyColumnOrderWithExtrasAndBlanksAroundPasses) {
    QStringList exporta = conExtras(import::ColumnasExporta());
    // Puts two leading blanks and one trailing blank around one header, so it passes only if
    // blanks around a header are ignored when matching.
    exporta[5] = QStringLiteral("  ") + exporta[5] + QStringLiteral(" ");
    const QString ruta =
        libro({{"Exporta", hoja(exporta, {filaExporta()})},
               {"Exporta2", hoja(conExtras(import::ColumnasExporta2()), {filaExporta2()})},
               {"Otra", hoja({"X"}, {})}});
    // No answers are queued, because the workbook is expected to load without a single message.
    test::ScriptedPrompt p;
    importa(ruta);
    EXPECT_TRUE(p.messages().isEmpty()) << p.messages().join('\n').toStdString();
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 1);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA2"), 1);
    EXPECT_EQ(corrida.opi, 1);
}

// A header that differs from the expected name only in its capitals is reported, not accepted.
// Only the Exporta sheet loads nothing, while Exporta2 still loads its one row.
TEST_F(ChequeoLibroTest, OtherCapitalsFailNamingTheColumnAndTheOtherSheetStillLoads) {
    QStringList exporta = import::ColumnasExporta();
    exporta[0] = QStringLiteral("Folio");
    const QString ruta = libro({{"Exporta", hoja(exporta, {filaExporta()})},
                                {"Exporta2", hoja(import::ColumnasExporta2(), {filaExporta2()})}});
    test::ScriptedPrompt p;
    // One answer for the one message expected.
    p.answer(platform::Answer::Ok);
    importa(ruta);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(p.last().text,
              "El archivo no contiene la estructura solicitada\nFalta la columna FOLIO; el libro "
              "tiene \"Folio\", que se le parece: corrija el encabezado.");
    EXPECT_EQ(p.last().title, "VELSARIO");
    EXPECT_EQ(p.last().icon, platform::Icon::None);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA2"), 1);
}

// MONEDA and BANDERA are dropped from Exporta and BANDERA from Exporta2. The second sheet is named
// in lower case, and the second message reports Exporta2 as missing.
TEST_F(ChequeoLibroTest, MissingColumnsAndSheetAreNamed) {
    QStringList exporta = import::ColumnasExporta();
    exporta.removeAll(QStringLiteral("MONEDA"));
    exporta.removeAll(QStringLiteral("BANDERA"));
    QStringList exporta2 = import::ColumnasExporta2();
    exporta2.removeAll(QStringLiteral("BANDERA"));
    const QString ruta = libro({{"Exporta", hoja(exporta, {})}, {"exporta2", hoja(exporta2, {})}});
    test::ScriptedPrompt p;
    // Two answers are queued, one for each of the two messages.
    p.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    importa(ruta);
    ASSERT_EQ(p.messages().size(), 2);
    EXPECT_EQ(p.messages()[0],
              "El archivo no contiene la estructura solicitada\n"
              "Falta la columna MONEDA: ninguna hoja del libro la tiene en su encabezado.\n"
              "Falta la columna BANDERA: ninguna hoja del libro la tiene en su encabezado.");
    EXPECT_EQ(p.messages()[1],
              "No existe la hoja de NOMINA en el archivo\nFalta la hoja Exporta2.");
    EXPECT_EQ(corrida.opi, 0);
}

// RFC is dropped only from Exporta2, so the workbook-wide column check still passes. The load then
// fails at the first data row, renglón 2, the row under the header.
TEST_F(ChequeoLibroTest, AColumnOnlyOnAnotherSheetPassesTheCheckAndTheLoadNamesIt) {
    QStringList exporta2 = import::ColumnasExporta2();
    exporta2.removeAll(QStringLiteral("RFC"));
    const QString ruta = libro({{"Exporta", hoja(import::ColumnasExporta(), {filaExporta()})},
                                {"Exporta2", hoja(exporta2, {filaExporta2()})}});
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    importa(ruta);
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_EQ(p.last().text,
              "Ocurrio un error intentelo mas tarde\nHoja Exporta2, renglón 2, columna RFC: la "
              "hoja no tiene esa columna.");
    EXPECT_EQ(corrida.opi, 1) << "the Exporta load's outcome stays";
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA2"), 0);
}

// The same bytes saved under an .xlsm name. Each of the two sheets gives a pair of boxes, four in
// all, and the loop checks the pairs at 0–1 and 2–3.
TEST_F(ChequeoLibroTest, AMacroWorkbookGivesBothProviderMessagesForEachSheet) {
    const QString xlsx = libro({filaExporta()}, {filaExporta2()});
    const QString xlsm = dir.filePath("nomina.xlsm");
    ASSERT_TRUE(QFile::copy(xlsx, xlsm));
    test::ScriptedPrompt p;
    for (int i = 0; i < 4; ++i) p.answer(platform::Answer::Ok);
    importa(xlsm);
    ASSERT_EQ(p.shown().size(), 4);
    for (int i : {0, 2}) {
        EXPECT_TRUE(p.shown()[i].text.startsWith(
            "Ocurrio un error, no cuenta con el proveedor especificado\n"));
        EXPECT_EQ(p.shown()[i].title, "Importaciòn de Documentos");
        EXPECT_EQ(p.shown()[i + 1].text, "No se encontro el proveedor de servicios");
        EXPECT_EQ(p.shown()[i + 1].title, "VELSARIO");
    }
    EXPECT_EQ(cuenta("IMPNOMIEXPORTA"), 0);
}

// A path to no file and a path to a folder both end with no box shown and nothing loaded.
TEST_F(ChequeoLibroTest, APathThatNamesNoFileEndsSilently) {
    test::ScriptedPrompt p;
    importa(dir.filePath("no-existe.xlsx"));
    importa(dir.path());
    EXPECT_TRUE(p.shown().empty());
    EXPECT_EQ(corrida.opi, 0);
}

// The blank workbook is written, opened by the program's own reader, read again by xlsx2csv, and
// then imported.
TEST_F(ChequeoLibroTest, TheBlankWorkbookHoldsBothHeaderRowsAndPassesTheChecks) {
    const QString ruta = dir.filePath("plantilla.xlsx");
    QString error;
    ASSERT_TRUE(import::EscribePlantillaImportacion(ruta, &error)) << error.toStdString();
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    auto wb = platform::workbook::Workbook::open(ruta, &error);
    ASSERT_TRUE(wb) << error.toStdString();
    // The reader lists sheets with a trailing "$", e.g. Exporta$.
    EXPECT_EQ(wb->tables(), QStringList({"Exporta$", "Exporta2$"}));
    for (const auto& [nombre, lista] :
         {std::pair{import::kHojaExporta, import::ColumnasExporta()},
          std::pair{import::kHojaExporta2, import::ColumnasExporta2()}}) {
        const auto h = wb->sheet(nombre, &error);
        ASSERT_TRUE(h) << error.toStdString();
        EXPECT_EQ(QStringList(h->header.begin(), h->header.end()), lista);
        EXPECT_TRUE(h->rows.empty());
    }
    // An independent reader sees the same header rows.
    for (const auto& [nombre, lista] :
         {std::pair{import::kHojaExporta, import::ColumnasExporta()},
          std::pair{import::kHojaExporta2, import::ColumnasExporta2()}}) {
        QProcess x;
        // -n picks the sheet by name. The trimmed output is the header row alone, so it must equal
        // the names joined by commas.
        x.start("xlsx2csv", {"-n", nombre, ruta});
        ASSERT_TRUE(x.waitForFinished(60000)) << "xlsx2csv";
        ASSERT_EQ(x.exitCode(), 0) << x.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(x.readAllStandardOutput()).trimmed(), lista.join(','));
    }
    // Pins the number of columns in each sheet, 98 and 190.
    EXPECT_EQ(import::ColumnasExporta().size(), 98);
    EXPECT_EQ(import::ColumnasExporta2().size(), 190);
    EXPECT_TRUE(import::ColumnasExporta2().contains("P013G"));
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    importa(ruta);
    // Header rows alone load nothing, so each sheet gives one "No Existen registros " box; the
    // trailing blank is part of the text.
    EXPECT_EQ(p.messages(), QStringList({"No Existen registros ", "No Existen registros "}));
}

// The blank workbook saved into a folder the office's group shares (2770) over a link planted at
// its name, to a file of the writer's own or to nowhere: the link is replaced by the workbook, the
// group's, and the link's target stays as it was.
TEST_F(ChequeoLibroTest, TheBlankWorkbookReplacesALinkAtItsName) {
    const gid_t grupo = test::grupoQuePuedeDar();
    const QString carpeta = dir.filePath("compartida"), lejos = dir.filePath("propia");
    ASSERT_TRUE(QDir().mkpath(carpeta) && QDir().mkpath(lejos));
    const QByteArray n = QFile::encodeName(carpeta);
    // A uid of -1 leaves the owner unchanged and sets only the group.
    ASSERT_EQ(::chown(n.constData(), static_cast<uid_t>(-1), grupo), 0);
    // 02770 is the setgid bit plus rwx for owner and group, so files made in the folder take the
    // folder's group.
    ASSERT_EQ(::chmod(n.constData(), 02770), 0);
    // Numbers each pass so that every link and workbook has a name of its own.
    int i = 0;
    // true plants a link to an existing file of the writer's own; false plants one that points
    // nowhere.
    for (const bool vivo : {true, false}) {
        SCOPED_TRACE(vivo ? "live link" : "dangling link");
        const test::EnlacePlantado enlace(lejos, QStringLiteral("secreto%1").arg(++i), vivo);
        const QString ruta = QDir(carpeta).filePath(QStringLiteral("plantilla%1.xlsx").arg(i));
        ASSERT_TRUE(enlace.planta(ruta));
        // Under umask 077 a newly created file would get 0600, so the 0660 expected below must be
        // set by the writer itself. The umask is restored before any assertion can return early.
        const mode_t antes = ::umask(077);
        QString error;
        const bool escrita = import::EscribePlantillaImportacion(ruta, &error);
        ::umask(antes);
        ASSERT_TRUE(escrita) << error.toStdString();
        // An empty list of changes means the link's target was left as it was.
        EXPECT_EQ(enlace.cambios(), QString());
        EXPECT_EQ(test::entrada(ruta), test::archivo(0660, grupo));
        EXPECT_EQ(lectores::salida("xlsx2csv", {"-n", import::kHojaExporta, ruta}).trimmed(),
                  import::ColumnasExporta().join(','));
    }
    // Only the two workbooks remain: no leftover link or temporary file.
    EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot),
              (QStringList{"plantilla1.xlsx", "plantilla2.xlsx"}));
}

}  // namespace
}  // namespace importprueba
