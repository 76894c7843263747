// The payroll report's receipt filter, its table of chosen columns and the workbook it writes,
// read back by xlsx2csv and by the file's own parts.
#include <QProcess>

#include "ReportesPrueba.h"
#include "reports/ExportaReporteExcel.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace reportesprueba;
using reports::ColumnaReporte;

// Fixture for the payroll report's tests; each test first calls dosTrabajadores, and the
// expectations below hold for the receipts it stores, four of them when no filter narrows the
// query.
class ExportaReporteTest : public BaseReportes {
protected:
    // The lists as a freshly opened window hands them, plus what a test adds.
    static reports::ArreglosReporte porOmision() {
        // Each general-data entry uses one text as both key and label; with percepción 001 and
        // deducción 002 as the only detail keys, a table from these lists has seven columns, as
        // the workbook test's header row shows.
        reports::ArreglosReporte a;
        for (const char* c : {"RFC", "SERIE", "FOLIO", "UUID", "FECHA"})
            a.ArregloRepDatosGenerales.push_back({c, c});
        a.ArregloRepPercepciones.push_back({"001", "Sueldos, Salarios Rayas y Jornales"});
        a.ArregloRepDeducciones.push_back({"002", "ISR"});
        return a;
    }

    // Builds a table whose only column is FOLIO, so each row reduces to its folio as text, in the
    // order the query returns rows; a failed build fails the test through EXPECT_TRUE and yields
    // an empty list.
    QStringList folios(const reports::FiltroReporte& f) {
        QString error;
        reports::ArreglosReporte a;
        a.ArregloRepDatosGenerales.push_back({"FOLIO", "FOLIO"});
        const auto t = reports::ArmaTablaReporte(shell::session().cnBaseDatos,
                                                 reports::ConsultaRecibos(f), a, &error);
        EXPECT_TRUE(t) << error.toStdString();
        QStringList l;
        if (t)
            for (const auto& fila : t->filas) l << fila[0].toText();
        return l;
    }
};

TEST_F(ExportaReporteTest, WorkerAndDateFilterAsATable) {
    dosTrabajadores();
    struct Caso {
        const char* rfc;
        bool fechas;
        QDate desde, hasta;
        QStringList esperados;
    };
    // In day order d10 < d11 < d12 < a01, so the range d12..d11 is inverted and must select
    // nothing.
    const QDate d10(2024, 3, 10), d11(2024, 3, 11), d12(2024, 3, 12), a01(2024, 4, 1);
    // Worked bounds for the second case: receipts 2 and 3 are dated 11/03/2024 00:00:00 and
    // 12/03/2024 23:59:59, as the workbook test shows, and both fall in d11..d12, so the last day
    // counts through its final second.
    const Caso casos[] = {
        {"Todos", false, {}, {}, {"1", "2", "3", "4"}},  // every receipt, by folio
        {"Todos", true, d11, d12, {"2", "3"}},           // 00:00:00 and 23:59:59 both in
        {"Todos", true, d12, d11, {}},                   // first day after the last
        {"OEAA800101AB1", false, {}, {}, {"2", "3"}},
        {"  NUPJ800101AB1 ", true, d10, a01, {"1", "4"}},  // trimmed
        {"NUPJ800101AB1", true, d11, d12, {}},
        {"todos", false, {}, {}, {}},  // only the exact word is everyone
        {"", false, {}, {}, {}},
        {"X' OR '1'='1", false, {}, {}, {}},  // bound, never SQL
    };
    for (const auto& c : casos) {
        // With fechas false the empty dates do not narrow the selection, as the first case's four
        // folios show.
        reports::FiltroReporte f{QString::fromUtf8(c.rfc), c.fechas, c.desde, c.hasta};
        // The message names the RFC and the date flag, so a failing case can be told apart inside
        // the loop.
        EXPECT_EQ(folios(f), c.esperados) << c.rfc << ' ' << c.fechas;
    }
}

