// Tests of the toolbar's and the menus' dispatch under the signed-in user's rights, read again
// from USUARIOS at every click.
#include <gtest/gtest.h>

#include <QAction>
#include <QMap>

#include "SesionPrueba.h"
#include "shell/CargaPermisosUsuario.h"
#include "shell/Session.h"
#include "shell/forms/MDITOLVEX.h"
#include "support/ScriptedPrompt.h"

namespace {

// Tests that each toolbar button and menu entry of MDITOLVEX either opens its window, refuses with
// a message, or does nothing, depending on the permission flags stored for the login in USUARIOS.
// SetUp rebuilds USUARIOS and registers a stub factory for every window the dispatch may ask for.
// Each stub records the window's name instead of building it. `usuario` inserts rows, and
// `comprueba` sets the session login and runs clicks through `clic`. `clic` turns each click into
// one comparable string: kRechazo when a message box was shown, otherwise the names of the windows
// requested.
const QString kRechazo = QStringLiteral("rechazo");

// A click: a toolbar button by index, or a menu entry by its text.
struct Clic {
    int boton = 0;
    const char* entrada = nullptr;
};

class PermisosToolbar : public sesionprueba::SesionPrueba {
protected:
    void SetUp() override {
        SesionPrueba::SetUp();
        // Nullable flags, so that a Null can be stored as older tables held them.
        QStringList columnas = {"id INTEGER PRIMARY KEY AUTOINCREMENT", "login varchar(20)",
                                "password varchar(128)", "nombre varchar(200)", "Activado int"};
        // Every permission column from ColumnasPermisos is added, so a row written by `usuario`
        // can set any of them.
        for (const QString& c : shell::ColumnasPermisos()) columnas << c + " int NULL";
        // On the session's own connection: Qt's SQLite driver overruns its row buffer when a
        // SELECT * meets a table that another connection has changed since.
        auto& cn = shell::session().cnBaseDatos;
        ASSERT_TRUE(cn.exec("DROP TABLE USUARIOS")) << cn.lastError().toStdString();
        ASSERT_TRUE(cn.exec("CREATE TABLE USUARIOS (" + columnas.join(", ") + ")"))
            << cn.lastError().toStdString();
        // The rows written by `usuario` and `ejecuta` go to this same database name.
        shell::session().sBaseDatosEmpresa = "CFDIKESTA";
        ventana = std::make_unique<MDITOLVEX>();
        // Every window the dispatch may open records that it was asked for.
        for (const char* nombre : {"frmEmpresasuc",
                                   "frmAltaAtebNuevoContribuyente",
                                   "frmfoliacion",
                                   "FrmNomina",
                                   "frmDocumentos",
                                   "frmReporteNomina",
                                   "brwusuarios",
                                   "FrmRespaldoTolvex",
                                   "frmAbout",
                                   "FrmGridTrabajadores",
                                   "frmGridRegimenDeContratacion",
                                   "frmGridBancos",
                                   "frmGridRiesgoPuesto",
                                   "frmGridTipoPercepcion",
                                   "frmGridTipoDeduccion",
                                   "frmGridTipoIncapacidad",
                                   "frmGridOtrosPagos",
                                   "frmGridPeriodos",
                                   "frmGridTarifa",
                                   "frmImportacionDatos",
                                   "frmImportaCatalogos40",
                                   "frmImportacionCatNomina",
                                   "frmMigracion33",
                                   "frmGridUsuariosPac",
                                   "frmDescargas"}) {
            const QString n = QLatin1String(nombre);
            // The factory returns nullptr, so no widget is built; only the name appended to
            // `abiertas` shows that the dispatch reached this window.
            shell::Ventanas::registra(n, shell::Ventanas::Tipo::Hija, [this, n]() -> QWidget* {
                abiertas << n;
                return nullptr;
            });
        }
    }
    void TearDown() override {
        // The window is destroyed before the base fixture's TearDown, the reverse of the order
        // SetUp built them in.
        ventana.reset();
        SesionPrueba::TearDown();
    }

