// The older payroll reports: the monthly file byte for byte, the summary's columns, query and
// PDF, and the window that makes both.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

#include "ReportesPrueba.h"
#include "printing/ImprimeReciboNomina.h"
#include "reports/ArchivoMensual.h"
#include "reports/ResumenNomina.h"
#include "reports/forms/FRMREPORTES.h"
#include "shell/Servicios.h"
#include "support/Controles.h"
#include "support/Lectores.h"
#include "support/LogoEnImagenes.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace reportesprueba;
using platform::Answer;
using test::control;

// Adds the window under test and the services it is opened with to the report fixture. The window
// is deleted before the base tear-down closes the shared connection.
class ReportesAntiguosTest : public BaseReportes {
protected:
    // `ventana` stays null in tests that never call `abre`, and deleting null does nothing.
    void TearDown() override {
        delete ventana;
        BaseReportes::TearDown();
    }
    // Writes `v[0]` to `v[8]`, in order, to the nine columns named in the statement; `v` needs at
    // least nine entries. A null QVariant stores NULL, as receipt 1's exempt deductions do.
    void totales(const QString& serie, long long folio, const QVariantList& v) {
        ejecuta(
            "UPDATE NOMINAS SET TOTALGRAVADOPERCEPCIONES=?, TOTALEXENTOPERCEPCIONES=?, "
            "TOTALGRAVADODEDUCCIONES=?, "
            "TOTALEXENTODEDUCCIONES=?, SUBTOTAL=?, IMPORTERETISR=?, TOTAL=?, FECHAPAGO=?, "
            "NUMDIASPAGADOS=? "
            "WHERE SERIE=? AND FOLIO=?",
            {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], serie, folio});
    }
    // March: a stamped receipt, an unstamped one, a cancelled one with a negative total; one in
    // April.
    void mes() {
        // Receipt 1 is stamped with U-1. Its RFC begins with Ñ, which lets the monthly file show
        // how it encodes that letter.
        recibo("N", 1, "ÑUPJ800101AB1", "José Ñúñez", "2024-03-10 08:00:00", "U-1");
        // No UUID is given, so receipt 2 stays unstamped. Its time, 23:59:59 on the 31st, tests
        // the end of March.
        recibo("N", 2, "OEAA800101AB1", "Ana O'Neil", "2024-03-31 23:59:59");
        // Receipt 3 is stamped and flagged cancelled (1); its total is set to -5 below.
        recibo("N", 3, "OEAA800101AB1", "Ana O'Neil", "2024-03-01 00:00:00", "U-3", 1);
        // Receipt 4 falls in April, outside the month the tests ask for.
        recibo("N", 4, "OEAA800101AB1", "Ana O'Neil", "2024-04-01 00:00:00", "U-4");
        totales("N", 1,
                {"1000.5", "0", "100.25", QVariant(), "1000.5", "100.25", "900.25", "2024-03-15",
                 "15"});
        totales("N", 2, {"2000", "500", "300", "20", "2500", "300", "2180", "2024-03-31", "15"});
        // The figures run, in order: taxed perceptions, exempt perceptions, taxed deductions,
        // exempt deductions, subtotal, ISR, total, payment date, days. The total here is negative:
        // -5.
        totales("N", 3, {"10", "0", "15", "0", "10", "15", "-5", "2024-03-01", "1"});
        totales("N", 4, {"70", "0", "0", "0", "70", "0", "70", "2024-04-15", "14"});
        deduccion("N", 1, "002", "100.25", "0");
        deduccion("N", 2, "002", "200", "0");
        // Receipt 2 stores 200 + 100 under key 002. Readers that sum by key see 300, which matches
        // its IMPORTERETISR.
        deduccion("N", 2, "002", "100", "0");  // two rows of one key are summed
        deduccion("N", 2, "001", "20", "0");
        deduccion("N", 3, "002", "15", "0");
        percepcion("N", 3, "001", "10", "0");
        percepcion("N", 1, "001", "1000.5", "0");
        percepcion("N", 2, "001", "2000", "500");
        // Receipt 4 has 7 under key 002 while its IMPORTERETISR is 0, so any ISR of 7 for it can
        // only come from these rows.
        deduccion("N", 4, "002", "7", "0");
    }
    // Loads and shows the window the way the application would. The pointer is kept so TearDown
    // can delete it.
    FRMREPORTES* abre() {
        ventana = new FRMREPORTES(servicios);
        ventana->Form_Load();
        ventana->show();
        return ventana;
    }
    FRMREPORTES* ventana = nullptr;
    // What the window is opened with: its viewer.
    shell::Servicios servicios;
};