TEST_F(ExportaReporteTest, DetailKeysAreSummedComparedAsTextAndNullsCountZero) {
    dosTrabajadores();
    // Starts from the default lists and adds one key to every detail group, so each group
    // contributes at least one column.
    auto a = porOmision();
    a.ArregloRepPercepciones.push_back({"019", "Horas extra"});
    a.ArregloRepDeducciones.push_back({"006", "Descuento por incapacidad"});
    a.ArregloRepIncapacidades.push_back({"2", "Enfermedad general"});
    a.ArregloRepOtrosPagos.push_back({"002", "Subsidio"});
    a.ArregloRepDatosGenerales.push_back({"NOMBRE", "NOMBRE"});
    // NULL in every stored row; the document states the sum of its other payments.
    a.ArregloRepDatosGenerales.push_back({"TOTALOTROSPAGOS", "TOTALOTROSPAGOS"});
    QString error;
    const auto t =
        reports::ArmaTablaReporte(shell::session().cnBaseDatos,
                                  reports::ConsultaRecibos({"Todos", false, {}, {}}), a, &error);
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_EQ(t->columnas,
              (QStringList{"RFC", "SERIE", "FOLIO", "UUID", "FECHA", "NOMBRE", "TOTALOTROSPAGOS",
                           "P001", "P019", "D002", "D006", "I2", "O002"}));
    ASSERT_EQ(t->filas.size(), 4u);
    const auto texto = [&](size_t fila) {
        QStringList l;
        for (const auto& c : t->filas[fila]) l << c.toText();
        return l;
    };
    // Row 0 has no percepción 019, so P019 is empty; TOTALOTROSPAGOS reads 125.1, the same amount
    // as its only other payment O002.
    EXPECT_EQ(texto(0),
              (QStringList{"NUPJ800101AB1", "N", "1", "U-1", "10/03/2024 08:00:00", "José Ñúñez",
                           "125.1", "1000.5", "", "100.25", "", "", "125.1"}));
    // Row 1 has no other payment, so TOTALOTROSPAGOS and O002 are both empty rather than 0;
    // amounts print without trailing zeros, 2200 rather than 2200.00.
    EXPECT_EQ(texto(1), (QStringList{"OEAA800101AB1", "N", "2", "U-2", "11/03/2024 00:00:00",
                                     "Ana O'Neil", "", "2200", "300", "200", "25", "40", ""}));
    // Key "1" is no deduction 002; a NULL other payment sums to 0; no UUID gives an empty cell.
    EXPECT_EQ(texto(2)[9], "");
    // By the column list above, index 9 is D002, index 12 is O002 and index 3 is UUID.
    EXPECT_EQ(texto(2)[12], "0");
    EXPECT_EQ(texto(3)[3], "");
    // Amounts and folios are numbers; the rest text.
    EXPECT_EQ(t->filas[0][2].type, platform::workbook::Cell::Type::Number);
    EXPECT_EQ(t->filas[0][7].type, platform::workbook::Cell::Type::Number);
    EXPECT_EQ(t->filas[0][0].type, platform::workbook::Cell::Type::Text);
}

// With only FOLIO chosen no detail group adds a column, and the row count stays four, so leaving
// the groups out neither adds nor drops receipts.
TEST_F(ExportaReporteTest, AGroupWithNoChosenKeyIsSkipped) {
    dosTrabajadores();
    reports::ArreglosReporte a;
    a.ArregloRepDatosGenerales.push_back({"FOLIO", "FOLIO"});
    QString error;
    const auto t =
        reports::ArmaTablaReporte(shell::session().cnBaseDatos,
                                  reports::ConsultaRecibos({"Todos", false, {}, {}}), a, &error);
    ASSERT_TRUE(t) << error.toStdString();
    EXPECT_EQ(t->columnas, QStringList{"FOLIO"});
    EXPECT_EQ(t->filas.size(), 4u);
}

