// The catalogue import windows and the start-up reminders, driven as an operator would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <optional>

#include "catalogs/forms/frmGridCatalogo.h"
#include "platform/Settings.h"
#include "satcatalogs/CapturaUrl.h"
#include "satcatalogs/EmpresaPrueba.h"
#include "satcatalogs/ImportaCatalogoNomina.h"
#include "satcatalogs/Mod_Descargar_Plantilla.h"
#include "satcatalogs/RutaCatalogos.h"
#include "satcatalogs/forms/AbreTrasCarga.h"
#include "satcatalogs/forms/frmImportaCatalogos33.h"
#include "satcatalogs/forms/frmImportaCatalogos40.h"
#include "satcatalogs/forms/frmImportacionCatNomina.h"
#include "shell/Ventanas.h"
#include "support/Controles.h"
#include "support/Lectores.h"
#include "support/TuboVigilado.h"

using namespace librosat;
using test::control;
using test::str;

namespace {

// Text of the box shown when importing a single catalogue fails. The cases below compare it with
// the box title, a colon and a space in front.
const QString kNoSePudo = QStringLiteral("No se pudo realizar la importación del Catálogo.");

// Answers every box with OK and lets the test look at the window as each box comes up.
class PromptEspia final : public platform::Prompt {
public:
    // Installing itself in the constructor sends every platform message box raised while the spy
    // lives to message(). Putting nullptr back in the destructor keeps later boxes from reaching a
    // destroyed object.
    explicit PromptEspia(std::function<void()> alMostrar) : alMostrar_(std::move(alMostrar)) {
        platform::installPrompt(this);
    }
    ~PromptEspia() override { platform::installPrompt(nullptr); }
    platform::Answer message(const QString& text, const QString& title, platform::Icon,
                             platform::Buttons) override {
        // Only the first line of the text is kept. A multi-line summary keeps its trailing "\r",
        // because the split is on '\n' alone. The expected side is cut the same way, so the two
        // still match.
        textos << title + QStringLiteral(": ") + text.section('\n', 0, 0);
        // The callback runs before the answer is returned, so it sees the window as it is while
        // the box is up, in the middle of the import.
        alMostrar_();
        return platform::Answer::Ok;
    }
    // Every input and file dialog answers as if cancelled, and showModal reports 0. Only message
    // boxes matter to the tests that use this spy.
    std::optional<QString> input(const QString&, const QString&, const QString&) override {
        return {};
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString folder(const QString&, const QString&) override { return {}; }
    int showModal(QWidget*) override { return 0; }
    // Holds one "title: first line" per message box, in the order the boxes appeared.
    QStringList textos;

private:
    std::function<void()> alMostrar_;
};

class VentanasCatalogosTest : public EmpresaPrueba {
protected:
    // Pointers are gathered first and then deleted through QPointer. If deleting one window
    // destroys another, that QPointer turns null, and deleting null does nothing.
    void TearDown() override {
        std::vector<QPointer<VentanaImportaCatalogos>> ventanas;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VentanaImportaCatalogos*>(w)) ventanas.emplace_back(v);
        for (auto& v : ventanas) delete v.data();
        // Drops the window factories that tests register. Several of them capture a test's local
        // list by reference, and would dangle if a later test opened those windows.
        shell::Ventanas::olvidaTodas();
        EmpresaPrueba::TearDown();
    }
    // Runs "Importar" with the box texts given; returns the boxes' "title: first line".
    QStringList importa(VentanaImportaCatalogos* v, const QString& ruta, const QString& nombre,
                        bool todos, int cajas) {
        v->txtArchivoExcel->setText(ruta);
        v->cmbCatalogos->setEditText(nombre);
        v->chkTodos->setChecked(todos);
        // One OK answer is queued per expected box. `cajas` must match the number of boxes the
        // click raises, or the prompt runs out of answers.
        test::ScriptedPrompt prompt;
        for (int i = 0; i < cajas; ++i) prompt.answer(platform::Answer::Ok);
        v->cmdImportar->click();
        QStringList r;
        // Keeps only the first line of each text, like PromptEspia does, so tests list boxes by
        // their opening line.
        for (const auto& m : prompt.shown())
            r << m.title + QStringLiteral(": ") + m.text.section('\n', 0, 0);
        return r;
    }
};

QString resumenCompleto(const QStringList& si, const QStringList& no) {
    return QStringLiteral("Cátalogos importados correctamente: ") +
           (si.isEmpty() ? QStringLiteral("0") : si.join(", ")) +
           QStringLiteral(". \r\nCatálogos erroneos: ") +
           (no.isEmpty() ? QStringLiteral("0") : no.join(", ")) + QStringLiteral(". ");
}

TEST_F(VentanasCatalogosTest, Cfdi40ImportsTheWholeList) {
    const QString ruta = libro(catalogosLista40(), "catalogos_cfdi40.xlsx");
    lectores::copiaMuestra(ruta, QStringLiteral("excel"));
    auto* v = frmImportaCatalogos40::Muestra();
    EXPECT_EQ(str(v->windowTitle()), "Importar Catálogos CFDI 4.0");
    EXPECT_EQ(v->cmbCatalogos->objectName(), QStringLiteral("cmbCatalogos40"));
    // The 4.0 window lists 14 catalogues. The next test expects a progress bar maximum of the same
    // 14.
    EXPECT_EQ(v->cmbCatalogos->count(), 14);
    EXPECT_TRUE(v->cmbCatalogos->currentText().isEmpty());
    EXPECT_FALSE(v->PBStatus->isVisible());
    // The table starts empty, so the count of 4 after the click shows the import itself wrote
    // those rows.
    ASSERT_EQ(cuenta("CAT_EXPORTACION"), 0);

    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // The spaces around the path check that the window trims it. The field holds the bare path
    // afterwards.
    v->txtArchivoExcel->setText(QStringLiteral("  ") + ruta + QStringLiteral(" "));
    v->chkTodos->setChecked(true);
    v->cmdImportar->click();
    // On failure, every box shown is printed to help diagnose.
    ASSERT_EQ(prompt.shown().size(), 1u) << str(prompt.messages().join('\n'));
    EXPECT_EQ(str(prompt.last().text), str(resumenCompleto(satcatalogs::ListaCatalogos40(), {})));
    EXPECT_EQ(str(prompt.last().title), "TOLVEXCFDI");
    EXPECT_EQ(str(v->txtArchivoExcel->text()), str(ruta));
    EXPECT_EQ(str(v->cmbCatalogos->currentText()), "UsoCFDI");
    EXPECT_FALSE(v->PBStatus->isVisible());
    EXPECT_TRUE(v->cmdImportar->isEnabled());
    EXPECT_EQ(cuenta("CAT_EXPORTACION"), 4);
    EXPECT_EQ(cuenta("CAT_PAIS"), static_cast<long long>(lista("cfdi_40_paises.csv").size()));
    EXPECT_EQ(filas("SELECT C_TIPODECOMPROBANTE FROM CAT_TIPODECOMPROBANTE ORDER BY 1"),
              QStringList({"E", "I", "N", "P", "T"}));

    // The next sign-in: no catalogue reminder.
    shell::Ventanas::registra(QStringLiteral("frmImportaCatalogos40"), shell::Ventanas::Tipo::Hija,
                              [] {
                                  // With the catalogues imported, the reminder must not open the
                                  // import window. This factory fails the test if it is called,
                                  // and returns no window.
                                  ADD_FAILURE() << "window opened";
                                  return nullptr;
                              });
    prompt.clear();
    // CAT_EXPORTACION now holds rows, so the check raises no box.
    Mod_Descargar_Plantilla::VerificaCatalogos40(db);
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(VentanasCatalogosTest, ImportarTodosShowsProgressAndHoldsTheWindow) {
    // The same workbook is saved under an .xlsm name. For that name the window reports a missing
    // provider for each catalogue instead of importing.
    QFile::copy(libro(catalogosLista40()), dir.filePath(QStringLiteral("catalogos.xlsm")));
    auto* v = frmImportaCatalogos40::Muestra();
    QStringList vistos;
    // Each time a box appears, the spy records the bar's value, its maximum, whether it is
    // visible, and whether the path field or the button is still enabled. "libre" means either one
    // is enabled.
    PromptEspia espia([&] {
        vistos << QStringLiteral("%1/%2 %3 %4")
                      .arg(v->PBStatus->value())
                      .arg(v->PBStatus->maximum())
                      .arg(v->PBStatus->isVisible() ? "visible" : "oculta")
                      .arg(v->cmdImportar->isEnabled() || v->txtArchivoExcel->isEnabled()
                               ? "libre"
                               : "quieta");
    });
    v->txtArchivoExcel->setText(dir.filePath(QStringLiteral("catalogos.xlsm")));
    v->chkTodos->setChecked(true);
    v->cmdImportar->click();
    // Two provider boxes per catalogue, the bar on the catalogue's place, then the summary.
    ASSERT_EQ(espia.textos.size(), 29) << str(espia.textos.join('\n'));
    // There are 29 boxes: 14 catalogues times 2 provider boxes, plus the final summary. Entry
    // vistos[2*i] is taken at the first box of catalogue i, so i = 0 expects "1/14 visible
    // quieta".
    for (int i = 0; i < 14; ++i) {
        const QString esperado = QStringLiteral("%1/14 visible quieta").arg(i + 1);
        EXPECT_EQ(str(vistos[2 * i]), str(esperado));
        EXPECT_EQ(
            str(espia.textos[2 * i]),
            "Importaciòn de Documentos: Ocurrio un error, no cuenta con el proveedor especificado");
        EXPECT_EQ(str(espia.textos[2 * i + 1]),
                  "TOLVEXCFDI: No se encontro el proveedor de servicios");
    }
    // At the summary the bar is hidden and the input is enabled again.
    EXPECT_EQ(str(vistos.last()), "14/14 oculta libre");
    EXPECT_EQ(str(espia.textos.last()),
              str(QStringLiteral("TOLVEXCFDI: ") +
                  resumenCompleto({}, satcatalogs::ListaCatalogos40()).section('\n', 0, 0)));
}

TEST_F(VentanasCatalogosTest, Cfdi40InputChecksAndSingleImports) {
    const QString ruta = libro(catalogosLista40());
    QFile::copy(ruta, dir.filePath(QStringLiteral("catalogos.xlsm")));
    auto* v = frmImportaCatalogos40::Muestra();
    // A snapshot of the table. No failing case below may change it.
    const QStringList antes = todo(QStringLiteral("CAT_FORMAPAGO"));
    struct Caso {
        const char* que;
        QString ruta;
        const char* nombre;
        bool todos;
        QStringList cajas;
    };
    const Caso casos[] = {
        {"blank path, Importar Todos ticked",
         QStringLiteral("   "),
         "",
         true,
         {"Importación de Datos: Se debe especificar el nombre del Archivo."}},
        {"blank path",
         QStringLiteral("   "),
         "FormaPago",
         false,
         {"Importación de Datos: Se debe especificar el nombre del Archivo."}},
        {"no catalogue",
         ruta,
         "  ",
         false,
         {"Importación de Datos: Se debe especificar el Catálogo a importar."}},
        {"no importer for EntidadesFederativas",
         ruta,
         "EntidadesFederativas",
         false,
         {"TOLVEXCFDI: " + kNoSePudo}},
        {"TipoInmueble", ruta, "TipoInmueble", false, {"TOLVEXCFDI: " + kNoSePudo}},
        {"other case goes to foreign trade, which imports nothing",
         ruta,
         "formapago",
         false,
         {"TOLVEXCFDI: " + kNoSePudo}},
        {"typed TipoCadenaPago reaches the payment importer",
         ruta,
         " TipoCadenaPago ",
         false,
         {"TOLVEXCFDI: No se encontró el Catalogo en el archivo Excel.",
          "TOLVEXCFDI: " + kNoSePudo}},
        {"xlsm",
         dir.filePath(QStringLiteral("catalogos.xlsm")),
         "FormaPago",
         false,
         {"Importaciòn de Documentos: Ocurrio un error, no cuenta con el proveedor especificado",
          "TOLVEXCFDI: No se encontro el proveedor de servicios", "TOLVEXCFDI: " + kNoSePudo}},
        {"no such file",
         dir.filePath(QStringLiteral("otro.xlsx")),
         "FormaPago",
         false,
         {"TOLVEXCFDI: " + kNoSePudo}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        // `cajas.size()` also sets how many OK answers importa() queues for the case.
        EXPECT_EQ(importa(v, c.ruta, QString::fromUtf8(c.nombre), c.todos,
                          static_cast<int>(c.cajas.size())),
                  c.cajas);
        EXPECT_EQ(todo(QStringLiteral("CAT_FORMAPAGO")), antes);
        // Even when the import fails, the path field is left holding the trimmed path.
        EXPECT_EQ(v->txtArchivoExcel->text(), c.ruta.trimmed());
        if (!c.todos) {
            EXPECT_EQ(v->cmbCatalogos->currentText(), QString::fromUtf8(c.nombre).trimmed());
        }
    }
    // After all the refusals, a proper single import of FormaPago succeeds and fills the table
    // with the full list.
    EXPECT_EQ(importa(v, ruta, QStringLiteral("FormaPago"), false, 1),
              QStringList({"TOLVEXCFDI: Catálogo Importado Exitosamente."}));
    EXPECT_EQ(cuenta("CAT_FORMAPAGO"),
              static_cast<long long>(lista("cfdi_40_formas_pago.csv").size()));

    // Every catalogue failing: the exact summary.
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    v->txtArchivoExcel->setText(dir.filePath(QStringLiteral("no-existe.xlsx")));
    v->cmbCatalogos->setEditText(QString());
    v->chkTodos->setChecked(true);
    v->cmdImportar->click();
    ASSERT_EQ(prompt.shown().size(), 1u);
    // Every catalogue is listed as failed, in the window's list order, ending with UsoCFDI.
    EXPECT_EQ(str(prompt.last().text),
              "Cátalogos importados correctamente: 0. \r\nCatálogos erroneos: CodigoPostal, "
              "Colonia, Estados, "
              "Exportacion, FormaPago, Localidad, MetodoPago, Moneda, Municipio, ObjetoImp, Pais, "
              "RegimenFiscal, "
              "TipoDeComprobante, UsoCFDI. ");
}

TEST_F(VentanasCatalogosTest, BuscarAndTheTemplate) {
    auto* v = frmImportaCatalogos40::Muestra();
    // Without a host the button says why it does nothing.
    EXPECT_FALSE(v->cmdDescargarPlantilla->isEnabled());
    // The tooltip names the setting that would enable the button.
    EXPECT_TRUE(
        v->cmdDescargarPlantilla->toolTip().contains(QStringLiteral("PlantillaCatalogosServidor")));

    // A one-sheet workbook in the test directory, used as the file the open dialog returns.
    const QString ruta =
        libro({{QStringLiteral("c_FormaPago"), {{T("c_FormaPago")}}}}, "elegido.xlsx");
    {
        test::ScriptedPrompt prompt;
        // The first dialog returns the workbook. The second returns an empty name, as if
        // cancelled.
        prompt.answerFile(ruta).answerFile(QString());
        v->cmdCargar->click();
        EXPECT_EQ(prompt.last().kind, test::ScriptedPrompt::Kind::OpenFile);
        // The first dialog starts in the home directory with no filter.
        EXPECT_EQ(str(prompt.last().directory), str(QDir::homePath()));
        EXPECT_TRUE(prompt.last().filter.isEmpty());
        EXPECT_EQ(str(v->txtArchivoExcel->text()), str(ruta));
        v->cmdCargar->click();  // cancelled: the earlier name stays
        // The second dialog starts in the directory of the file chosen before, which is the test
        // directory.
        EXPECT_EQ(str(prompt.last().directory), str(dir.path()));
        EXPECT_EQ(str(v->txtArchivoExcel->text()), str(ruta));
    }
    v->close();
    delete v;

    // Setting the host under this key enables the template button of the payroll window opened
    // next.
    platform::Settings::setValue(QStringLiteral("VELSARIO"),
                                 QStringLiteral("PlantillaCatalogosServidor"),
                                 QStringLiteral("https://plantillas.example.test/"));
    CapturaUrl captura;
    // Calls to open https URLs go to the capture object's "abre" slot, so nothing is actually
    // opened.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &captura, "abre");
    auto* n = frmImportacionCatNomina::Muestra();
    ASSERT_TRUE(n->cmdDescargarPlantilla->isEnabled());
    n->cmdDescargarPlantilla->click();
    // The handler is removed right after the click, so later tests open URLs normally.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The URL is the configured host with a templates path and file name appended. The payroll
    // window's button asks for the CFDI 4.0 template name.
    EXPECT_EQ(
        captura.abiertas,
        QStringList({"https://plantillas.example.test/templates/PlantillaCatalogosCFDI4.0.xls"}));
}

TEST_F(VentanasCatalogosTest, PayrollWindowImportsTheSixteen) {
    const QString ruta = libro(catalogosNomina(), "catalogos_nomina.xlsx");
    auto* v = frmImportacionCatNomina::Muestra();
    EXPECT_EQ(str(v->windowTitle()), "Importación De Catálogos Nómina");
    EXPECT_EQ(v->cmbCatalogos->objectName(), QStringLiteral("cmbCatalogosNomi"));
    // The payroll window has no progress bar, so its import must work without one.
    EXPECT_EQ(v->PBStatus, nullptr);
    // A second Muestra() returns the window already open rather than a new one.
    EXPECT_EQ(frmImportacionCatNomina::Muestra(), v);  // one instance

    // A name in other case is refused without opening the workbook.
    EXPECT_EQ(importa(v, dir.filePath(QStringLiteral("x.xlsm")), QStringLiteral("banco"), false, 1),
              QStringList({"TOLVEXCFDI: " + kNoSePudo}));
    const QStringList cajas = importa(v, ruta, QString(), true, 1);
    ASSERT_EQ(cajas.size(), 1);
    EXPECT_EQ(
        str(cajas[0]),
        str("TOLVEXCFDI: " +
            resumenCompleto(Mod_Catalogos_Nomina::ListaCatalogosNomina(), {}).section('\n', 0, 0)));
    // The combo ends on the last payroll catalogue processed.
    EXPECT_EQ(str(v->cmbCatalogos->currentText()), "RiesgoPuesto");
    // Each row comes back with its columns joined by '|', so "001|001" is TIPO 001 and CLAVE 001.
    EXPECT_EQ(filas("SELECT TIPO, CLAVE FROM TIPOPERCEPCION ORDER BY ID LIMIT 1"),
              QStringList({"001|001"}));
    // The risk catalogue gets six keys, which matches the count of 6 expected in its list window
    // below.
    EXPECT_EQ(filas("SELECT CLAVE FROM RIESGOPUESTO ORDER BY ID").join(','), "1,2,3,4,5,99");
    EXPECT_EQ(filas("SELECT CLAVE FROM BANCOS ORDER BY ID LIMIT 1"), QStringList({"002"}));

    // The catalogue lists show what was imported.
    const std::tuple<catalogs::Catalogo, long long, const char*> listas[] = {
        {catalogs::Catalogo::Bancos, static_cast<long long>(lista("nomina_bancos.csv").size()),
         "002"},
        {catalogs::Catalogo::TipoPercepcion,
         static_cast<long long>(lista("nomina_tipos_percepciones.csv").size()), "001"},
        {catalogs::Catalogo::RiesgoPuesto, 6, "99"}};
    // Each entry gives the catalogue, the row count its list window must show, and one key that
    // must appear in some cell.
    for (const auto& [catalogo, filasEsperadas, clave] : listas) {
        // The first table view in the list window is taken as its grid.
        auto* lista = frmGridCatalogo::Muestra(catalogo);
        auto* grid = lista->findChild<QTableView*>();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->model()->rowCount(), filasEsperadas) << str(lista->objectName());
        QStringList textos;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                textos << grid->model()->index(r, c).data().toString();
        EXPECT_TRUE(textos.contains(QString::fromLatin1(clave))) << str(lista->objectName());
        // Each list window is deleted before the next one is opened.
        delete lista;
    }
}

// A pipe or a link at the chosen workbook's name, for one catalogue or all of them, in the CFDI
// and the payroll windows: one box at once naming it, and no table changes.
TEST_F(VentanasCatalogosTest, APipeOrALinkAtTheChosenWorkbookIsToldOnceAtOnce) {
    // A valid workbook. Links made for the cases point at it, so only the link itself can cause
    // the refusal.
    const QString bueno = libro(catalogosLista40());
    const QString ruta = dir.filePath(QStringLiteral("elegido.xlsx"));
    struct Ventana {
        const char* nombre;
        std::function<VentanaImportaCatalogos*()> abre;
        const char* catalogo;
        const char* tabla;
    };
    const Ventana ventanas[] = {
        {"CFDI 4.0", [] { return frmImportaCatalogos40::Muestra(); }, "FormaPago", "CAT_FORMAPAGO"},
        {"payroll", [] { return frmImportacionCatNomina::Muestra(); }, "Banco", "BANCOS"},
    };
    // Every combination is covered: 2 windows × pipe or link × one catalogue or all. That is 8
    // runs, each expecting exactly one box.
    for (const Ventana& w : ventanas)
        for (const bool tubo : {true, false})
            for (const bool todos : {false, true}) {
                SCOPED_TRACE(std::string(w.nombre) + (tubo ? ", a pipe" : ", a link") +
                             (todos ? ", all" : ", one"));
                std::optional<test::TuboVigilado> vigilado;
                if (tubo) {
                    // Plants a named pipe at the chosen path, and the test stops if it could not
                    // be made.
                    vigilado.emplace(ruta);
                    ASSERT_TRUE(vigilado->plantado());
                } else {
                    // QFile::link fails if the path already exists, so each run must remove it at
                    // the end.
                    ASSERT_TRUE(QFile::link(bueno, ruta));
                }
                const long long antes = cuenta(QString::fromUtf8(w.tabla));
                QElapsedTimer reloj;
                reloj.start();
                const QStringList cajas =
                    importa(w.abre(), ruta, QString::fromUtf8(w.catalogo), todos, 1);
                // Opening a named pipe for reading with no writer blocks. The 5000 ms bound
                // catches an import that tried to read it.
                EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
                if (vigilado) {
                    // The watcher must not report soltado() for the pipe.
                    EXPECT_FALSE(vigilado->soltado());
                }
                ASSERT_EQ(cajas.size(), 1) << str(cajas.join('\n'));
                // The single box names both the path and the kind of file found there.
                EXPECT_TRUE(cajas.front().contains(ruta)) << str(cajas.front());
                EXPECT_TRUE(cajas.front().contains(tubo ? QStringLiteral("tubería con nombre")
                                                        : QStringLiteral("enlace simbólico")))
                    << str(cajas.front());
                // The table is unchanged whether one catalogue or all were asked for.
                EXPECT_EQ(cuenta(QString::fromUtf8(w.tabla)), antes);
                // The pipe is torn down and the path removed, so the next run can plant a pipe or
                // a link there again.
                vigilado.reset();
                QFile::remove(ruta);
            }
}

TEST_F(VentanasCatalogosTest, Cfdi33Window) {
    const QString ruta = libro(catalogosLista40());
    auto* v = frmImportaCatalogos33::Muestra();
    EXPECT_EQ(str(v->windowTitle()), "Importar Catálogos CFDI 3.3");
    EXPECT_EQ(v->cmbCatalogos->objectName(), QStringLiteral("cmbCatalogos33"));
    EXPECT_EQ(v->cmdDescargarPlantilla, nullptr);
    EXPECT_EQ(v->PBStatus, nullptr);
    EXPECT_TRUE(v->chkTodos->isHidden());
    EXPECT_EQ(v->cmbCatalogos->count(), 4);
    EXPECT_EQ(importa(v, ruta, QStringLiteral("Estados"), false, 1),
              QStringList({"TOLVEXCFDI: Catálogo Importado Exitosamente."}));
    // The 3.3 window imports Estados from the same 4.0 workbook.
    EXPECT_EQ(cuenta("CAT_ESTADOS"), static_cast<long long>(lista("cfdi_40_estados.csv").size()));
    // Exportacion is not a CFDI 3.3 catalogue: the foreign-trade importer takes it and imports
    // nothing.
    EXPECT_EQ(importa(v, ruta, QStringLiteral("Exportacion"), false, 1),
              QStringList({"TOLVEXCFDI: " + kNoSePudo}));
    EXPECT_EQ(cuenta("CAT_EXPORTACION"), 0);
}

// The start-up reminders, for users with and without the rights of the windows they open.
TEST_F(VentanasCatalogosTest, StartUpReminders) {
    // The factories record each window they are asked for and open none, so the test sees which
    // windows a reminder requests.
    QStringList abiertas;
    for (const char* nombre : {"frmImportaCatalogos40", "frmEmpresasuc"})
        shell::Ventanas::registra(QString::fromLatin1(nombre), shell::Ventanas::Tipo::Hija,
                                  [&abiertas, nombre] {
                                      abiertas << QString::fromLatin1(nombre);
                                      return nullptr;
                                  });
    // These are expected as the box title, a colon and the full text. The double space before
    // "esta" is part of the text.
    const QString catalogos = QStringLiteral(
        "Descargar Plantilla: Para el uso del Sistema CFDI Versión 4.0, es "
        "necesario realizar la Importación Completa de la Plantilla de "
        "Importación CFDI 4.0 con los Catalogos que el SAT  esta Indicando, "
        "¿Desea descargar e Importar la Plantilla?");
    const QString nombre = QStringLiteral(
        "Denominación sin Régimen Societario: Para el uso del Sistema CFDI "
        "Versión 4.0, es necesario Ingresar El Nombre sin Régimen Societario.");
    struct Caso {
        const char* que;
        bool exportacion;       // CAT_EXPORTACION holds a row
        QVariant denominacion;  // invalid: no VARSIS row
        // The three permission columns written for the ADMIN user before each case.
        int todo, importar, contribuyente;
        QStringList cajas, ventanas;
        bool resultado;
    };
    // A null string gives a VARSIS row whose DENOMINACION is NULL, unlike the invalid QVariant,
    // which means no row at all.
    const QVariant nulo = QVariant(QMetaType::fromType<QString>());
    // The first case reads: no exportation rows, an empty name, and p_todo = 1. Both warnings
    // appear, both windows are asked for in that order, and VerificaDenominacion returns false. A
    // name of only blanks, or no VARSIS row, returns true with no box.
    const Caso casos[] = {
        {"a new company, all rights",
         false,
         QString(""),
         1,
         0,
         0,
         {catalogos, nombre},
         {"frmImportaCatalogos40", "frmEmpresasuc"},
         false},
        {"no rights: the warnings, no window",
         false,
         QString(""),
         0,
         0,
         0,
         {catalogos, nombre},
         {},
         false},
        {"import right only",
         false,
         nulo,
         0,
         1,
         0,
         {catalogos, nombre},
         {"frmImportaCatalogos40"},
         false},
        {"company right only", false, nulo, 0, 0, 1, {catalogos, nombre}, {"frmEmpresasuc"}, false},
        {"catalogues there, name of blanks", true, QString("   "), 1, 0, 0, {}, {}, true},
        {"name there", true, QString("ACME"), 1, 0, 0, {}, {}, true},
        {"no VARSIS row", true, QVariant(), 1, 0, 0, {}, {}, true},
    };
    // The session user matches the login the UPDATE below targets.
    shell::session().sUsuario = QStringLiteral("ADMIN");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        abiertas.clear();
        ASSERT_TRUE(
            db.exec(QStringLiteral("UPDATE USUARIOS SET p_todo = ?, p_importar_catalogos = ?, "
                                   "p_visualizar_contribuyente = ? WHERE login = 'ADMIN'"),
                    {c.todo, c.importar, c.contribuyente}))
            << str(db.lastError());
        // Both tables are reset in every case, so one case's rows never carry into the next.
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM CAT_EXPORTACION")));
        if (c.exportacion) {
            ASSERT_TRUE(
                db.exec(QStringLiteral("INSERT INTO CAT_EXPORTACION VALUES ('01', 'No aplica')")));
        }
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM VARSIS")));
        // An invalid QVariant leaves VARSIS empty. Any valid value, NULL included, inserts one
        // row.
        if (c.denominacion.isValid()) {
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO VARSIS (DENOMINACION) VALUES (?)"),
                                {c.denominacion}))
                << str(db.lastError());
        }
        test::ScriptedPrompt prompt;
        // One OK answer is queued per expected warning.
        for (qsizetype i = 0; i < c.cajas.size(); ++i) prompt.answer(platform::Answer::Ok);
        Mod_Descargar_Plantilla::VerificaCatalogos40(db);
        EXPECT_EQ(Mod_Descargar_Plantilla::VerificaDenominacion(db), c.resultado);
        QStringList vistos;
        for (const auto& m : prompt.shown()) {
            vistos << m.title + QStringLiteral(": ") + m.text;
            // Each reminder box is raised with the warning icon.
            EXPECT_EQ(m.icon, platform::Icon::Warning);
        }
        EXPECT_EQ(vistos, c.cajas);
        EXPECT_EQ(abiertas, c.ventanas);
    }
    // A missing table ends the check silently.
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE CAT_EXPORTACION")));
    // CAT_EXPORTACION has just been dropped. The check must raise no box and must not fail the
    // test.
    test::ScriptedPrompt prompt;
    Mod_Descargar_Plantilla::VerificaCatalogos40(db);
    EXPECT_TRUE(prompt.shown().empty());
}

