/*
 * Drives the payroll import window through its buttons against a company database prepared by the
 * import fixture. Each test builds a workbook with `libro`, scripts every box's answer through
 * ScriptedPrompt, presses a button with test::pulsa, then checks the boxes shown, the status list
 * and what the three staging tables still hold. The fixture swaps the window's generation step for
 * generacionFalsa, which checks the run's state at the moment generation starts, records the
 * joined rows and empties staging. It also swaps the day's mailing for a counter. Other tests
 * cover the stops before reading, the staging lock held or lost, unfinished runs, the join called
 * directly and the report's size.
 */
#include <QApplication>
#include <QScrollBar>
#include <QTest>
// The payroll import window: choices, the extension test, the series and certificate checks, the
// staging lock, both loads and the join in one transaction, and the hand-over to the generation
// (a fake here, recording what it finds staged), the mailing offer and the closing steps.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "ImportacionPrueba.h"
#include "import/UneHojasImportadas.h"
#include "import/forms/frmImportacionDatos.h"
#include "platform/Clock.h"
#include "platform/DbLock.h"
#include "platform/Workbook.h"
#include "schema/StagingTablesLock.h"
#include "seal/SecretosFueraDeAlcance.h"
#include "shell/Servicios.h"
#include "support/ArchivoPerdido.h"
#include "support/BloqueoServidor.h"
#include "support/Controles.h"
#include "support/Lectores.h"
#include "support/ProcesoPropio.h"
#include "support/TuboVigilado.h"

namespace importprueba {
namespace {

// Title expected on the window's own boxes; compared with the last box's title and with the head
// of the damaged-workbook box.
const QString kTitulo = QStringLiteral("Importación de Datos");

class ImportacionDatosTest : public ImportacionPrueba {
protected:
    // Order matters here: the certificate and branches are set before the window loads its lists,
    // and the mailing hook and fake generation are in place before Form_Load. After this, the
    // first branch is kSucursal with its series, and the second, NORTE, has none.
    void SetUp() override {
        ImportacionPrueba::SetUp();
        // The series' certificate in the program folder (the data folder).
        const QString cer = dir.filePath(QStringLiteral("EKU9003173C9.cer"));
        // The certificate copy must exist in the data folder, because CLAFIEL is then pointed at
        // it by bare file name.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/EKU9003173C9.cer"), cer));
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = 'EKU9003173C9.cer'")));
        // Branches are emptied and re-added so that kSucursal is first in the combo and NORTE
        // second, which BuscarAsksForBranchAndSeriesFirst selects by index 1.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM SUCURSALES")));
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL) VALUES (?), ('NORTE')"),
                    {kSucursal}));
        // The clock is fixed so the certificate check passes;
        // ASeriesOrCertificateThatFailsStopsBeforeTheWorkbookIsRead moves it to 2030 to make the
        // same certificate read as expired.
        platform::Clock::set(QDateTime(QDate(2026, 1, 15), QTime(9, 0)));
        // The day's mailing is replaced by a recorder: each call counts once in `envios` and keeps
        // its head line in `leyendas`.
        servicios.AbreEnvioDelDia = [this](const QString& leyenda) {
            ++envios;
            leyendas << leyenda;
        };

        // Built after the hook above is set, since the window is constructed with `servicios`.
        ventana = std::make_unique<frmImportacionDatos>(servicios);
        // The real generation is replaced before Form_Load, so every press of "Generar" that
        // reaches generation lands in generacionFalsa.
        ventana->generacion =
            [this](platform::db::Connection& cn, const importacion::ServiciosCorrida& s,
                   schema::StagingTablesLock* candado) { return generacionFalsa(cn, s, candado); };
        ventana->Form_Load();
    }
    // The window is destroyed first, then the fixed clock is released, and only then does the base
    // fixture tear down.
    void TearDown() override {
        ventana.reset();
        platform::Clock::reset();
        ImportacionPrueba::TearDown();
    }

    // Records what is staged, writes a line per receipt, lists the clean ones as stamped and
    // empties the staging tables, as the real run does.
    importacion::ResultadoCorrida generacionFalsa(platform::db::Connection& cn,
                                                  const importacion::ServiciosCorrida& s,
                                                  schema::StagingTablesLock* candado) {
        // Each check runs at the moment generation is called: the run must hold the staging lock,
        // have committed its loads, have its controls disabled and refuse to close.
        ++generaciones;
        EXPECT_TRUE(candado && candado->isLocked()) << "the run holds the staging lock";
        EXPECT_FALSE(cn.inTransaction()) << "the loads were committed before the generation";
        EXPECT_FALSE(ventana->CmdGenerar->isEnabled());
        EXPECT_FALSE(ventana->Command2->isEnabled());
        EXPECT_FALSE(ventana->cmbsucursal->isEnabled());
        // close() returning false proves the window refuses to close mid-run; the test relies on
        // that refusal to stay open.
        EXPECT_FALSE(ventana->close()) << "the window stays open while a run goes on";
        importacion::ResultadoCorrida r;
        r.ok = true;
        // Rows are joined by `filas` with '|', so a seen row reads
        // "RFC|SERIE|REGISTRAR|BANDERA|P001G", e.g. "PEGJ800101AB1|NOM|0|1|10000".
        vistos = filas(QStringLiteral(
            "SELECT RFC, SERIE, REGISTRAR, BANDERA, P001G FROM IMPNOMI ORDER BY RFC"));
        // Each service hook is optional and called only when set, as the window may pass some
        // empty.
        if (s.limpiaEstatus) s.limpiaEstatus();
        // Only rows with REGISTRAR 0 are treated as stamped. In the first test, ERRO800101AA1 has
        // REGISTRAR 1 (no CURP), so only folio 121 is listed and `timbrados` ends at 1.
        auto c = cn.query(
            QStringLiteral("SELECT SERIE, FOLIO FROM IMPNOMI WHERE REGISTRAR = 0 ORDER BY FOLIO"));
        while (c.next()) {
            r.ListaEnvio.emplace_back(c.text(0), c.integer(1));
            ++r.timbrados;
            const QString linea = importacion::LineaTimbrado(c.text(0), c.integer(1));
            r.lineas << linea;
            if (s.agregaEstatus) s.agregaEstatus(linea);
            // Progress is reported as the count stamped so far against a total of 1.
            if (s.avance) s.avance(static_cast<int>(r.ListaEnvio.size()), 1);
        }
        // Staging is emptied as the real run does, so after a completed run the tests can expect
        // staging() to be 0.
        for (const char* t : {"IMPNOMI", "IMPNOMIEXPORTA", "IMPNOMIEXPORTA2"})
            EXPECT_TRUE(cn.exec(QStringLiteral("DELETE FROM ") + QLatin1String(t)));
        return r;
    }

    // The status list's lines in order, for comparing with the lines the run added.
    QStringList estatus() const {
        QStringList r;
        for (int i = 0; i < ventana->ListStatus->count(); ++i)
            r << ventana->ListStatus->item(i)->text();
        return r;
    }
    // Rows left in all three staging tables together; tests compare it with 0, or with a count
    // taken before, to prove nothing was read.
    long long staging() {
        return cuenta(QStringLiteral("IMPNOMI")) + cuenta(QStringLiteral("IMPNOMIEXPORTA")) +
               cuenta(QStringLiteral("IMPNOMIEXPORTA2"));
    }
    // Sets the series and path straight in the controls, without the file dialog that cmdArchivo
    // opens.
    void elige(const QString& serie, const QString& ruta) {
        ventana->txtSerie->setEditText(serie);
        ventana->txtNomArchivo->setText(ruta);
    }

    // Held by pointer so TearDown can destroy the window before the clock and base fixture are
    // reset.
    std::unique_ptr<frmImportacionDatos> ventana;
    // Calls of generacionFalsa; 0 proves a stop happened before generation.
    int generaciones = 0;
    // What the window is opened with: the day's mailing records its calls.
    shell::Servicios servicios;
    int envios = 0;
    QStringList leyendas;  // the mailing window's head line, each time it opened
    // The staged rows the last generation saw, as formatted by generacionFalsa.
    QStringList vistos;
};