TEST_F(ExportaReporteTest, TheWorkbookAsASpreadsheetReadsIt) {
    dosTrabajadores();
    const QString ruta = dir.filePath(QStringLiteral("ReporteNomina.xlsx"));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    const auto r =
        reports::ExportaReporteExcel(shell::session().cnBaseDatos, ruta,
                                     reports::ConsultaRecibos({"OEAA800101AB1", false, {}, {}}),
                                     porOmision(), QStringLiteral("Escuela Kemper Urgate"));
    EXPECT_EQ(r, reports::ResultadoExportacion::Exportado);
    EXPECT_EQ(prompt.last().text, "Reporte Exportado...");
    EXPECT_EQ(prompt.last().title, "VELSARIO");
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    const auto filas = leeLibro(ruta);
    // Nine rows: company name, a blank row, the title, three blank rows, the header at index 6,
    // then the two receipts of OEAA800101AB1, folios 2 and 3.
    ASSERT_EQ(filas.size(), 9u);
    EXPECT_EQ(filas[0][0], "Escuela Kemper Urgate");
    EXPECT_EQ(filas[2][0], "REPORTE DE NOMINAS");
    for (int i : {1, 3, 4, 5}) EXPECT_EQ(filas[i].join(QString()), "") << i;
    EXPECT_EQ(filas[6], (QStringList{"RFC", "SERIE", "FOLIO", "UUID", "FECHA", "P001", "D002"}));
    EXPECT_EQ(filas[7], (QStringList{"OEAA800101AB1", "N", "2", "U-2", "11/03/2024 00:00:00",
                                     "2200", "200"}));
    // Folio 3 has no P001 or D002 amount, so those cells read empty.
    EXPECT_EQ(filas[8],
              (QStringList{"OEAA800101AB1", "N", "3", "U-3", "12/03/2024 23:59:59", "", ""}));

    // The looks: company and title 9 bold black, headers 9 bold red centred across the
    // selection, data 8.
    const QString estilos = lectores::salida(
        QStringLiteral("unzip"), {QStringLiteral("-p"), ruta, QStringLiteral("xl/styles.xml")});
    // Styles are read straight from the archive with unzip -p, because font sizes, the ARGB
    // colours and centerContinuous alignment do not appear in xlsx2csv's text.
    EXPECT_TRUE(estilos.contains(QStringLiteral("<sz val=\"9\"/>"))) << estilos.toStdString();
    EXPECT_TRUE(estilos.contains(QStringLiteral("<sz val=\"8\"/>")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("rgb=\"FFFF0000\"")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("rgb=\"FF000000\"")));
    EXPECT_TRUE(estilos.contains(QStringLiteral("horizontal=\"centerContinuous\"")));
}

// An RFC with no receipts returns SinRegistros and shows the notice, and no file is left at the
// path.
TEST_F(ExportaReporteTest, NoMatchingReceiptWritesNoFile) {
    dosTrabajadores();
    const QString ruta = dir.filePath(QStringLiteral("Nada.xlsx"));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    const auto r =
        reports::ExportaReporteExcel(shell::session().cnBaseDatos, ruta,
                                     reports::ConsultaRecibos({"XAXX010101000", false, {}, {}}),
                                     porOmision(), QStringLiteral("E"));
    EXPECT_EQ(r, reports::ResultadoExportacion::SinRegistros);
    EXPECT_EQ(prompt.last().text, "No existen registros en el Catalogo...");
    EXPECT_FALSE(QFile::exists(ruta));
}

TEST_F(ExportaReporteTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
    dosTrabajadores();
    // The folder noexiste is never made, so the file cannot be opened; the result is Error with a
    // Critical prompt carrying a non-empty message, and nothing remains at the path.
    const QString ruta = dir.filePath(QStringLiteral("noexiste/Reporte.xlsx"));
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    const auto r = reports::ExportaReporteExcel(shell::session().cnBaseDatos, ruta,
                                                reports::ConsultaRecibos({"Todos", false, {}, {}}),
                                                porOmision(), QStringLiteral("E"));
    EXPECT_EQ(r, reports::ResultadoExportacion::Error);
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);
    EXPECT_FALSE(prompt.last().text.isEmpty());
    EXPECT_FALSE(QFile::exists(ruta));
}

}  // namespace