// Windows the reminders open inside the main window's load wait until it is on the screen, so
// they take their size from its client area; the first asked opens last, so it is in front.
TEST_F(VentanasCatalogosTest, RemindedWindowsWaitForTheMainWindow) {
    QStringList abiertas;
    for (const char* nombre : {"frmImportaCatalogos40", "frmEmpresasuc"})
        shell::Ventanas::registra(QString::fromLatin1(nombre), shell::Ventanas::Tipo::Hija,
                                  [&abiertas, nombre] {
                                      abiertas << QString::fromLatin1(nombre);
                                      return nullptr;
                                  });
    // A stand-alone widget serves as the main window. The session points at it until the end of
    // the test, where the pointer is cleared because the widget lives on the stack.
    QWidget principal;
    shell::session().frmPrincipal = &principal;
    // Both requests are made before the main window is shown, so each must wait rather than open.
    AbreTrasCarga(QStringLiteral("frmImportaCatalogos40"));
    QCoreApplication::processEvents();  // a message box's loop while the load goes on
    // This call comes after the event pump above, so it is queued while the first request is still
    // waiting.
    AbreTrasCarga(QStringLiteral("frmEmpresasuc"));
    // Pumps events until `listo` returns true or `ms` milliseconds pass.
    auto espera = [](int ms, const std::function<bool()>& listo) {
        QElapsedTimer t;
        t.start();
        while (!listo() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // For 150 ms nothing may open while the main window is hidden.
    espera(150, [] { return false; });
    EXPECT_TRUE(abiertas.isEmpty());
    principal.show();
    // Once the main window is active (a window manager gives the focus back to a child then),
    // the window asked first is brought forward again.
    espera(3000, [&] { return abiertas.size() == 3; });
    // The three openings are, in order: the window asked second, then the window asked first, then
    // the first one again once the main window is active.
    EXPECT_TRUE(principal.isActiveWindow());
    EXPECT_EQ(abiertas,
              QStringList({"frmEmpresasuc", "frmImportaCatalogos40", "frmImportaCatalogos40"}));
    // Another 200 ms of events must bring no further openings.
    espera(200, [] { return false; });
    EXPECT_EQ(abiertas.size(), 3) << "once";
    shell::session().frmPrincipal = nullptr;
}

}  // namespace