// Three Exporta rows (the default, SOLO800101AA1 with no pair, ERRO800101AA1 without CURP) against
// three Exporta2 rows (the default, ERRO800101AA1, OTRO800101AA1 with no Exporta row): one receipt
// and three rows without one.
TEST_F(ImportacionDatosTest, AWorkbookGoesFromTheFileToTheGenerationAndTheMailingOffer) {
    // The expected title ends in a blank, and the compare is exact.
    EXPECT_EQ(ventana->windowTitle(), "Importación de Datos ");
    EXPECT_EQ(ventana->cmbsucursal->currentText(), kSucursal) << "the first branch is offered";
    ASSERT_EQ(ventana->txtSerie->count(), 1);
    EXPECT_EQ(ventana->txtSerie->itemText(0), kSerie);
    EXPECT_EQ(ventana->txtSerie->currentText(), "") << "no series chosen yet";
    EXPECT_EQ(ventana->cmbDocumento->currentText(), "Exporta");
    EXPECT_FALSE(ventana->CmdEnviarDocumentos->isEnabled());

    Fila sinPar = filaExporta(QStringLiteral("SOLO800101AA1"));
    Fila conError = filaExporta(QStringLiteral("ERRO800101AA1"));
    conError.remove("CURP");
    const QString ruta = libro({filaExporta(), sinPar, conError},
                               {filaExporta2(), filaExporta2(QStringLiteral("ERRO800101AA1")),
                                filaExporta2(QStringLiteral("OTRO800101AA1"))});
    // answerFile feeds the path to the file dialog that cmdArchivo opens.
    test::ScriptedPrompt p;
    p.answerFile(ruta);
    // A series is chosen before cmdArchivo is pressed; without one the window asks for it instead,
    // as BuscarAsksForBranchAndSeriesFirst shows.
    ventana->txtSerie->setCurrentIndex(0);
    test::pulsa(ventana.get(), QStringLiteral("cmdArchivo"));
    EXPECT_EQ(QDir::fromNativeSeparators(ventana->txtNomArchivo->text()), ruta);
    QString reporte;
    QSize tamano, pedido;
    // Ok answers the single count box that follows the run.
    p.answer(platform::Answer::Ok);
    // Catches the report dialog when it is shown modally. It checks that the mailing has not yet
    // been offered, keeps the report's text and the size TamanoReporte asks for, and returns 1 to
    // close the dialog.
    p.onModal([&](QWidget* w) {
        EXPECT_EQ(w->objectName(), "ReporteImportacion") << "the run report of a row with problems";
        EXPECT_EQ(envios, 0) << "the report comes before the mailing";
        if (auto* t = w->findChild<QPlainTextEdit*>(QStringLiteral("txtReporte"))) {
            reporte = t->toPlainText();
            pedido = TamanoReporte(*t, QSize());
        }
        tamano = w->size();
        return 1;
    });
    // One press runs validation, both loads, the join, generation, the report and the mailing
    // offer.
    test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
    // The run's count before anything else: the row with problems and the two without their
    // pair gave no receipt.
    EXPECT_EQ(p.messages(), QStringList({"1 timbrados, 0 rechazados, 0 pendientes, 0 no guardados, "
                                         "3 con errores en el libro"}));
    // The report names every row that gave no receipt, with its reason, one entry a line, in a
    // dialog the size of its text.
    const QStringList entradas = reporte.split('\n');
    // Three entries: the ERRO row, flagged at position 3, comes first, followed by the two RFCs
    // with no pair.
    ASSERT_EQ(entradas.size(), 3) << reporte.toStdString();
    EXPECT_TRUE(entradas[0].startsWith("Folio ") && entradas[0].contains(" posicion 3 "))
        << reporte.toStdString();
    // The dialog takes the size TamanoReporte gives for its text when no screen size is passed.
    EXPECT_EQ(tamano, pedido);
    EXPECT_TRUE(reporte.contains("posicion 3 ")) << reporte.toStdString();
    EXPECT_TRUE(reporte.contains(
        "Folio 122 RFC SOLO800101AA1: no tiene renglón en la hoja Exporta2; no se generó su "
        "recibo"))
        << reporte.toStdString();
    EXPECT_TRUE(reporte.contains(
        "RFC OTRO800101AA1 de la hoja Exporta2: no tiene renglón en la hoja Exporta; no se "
        "generó su recibo"))
        << reporte.toStdString();
    // The head line reports 1 of 4 rather than the mailing's own line; compare the "" expected
    // when every receipt was stamped.
    EXPECT_EQ(leyendas, QStringList({"Se timbraron 1 de 4 documentos"}))
        << "the mailing does not say all went well";

    EXPECT_EQ(generaciones, 1);
    // Rows are sorted by RFC. Only the two RFCs present on both sheets are joined, and REGISTRAR
    // is 1 for the row without CURP and 0 for the clean one.
    EXPECT_EQ(vistos, QStringList({"ERRO800101AA1|NOM|1|1|10000", "PEGJ800101AB1|NOM|0|1|10000"}))
        << "only RFCs on both sheets are joined; REGISTRAR 0 exactly for the clean row";
    EXPECT_EQ(estatus(), QStringList({"Documento Timbrado OK! Serie:NOM Folio:121"}));
    EXPECT_EQ(envios, 1) << "the day's mailing is offered once";
    // After the run, staging is empty, the controls are enabled again, the path is cleared and
    // nothing is left in the send list.
    EXPECT_EQ(staging(), 0);
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
    EXPECT_TRUE(ventana->Command2->isEnabled());
    EXPECT_EQ(ventana->txtNomArchivo->text(), "");
    EXPECT_EQ(ventana->resultado.NumListaEnvio(), 0);

    // A line wider than the list stays whole; the window's own bar brings its end into view.
    ventana->AgregaEstatus(QStringLiteral("Error: NOM-122 ") + QString(300, QLatin1Char('x')));
    ventana->show();
    // Waits up to 10 × 20 ms for the shown window's layout to give the bar a range, then stops
    // early once the bar has one.
    for (int i = 0; i < 10 && ventana->FlatScrollBar1->maximum() == 0; ++i) QTest::qWait(20);
    EXPECT_EQ(ventana->ListStatus->textElideMode(), Qt::ElideNone);
    EXPECT_GT(ventana->FlatScrollBar1->maximum(), 0);
    // The window's own bar is installed as the list's horizontal bar, so its range is the list's
    // overflow.
    EXPECT_EQ(ventana->ListStatus->horizontalScrollBar(), ventana->FlatScrollBar1);
}

