// Payroll periods and tax tariffs: folios per series and branch, adding and deleting through the
// list windows, and the dialogs' checks.
#include <QDateEdit>
#include <QPointer>

#include "CatalogosPrueba.h"
#include "catalogs/PeriodosTarifas.h"
#include "catalogs/forms/frmGridFoliado.h"
#include "support/ScriptedPrompt.h"

namespace pruebacatalogos {
namespace {

using catalogs::TablaFoliada;

// Title expected on the warning box shown when adding while no approval is active for the series.
const QString kAviso = QStringLiteral("TOLVEXCFDI (validando folios)");

// New rows take SUCURSAL and SERIE from the branch row created in SetUp ('MATRIZ', series 'A'), as
// the expected rows show.
class PeriodosTarifas : public CatalogosPrueba {
protected:
    // The base SetUp runs first so the tables exist before the branch is inserted.
    void SetUp() override {
        CatalogosPrueba::SetUp();
        ejecuta("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES ('MATRIZ', 'A')");
    }
    // lista is a guarded pointer, so it becomes null if the window deletes itself.
    frmGridFoliado* abre(TablaFoliada t) {
        lista = frmGridFoliado::Muestra(t);
        return lista;
    }
    void fecha(QWidget* d, const QString& nombre, const QDate& dia) {
        control<QDateEdit>(d, nombre)->setDate(dia);
    }
    // Adds a period through the list, answering the approval warning when one is due.
    void agregaPeriodo(const QString& tipo, bool aviso = true) {
        test::ScriptedPrompt prompt;
        // The warning is the first box of an add, and answering it lets the dialog open.
        if (aviso) prompt.answer(platform::Answer::Ok);
        // The fields are typed in lower case and stored in upper case ("semanal" becomes SEMANAL).
        prompt.onModal([&](QWidget* d) {
            escribe(d, "txtTipo", tipo);
            escribe(d, "TxtTipoNomi", "ordinaria");
            fecha(d, "DTPInEje", QDate(2025, 1, 1));
            fecha(d, "DTPFiEje", QDate(2025, 12, 31));
            fecha(d, "DTPPerIni", QDate(2025, 6, 1));
            fecha(d, "DTPPerFin", QDate(2025, 6, 15));
            escribe(d, "TDBDBase", "15");
            escribe(d, "TDBAsueto", "1");
            pulsa(d, "cmdAceptar");
            return 1;
        });
        pulsa(lista, "cmdAgregar");
        if (aviso) {
            // Asserted so that an empty list is never indexed below.
            ASSERT_FALSE(prompt.shown().empty());
            EXPECT_EQ(prompt.shown()[0].title, kAviso);
        }
    }
    // Updates every branch row; with the single branch of SetUp this sets the series new rows
    // take.
    void serieDeLaSucursal(const QString& serie) {
        ejecuta("UPDATE SUCURSALES SET SERIEFACTURA = ?", {serie});
    }

    QPointer<frmGridFoliado> lista;
};

// traefolio gives the highest FOLIO for the series and branch plus one, or 1 when there is none:
// A/MATRIZ has 1 and 4, giving 5; B/MATRIZ has 7, giving 8; A/NORTE has 9, giving 10; C has none,
// giving 1; empty series and branch match the NULL row 3, giving 4.
TEST_F(PeriodosTarifas, FolioCountsPerSeriesAndBranch) {
    ejecuta(
        "INSERT INTO PERIODOS (SUCURSAL, SERIE, FOLIO) VALUES ('MATRIZ', 'A', 1), "
        "('MATRIZ', 'A', 4), ('NORTE', 'A', 9), ('MATRIZ', 'B', 7), (NULL, NULL, 3)");
    struct Caso {
        const char* serie;
        const char* sucursal;
        int folio;
    };
    const Caso casos[] = {{"A", "MATRIZ", 5},
                          {"B", "MATRIZ", 8},
                          {"A", "NORTE", 10},
                          {"C", "MATRIZ", 1},
                          {"", "", 4}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.serie) + "/" + c.sucursal);
        EXPECT_EQ(catalogs::traefolio(cn(), TablaFoliada::Periodos, c.serie, c.sucursal), c.folio);
    }
    // Tarifas holds no rows here, so its first folio is 1 whatever PERIODOS contains.
    EXPECT_EQ(catalogs::traefolio(cn(), TablaFoliada::Tarifas, "A", "MATRIZ"), 1)
        << "each table numbers its own rows";
}