TEST_F(ReportesAntiguosTest, TheMonthlyFileIsByteExact) {
    mes();
    QString error;
    // Asks for March 2024. The April receipt must not appear in the result.
    const auto contenido =
        reports::ContenidoArchivoMensual(shell::session().cnBaseDatos, 3, 2024, &error);
    ASSERT_TRUE(contenido) << error.toStdString();
    // Every line ends in CRLF. The Ñ goes out as a single Latin-1 byte. Receipt 2 has no stamp, so
    // its UUID and date are empty. Deductions for receipt 2 are 300 + 20 = 320.00. The cancelled
    // receipt shows status C and prints its -5 total as 5.00.
    const QByteArray esperado =
        ",SERIE,FOLIO,UUID,FECHA,RFC,STATUS,TOTAL  PERCEPCIONES,TOTAL DEDUCCIONES,SUBTOTAL,IMPORTE "
        "ISR,NETO A PAGAR,,\r\n"
        // The figures are the documents': receipt 1 states deductions of 100.25 whatever parts
        // of them were stored.
        ",N,1,U-1,10/03/2024 08:00:00,\xD1UPJ800101AB1,A,1000.50,100.25,1000.50,100.25,900.25,,\r\n"
        ",N,2,,,OEAA800101AB1,A,2500.00,320.00,2500.00,300.00,2180.00,,\r\n"
        ",N,3,U-3,01/03/2024 00:00:00,OEAA800101AB1,C,10.00,15.00,10.00,15.00,5.00,,\r\n";
    // The December call reuses the first line of `esperado`, up to and including its '\n'.
    EXPECT_EQ(*contenido, esperado);
    // A month without receipts holds the heading alone; December is month 12.
    EXPECT_EQ(*reports::ContenidoArchivoMensual(shell::session().cnBaseDatos, 12, 2024, &error),
              esperado.left(esperado.indexOf('\n') + 1));
    // The name is "1", then the RFC, the two-digit month and the four-digit year, then ".TXT": 1 +
    // XAXX010101000 + 03 + 2023.
    EXPECT_EQ(reports::NombreArchivoMensual("XAXX010101000", 3, 2023), "1XAXX010101000032023.TXT");
    // The folder of the chosen path is kept. The name is replaced by MMYYYY followed by
    // "ADIS.TXT".
    EXPECT_EQ(reports::ArchivoAdis("/datos/Nomina/1X.TXT", 3, 2023),
              "/datos/Nomina/032023ADIS.TXT");
}

TEST_F(ReportesAntiguosTest, TheWindowWritesTheMonthlyFile) {
    mes();
    abre();
    EXPECT_EQ(ventana->windowTitle(), "Reportes");
    const QString ruta = dir.filePath(QStringLiteral("mensual.TXT"));
    {
        test::ScriptedPrompt prompt;
        prompt.answer(Answer::Ok);
        // No period is chosen yet, so the button only warns, and nothing is written.
        test::pulsa(ventana, "CmdSHP");
        EXPECT_EQ(prompt.last().text, "No se ha especificado Periodo y Año");
        EXPECT_EQ(prompt.last().title, "Reporte de Nomina");
    }
    // Index 2 gives month 03 in the suggested name checked below.
    control<QComboBox>(ventana, "CmbPeriodo")->setCurrentIndex(2);
    // Only the year, 2024, is taken from this date; the month comes from the combo.
    control<QDateEdit>(ventana, "dtpAño")->setDate(QDate(2024, 11, 30));
    {
        test::ScriptedPrompt prompt;
        // Answers in order: an empty file name, which counts as cancel, then Ok to each of the two
        // messages that follow.
        prompt.answerFile(QString()).answer(Answer::Ok).answer(Answer::Ok);
        test::pulsa(ventana, "CmdSHP");
        // The dialog's suggested name follows NombreArchivoMensual's pattern, with 03 and 2024 at
        // the end.
        EXPECT_TRUE(prompt.shown()[0].directory.endsWith("1EKU9003173C9032024.TXT"))
            << prompt.shown()[0].directory.toStdString();
        EXPECT_EQ(prompt.messages(),
                  (QStringList{" Se presionó cancelar ",
                               "No se ha especificado la ruta de almacenamiento"}));
    }
    // The cancelled dialog leaves no file behind.
    EXPECT_FALSE(QFile::exists(ruta));
    {
        test::ScriptedPrompt prompt;
        prompt.answerFile(ruta).answer(Answer::Ok);
        test::pulsa(ventana, "CmdSHP");
        EXPECT_EQ(prompt.last().text, "Reporte Generado...");
    }
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Four CRLFs: the heading plus the three March receipts.
    EXPECT_EQ(f.readAll().count("\r\n"), 4);
    // The label shows the ADIS path that ArchivoAdis derives from the chosen file.
    EXPECT_EQ(control<QLabel>(ventana, "lbladis")->text(),
              dir.filePath(QStringLiteral("032024ADIS.TXT")));
}

