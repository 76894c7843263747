// Tests of the main window: the start-of-session load in its order, the frame with its toolbar,
// menus and status bar, the child windows inside it, and the ways out.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include "SesionPrueba.h"
#include "platform/DbServer.h"
#include "shell/Session.h"
#include "shell/forms/MDITOLVEX.h"
#include "support/ClusterPropio.h"
#include "support/MotorPrueba.h"
#include "support/Rueda.h"
#include "support/ScriptedPrompt.h"

namespace {

class MDITOLVEXPrueba : public sesionprueba::SesionPrueba {
protected:
    // The session as the sign-in leaves it for `nombre`, the principal's RFC still in force.
    void firmado(const QString& nombre, const QString& base) {
        auto& s = shell::session();
        s.sNombreEmpresa = nombre;
        s.sBaseDatosEmpresa = base;
        s.sRFCRegistrado = sesionprueba::kRfcPrincipal;
        s.sAplicacion.clear();
        s.sUsuario = QStringLiteral("ADMIN");
    }

    // How far the schema steps have got: the number of these, made in this order, that exist.
    int avance() {
        auto& cn = shell::session().cnBaseDatos;
        int hechos = 0;
        for (const char* tabla :
             {"TRABAJADORES", "NOMINAS", "TEMPCOMP_RELACIONADOS", "CAT_ADUANA", "COMERCIOEXTERIOR",
              "TOLVEX_MULTIPAC", "CAT_TIPONOMINA", "CANCELACION", "CAT_EXPORTACION"})
            hechos += cn.tableExists(tabla);
        hechos += cn.columnExists("USUARIOS", "p_visualizar_documentos");
        hechos += cn.columnExists("CLAFIEL", "CERTIFICADO");
        return hechos;
    }

    // Every call into another subsystem records the step, with what the session and the window
    // show at that moment.
    QStringList registraServicios(MDITOLVEX& w) {
        eventos.clear();
        const auto anota = [this, &w](const char* paso) {
            return [this, &w, paso] {
                const auto& s = shell::session();
                eventos << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6")
                               .arg(QLatin1String(paso), s.cnBaseDatos.databaseName(),
                                    s.sRFCRegistrado, s.sAplicacion, w.textoPanel(2))
                               .arg(avance());
            };
        };
        sv.ReportaActualizacion = anota("ReportaActualizacion");
        sv.AsignaFormatoCliente = anota("AsignaFormatoCliente");
        sv.ActualizaListaPacs = anota("ActualizaListaPacs");
        sv.ActualizaUrlsPacs = anota("ActualizaUrlsPacs");
        sv.ActualizaUsuariosPacs = anota("ActualizaUsuariosPacs");
        sv.VerificaCatalogos40 = anota("VerificaCatalogos40");
        sv.VerificaDenominacion = anota("VerificaDenominacion");
        return eventos;
    }

