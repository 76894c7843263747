// The payroll catalogue list windows: what each lists, and the prefix search as the operator
// types.
#include "CatalogosPrueba.h"
#include "catalogs/ConfiguracionCatalogos.h"
#include "catalogs/forms/frmGridCatalogo.h"
#include "support/ScriptedPrompt.h"

namespace pruebacatalogos {
namespace {

using catalogs::Catalogo;

class GridCatalogo : public CatalogosPrueba {
protected:
    // Keeps the opened window in ventana, which conf(), opciones() and busca() all read, so abre
    // must run before any of them.
    frmGridCatalogo* abre(Catalogo c) {
        ventana = frmGridCatalogo::Muestra(c);
        return ventana;
    }
    // Looks the configuration up by the catalogue the open window reports, so every expectation
    // follows the window actually shown.
    const catalogs::ConfiguracionCatalogo& conf() {
        return catalogs::Configuracion(ventana->catalogo());
    }
    QComboBox* opciones() { return control<QComboBox>(ventana, "cmbBuscar"); }
    // Chooses a search option and types into the search box.
    QStringList busca(const QString& opcion, const QString& texto) {
        // An empty option leaves the combo box untouched; an option the box lacks gives findText
        // -1, which clears the selection instead of failing.
        if (!opcion.isEmpty()) opciones()->setCurrentIndex(opciones()->findText(opcion));
        // The keystrokes themselves trigger the search, so the grid is read only after typing.
        escribe(ventana, conf().cajaBusqueda, texto);
        return filas(ventana, conf().grid);
    }
    // The listed rows of the table for a condition, in the grid's shape.
    QStringList esperadas(const QString& donde, const platform::db::Params& p = {}) {
        // Built from the configured column list and table, so expected rows come out in the grid's
        // column order; with donde "CLAVE LIKE '01%'" the text is SELECT, the joined columns,
        // FROM, the table, then WHERE CLAVE LIKE '01%'.
        const QString sql = QStringLiteral("SELECT ") + conf().columnas.join(',') +
                            QStringLiteral(" FROM ") + conf().tabla +
                            (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde);
        return consulta(sql, p);
    }