// Each case either passes the extension test silently or shows the one extension box; in both
// cases nothing may run, which the seeded status line checks.
TEST_F(ImportacionDatosTest, TheExtensionDecidesWhatGenerarDoes) {
    struct Caso {
        const char* nombre;
        // True when the case expects the extension box, false when no box at all is expected.
        bool mensaje;  // the extension message
    };
    const Caso casos[] = {{"nomina.txt", false}, {"nomina.TXT", false}, {"nomina.Txt", false},
                          {"nomina.tXt", true},  {"nomina.XLSM", true}, {"nomina.Xlsx", true},
                          {"nomina", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The list is seeded with one line, so any status line the run added would make the
        // comparison below fail.
        ventana->ListStatus->clear();
        ventana->ListStatus->addItem(QStringLiteral("línea anterior"));
        test::ScriptedPrompt p;
        // An answer is scripted only when a box is expected, so an unexpected box finds no answer.
        if (c.mensaje) p.answer(platform::Answer::Ok);
        elige(kSerie, dir.filePath(QLatin1String(c.nombre)));
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_EQ(p.messages(),
                  c.mensaje ? QStringList({"Debe Cargar un archivo con extension xls o txt"})
                            : QStringList());
        EXPECT_EQ(estatus(), QStringList({"línea anterior"})) << "nothing ran";
    }
    {
        // An empty path gets its own box, titled with the window's title.
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        ventana->txtNomArchivo->clear();
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_EQ(p.messages(), QStringList({"Se debe especificar el nombre del Archivo"}));
        EXPECT_EQ(p.last().title, kTitulo);
    }
    // .xlsm passes the extension test; the workbook reader then refuses the file.
    QFile::copy(libro({filaExporta()}, {filaExporta2()}),
                dir.filePath(QStringLiteral("nomina.xlsm")));
    test::ScriptedPrompt p;
    // Five boxes are expected, from the reader's refusal first to the totals last; each needs an
    // Ok.
    for (int i = 0; i < 5; ++i) p.answer(platform::Answer::Ok);
    elige(kSerie, dir.filePath(QStringLiteral("nomina.xlsm")));
    test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
    EXPECT_EQ(generaciones, 0);
    EXPECT_EQ(staging(), 0);
    const QStringList m = p.messages();
    ASSERT_EQ(m.size(), 5) << m.join('\n').toStdString();
    EXPECT_TRUE(m.front().contains("El archivo debe ser un libro .xls o .xlsx"))
        << m.front().toStdString();
    EXPECT_EQ(m.last(), "Total Documentos:  0\nTotal Documentos Duplicados:  0");
    // The totals box carries a title of its own, not kTitulo.
    EXPECT_EQ(p.last().title, "Importación Documentos");
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
}

// An unknown series, then an expired certificate, each stop with one box, before any row is
// staged, and keep the chosen file.
TEST_F(ImportacionDatosTest, ASeriesOrCertificateThatFailsStopsBeforeTheWorkbookIsRead) {
    const QString ruta = libro({filaExporta()}, {filaExporta2()});
    {
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        // "ZZZ" has no foliation, unlike kSerie.
        elige(QStringLiteral("ZZZ"), ruta);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_EQ(
            p.messages(),
            QStringList({"No hay Información en Foliación con esta Serie para poder Timbrar."}));
    }
    EXPECT_EQ(staging(), 0) << "nothing read";
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
    EXPECT_EQ(ventana->txtNomArchivo->text(), ruta) << "the file stays for another try";

    // Under the 2030 clock the certificate check reports the certificate as expired.
    platform::Clock::set(QDateTime(QDate(2030, 1, 1), QTime(9, 0)));
    {
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        elige(kSerie, ruta);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith("El Certificado ya ha caducado"));
    }
    EXPECT_EQ(staging(), 0);
    EXPECT_EQ(generaciones, 0);
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
}

// A series whose key password this session cannot open (the folder key it cannot read, a value
// sealed under a key the company does not have) stops where the certificate is checked: in words
// that say why and what to do, before the workbook is read or a row is staged.
TEST_F(ImportacionDatosTest, ASeriesPasswordThisSessionCannotOpenStopsBeforeStaging) {
    // Two ways the series' key password cannot be opened, each expecting the shared head words and
    // its own advice.
    const QString ruta = libro({filaExporta()}, {filaExporta2()});
    const struct {
        const char* nombre;
        test::Alcance alcance;
        const char* dice;
    } casos[] = {{"the folder key unreadable", test::Alcance::CarpetaIlegible,
                  "a quien administra la carpeta de datos"},
                 {"sealed under another folder's key", test::Alcance::OtraClave,
                  "Vuelva a capturar la contraseña de la serie en \"Sellos Digitales\""}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The unreadable-folder case is skipped when the database is a server.
        if (c.alcance == test::Alcance::CarpetaIlegible && db.isServer()) continue;
        test::SecretosFueraDeAlcance fuera(db, c.alcance);
        // The password is sealed through `fuera` and stored before aplica() puts it out of the
        // session's reach; sealing after aplica() would not give the case being tested.
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?"),
                            {fuera.sella(QStringLiteral("12345678a")), kSerie}));
        fuera.aplica();
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        elige(kSerie, ruta);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        ASSERT_EQ(p.messages().size(), 1) << p.messages().join('\n').toStdString();
        const QString caja = p.messages().front();
        EXPECT_TRUE(
            caja.contains(QStringLiteral("No se puede sellar con la serie \"NOM\": la "
                                         "contraseña de su archivo key no se puede leer")))
            << caja.toStdString();
        EXPECT_TRUE(caja.contains(QString::fromUtf8(c.dice))) << caja.toStdString();
        // Only for the unreadable folder does the box name the key file.
        if (c.alcance == test::Alcance::CarpetaIlegible)
            EXPECT_TRUE(caja.contains(fuera.archivoClave())) << caja.toStdString();
        EXPECT_EQ(staging(), 0) << "nothing read";
        EXPECT_EQ(generaciones, 0);
        EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
        EXPECT_EQ(ventana->txtNomArchivo->text(), ruta) << "the file stays for another try";
    }
}