    // A user with every flag 0 but those given; an invalid value stores a Null.
    void usuario(const QString& login, const QMap<QString, QVariant>& flags) {
        QStringList columnas = {"login", "Activado"};
        // Activado is always 1, so these tests vary only the permission flags.
        platform::db::Params valores = {login, 1};
        for (const QString& c : shell::ColumnasPermisos()) {
            columnas << c;
            // A flag not named in `flags` is stored as 0, so a user holds only the rights the test
            // gives.
            valores.emplace_back(flags.contains(c) ? flags.value(c) : QVariant(0));
        }
        QStringList marcas;
        // One placeholder per column, the two fixed ones plus one per permission column, so the
        // counts always match `valores`.
        for (qsizetype i = 0; i < columnas.size(); ++i) marcas << "?";
        ejecuta(
            "CFDIKESTA",
            "INSERT INTO USUARIOS (" + columnas.join(", ") + ") VALUES (" + marcas.join(", ") + ")",
            valores);
    }

    // What the click did: the window asked for, the refusal, or "" for nothing.
    QString clic(const Clic& c, bool rechazoEsperado) {
        // Cleared first so only windows requested by this click are reported.
        abiertas.clear();
        test::ScriptedPrompt prompt;
        // An Ok is scripted only when a refusal is expected, to answer the refusal message box.
        if (rechazoEsperado) prompt.answer(platform::Answer::Ok);
        if (c.entrada)
            ventana->Toolbar1_ButtonMenuClick(QString::fromUtf8(c.entrada));
        else
            ventana->boton(c.boton)->trigger();
        // Any shown message counts as a refusal, and its text, title and icon are checked before
        // kRechazo is returned.
        if (!prompt.shown().empty()) {
            const auto m = prompt.last();
            EXPECT_EQ(m.text, shell::session().sUsuario + " no tiene permisos para este modulo");
            EXPECT_EQ(m.title, "VELSARIO");
            EXPECT_EQ(m.icon, platform::Icon::Information);
            return kRechazo;
        }
        // Comma-joined names, for example "frmDocumentos" for one window, or "" when nothing was
        // requested.
        return abiertas.join(',');
    }

    // Runs each click with its expected outcome.
    void comprueba(const QString& login, const std::vector<std::pair<Clic, QString>>& casos) {
        // Switches the login that the dispatch reads rights for; the row itself must already
        // exist.
        shell::session().sUsuario = login;
        for (const auto& [c, esperado] : casos) {
            // Labels each failure with the login and the entry text or button index, for example
            // "DOCS 10".
            SCOPED_TRACE((login + " " +
                          (c.entrada ? QString::fromUtf8(c.entrada) : QString::number(c.boton)))
                             .toStdString());
            // A refusal is expected exactly when the expected outcome is kRechazo.
            EXPECT_EQ(clic(c, esperado == kRechazo), esperado);
        }
    }