TEST_F(ReportesAntiguosTest, SummaryColumnsAndPrintWidth) {
    struct Caso {
        QSet<QString> marcadas;
        QStringList campos;
        QList<int> lefts;
        int ancho;
    };
    QSet<QString> todas;
    for (const auto& c : reports::CajasResumen()) todas.insert(QString::fromLatin1(c.nombre));
    // With no box checked, six columns are always present. Their lefts step by 1060 three times,
    // then by 1360, then by 3560, and the print width is 11355. With every box checked, fifteen
    // columns appear in a fixed order and the width is 20200; the lefts of that case are not
    // checked.
    const Caso casos[] = {
        {{},
         {"ISR", "NETOPAGADO", "CANCELADA", "RFC", "FOLIO_FISCAL", "FECHAPAGO"},
         {0, 1060, 2120, 3180, 4540, 8100},
         11355},
        {todas,
         {"NOMBRE", "PERCEPCION_SUELDO", "NUMDIASPAGADOS", "INFONAVIT", "IMSS", "ISR",
          "TOTALDEDUCCIONES", "TOTALPERCEPCIONES", "NETOPAGADO", "CANCELADA", "RFC", "FOLIO_FISCAL",
          "FECHAPAGO", "SERIE", "FOLIO"},
         {},
         20200},
    };
    for (const auto& c : casos) {
        reports::ArReporteNomina r;
        r.AgregaColumnas(c.marcadas);
        QStringList campos;
        QList<int> lefts;
        // Gathers each Detail control's field and left, in the order the section holds them.
        for (const auto& ctl : r.section(platform::report::SectionType::Detail).controls) {
            campos << ctl.dataField;
            lefts << ctl.left;
        }
        EXPECT_EQ(campos, c.campos);
        if (!c.lefts.isEmpty()) EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(r.printWidth, c.ancho);
        // The page header holds one caption for each detail field.
        EXPECT_EQ(r.section(platform::report::SectionType::PageHeader).controls.size(),
                  static_cast<size_t>(c.campos.size()));
    }
}