TEST_F(PeriodosTarifas, PeriodsAreNumberedPerSeriesAndDeletingOneLeavesTheOtherSeries) {
    abre(TablaFoliada::Periodos);
    agregaPeriodo("semanal");
    agregaPeriodo("quincenal");
    // Switching the branch to series B restarts numbering at 1 for that series.
    serieDeLaSucursal("B");
    agregaPeriodo("mensual");
    EXPECT_EQ(
        consulta("SELECT SUCURSAL, SERIE, FOLIO, TIPO, INICIOEJERCICIO, FINEJERCICIO, "
                 "TIPONOMINA, PERIODOINICIAL, PERIODOFINAL, DIASBASE, ASUETOS FROM PERIODOS"),
        (QStringList{
            "MATRIZ|A|1|SEMANAL|2025-01-01|2025-12-31|ORDINARIA|2025-06-01|2025-06-15|15|1",
            "MATRIZ|A|2|QUINCENAL|2025-01-01|2025-12-31|ORDINARIA|2025-06-01|2025-06-15|15|1",
            "MATRIZ|B|1|MENSUAL|2025-01-01|2025-12-31|ORDINARIA|2025-06-01|2025-06-15|15|1"}));
    EXPECT_EQ(filas(lista, "DataGrid1").size(), 3);
    EXPECT_EQ(encabezados(lista, "DataGrid1").first(), "FOLIO");
    EXPECT_FALSE(encabezados(lista, "DataGrid1").contains("SERIE")) << "kept out of sight";

    // The first row is series A, folio 1.
    test::ScriptedPrompt prompt;
    // Starts true and is ANDed over each field, so a single enabled field makes it false.
    bool bloqueados = true;
    prompt.onModal([&](QWidget* d) {
        for (const char* c : {"TDBNID", "txtTipo", "DTPInEje", "DTPFiEje", "TxtTipoNomi",
                              "DTPPerIni", "DTPPerFin", "TDBDBase", "TDBAsueto"})
            bloqueados = bloqueados && !control(d, c)->isEnabled();
        EXPECT_EQ(texto(d, "txtTipo"), "SEMANAL");
        pulsa(d, "cmdAceptar");
        return 1;
    });
    // Delete opens the dialog on the current row with its fields locked, and Aceptar confirms.
    pulsa(lista, "cmdEliminar");
    EXPECT_TRUE(bloqueados);
    // Only A/1 is gone; A/2 and B/1 keep their folios, with no renumbering.
    EXPECT_EQ(consulta("SELECT SERIE, FOLIO FROM PERIODOS"), (QStringList{"A|2", "B|1"}));
    EXPECT_EQ(filas(lista, "DataGrid1").size(), 2);
}

// After an active approval for series A in 2025 is inserted, the second add shows no warning and
// no answer is queued, yet it still receives folio 2.
TEST_F(PeriodosTarifas, AnActiveApprovalSilencesTheWarningAndFoliosAreNumberedAnyway) {
    abre(TablaFoliada::Periodos);
    agregaPeriodo("uno");
    ejecuta(
        "INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, ACTIVO) VALUES ('A', 2025, '1', 1)");
    agregaPeriodo("dos", false);
    EXPECT_EQ(consulta("SELECT FOLIO FROM PERIODOS ORDER BY FOLIO"), (QStringList{"1", "2"}));
}