    std::unique_ptr<MDITOLVEX> ventana;
    // Filled by the stub factories and reset by each `clic`.
    QStringList abiertas;
};

TEST_F(PermisosToolbar, TheAllRightsFlagAloneOpensEveryWindowOfBothTables) {
    usuario("TODO", {{"p_todo", 1}});
    comprueba("TODO", {
                          {{1}, "frmEmpresasuc"},
                          {{2}, "frmAltaAtebNuevoContribuyente"},
                          {{3}, "frmfoliacion"},
                          {{5}, "FrmNomina"},
                          {{8}, "frmDocumentos"},
                          {{10}, "frmReporteNomina"},
                          {{11}, "brwusuarios"},
                          {{12}, "FrmRespaldoTolvex"},
                          {{15}, "frmAbout"},
                          {{4}, ""},
                          {{13}, ""},
                          {{0, "Trabajadores"}, "FrmGridTrabajadores"},
                          {{0, "Regimen Contratacion"}, "frmGridRegimenDeContratacion"},
                          {{0, "Bancos"}, "frmGridBancos"},
                          {{0, "Riesgo Puesto"}, "frmGridRiesgoPuesto"},
                          {{0, "TipoPercepcion"}, "frmGridTipoPercepcion"},
                          {{0, "TipoDeduccion"}, "frmGridTipoDeduccion"},
                          {{0, "TipoIncapacidad"}, "frmGridTipoIncapacidad"},
                          {{0, "TipoOtrosPagos"}, "frmGridOtrosPagos"},
                          {{0, "Periodos"}, "frmGridPeriodos"},
                          {{0, "Tarifas"}, "frmGridTarifa"},
                          {{0, "ImportacionExcel"}, "frmImportacionDatos"},
                          {{0, "ImportacionMasiva"}, ""},
                          {{0, "Importación Catálogos 4.0"}, "frmImportaCatalogos40"},
                          {{0, "Importación Catálogos Nómina"}, "frmImportacionCatNomina"},
                          {{0, "Migración a 3.3"}, "frmMigracion33"},
                          {{0, "Usuarios PAC"}, "frmGridUsuariosPac"},
                          {{0, "Descargas"}, "frmDescargas"},
                      });
}

TEST_F(PermisosToolbar, OneRightAloneOpensOnlyWhatItGuards) {
    usuario("DOCS", {{"p_VISUALIZAR_documentos", 1}});
    comprueba("DOCS", {
                          {{8}, "frmDocumentos"},
                          {{0, "TipoPercepcion"}, "frmGridTipoPercepcion"},
                          {{0, "ImportacionExcel"}, "frmImportacionDatos"},
                          {{0, "TipoOtrosPagos"}, kRechazo},
                          {{0, "Migración a 3.3"}, kRechazo},
                          {{0, "Usuarios PAC"}, kRechazo},
                          {{0, "Trabajadores"}, kRechazo},
                          {{10}, kRechazo},
                          {{1}, kRechazo},
                      });
}

TEST_F(PermisosToolbar, WithoutRightsOnlyTheOpenWindowsOpenAndDocumentosStaysSilent) {
    usuario("NADA", {});
    comprueba("NADA", {
                          {{8}, ""},
                          {{10}, kRechazo},
                          {{3}, kRechazo},
                          {{0, "Importación Catálogos 4.0"}, kRechazo},
                          {{2}, "frmAltaAtebNuevoContribuyente"},
                          {{15}, "frmAbout"},
                          {{0, "Descargas"}, "frmDescargas"},
                          {{0, "Otra entrada"}, ""},
                      });
}

TEST_F(PermisosToolbar, OnlyTheValueOneGrantsARight) {
    const std::pair<const char*, QVariant> valores[] = {
        {"DOS", 2}, {"MENOSUNO", -1}, {"NULO", QVariant()}, {"UNO", 1}};
    for (const auto& [login, valor] : valores) {
        // p_todo takes the same value except for UNO, where it is 0, so that case grants only
        // through p_reportes; for example DOS stores 2 in both columns and is still refused.
        usuario(login, {{"p_reportes", valor}, {"p_todo", valor == QVariant(1) ? 0 : valor}});
        comprueba(login, {{{10}, valor == QVariant(1) ? "frmReporteNomina" : kRechazo}});
    }
}

TEST_F(PermisosToolbar, RightsAreReadAgainAtEveryClickByTheBoundLogin) {
    usuario("D'ANGELO", {{"p_reportes", 1}});
    usuario("OTRO", {{"p_todo", 1}});
    comprueba("D'ANGELO", {{{10}, "frmReporteNomina"}, {{11}, kRechazo}});
    // The flag is changed with no new login, and the next click sees it, so rights are not cached
    // from an earlier click.
    ejecuta("CFDIKESTA", "UPDATE USUARIOS SET p_reportes = 0 WHERE login = ?", {"D'ANGELO"});
    comprueba("D'ANGELO", {{{10}, kRechazo}});
    ejecuta("CFDIKESTA", "UPDATE USUARIOS SET p_visualizar_usuarios = 1 WHERE login = ?",
            {"D'ANGELO"});
    comprueba("D'ANGELO", {{{11}, "brwusuarios"}});
    // A login deleted during the session holds no right at all.
    ejecuta("CFDIKESTA", "DELETE FROM USUARIOS WHERE login = ?", {"D'ANGELO"});
    // Button 2 still opens after the row is deleted, since it needs no right.
    comprueba("D'ANGELO", {{{11}, kRechazo}, {{2}, "frmAltaAtebNuevoContribuyente"}});
    // The quotes in this login match no row, so it holds no right; the login is compared as a
    // value, not as SQL text.
    comprueba("D' OR '1'='1", {{{11}, kRechazo}});
}

}  // namespace