// A pipe put at the name of the series' certificate or key copy in the data folder is never
// waited on: "Generar" answers at once in words naming it, before the workbook is read.
TEST_F(ImportacionDatosTest, APipeAtASeriesCopyIsToldAtOnceBeforeStaging) {
    // The key is copied in and CLAFIEL pointed at it, so both the certificate copy and the key
    // copy exist before the loop replaces each in turn.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/EKU9003173C9.key"),
                            dir.filePath(QStringLiteral("EKU9003173C9.key"))));
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVO = 'EKU9003173C9.key'")));
    const QString ruta = libro({filaExporta()}, {filaExporta2()});
    for (const char* copia : {"EKU9003173C9.cer", "EKU9003173C9.key"}) {
        SCOPED_TRACE(copia);
        const QString archivo = dir.filePath(QLatin1String(copia));
        ASSERT_TRUE(QFile::rename(archivo, archivo + ".aparte"));
        {
            const test::TuboVigilado tubo(archivo);
            ASSERT_TRUE(tubo.plantado());
            test::ScriptedPrompt p;
            p.answer(platform::Answer::Ok);
            elige(kSerie, ruta);
            QElapsedTimer reloj;
            reloj.start();
            test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
            // Five seconds bound the press; a run that waited on the pipe would exceed it.
            EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
            EXPECT_FALSE(tubo.soltado());
            ASSERT_EQ(p.messages().size(), 1) << p.messages().join('\n').toStdString();
            const QString caja = p.messages().front();
            // The box must name the path of the copy that is a pipe.
            EXPECT_TRUE(caja.contains(archivo)) << caja.toStdString();
            EXPECT_TRUE(caja.contains(QStringLiteral("tubería con nombre"))) << caja.toStdString();
            EXPECT_EQ(staging(), 0) << "nothing read";
            EXPECT_EQ(generaciones, 0);
            EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
        }
        ASSERT_TRUE(QFile::rename(archivo + ".aparte", archivo));
    }
}

// A pipe or a link at the chosen workbook's name is told at once in words naming it, once, and
// nothing is read or staged.
TEST_F(ImportacionDatosTest, APipeOrALinkAtTheChosenWorkbookIsToldAtOnceAndNothingIsRead) {
    // The link points at a good workbook, so a refusal comes from the link itself and not from its
    // content.
    const QString bueno = libro({filaExporta()}, {filaExporta2()});
    const QString ruta = dir.filePath(QStringLiteral("elegido.xlsx"));
    struct Caso {
        const char* nombre;
        const char* palabras;
        bool tubo;
    };
    for (const Caso& c : {Caso{"a pipe", "tubería con nombre", true},
                          Caso{"a link to a workbook", "enlace simbólico", false}}) {
        SCOPED_TRACE(c.nombre);
        std::optional<test::TuboVigilado> vigilado;
        if (c.tubo) {
            vigilado.emplace(ruta);
            ASSERT_TRUE(vigilado->plantado());
        } else {
            ASSERT_TRUE(QFile::link(bueno, ruta));
        }
        test::ScriptedPrompt p;
        // Two answers: one for the box that names the path and one for the totals box, which is
        // filtered out below.
        p.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
        elige(kSerie, ruta);
        QElapsedTimer reloj;
        reloj.start();
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
        if (vigilado) {
            EXPECT_FALSE(vigilado->soltado());
        }
        QStringList cajas;
        for (const auto& caja : p.shown())
            if (!caja.text.startsWith(QLatin1String("Total Documentos"))) cajas << caja.text;
        ASSERT_EQ(cajas.size(), 1) << cajas.join('\n').toStdString();
        EXPECT_TRUE(cajas.front().contains(ruta)) << cajas.front().toStdString();
        EXPECT_TRUE(cajas.front().contains(QString::fromUtf8(c.palabras)))
            << cajas.front().toStdString();
        EXPECT_EQ(staging(), 0) << "nothing read";
        EXPECT_EQ(generaciones, 0);
        EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
        // The pipe is released and the path removed, so the next case starts with nothing at
        // `ruta`.
        vigilado.reset();
        QFile::remove(ruta);
    }
}

TEST_F(ImportacionDatosTest, BuscarAsksForBranchAndSeriesFirst) {
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    // Choosing NORTE empties the series list, so cmdArchivo stops at the series request.
    ventana->cmbsucursal->setCurrentIndex(1);  // NORTE has no payroll series
    EXPECT_EQ(ventana->txtSerie->count(), 0);
    test::pulsa(ventana.get(), QStringLiteral("cmdArchivo"));
    EXPECT_EQ(
        p.messages(),
        QStringList({"Seleccione un Tipo de Serie para realizar la Importación de Documentos."}));
}

// The template is saved where the save dialog says and must hold the two sheets "Exporta$" and
// "Exporta2$".
TEST_F(ImportacionDatosTest, WithoutATemplateHostTheBlankWorkbookIsSaved) {
    const QString ruta = dir.filePath(QStringLiteral("plantilla_importacion.xlsx"));
    test::ScriptedPrompt p;
    p.answerFile(ruta).answer(platform::Answer::Ok);
    test::pulsa(ventana.get(), QStringLiteral("cmdDescargarPlantillas"));
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages().front().startsWith("La plantilla se guardó en "))
        << p.messages().front().toStdString();
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    QString error;
    auto wb = platform::workbook::Workbook::open(ruta, &error);
    ASSERT_TRUE(wb) << error.toStdString();
    EXPECT_EQ(wb->tables(), QStringList({"Exporta$", "Exporta2$"}));
}