    // Null until abre sets it.
    frmGridCatalogo* ventana = nullptr;
};

// Walks every configured catalogue and checks name, title, headers and rows against its
// configuration.
TEST_F(GridCatalogo, EachWindowListsItsWholeTableWithItsColumns) {
    for (Catalogo c : catalogs::Catalogos()) {
        abre(c);
        SCOPED_TRACE(str(conf().ventana));
        EXPECT_EQ(ventana->objectName(), conf().ventana);
        EXPECT_EQ(ventana->windowTitle(), conf().titulo);
        EXPECT_EQ(encabezados(ventana, conf().grid), conf().columnas);
        // An empty condition selects the whole table; requiring rows keeps the grid comparison
        // below from passing on two empty lists.
        const QStringList todas = esperadas({});
        EXPECT_FALSE(todas.isEmpty()) << "seeded";
        EXPECT_EQ(filas(ventana, conf().grid), todas);
        // Deductions wait for the operator to pick an option.
        EXPECT_EQ(opciones()->currentIndex(), c == Catalogo::TipoDeduccion ? -1 : 0);
        // The first row is current as soon as the window opens.
        EXPECT_EQ(control<QTableView>(ventana, conf().grid)->currentIndex().row(), 0);
        // Showing a catalogue that is already open hands back the same window.
        EXPECT_EQ(frmGridCatalogo::Muestra(c), ventana) << "one window per catalogue";
        ventana->close();
    }
}

// For Bancos, Clave matches the typed digits as a prefix, while NombreCorto turns the typed "ba"
// into "BA" in the box and matches short names starting with BA whatever their case.
TEST_F(GridCatalogo, SearchIsAPrefixMatchInCapitalsOnTheChosenColumn) {
    abre(Catalogo::Bancos);
    EXPECT_EQ(busca("Clave", "01"), esperadas("CLAVE LIKE '01%'"));
    const QStringList ba = busca("NombreCorto", "ba");
    EXPECT_EQ(texto(ventana, "Text1"), "BA");
    EXPECT_FALSE(ba.isEmpty());
    EXPECT_EQ(ba, esperadas("UPPER(NOMBRECORTO) LIKE 'BA%'"));
    // Choosing another option does not search until the text changes.
    opciones()->setCurrentIndex(opciones()->findText("Nombre"));
    // After the option change the rows are still those of the "ba" search.
    EXPECT_EQ(filas(ventana, "DataGrid1"), ba);
}

// Quote, percent sign and underscore match only themselves: "50%" must find '50% MENOS' but not
// '500 BANCO', "A_" must find 'A_B' but not 'AXB', and "D'A" must neither break the query nor find
// 'DXANGELO'.
TEST_F(GridCatalogo, SearchTextIsTakenLiterally) {
    ejecuta(
        "INSERT INTO BANCOS (CLAVE, NOMBRECORTO, NOMBRE) VALUES ('901', 'D''ANGELO', 'x'), "
        "('902', 'DXANGELO', 'x'), ('903', '50% MENOS', 'x'), ('904', '500 BANCO', 'x'), "
        "('905', 'A_B', 'x'), ('906', 'AXB', 'x')");
    abre(Catalogo::Bancos);
    struct Caso {
        const char* texto;
        QStringList claves;
    };
    const Caso casos[] = {{"D'A", {"901"}}, {"50%", {"903"}}, {"A_", {"905"}}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        QStringList claves;
        // Keeps the second '|'-separated field of each row, which the expected keys show is CLAVE
        // for this window.
        for (const QString& f : busca("NombreCorto", c.texto)) claves << f.section('|', 1, 1);
        EXPECT_EQ(claves, c.claves);
    }
}

TEST_F(GridCatalogo, OptionColumnsFollowTheirWindow) {
    // The incapacity window's "Concepto" searches the description; job risks match the
    // digits of a whole-number key.
    abre(Catalogo::TipoIncapacidad);
    EXPECT_EQ(busca("Concepto", "ENF"), esperadas("UPPER(DESCRIPCION) LIKE 'ENF%'"));
    // Repeating the same search gives the same single row.
    EXPECT_EQ(busca("Concepto", "ENF").size(), 1);
    ventana->close();
    abre(Catalogo::RiesgoPuesto);
    // Job risk keys are whole numbers, so "3" is compared for equality (CLAVE = 3) rather than as
    // a text prefix.
    EXPECT_EQ(busca("Clave", "3"), esperadas("CLAVE = 3"));
}

// The deductions window opens with no option chosen (index -1 in the first test), so typing "00"
// leaves the whole list; once Clave is chosen the prefix search applies.
TEST_F(GridCatalogo, DeductionsIgnoreTypingUntilAnOptionIsChosen) {
    abre(Catalogo::TipoDeduccion);
    const QStringList todas = filas(ventana, "DataGrid1");
    EXPECT_EQ(busca({}, "00"), todas);
    EXPECT_EQ(busca("Clave", "002"), esperadas("CLAVE LIKE '002%'"));
}

// The search narrows the list to one row and the option moves to index 1; activation must reset
// the option to 0 and list every row, while "SUB" stays in the box.
TEST_F(GridCatalogo, ActivationListsEverythingAgainButKeepsTheSearchText) {
    abre(Catalogo::OtrosPagos);
    EXPECT_EQ(busca("Descripcion", "SUB").size(), 1);
    opciones()->setCurrentIndex(1);
    ventana->Form_Activate();
    EXPECT_EQ(texto(ventana, "txtOPago"), "SUB");
    EXPECT_EQ(opciones()->currentIndex(), 0);
    EXPECT_EQ(filas(ventana, "DataGridOPagos"), esperadas({}));
}

// A list that cannot be read says so once: the box's own closing activates the window again,
// and the same failure is not told at each activation (or keystroke) until a list is read.
TEST_F(GridCatalogo, AListThatCannotBeReadIsToldOnceUntilItIsReadAgain) {
    abre(Catalogo::Bancos);
    const auto& cf = conf();
    const auto todas = esperadas({});
    // Asserted, because an empty expectation would make the later grid comparison meaningless.
    ASSERT_FALSE(todas.isEmpty());
    test::ScriptedPrompt prompt;
    // Renaming the table away makes the list query fail while keeping its rows for restoring.
    ejecuta(QStringLiteral("ALTER TABLE ") + cf.tabla + QStringLiteral(" RENAME TO APARTADA"));
    // Only one answer is queued, although the window is activated twice and typed into once.
    prompt.answer(platform::Answer::Ok);
    ventana->Form_Activate();
    ventana->Form_Activate();
    escribe(ventana, cf.cajaBusqueda, "0");
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(prompt.last().text.startsWith("No se pudo consultar el catálogo: "))
        << str(prompt.last().text);
    EXPECT_EQ(prompt.last().icon, platform::Icon::Critical);

    // Restoring the name and activating reads the list again, which re-arms the message for the
    // next failure.
    ejecuta(QStringLiteral("ALTER TABLE APARTADA RENAME TO ") + cf.tabla);
    ventana->Form_Activate();
    EXPECT_EQ(filas(ventana, cf.grid), todas);
    ejecuta(QStringLiteral("ALTER TABLE ") + cf.tabla + QStringLiteral(" RENAME TO APARTADA"));
    prompt.answer(platform::Answer::Ok);
    ventana->Form_Activate();
    EXPECT_EQ(prompt.shown().size(), 2u) << "told again once a list was read in between";
    // Puts the table's name back before closing the window.
    ejecuta(QStringLiteral("ALTER TABLE APARTADA RENAME TO ") + cf.tabla);
    prompt.expectAllAnswered();
    ventana->close();
}

// Every catalogue is emptied, then Modify and Delete are pressed; windows with a
// tituloSinRegistros show exactly one box, for Modify, under that title, and the rest show none.
TEST_F(GridCatalogo, ModifyOnAnEmptyListSaysSoOrDoesNothing) {
    for (Catalogo c : catalogs::Catalogos()) {
        const auto& cf = catalogs::Configuracion(c);
        SCOPED_TRACE(str(cf.ventana));
        ejecuta(QStringLiteral("DELETE FROM ") + cf.tabla);
        abre(c);
        test::ScriptedPrompt prompt;
        // An answer is queued only where a box is expected.
        if (!cf.tituloSinRegistros.isEmpty()) prompt.answer(platform::Answer::Ok);
        pulsa(ventana, "cmdModificar");
        pulsa(ventana, "cmdEliminar");
        if (cf.tituloSinRegistros.isEmpty()) {
            EXPECT_TRUE(prompt.shown().empty());
        } else {
            ASSERT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(prompt.last().text, "No existen Registros que Modificar");
            EXPECT_EQ(prompt.last().title, cf.tituloSinRegistros);
        }
        ventana->close();
    }
}

// Pressing Command1 on the perception types window must close it and delete it.
TEST_F(GridCatalogo, TypeWindowsCloseWithEscape) {
    abre(Catalogo::TipoPercepcion);
    QPointer<frmGridCatalogo> p(ventana);
    pulsa(ventana, "Command1");
    // Deletion is deferred, so the pending delete events are run before checking that the guarded
    // pointer went null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
}

}  // namespace
}  // namespace pruebacatalogos