    QStringList eventos;
    // What the load is given; registraServicios fills it.
    shell::Servicios sv;
};

TEST_F(MDITOLVEXPrueba, TheLoadRunsTheStartOfSessionStepsInTheirOrder) {
    const QString nombre = QStringLiteral("O'HARA SA");
    empresa(nombre, "OHA010101AB1", 1);
    // Chosen as listed in another case: the registry row's spelling takes over.
    firmado(QStringLiteral("o'hara sa"), "CFDIKESTA1");
    MDITOLVEX w;
    registraServicios(w);
    test::ScriptedPrompt prompt;
    w.Form_Load(sv);
    EXPECT_TRUE(prompt.shown().empty()) << prompt.messages().join('\n').toStdString();

    // Switch to the company, schema steps, registry row, status bar, version report, layout
    // switch, PAC tables and refreshes, payroll catalogues, PAC accounts, the remaining steps
    // and the two checks.
    const QString datos =
        QStringLiteral("CFDIKESTA1 | OHA010101AB1 | VELSARIO | Contribuyente: O'HARA SA");
    const QStringList esperados = {
        "ReportaActualizacion | " + datos + " | 5",  "AsignaFormatoCliente | " + datos + " | 5",
        "ActualizaListaPacs | " + datos + " | 6",    "ActualizaUrlsPacs | " + datos + " | 6",
        "ActualizaUsuariosPacs | " + datos + " | 7", "VerificaCatalogos40 | " + datos + " | 11",
        "VerificaDenominacion | " + datos + " | 11",
    };
    EXPECT_EQ(eventos, esperados);
    EXPECT_EQ(shell::session().sNombreEmpresa, nombre);
    EXPECT_FALSE(w.isVisible()) << "the frame shows once its load has ended";
}

TEST_F(MDITOLVEXPrueba, ThePrincipalCompanyKeepsItsStoredRfcAndItsChosenName) {
    firmado(sesionprueba::kPrincipal, "CFDIKESTA");
    MDITOLVEX w;
    registraServicios(w);
    test::ScriptedPrompt prompt;
    w.Form_Load(sv);
    ASSERT_FALSE(eventos.isEmpty());
    EXPECT_EQ(eventos.first(),
              "ReportaActualizacion | CFDIKESTA | ACM010101AB1 |  | "
              "Contribuyente: ACME SA | 5");
    EXPECT_EQ(w.textoPanel(2), "Contribuyente: ACME SA");
}

TEST_F(MDITOLVEXPrueba, TheFrameCarriesTheToolbarMenusAndStatusBarOfTheOriginal) {
    firmado(sesionprueba::kPrincipal, "CFDIKESTA");
    MDITOLVEX w;
    EXPECT_EQ(w.windowTitle(), "VELSARIO- NOMINAS");
    struct Boton {
        int indice;
        const char* texto;
        const char* ayuda;
        bool visible;
        QStringList menu;
    };
    const Boton botones[] = {
        {1, "Contribuyente", "Datos del Contribuyente", true, {}},
        {2, "M Contribuyente", "M Contribuyente", true, {}},
        {3, "Sellos Digitales", "Sellos Digitales", true, {"Usuarios PAC"}},
        {4,
         "Importación",
         "Importación de Documentos",
         true,
         {"ImportacionExcel", "Importación Catálogos 4.0", "Importación Catálogos Nómina"}},
        {5, "Formulario", "Formulario de Facturas", true, {}},
        {6, "Generar Facturas", "Generación de Facturas Electronicas", false, {}},
        {7, "Generar Notas", "Generación de Nota de Crédito Elec", false, {}},
        {8, "Documentos", "Visualización de Documentos Electronicos", true, {}},
        {9, "Cancelación Documentos V2.0", "Cancelación de Documentos V2.0", false, {}},
        {10, "Reportes", "Reportes", true, {}},
        {11, "Usuarios", "Usuarios", true, {}},
        {12, "Respaldo", "Respaldo de la Base de Datos", true, {"Migración a 3.3"}},
        {13,
         "Catálogos",
         "Catálogos",
         true,
         {"Trabajadores", "Regimen Contratacion", "Bancos", "Riesgo Puesto", "TipoPercepcion",
          "TipoDeduccion", "TipoIncapacidad", "TipoOtrosPagos", "Periodos", "Tarifas"}},
        {14, "Cerrar", "Cerrar", true, {}},
        {15, "Acerca de...", "Acerca de...", true, {"Descargas"}},
    };
    auto* barra = w.findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(barra, nullptr);
    ASSERT_EQ(barra->actions().size(), 15);
    for (const Boton& b : botones) {
        SCOPED_TRACE(b.indice);
        QAction* a = w.boton(b.indice);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(barra->actions().at(b.indice - 1), a) << "in the order of the indexes";
        EXPECT_EQ(a->text(), QString::fromUtf8(b.texto));
        EXPECT_EQ(a->toolTip(), QString::fromUtf8(b.ayuda));
        EXPECT_EQ(a->isVisible(), b.visible);
        EXPECT_FALSE(a->icon().isNull());
        QStringList entradas;
        if (a->menu())
            for (QAction* e : a->menu()->actions())
                if (e->isVisible()) entradas << e->text();
        EXPECT_EQ(entradas, b.menu);
        if (!b.menu.isEmpty()) {
            auto* boton = qobject_cast<QToolButton*>(barra->widgetForAction(a));
            ASSERT_NE(boton, nullptr);
            EXPECT_EQ(boton->popupMode(), QToolButton::MenuButtonPopup);
        }
    }
    EXPECT_EQ(barra->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(w.findChild<QLabel*>("Panel1")->toolTip(), "Fecha Actual");
    EXPECT_EQ(w.findChild<QLabel*>("Panel4")->toolTip(), "Hora Actual");
    EXPECT_EQ(w.textoPanel(2), "");
    EXPECT_EQ(w.textoPanel(3), "");

    test::ScriptedPrompt prompt;
    w.Muestra(shell::Servicios{});
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.textoPanel(2), "Contribuyente: ACME SA");
}

TEST_F(MDITOLVEXPrueba, AChildWindowOpensOnceInsideTheFrameAndItsFrameGoesWithIt) {
    MDITOLVEX w;
    w.show();
    QPointer<QWidget> hija;
    int creadas = 0;
    shell::Ventanas::registra("frmPrueba", shell::Ventanas::Tipo::Hija, [&]() -> QWidget* {
        if (!hija) {
            hija = new QWidget(shell::session().frmPrincipal);
            hija->setAttribute(Qt::WA_DeleteOnClose);
            ++creadas;
        }
        hija->show();
        return hija;
    });
    ASSERT_TRUE(shell::Ventanas::abre("frmPrueba"));
    ASSERT_TRUE(shell::Ventanas::abre("frmPrueba"));
    EXPECT_EQ(creadas, 1);
    ASSERT_EQ(w.areaHijas()->subWindowList().size(), 1);
    EXPECT_EQ(w.areaHijas()->subWindowList().first()->widget(), hija.data());
    EXPECT_EQ(w.areaHijas()->activeSubWindow(), w.areaHijas()->subWindowList().first());

    hija->close();  // its own exit button
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(hija.isNull());
    EXPECT_TRUE(w.areaHijas()->subWindowList().isEmpty());
    EXPECT_FALSE(shell::Ventanas::abre("frmNoConstruida")) << "nothing registered, nothing opens";
}

// The windows a sign-in opens: the one opened last (the first the operator must use) is in
// front and active, and each frame lies inside the client area above the status bar; a window
// taller than that area scrolls inside its frame with its buttons reachable.
TEST_F(MDITOLVEXPrueba, SignInWindowsFitTheClientAreaAndTheLastIsInFront) {
    MDITOLVEX w;
    w.setGeometry(0, 0, 1366, 768);
    w.show();
    QApplication::processEvents();
    struct Hija {
        const char* nombre;
        QSize minimo;
        QPointer<QWidget> ventana;
        QPointer<QPushButton> guardar;
    };
    Hija hijas[] = {{"frmAlta", QSize(600, 900), {}, {}}, {"frmImporta", QSize(500, 300), {}, {}}};
    for (Hija& h : hijas)
        shell::Ventanas::registra(h.nombre, shell::Ventanas::Tipo::Hija, [&h]() -> QWidget* {
            if (!h.ventana) {
                h.ventana = new QWidget(shell::session().frmPrincipal);
                h.ventana->setWindowTitle(QString::fromLatin1(h.nombre));
                h.ventana->setMinimumSize(h.minimo);
                h.guardar = new QPushButton(QStringLiteral("Guardar"), h.ventana);
                h.guardar->move(h.minimo.width() - 120, h.minimo.height() - 40);
            }
            h.ventana->show();
            return h.ventana;
        });
    ASSERT_TRUE(shell::Ventanas::abre("frmAlta"));
    ASSERT_TRUE(shell::Ventanas::abre("frmImporta"));
    ASSERT_NE(w.areaHijas()->activeSubWindow(), nullptr);
    EXPECT_EQ(w.areaHijas()->activeSubWindow()->windowTitle(), QStringLiteral("frmImporta"));
    QApplication::processEvents();

    QMdiArea* area = w.areaHijas();
    const QRect cliente = area->viewport()->rect();
    const QRect barra(w.statusBar()->mapTo(&w, QPoint(0, 0)), w.statusBar()->size());
    EXPECT_LE(area->viewport()->mapTo(&w, cliente.bottomLeft()).y(), barra.top());
    const auto marcos = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(marcos.size(), 2);
    EXPECT_EQ(marcos.last()->windowTitle(), QStringLiteral("frmImporta")) << "in front";
    for (QMdiSubWindow* m : marcos) {
        SCOPED_TRACE(m->windowTitle().toStdString());
        EXPECT_TRUE(cliente.contains(m->geometry())) << m->geometry().y() << "+" << m->height();
    }
    // A window manager fits the frame to its work area after the windows are placed: they
    // follow, so that no button is left under the status bar.
    w.resize(1366, 700);
    QApplication::processEvents();
    const QRect menor = area->viewport()->rect();
    ASSERT_LT(menor.height(), cliente.height());
    for (QMdiSubWindow* m : marcos) {
        SCOPED_TRACE(m->windowTitle().toStdString());
        EXPECT_TRUE(menor.contains(m->geometry())) << m->geometry().y() << "+" << m->height();
    }
    // The tall one scrolls: its whole content stays reachable, its button brought into view.
    auto* desliza = qobject_cast<QScrollArea*>(marcos.first()->widget());
    ASSERT_NE(desliza, nullptr);
    EXPECT_EQ(desliza->widget(), hijas[0].ventana.data());
    EXPECT_EQ(desliza->windowTitle(), QStringLiteral("frmAlta"));
    desliza->ensureWidgetVisible(hijas[0].guardar);
    const QRect boton(hijas[0].guardar->mapTo(area->viewport(), QPoint(0, 0)),
                      hijas[0].guardar->size());
    EXPECT_TRUE(cliente.contains(boton));
    // The short one sits in its frame directly; opening again finds the same frame.
    EXPECT_EQ(marcos.last()->widget(), hijas[1].ventana.data());
    ASSERT_TRUE(shell::Ventanas::abre("frmAlta"));
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(area->activeSubWindow(), marcos.first());
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), marcos.first());
    // Its own exit button closes the frame around the scroll area too.
    hijas[0].ventana->close();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(area->subWindowList().size(), 1);
}