// With no branch rows the period is stored with empty branch and series ("||1"); a branch with
// series Z9 is then added, and the warning must name Z9.
TEST_F(PeriodosTarifas, WarningNamesTheSeriesAndWithoutBranchesTheRowIsStoredEmpty) {
    ejecuta("DELETE FROM SUCURSALES");
    abre(TablaFoliada::Periodos);
    agregaPeriodo("x");
    EXPECT_EQ(consulta("SELECT SUCURSAL, SERIE, FOLIO FROM PERIODOS"), QStringList{"||1"});
    serieDeLaSucursal("A");
    ejecuta("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES ('MATRIZ', 'Z9')");
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    // Salir closes the dialog without writing a row.
    prompt.onModal([](QWidget* d) {
        pulsa(d, "CmdSalir");
        return 0;
    });
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(prompt.shown()[0].text,
              "No hay folios de la Serie:\" Z9 , Ingrese nuevos Folios en Foliacion por favor.");
    EXPECT_EQ(cuenta("PERIODOS"), 1) << "Salir writes nothing";
}

// A start after the end is refused with a box and focus on DTPPerIni; equal dates are accepted.
TEST_F(PeriodosTarifas, PeriodDatesMustNotRunBackwards) {
    abre(TablaFoliada::Periodos);
    struct Caso {
        QDate inicio, fin;
        bool rechazada;
    };
    const Caso casos[] = {{QDate(2025, 6, 2), QDate(2025, 6, 1), true},
                          {QDate(2025, 6, 1), QDate(2025, 6, 1), false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(str(c.inicio.toString()));
        ejecuta("DELETE FROM PERIODOS");
        test::ScriptedPrompt prompt;
        // This answer is for the folio warning; the date error needs the second one queued below.
        prompt.answer(platform::Answer::Ok);
        QString foco;
        prompt.onModal([&](QWidget* d) {
            escribe(d, "txtTipo", "semanal");
            escribe(d, "TxtTipoNomi", "o");
            fecha(d, "DTPPerIni", c.inicio);
            fecha(d, "DTPPerFin", c.fin);
            pulsa(d, "cmdAceptar");
            // Focus is read only while the dialog stays open, which happens only on refusal.
            if (d->isVisible() && d->focusWidget()) foco = d->focusWidget()->objectName();
            // Salir dismisses a dialog that is still open so the modal call can return.
            if (d->isVisible()) pulsa(d, "CmdSalir");
            return 0;
        });
        if (c.rechazada) prompt.answer(platform::Answer::Ok);
        pulsa(lista, "cmdAgregar");
        EXPECT_EQ(cuenta("PERIODOS"), c.rechazada ? 0 : 1);
        if (c.rechazada) {
            EXPECT_EQ(prompt.last().text, "La fecha Inicial no debe ser mayor a la final");
            EXPECT_EQ(foco, "DTPPerIni");
        }
    }
}

// The five refused cases write nothing, so only the last case leaves a row in TARIFAS.
TEST_F(PeriodosTarifas, TariffLimitsMustBeGivenAboveZeroAndItsTypeIsRequired) {
    abre(TablaFoliada::Tarifas);
    struct Caso {
        const char* inferior;
        const char* superior;
        const char* tipo;
        const char* mensaje;  // nullptr: saved
        // Field expected to be painted yellow and given focus after the refusal.
        const char* pintada;
    };
    // Zero, negative or blank limits are refused with one message that points at the offending
    // field, and the lower limit is checked first, so two blanks mark TDBLIn; an empty type is
    // refused; the last case is saved.
    const Caso casos[] = {
        {"0", "100", "MENSUAL", "Debe ingresar algun dígito", "TDBLIn"},
        {"10", "-1", "MENSUAL", "Debe ingresar algun dígito", "TDBLSup"},
        {"", "", "MENSUAL", "Debe ingresar algun dígito", "TDBLIn"},
        {"10", "", "MENSUAL", "Debe ingresar algun dígito", "TDBLSup"},
        {"10", "100", "", "El campo TipoTarifa es requerido", "txTipoTarifa"},
        {"0.01", "100.5", "mensual", nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        bool pintada = false;
        prompt.onModal([&](QWidget* d) {
            escribe(d, "TDBLIn", c.inferior);
            escribe(d, "TDBLSup", c.superior);
            escribe(d, "TDBCFija", "0");
            escribe(d, "TDBPor", "10.88");
            escribe(d, "txTipoTarifa", c.tipo);
            pulsa(d, "cmdAceptar");
            if (c.pintada)
                pintada = amarilla(d, c.pintada) && d->focusWidget() == control(d, c.pintada);
            if (d->isVisible()) pulsa(d, "CmdSalir");
            return 0;
        });
        if (c.mensaje) prompt.answer(platform::Answer::Ok);
        pulsa(lista, "cmdAgregar");
        if (c.mensaje) {
            EXPECT_EQ(prompt.last().text, QString::fromUtf8(c.mensaje));
            EXPECT_TRUE(pintada);
            EXPECT_EQ(cuenta("TARIFAS"), 0);
        }
    }
    // The saved row takes branch MATRIZ, series A and folio 1, keeps the decimals, stores SUBSIDIO
    // as 0 and the type in upper case.
    EXPECT_EQ(
        consultaDe("TARIFAS",
                   "SELECT SUCURSAL, SERIE, FOLIO, LIMITEINFERIOR, LIMITESUPERIOR, CUOTAFIJA, "
                   "PORCENTAJE, SUBSIDIO, TIPOTARIFA FROM TARIFAS"),
        QStringList{"MATRIZ|A|1|0.01|100.5|0|10.88|0|MENSUAL"});
}

// Both rows have folio 1, so deleting the current B row must leave the A row; the first pass
// presses Salir and keeps it, the second presses Aceptar.
TEST_F(PeriodosTarifas, TariffDeleteRemovesOnlyItsSeriesRowAndSalirKeepsIt) {
    ejecuta(
        "INSERT INTO TARIFAS (SUCURSAL, SERIE, FOLIO, LIMITEINFERIOR, LIMITESUPERIOR, TIPOTARIFA) "
        "VALUES ('MATRIZ', 'B', 1, 5, 50, 'B1'), ('MATRIZ', 'A', 1, 1, 10, 'A1')");
    abre(TablaFoliada::Tarifas);
    for (const char* boton : {"CmdSalir", "cmdAceptar"}) {
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* d) {
            EXPECT_EQ(texto(d, "txTipoTarifa"), "B1");
            EXPECT_EQ(texto(d, "TDBLSup"), "50");
            // In the delete dialog TDBSub is disabled while Aceptar stays enabled.
            EXPECT_FALSE(control(d, "TDBSub")->isEnabled());
            EXPECT_TRUE(control(d, "cmdAceptar")->isEnabled());
            pulsa(d, boton);
            return 1;
        });
        pulsa(lista, "cmdEliminar");
    }
    EXPECT_EQ(consulta("SELECT SERIE, FOLIO, TIPOTARIFA FROM TARIFAS"), QStringList{"A|1|A1"});
}