// A prompt that, while a box is up, checks that another connection can write.
class EscribeDuranteCaja final : public platform::Prompt {
public:
    // Keeps the installed prompt to restore later, opens its own connection to the master database
    // in `carpeta`, and installs itself over `base`.
    EscribeDuranteCaja(platform::Prompt& base, const QString& carpeta)
        : base_(base), anterior_(&platform::prompt()) {
        otra_.setDataFolder(carpeta);
        EXPECT_TRUE(otra_.open(schema::kMasterDatabase));
        platform::installPrompt(this);
    }
    // Puts back the prompt that was installed before this one.
    ~EscribeDuranteCaja() override { platform::installPrompt(anterior_); }
    // The write is a no-op update, and only its success is checked; the box is then answered by
    // `base`.
    platform::Answer message(const QString& text, const QString& title, platform::Icon icon,
                             platform::Buttons buttons) override {
        EXPECT_TRUE(otra_.exec(QStringLiteral("UPDATE VARSIS SET CURP = CURP")))
            << otra_.lastError().toStdString();
        return base_.message(text, title, icon, buttons);
    }
    // Every other kind of prompt passes straight to `base`, unchanged.
    std::optional<QString> input(const QString& t, const QString& ti, const QString& d) override {
        return base_.input(t, ti, d);
    }
    QString openFile(const QString& t, const QString& d, const QString& f) override {
        return base_.openFile(t, d, f);
    }
    QString saveFile(const QString& t, const QString& d, const QString& f) override {
        return base_.saveFile(t, d, f);
    }
    QString folder(const QString& t, const QString& d) override { return base_.folder(t, d); }
    int showModal(QWidget* w) override { return base_.showModal(w); }

private:
    platform::Prompt& base_;
    platform::Prompt* anterior_;
    // A named connection separate from the fixture's `db`, so its write contends with the import's
    // own.
    platform::db::Connection otra_{QStringLiteral("escribe_durante_caja")};
};

// The second Exporta row has "12a" as TOTAL, so the Exporta load fails after a good row; the
// wrapper checks that the error box appears only once the database can be written by others.
TEST_F(ImportacionDatosTest, AFailedExportaLoadStagesNothingAndItsMessageComesAfterTheRollback) {
    Fila mala = filaExporta();
    mala["TOTAL"] = T("12a");
    const QString ruta =
        libro({filaExporta(QStringLiteral("BUEN800101AA1")), mala}, {filaExporta2()});
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    // Declared after `p`, so it is destroyed first and puts back the prompt that was installed
    // before it.
    EscribeDuranteCaja escribe(p, dir.path());
    elige(kSerie, ruta);
    test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
    const QStringList m = p.messages();
    ASSERT_EQ(m.size(), 2) << m.join('\n').toStdString();
    EXPECT_TRUE(m.front().startsWith("Ocurrio un error intentelo mas tarde"))
        << m.front().toStdString();
    EXPECT_TRUE(m.last().startsWith("Total Documentos:  ")) << m.last().toStdString();
    // The good Exporta2 sheet must not lead to generation once the Exporta load has failed.
    EXPECT_EQ(generaciones, 0) << "a good Exporta2 after a failed Exporta generates nothing";
    EXPECT_EQ(staging(), 0);
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
}

// Both Exporta rows carry the same RFC, so nothing is joined and generation is not called; staging
// must still end empty.
TEST_F(ImportacionDatosTest, ARunWhoseRfcsAreAllRepeatedLeavesStagingEmpty) {
    const QString rfc = QStringLiteral("DDDD800101AA1");
    test::ScriptedPrompt p;
    // Any modal dialog shown is closed with 1.
    p.answer(platform::Answer::Ok).onModal([](QWidget*) { return 1; });
    elige(kSerie, libro({filaExporta(rfc), filaExporta(rfc)}, {filaExporta2(rfc)}));
    test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
    EXPECT_EQ(generaciones, 0);
    EXPECT_EQ(staging(), 0)
        << "the ending with nothing to generate empties the staging tables like every other";
    EXPECT_TRUE(p.messages().join('\n').contains("Total Documentos Duplicados:  2"))
        << p.messages().join('\n').toStdString();
}

