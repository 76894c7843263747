// The exports into an output folder of the group, watched by RecorridoCompartido: the viewer's
// export of a 3,000-row report as RTF and as Excel, the payroll report's "Exportar a Excel" and
// the monthly file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>

#include "Recorrido.h"
#include "platform/Report.h"
#include "printing/forms/frmDestinoExportar.h"
#include "reports/ArchivoMensual.h"
#include "reports/ExportaReporteExcel.h"
#include "reports/ReportesPrueba.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace platform::report;

// A report long enough that its workbook takes a while to write.
std::shared_ptr<Report> reporte(int filas) {
    // Each row holds a name and an amount built from its number; for i = 3 that is "Empleado 3"
    // and "300.50". The detail controls bind to the NOMBRE and IMPORTE columns by name.
    auto r = std::make_shared<Report>();
    r->caption = QStringLiteral("Nómina");
    for (int i = 1; i <= filas; ++i)
        r->data.rows.push_back(
            {QStringLiteral("Empleado %1").arg(i), QStringLiteral("%1.50").arg(i * 100)});
    r->data.columns = {QStringLiteral("NOMBRE"), QStringLiteral("IMPORTE")};
    Section& d = r->section(SectionType::Detail);
    d.height = 280;
    d.controls.push_back(Control::field("txtNombre", 0, 0, 5000, 250, "NOMBRE"));
    d.controls.push_back(Control::field("txtImporte", 5200, 0, 2000, 250, "IMPORTE"));
    return r;
}

class CaminoExportes : public reportesprueba::BaseReportes {};

TEST_F(CaminoExportes, Recorre) {
    SOLO_EN_RECORRIDO();
    dosTrabajadores();
    // The report has to run successfully before the export dialog can write it.
    auto r = reporte(3000);
    ASSERT_TRUE(r->run());
    const auto en = [&](const char* nombre) { return QDir(salida).filePath(nombre); };
    const QString mensual = en("1EKU9003173C9032024.TXT");
    // The file name written by hand must match the name built for RFC EKU9003173C9, March 2024, so
    // the watch and the final checks look at the same file GeneraArchivoMensual writes.
    ASSERT_EQ(reports::NombreArchivoMensual(QStringLiteral("EKU9003173C9"), 3, 2024),
              QFileInfo(mensual).fileName());
    const QStringList finales{en("reporte.rtf"), en("reporte.xlsx"), en("nomina.xlsx"), mensual};
    // The four files listed in finales are handed to the watch along with the output folder.
    const recorrido::Vigilancia vigilancia({salida}, finales);

    test::ScriptedPrompt prompt;
    // Each pass picks format 0 and then format 3 in the combo and fills the matching txtFilename
    // field, whose name is built from that same index.
    for (const auto& [formato, nombre] : {std::pair{0, "reporte"}, std::pair{3, "reporte.xls"}}) {
        frmDestinoExportar* d = frmDestinoExportar::Muestra(r);
        d->findChild<QComboBox*>(QStringLiteral("cboExportFormat"))->setCurrentIndex(formato);
        d->findChild<QLineEdit*>(QStringLiteral("txtFilename%1").arg(formato))->setText(en(nombre));
        d->btnOK_Click();
        // A dialog still open after OK is closed, and posted deferred deletes are flushed, so the
        // next pass gets a fresh dialog from Muestra.
        if (frmDestinoExportar::Instancia()) frmDestinoExportar::Instancia()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    reports::ArreglosReporte columnas;
    // Four general columns use the same text as key and title, and one perception, 001 Sueldos, is
    // added.
    for (const char* c : {"RFC", "SERIE", "FOLIO", "UUID"})
        columnas.ArregloRepDatosGenerales.push_back({c, c});
    columnas.ArregloRepPercepciones.push_back({"001", "Sueldos"});
    // The Ok answers the prompt shown when the payroll workbook is exported.
    prompt.answer(platform::Answer::Ok);
    const auto exportado = reports::ExportaReporteExcel(
        shell::session().cnBaseDatos, en("nomina.xlsx"),
        reports::ConsultaRecibos({QStringLiteral("Todos"), false, {}, {}}), columnas,
        QStringLiteral("Escuela Kemper Urgate"));
    EN_LA_PRIMERA(EXPECT_EQ(exportado, reports::ResultadoExportacion::Exportado)
                  << prompt.messages().join('\n').toStdString());

    QString error;
    const bool escrito =
        reports::GeneraArchivoMensual(shell::session().cnBaseDatos, mensual, 3, 2024, &error);
    EN_LA_PRIMERA(EXPECT_TRUE(escrito) << error.toStdString());

    // The last checks run outside the watch. A missing file reports size 0, so a file never
    // written fails here too.
    recorrido::sinVigilar([&] {
        for (const QString& f : finales) {
            recorrido::sinEnlaceEn(f);
            EN_LA_PRIMERA(EXPECT_GT(QFileInfo(f).size(), 0) << f.toStdString());
        }
    });
}

}  // namespace