// A child window too tall for the client area scrolls in its frame under the wheel, also with
// the pointer on one of its lists; the list changes only once the operator has entered it.
TEST_F(MDITOLVEXPrueba, TheWheelOverAListOfAScrolledChildScrollsItsFrame) {
    MDITOLVEX w;
    w.setGeometry(0, 0, 1366, 768);
    w.show();
    QApplication::processEvents();
    QPointer<QComboBox> lista;
    shell::Ventanas::registra("frmAlta", shell::Ventanas::Tipo::Hija, [&]() -> QWidget* {
        auto* ventana = new QWidget(shell::session().frmPrincipal);
        ventana->setWindowTitle(QStringLiteral("frmAlta"));
        ventana->setMinimumSize(600, 1400);
        lista = new QComboBox(ventana);
        lista->setObjectName(QStringLiteral("lista"));
        lista->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("09")});
        lista->move(20, 700);
        ventana->show();
        return ventana;
    });
    ASSERT_TRUE(shell::Ventanas::abre("frmAlta"));
    QApplication::processEvents();
    ASSERT_TRUE(lista);
    auto* desliza = qobject_cast<QScrollArea*>(w.areaHijas()->subWindowList().first()->widget());
    ASSERT_NE(desliza, nullptr);
    desliza->ensureWidgetVisible(lista);
    QApplication::processEvents();
    EXPECT_TRUE(test::compruebaRueda(lista, true));
}