// A truncated workbook and one with a corrupted worksheet entry must each produce one box, titled
// as the window, with the read-failure words.
TEST_F(ImportacionDatosTest, ADamagedWorkbookIsToldOnceInTheWindowsOwnBox) {
    const QString bueno = libro({filaExporta()}, {filaExporta2()});
    QFile f(bueno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray todo = f.readAll();
    f.close();
    // Cut where a copy stopped; and one whose Exporta part inflates to garbage.
    QByteArray dentro = todo;
    // The first place the sheet's entry name appears in the archive; the damage starts past it.
    const qsizetype hoja = dentro.indexOf("xl/worksheets/sheet1.xml");
    ASSERT_GT(hoja, 0);
    // Each byte from 60 to 199 past that point is XORed with 0x5A; the loop stops early at the
    // buffer's end.
    for (qsizetype i = hoja + 60; i < hoja + 200 && i < dentro.size(); ++i)
        dentro[i] = static_cast<char>(dentro[i] ^ 0x5A);
    // The truncated copy keeps the first 60% of the file: a 10,000-byte workbook keeps 6,000
    // bytes.
    for (const auto& [nombre, datos] : {std::pair{"cortado.xlsx", todo.left(todo.size() * 6 / 10)},
                                        std::pair{"dentro.xlsx", dentro}}) {
        SCOPED_TRACE(nombre);
        const QString ruta = dir.filePath(QString::fromUtf8(nombre));
        QFile o(ruta);
        ASSERT_TRUE(o.open(QIODevice::WriteOnly));
        o.write(datos);
        o.close();
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
        elige(kSerie, ruta);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        QStringList danos;
        for (const auto& caja : p.shown())
            if (!caja.text.startsWith(QLatin1String("Total Documentos")))
                danos << caja.title + " | " + caja.text;
        ASSERT_EQ(danos.size(), 1) << danos.join('\n').toStdString();
        // The box must carry the window's title and start with the read-failure words.
        EXPECT_TRUE(danos.front().startsWith(kTitulo + " | No se pudo leer el libro de nómina"))
            << danos.front().toStdString();
        // The damage must not be reported as a catalogue problem.
        EXPECT_FALSE(danos.front().contains(QStringLiteral("catálogo")))
            << danos.front().toStdString();
        EXPECT_EQ(generaciones, 0);
        EXPECT_EQ(staging(), 0);
    }
}

TEST_F(ImportacionDatosTest, ARunWhileAnotherHoldsTheStagingTablesReadsNothing) {
    // A lock taken on the same database before the press; the run must be refused at the lock and
    // read nothing.
    schema::StagingTablesLock otro(db);
    ASSERT_TRUE(otro.tryLock());
    test::ScriptedPrompt p;
    p.answer(platform::Answer::Ok);
    elige(kSerie, libro({filaExporta()}, {filaExporta2()}));
    test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
    ASSERT_EQ(p.messages().size(), 1);
    EXPECT_TRUE(p.messages().front().startsWith("Otra importación de nómina está en curso"));
    EXPECT_EQ(staging(), 0);
    EXPECT_EQ(generaciones, 0);
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
}

// The window's lock lost while the workbook is read (its file removed or replaced; on the
// server, its session ended), and the lock taken meanwhile by another session: nothing of the
// workbook is staged nor generated, the window says why, and the lock stays the other's, so a
// third session is refused while it holds it.
TEST_F(ImportacionDatosTest, ALockLostWhileTheWorkbookIsReadStagesNothingAndStaysTheOthers) {
    // On the embedded engine the lock is this file, next to the database file.
    const QString archivo = db.fileFor(db.databaseName()) + ".importacion.lock";
    struct Caso {
        const char* nombre;
        bool reemplaza;  // the embedded engine's file replaced, else removed
    };
    // On a server the lock can only be lost by its session ending; on the embedded engine its file
    // is removed or replaced.
    const std::vector<Caso> casos = db.isServer()
                                        ? std::vector<Caso>{{"session ended", false}}
                                        : std::vector<Caso>{{"removed", false}, {"replaced", true}};
    const QString motivo =
        db.isServer() ? QStringLiteral(
                            "La importación se detuvo: la sesión del servidor que guardaba el "
                            "bloqueo de la importación terminó")
                      : QStringLiteral(
                            "La importación se detuvo: el archivo de bloqueo de la importación "
                            "se borró o se reemplazó");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        platform::db::Connection otra(QStringLiteral("importa-otra"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        std::optional<schema::StagingTablesLock> suyo;
        int terminadas = -1;
        bool loTomo = false;
        // Fires once, at the first statement naming IMPNOMIEXPORTA2 inside the import's
        // transaction, which falls while the workbook is being read. There it takes away the
        // window's lock and has `otra` take it. The `suyo` guard keeps it from firing again.
        db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
            if (suyo || !db.inTransaction() || !sql.contains(QLatin1String("IMPNOMIEXPORTA2")))
                return;
            if (db.isServer())
                terminadas = test::sesionesDelBloqueo(db, true);
            else
                EXPECT_TRUE(test::pierdeArchivo(archivo, caso.reemplaza));
            suyo.emplace(otra);
            loTomo = suyo->tryLock();
        });
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        elige(kSerie, libro({filaExporta()}, {filaExporta2()}));
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        // The observer is cleared before the checks, so later statements do not reach it.
        db.setStatementObserver({});
        ASSERT_TRUE(suyo);
        EXPECT_TRUE(loTomo);
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith(motivo)) << p.messages().front().toStdString();
        EXPECT_EQ(staging(), 0);
        EXPECT_EQ(generaciones, 0);
        if (db.isServer()) {
            // Exactly one session, the window's lock session, must be ended.
            EXPECT_EQ(terminadas, 1) << "the window's lock session alone";
        } else {
            // The window's release must not remove the file that the other connection now holds.
            EXPECT_TRUE(QFile::exists(archivo)) << "the window's release left the other's file";
        }
        {
            // A third connection is refused and sees the lock held elsewhere, proving the window
            // did not take the lock back.
            platform::db::Connection tercera(QStringLiteral("importa-tercera"));
            ASSERT_TRUE(tercera.openLike(db.place())) << tercera.lastError().toStdString();
            schema::StagingTablesLock otroMas(tercera);
            EXPECT_FALSE(otroMas.tryLock()) << "the window took nothing back from the other";
            EXPECT_TRUE(otroMas.heldElsewhere());
            tercera.close();
        }
        // After the test, one server session still holds the lock: the other's.
        if (db.isServer()) EXPECT_EQ(test::sesionesDelBloqueo(db, false), 1);
        // The other's lock is released before its connection is closed.
        suyo.reset();
        otra.close();
    }
}

// A staged row plus a run row in state 'N' make an unfinished run: "1 documentos, 0 guardados, 1
// por generar". Cancel leaves it, No abandons it, and only the next press imports.
TEST_F(ImportacionDatosTest, AnUnfinishedRunIsFinishedOrAbandonedBeforeAnotherImport) {
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO IMPNOMI (SERIE, FOLIO, RFC, BANDERA, REGISTRAR) "
                               "VALUES (?, 121, 'PEGJ800101AB1', 1, 0)"),
                {kSerie}));
    // Creates the run table that IMPCORRIDA rows go into.
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    ASSERT_TRUE(
        db.exec(QStringLiteral(
                    "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) VALUES (1, ?, 121, 'N')"),
                {kSerie}));
    const QString ruta = libro({filaExporta(QStringLiteral("NUEV800101AA1"))},
                               {filaExporta2(QStringLiteral("NUEV800101AA1"))});
    {
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Cancel);
        elige(kSerie, ruta);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith(
            "Hay una importación que no terminó: 1 documentos, 0 guardados, "
            "1 por generar."))
            << p.messages().front().toStdString();
        EXPECT_EQ(p.last().buttons, platform::Buttons::YesNoCancel);
    }
    EXPECT_EQ(filas("SELECT RFC FROM IMPNOMI"), QStringList({"PEGJ800101AB1"}))
        << "nothing new read";
    EXPECT_EQ(generaciones, 0);
    EXPECT_TRUE(ventana->CmdGenerar->isEnabled());
    {
        test::ScriptedPrompt p;
        // No abandons the run; the Ok answers the second box that follows.
        p.answer(platform::Answer::No).answer(platform::Answer::Ok);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_EQ(p.messages().size(), 2);
    }
    EXPECT_EQ(cuenta("IMPNOMI"), 0) << "the abandoned run's unsaved rows are dropped";
    EXPECT_EQ(cuenta("IMPCORRIDA"), 0);
    // The press that abandons the run ends there; generation waits for the next press.
    EXPECT_EQ(generaciones, 0) << "the choice ends the click; the next one imports";
    {
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        EXPECT_EQ(p.messages(), QStringList({"1 timbrados, 0 rechazados, 0 pendientes, 0 no "
                                             "guardados, 0 con errores en el libro"}));
    }
    EXPECT_EQ(generaciones, 1);
    // Only the new workbook's RFC is staged, so the abandoned row did not come back.
    EXPECT_EQ(vistos, QStringList({"NUEV800101AA1|NOM|0|1|10000"}));
    // With every receipt stamped, the mailing is opened with "" as its head line.
    EXPECT_EQ(leyendas, QStringList({""})) << "every receipt stamped: the mailing's own head line";
}