TEST_F(PeriodosTarifas, DeleteOnAnEmptyListOpensNothingAndTextsKeepToTheirColumns) {
    abre(TablaFoliada::Tarifas);
    {
        test::ScriptedPrompt prompt;
        // With no tariffs, Delete opens neither a dialog nor a box.
        pulsa(lista, "cmdEliminar");
        EXPECT_TRUE(prompt.shown().empty());
    }
    lista->close();
    abre(TablaFoliada::Periodos);
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok);
    int tipo = 0, nomina = 0;
    prompt.onModal([&](QWidget* d) {
        // The boxes cut input at 50 and 100 characters, so typing 80 and 150 leaves 50 and 100,
        // and the stored TIPONOMINA is 100 long.
        escribe(d, "txtTipo", QString(80, 'T'));
        escribe(d, "TxtTipoNomi", QString(150, 'n'));
        tipo = texto(d, "txtTipo").size();
        nomina = texto(d, "TxtTipoNomi").size();
        pulsa(d, "cmdAceptar");
        return 1;
    });
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(tipo, 50);
    EXPECT_EQ(nomina, 100);
    EXPECT_EQ(consulta("SELECT length(TIPONOMINA) FROM PERIODOS"), QStringList{"100"});
}

}  // namespace
}  // namespace pruebacatalogos