TEST_F(ReportesAntiguosTest, SummaryTotalsLeaveOutCancelledAndUnstampedRows) {
    mes();
    reports::FiltroResumen f{"Todos",
                             true,
                             QDate(2024, 3, 1),
                             QDate(2024, 3, 31),
                             {"PERCEPCION_SUELDO", "IMSS", "NUMDIASPAGADOS", "FOLIO", "NOMBRE"}};
    QString error;
    auto r = reports::ConstruyeResumen(shell::session().cnBaseDatos, f, dir.path(), &error);
    ASSERT_TRUE(r) << error.toStdString();
    // The range is checked against the payment date. Receipts 1–3 are paid in March and receipt 4
    // on 15 April.
    ASSERT_EQ(r->data.rows.size(), 3u);  // the April payment is outside the range
    // Two runs: the totals start at zero each time.
    ASSERT_TRUE(r->run(&error)) << error.toStdString();
    // Totals are read after the second run. They must still equal those of a single run.
    ASSERT_TRUE(r->run(&error)) << error.toStdString();
    // Receipt 2 (unstamped) and receipt 3 (cancelled) still print but are left out of the totals,
    // so ISR is receipt 1's 100.25 alone.
    EXPECT_EQ(r->total("ISR").toString(), "100.25");  // only the stamped, live receipt
    EXPECT_EQ(r->total("NETOPAGADO").toString(), "900.25");
    // The total for a column that was not chosen stays 0.
    EXPECT_EQ(r->total("TOTALPERCEPCIONES").toString(), "0");  // not chosen
    const QString pdf = dir.filePath(QStringLiteral("resumen.pdf"));
    ASSERT_TRUE(platform::report::writePdf(*r->pages(), pdf, &error)) << error.toStdString();
    lectores::copiaMuestra(pdf, QStringLiteral("reportes"));
    const QString texto = lectores::textoPdf(pdf);
    // Each string may match either the raw extracted text or the text with spaces removed, because
    // PDF extraction can split or join words.
    for (const char* t : {"Reporte General de Nominas", "NOMBRE", "PERCEPCION_SUELDO", "IMSS",
                          "FOLIO_FISCAL", "José Ñúñez", "Ana O'Neil", "$100.25", "$900.25",
                          "$1,000.50", "$15.00", "$0.00", "1 / 1"})
        EXPECT_TRUE(
            texto.contains(QString::fromUtf8(t)) ||
            lectores::sinEspacios(texto).contains(lectores::sinEspacios(QString::fromUtf8(t))))
            << t << "\n"
            << texto.toStdString();
    // The unstamped and the cancelled rows print in light red.
    int rojas = 0;
    // Counts rectangles filled with (255,128,128) on the first page.
    for (const auto& it : r->pages()->pages[0].items)
        if (it.type == platform::report::Item::Type::Rect && it.backColor == QColor(255, 128, 128))
            ++rojas;
    EXPECT_EQ(rojas, 2);
    // Several receipts of one key are summed in the sub-queries.
    reports::FiltroResumen g{"OEAA800101AB1", false, {}, {}, {"IMSS"}};
    auto s = reports::ConstruyeResumen(shell::session().cnBaseDatos, g, dir.path(), &error);
    ASSERT_TRUE(s);
    // Ordered by payment date: 1 March, 31 March, 15 April.
    EXPECT_EQ(s->data.rows[0][s->data.indexOf("ISR")].toString().toDouble(), 15.0);
    EXPECT_EQ(s->data.rows[1][s->data.indexOf("ISR")].toString().toDouble(), 300.0);
    EXPECT_EQ(s->data.rows[2][s->data.indexOf("ISR")].toString().toDouble(), 7.0);
    // Only the exact word means every worker.
    reports::FiltroResumen h{"todos", false, {}, {}, {}};
    EXPECT_FALSE(reports::ConstruyeResumen(shell::session().cnBaseDatos, h, dir.path(), &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST_F(ReportesAntiguosTest, TheCompanyHeader) {
    // DIRECCION is two spaces and DELEGACION is Metepec. CONTRIBUYENTE and EMPRESA hold the same
    // text.
    ejecuta(
        "UPDATE VARSIS SET CONTRIBUYENTE='Escuela', EMPRESA='Escuela', DIRECCION='  ', "
        "COLONIA='Centro', "
        "CIUDAD='Toluca', DELEGACION='Metepec', ESTADO='Mexico', CP='50000'");
    QString error;
    auto e = reports::LeeEncabezadoEmpresa(shell::session().cnBaseDatos, &error);
    ASSERT_TRUE(e) << error.toStdString();
    // When the street is blank, the two spaces are kept, and the delegation part together with its
    // comma before "Edo." is left out. Compare the full form below.
    EXPECT_EQ(e->direccion, "  , Col.:Centro, Cd.:Toluca Edo.Mexico, C.P.:50000");
    reports::ArReporteNomina r;
    // The header is given no logo. With these values, both the commercial-name label and the logo
    // image end up hidden.
    r.PonEncabezado(*e, {});
    EXPECT_FALSE(r.control("LblRazonComercial")->visible);
    EXPECT_FALSE(r.control("imgLogotipo")->visible);
    ejecuta("UPDATE VARSIS SET DIRECCION='Hidalgo 1'");
    e = reports::LeeEncabezadoEmpresa(shell::session().cnBaseDatos, &error);
    // A non-blank street brings back ", Deleg:/Mpio:Metepec" after the city.
    EXPECT_EQ(e->direccion,
              "Hidalgo 1, Col.:Centro, Cd.:Toluca, Deleg:/Mpio:Metepec Edo.Mexico, C.P.:50000");
}

TEST_F(ReportesAntiguosTest, TheWindowShowsTheSummaryAndNothingWithoutRows) {
    mes();
    std::vector<std::shared_ptr<platform::report::Report>> vistos;
    // The report is captured instead of being shown, so the test can inspect what the window
    // built.
    servicios.MuestraVisor = [&](std::shared_ptr<platform::report::Report> r) {
        vistos.push_back(r);
    };
    abre();
    // ISR is one of the always-present columns, so its box is disabled and partially checked.
    EXPECT_FALSE(control<QCheckBox>(ventana, "ISR")->isEnabled());
    EXPECT_EQ(control<QCheckBox>(ventana, "ISR")->checkState(), Qt::PartiallyChecked);
    control<QCheckBox>(ventana, "NOMBRE")->setChecked(true);
    test::pulsa(ventana, "CmdExportarPDF");
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0]->caption, "Reporte Mensual");
    // The window's default filter lets all four receipts through, April's included.
    EXPECT_EQ(vistos[0]->data.rows.size(), 4u);
    // An RFC with no receipts produces no report and no message.
    control<QComboBox>(ventana, "txtRFC")->setEditText("XAXX010101000");
    test::ScriptedPrompt callado;
    test::pulsa(ventana, "CmdExportarPDF");
    EXPECT_EQ(vistos.size(), 1u);
    EXPECT_TRUE(callado.shown().empty());
}

// The summary prints the logo from where the company's window copies it, "imagenes" in the data
// folder, as a regular file only: a link another user of the group put at its name or at the
// folder's, to a picture only the writer may read, puts nothing in it.
TEST_F(ReportesAntiguosTest, TheSummaryPrintsTheCompanysLogoAndNoPictureThroughALink) {
    mes();
    // The company record names the logo file that the summary looks for.
    ejecuta("UPDATE VARSIS SET LOGOTIPO = 'logo.png'");
    std::vector<std::shared_ptr<platform::report::Report>> vistos;
    servicios.MuestraVisor = [&](std::shared_ptr<platform::report::Report> r) {
        vistos.push_back(r);
    };
    abre();
    // Each case puts logo.png in a different place. Only LogoEn::Archivo, a regular file at the
    // name, should end up in the PDF.
    for (const test::CasoLogo& caso : test::kCasosLogo) {
        SCOPED_TRACE(caso.nombre);
        // `propio` is a second picture at the test folder. It must never appear in the PDF.
        ASSERT_TRUE(test::ponLogo(datos, dir.filePath(QStringLiteral("propio")),
                                  QStringLiteral("logo.png"), caso.donde));
        vistos.clear();
        test::pulsa(ventana, "CmdExportarPDF");
        ASSERT_EQ(vistos.size(), 1u);
        QString error;
        // The captured report has not run yet, so it is run here before export.
        ASSERT_TRUE(vistos[0]->run(&error)) << error.toStdString();
        const QString pdf = dir.filePath(QStringLiteral("resumen.pdf"));
        ASSERT_TRUE(platform::report::writePdf(*vistos[0]->pages(), pdf, &error))
            << error.toStdString();
        const bool propio = caso.donde == test::LogoEn::Archivo;
        lectores::copiaMuestra(
            pdf, QStringLiteral("logo"),
            QStringLiteral("resumen-%1.pdf").arg(QString::fromUtf8(caso.nombre)));
        // Pictures are counted by their pixel size: the logo appears once only for the
        // regular-file case, and the other picture never appears.
        EXPECT_EQ(test::imagenesDe(pdf, test::kLogoAncho, test::kLogoAlto), propio ? 1 : 0);
        EXPECT_EQ(test::imagenesDe(pdf, test::kPropiaAncho, test::kPropiaAlto), 0);
    }
}

}  // namespace