// Holds the staging lock of the company in `datos` from another process until it is killed,
// and says so by writing the file `marca`.
[[maybe_unused]] const bool kRetiene =
    test::registraTrabajoPropio("retiene-importacion", [](const QByteArray& e) {
        // The input is JSON with the data folder in "datos" and the marker file path in "marca".
        const QJsonObject entrada = QJsonDocument::fromJson(e).object();
        platform::db::Connection db{QStringLiteral("retiene")};
        db.setDataFolder(entrada["datos"].toString());
        if (!db.open(schema::kMasterDatabase)) return QByteArray("sin base de datos");
        schema::StagingTablesLock candado(db);
        // The returned strings report which step failed; the parent prints them if the marker
        // never appears.
        if (!candado.tryLock()) return QByteArray("sin candado");
        QFile marca(entrada["marca"].toString());
        // The marker is created only after the lock is held, so its presence tells the parent the
        // lock is taken.
        if (!marca.open(QIODevice::WriteOnly)) return QByteArray("sin marca");
        marca.close();
        // Holds the lock for up to 300 seconds; the test kills the process long before, so "sin
        // corte" comes back only if the kill never happens.
        QThread::sleep(300);
        return QByteArray("sin corte");
    });

// A run row in state 'S' for the fixture's folio 120 is offered on activation as "1 guardados, 1
// por generar". While a child process holds the lock, only a notice with Ok is shown, and
// "Generar" gives the same.
TEST_F(ImportacionDatosTest,
       AnUnfinishedRunIsOfferedWhenTheWindowOpensUnlessAnotherSessionIsRunningIt) {
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    // The run saved the fixture's receipt and stopped before generating it.
    ASSERT_TRUE(
        db.exec(QStringLiteral(
                    "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) VALUES (1, ?, 120, 'S')"),
                {kSerie}));
    // Activates the window, then gives the event loop 50 ms before the boxes are read.
    const auto abre = [&] {
        ventana->Form_Activate();
        QTest::qWait(50);
    };
    {
        // Nobody runs it: offered as soon as the window is up, nothing chosen yet.
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Cancel);
        abre();
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith(
            "Hay una importación que no terminó: 1 documentos, 1 guardados, "
            "1 por generar."))
            << p.messages().front().toStdString();
        EXPECT_EQ(p.last().buttons, platform::Buttons::YesNoCancel);
    }
    // Another process holds the run's lock: told it runs there, with nothing to choose.
    const QString marca = dir.filePath(QStringLiteral("retenido"));
    auto otro = test::arrancaProcesoPropio(
        "retiene-importacion",
        QJsonDocument(QJsonObject{{"datos", dir.path()}, {"marca", marca}}).toJson());
    // Waits up to 300 × 20 ms for the marker, and stops early if the child exits.
    for (int i = 0; i < 300 && !QFile::exists(marca) && otro->state() != QProcess::NotRunning; ++i)
        QTest::qWait(20);
    // On failure, prints the child's output, which holds its failure string.
    ASSERT_TRUE(QFile::exists(marca)) << QString::fromUtf8(otro->readAll()).toStdString();
    {
        test::ScriptedPrompt p;
        p.answer(platform::Answer::Ok);
        abre();
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith(
            "Otra sesión está generando una importación de nómina con esta "
            "empresa."))
            << p.messages().front().toStdString();
        EXPECT_EQ(p.last().buttons, platform::Buttons::Ok);
        // Pressing "Generar" meanwhile says the same and reads nothing.
        p.clear();
        p.answer(platform::Answer::Ok);
        elige(kSerie, libro({filaExporta()}, {filaExporta2()}));
        test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
        ASSERT_EQ(p.messages().size(), 1);
        EXPECT_TRUE(p.messages().front().startsWith("Otra sesión está generando"))
            << p.messages().front().toStdString();
    }
    // The holder is killed and waited for before counting, so the run row is checked after the
    // child has exited.
    otro->kill();
    otro->waitForFinished();
    EXPECT_EQ(cuenta(QStringLiteral("IMPCORRIDA")), 1) << "nothing finished or abandoned";
    EXPECT_EQ(generaciones, 0);
}

// An import lock this session cannot take is never free. Held by another session (seen through
// a lock file this session may only read): the pending run is not offered, and a new import is
// refused, in the words of a live holder. Held by nobody, or a folder at the lock file's path:
// both name the file and the reason. Nothing is finished, abandoned, read or generated.
TEST_F(ImportacionDatosTest, AnImportLockThisSessionCannotTakeOffersNothingAndReadsNothing) {
    // Only on the embedded engine, where the lock is a file whose permissions or type the test can
    // change.
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    const QString archivo = db.fileFor(db.databaseName()) + ".importacion.lock";
    struct Caso {
        const char* nombre;
        bool retenido;  // another session holds the lock
        bool carpeta;   // a folder at the lock file's path, else its write refused
        QString oferta, nueva;
    };
    // A lock held through an unwritable file is reported as a live holder; a free but unwritable
    // file, or a folder at its path, gets the reason for that path.
    const Caso casos[] = {
        {"held, its file not writable here", true, false,
         "Otra sesión está generando una importación de nómina con esta empresa.",
         "Otra importación de nómina está en curso con esta empresa."},
        {"free, its file not writable here", false, false, test::razonArchivo(archivo, EACCES),
         test::razonArchivo(archivo, EACCES)},
        {"a folder at its path", false, true, test::razonArchivo(archivo, EISDIR),
         test::razonArchivo(archivo, EISDIR)},
    };
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    const QString ruta = libro({filaExporta(QStringLiteral("NUEV800101AA1"))},
                               {filaExporta2(QStringLiteral("NUEV800101AA1"))});
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Removes any lock file a previous case left, before this case sets one up.
        QFile::remove(archivo);
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
                                           "VALUES (1, ?, 120, 'S')"),
                            {kSerie}));
        platform::db::Connection otra(QStringLiteral("importa-ajena"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        std::optional<schema::StagingTablesLock> suyo;
        if (caso.retenido) {
            suyo.emplace(otra);
            ASSERT_TRUE(suyo->tryLock()) << suyo->error().toStdString();
        }
        ASSERT_TRUE(test::vedaEscritura(archivo, caso.carpeta));
        // Taken before the presses, so "nothing read" compares with what was already staged.
        const long long antes = staging();
        {
            test::ScriptedPrompt p;
            p.answer(platform::Answer::Ok);
            ventana->Form_Activate();
            QTest::qWait(50);
            ASSERT_EQ(p.messages().size(), 1) << p.messages().join('\n').toStdString();
            EXPECT_TRUE(p.messages().front().contains(caso.oferta))
                << p.messages().front().toStdString();
            EXPECT_EQ(p.last().buttons, platform::Buttons::Ok);
        }
        EXPECT_EQ(cuenta(QStringLiteral("IMPCORRIDA")), 1) << "nothing finished or abandoned";
        // The run row is deleted, so the press that follows meets the lock alone and not the
        // pending run.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM IMPCORRIDA")));
        {
            test::ScriptedPrompt p;
            p.answer(platform::Answer::Ok);
            elige(kSerie, ruta);
            test::pulsa(ventana.get(), QStringLiteral("CmdGenerar"));
            ASSERT_EQ(p.messages().size(), 1) << p.messages().join('\n').toStdString();
            EXPECT_TRUE(p.messages().front().contains(caso.nueva))
                << p.messages().front().toStdString();
            // Every refusal here ends by saying the file was not read.
            EXPECT_TRUE(p.messages().front().endsWith("no se leyó el archivo."))
                << p.messages().front().toStdString();
        }
        EXPECT_EQ(staging(), antes) << "nothing read";
        EXPECT_EQ(generaciones, 0);
        ASSERT_TRUE(test::devuelveEscritura(archivo, caso.carpeta));
        suyo.reset();
        otra.close();
    }
}