TEST_F(MDITOLVEXPrueba, CerrarAsksFirstWhileTheFramesCloseBoxEndsAtOnce) {
    MDITOLVEX w;
    w.show();
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::No);
        w.boton(14)->trigger();
        EXPECT_EQ(prompt.messages(), QStringList{"En estos momentos se cerrará la aplicación"});
        EXPECT_EQ(prompt.last().title, "VELSARIO");
        EXPECT_EQ(prompt.last().buttons, platform::Buttons::YesNo);
        EXPECT_EQ(prompt.last().icon, platform::Icon::None);
        EXPECT_EQ(finales, 0);
        EXPECT_TRUE(w.isVisible());

        prompt.answer(platform::Answer::Yes);
        w.boton(14)->trigger();
        EXPECT_EQ(finales, 1);
    }
    ModEstandar::PonFinPrograma([this] { ++finales; });
    test::ScriptedPrompt prompt;
    w.close();
    EXPECT_EQ(finales, 2);
    EXPECT_TRUE(prompt.shown().empty());
}

// The server stopped under a signed-in program: a toolbar button or a menu entry says so in the
// connection's words ("Documentos" opened nothing without a word, the others refused for want of
// rights); once the server is back the window opens.
TEST_F(MDITOLVEXPrueba, WithTheServerStoppedAToolbarButtonSaysSoAndWorksOnceItIsBack) {
    if (!test::enServidor())
        GTEST_SKIP() << "Necesita el servidor: VELSARIO_TEST_PG no está definida";
    test::ClusterPropio cluster;
    ASSERT_FALSE(cluster.conexion.isEmpty());
    const auto direccion = platform::db::ServerAddress::fromConnectionString(cluster.conexion);
    ASSERT_TRUE(direccion);
    auto& cn = shell::session().cnBaseDatos;
    cn.close();
    ASSERT_TRUE(cn.connectServer(*direccion)) << cn.lastError().toStdString();
    ASSERT_TRUE(cn.buildDatabase("CFDIKESTA", [](platform::db::Connection& b, QString*) {
        return b.exec(
                   "CREATE TABLE USUARIOS (LOGIN varchar(20), p_todo int, p_VISUALIZAR_documentos "
                   "int, "
                   "p_visualizar_series int, p_visualizar_clientes int)") &&
               b.exec("INSERT INTO USUARIOS VALUES ('ADMIN', 1, 1, 1, 1)");
    })) << cn.lastError().toStdString();
    ASSERT_TRUE(cn.open("CFDIKESTA")) << cn.lastError().toStdString();
    shell::session().sUsuario = QStringLiteral("ADMIN");
    QStringList abiertas;
    for (const char* nombre : {"frmDocumentos", "frmfoliacion", "FrmGridTrabajadores"})
        shell::Ventanas::registra(nombre, shell::Ventanas::Tipo::Hija,
                                  [&abiertas, nombre]() -> QWidget* {
                                      abiertas << QString::fromLatin1(nombre);
                                      return nullptr;
                                  });
    MDITOLVEX w;
    test::ScriptedPrompt prompt;
    w.posiciones(8);
    EXPECT_EQ(abiertas, QStringList{"frmDocumentos"});

    ASSERT_TRUE(cluster.detiene());
    for (int i = 0; i < 3; ++i) prompt.answer(platform::Answer::Ok);
    w.posiciones(8);
    w.posiciones(3);
    w.Toolbar1_ButtonMenuClick("Trabajadores");
    EXPECT_EQ(abiertas, QStringList{"frmDocumentos"});
    ASSERT_EQ(prompt.shown().size(), 3u);
    for (const auto& caja : prompt.shown()) {
        EXPECT_TRUE(caja.text.startsWith("No se pudo conectar con el servidor de base de datos "))
            << caja.text.toStdString();
        EXPECT_LE(caja.text.split('\n').size(), 2) << caja.text.toStdString();
        EXPECT_EQ(caja.icon, platform::Icon::Critical);
    }

    ASSERT_TRUE(cluster.reanuda());
    w.posiciones(8);
    EXPECT_EQ(abiertas, (QStringList{"frmDocumentos", "frmDocumentos"}));
    EXPECT_EQ(prompt.shown().size(), 3u) << "nothing more to tell";
    prompt.expectAllAnswered();
    cn.close();
}

}  // namespace