// The join on its own, over rows staged directly.
class UneHojasTest : public ImportacionPrueba {
protected:
    // Stages one Exporta row under series NOM with flag 1 and REGISTRAR 0.
    void exporta(int folio, const QString& rfc) {
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO IMPNOMIEXPORTA (FOLIO, SERIE, RFC, BANDERA, REGISTRAR) "
                           "VALUES (?, 'NOM', ?, 1, 0)"),
            {folio, rfc}));
    }
    // Stages one Exporta2 row with the amount in P001G and flag 0.
    void exporta2(const QString& rfc, int p001g) {
        ASSERT_TRUE(db.exec(
            QStringLiteral("INSERT INTO IMPNOMIEXPORTA2 (RFC, P001G, BANDERA) VALUES (?, ?, 0)"),
            {rfc, p001g}));
    }
};

// AAAA is only on Exporta and CCCC only on Exporta2; BBBB pairs despite case and a trailing blank.
// DDDD appears twice on Exporta and EEEE twice on Exporta2, so folios 3, 4 and 5 count as
// duplicates and are marked REGISTRAR 1.
TEST_F(UneHojasTest, JoinsOnlyTheRfcsOnBothSheetsOnceEach) {
    exporta(1, "AAAA800101AA1");
    exporta(2, "BBBB800101AA1");
    exporta(3, "DDDD800101AA1");
    exporta(4, "DDDD800101AA1");
    exporta2("bbbb800101aa1 ", 200);
    exporta2("CCCC800101AA1", 300);
    exporta2("DDDD800101AA1", 400);
    exporta(5, "EEEE800101AA1");
    exporta2("EEEE800101AA1", 500);
    exporta2("EEEE800101AA1", 501);
    const auto r = import::UneHojasImportadas(db);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.unidos, 1);
    EXPECT_EQ(filas("SELECT FOLIO, RFC, P001G, BANDERA, REGISTRAR FROM IMPNOMI"),
              QStringList({"2|BBBB800101AA1|200|1|0"}))
        << "the Exporta row's RFC, flag and error count; the case and trailing blanks of the other "
           "ignored";
    EXPECT_EQ(r.duplicados, 3);
    EXPECT_EQ(r.rfcsDuplicados, QStringList({"DDDD800101AA1", "EEEE800101AA1"}));
    EXPECT_EQ(
        filas("SELECT FOLIO, REGISTRAR FROM IMPNOMIEXPORTA WHERE REGISTRAR > 0 ORDER BY FOLIO"),
        QStringList({"3|1", "4|1", "5|1"}));
}

// With an empty Exporta2, the one Exporta row has no pair and IMPNOMI stays empty.
TEST_F(UneHojasTest, AnEmptySecondSheetJoinsNothing) {
    exporta(1, "AAAA800101AA1");
    const auto r = import::UneHojasImportadas(db);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.unidos, 0);
    EXPECT_EQ(cuenta("IMPNOMI"), 0);
}

// The report is as wide as its longest entry and as tall as its entries, within nine tenths of
// the screen's free area.
TEST(TamanoReporteTest, FollowsTheTextWithinTheScreen) {
    const QString larga =
        QStringLiteral("Folio 22 posicion 21 No Corresponde RiesgoPuesto con el Catalogo del SAT");
    const struct {
        int entradas;
        QSize pantalla;
    } casos[] = {
        {5, QSize(1366, 728)}, {5, QSize()}, {200, QSize(1366, 728)}, {1, QSize(300, 200)}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.entradas);
        QPlainTextEdit texto;
        QStringList lineas;
        // Line lengths run 30 + i % 40, so the last line is the longest in every case: 34 for 5
        // entries, 69 for 200, 30 for 1.
        for (int i = 0; i < caso.entradas; ++i) lineas << larga.left(30 + i % 40);
        texto.setPlainText(lineas.join('\n'));
        const QSize t = TamanoReporte(texto, caso.pantalla);
        const QFontMetrics fm(texto.font());
        if (caso.pantalla.isValid()) {
            EXPECT_LE(t.width(), caso.pantalla.width() * 9 / 10);
            EXPECT_LE(t.height(), caso.pantalla.height() * 9 / 10);
        }
        // Fits when the lines take under half the screen's height; 200 lines at 2 px or more per
        // line exceed half of 728.
        const bool cabe = !caso.pantalla.isValid() ||
                          caso.entradas * fm.lineSpacing() < caso.pantalla.height() / 2;
        // The 300 × 200 screen is left out of the growth checks, whose widths it may not reach.
        if (cabe && (!caso.pantalla.isValid() || caso.pantalla.width() > 1000)) {
            EXPECT_GT(t.width(), fm.horizontalAdvance(lineas.last()));
            EXPECT_GT(t.height(), caso.entradas * fm.lineSpacing());
        }
    }
}

}  // namespace
}  // namespace importprueba
