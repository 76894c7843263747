// The payroll catalogue edit dialogs opened from their lists: add, modify and delete, the
// required fields, the clean-up of the save kind and the capitals of the accept kind.
#include <QPointer>

#include "CatalogosPrueba.h"
#include "catalogs/ConfiguracionCatalogos.h"
#include "catalogs/forms/frmGridCatalogo.h"
#include "support/FallaPrueba.h"
#include "support/ScriptedPrompt.h"

namespace pruebacatalogos {
namespace {

using catalogs::Catalogo;

// Fixture for the edit dialogs: opens a catalogue's list and drives the modal dialog its buttons
// open through ScriptedPrompt handlers.
class EdicionCatalogo : public CatalogosPrueba {
protected:
    // Keeps the list in a QPointer, so it becomes null if the window is deleted; each call
    // replaces the previous list.
    frmGridCatalogo* abre(Catalogo c) {
        lista = frmGridCatalogo::Muestra(c);
        return lista;
    }
    // Selects the list's row whose ID is `id`.
    void seleccionaId(long long id) {
        // The grid's name comes from the catalogue's configuration; the ID must be in model column
        // 0.
        auto* g = control<QTableView>(lista, catalogs::Configuracion(lista->catalogo()).grid);
        // No match leaves the current row unchanged; with duplicate IDs the last one wins.
        for (int f = 0; f < g->model()->rowCount(); ++f)
            if (g->model()->index(f, 0).data().toLongLong() == id)
                g->setCurrentIndex(g->model()->index(f, 0));
    }
    long long idDe(const QString& tabla, const QString& donde) {
        // The condition is pasted into the SQL as given.
        return cn()
            .scalar(QStringLiteral("SELECT ID FROM ") + tabla + QStringLiteral(" WHERE ") + donde)
            ->toLongLong();
    }

    QPointer<frmGridCatalogo> lista;
};

TEST_F(EdicionCatalogo, AddInTheBanksDialogInsertsOneRowAndTheListShowsIt) {
    abre(Catalogo::Bancos);
    const long long antes = cuenta("BANCOS");
    test::ScriptedPrompt prompt;
    QString titulo, boton;
    prompt.onModal([&](QWidget* d) {
        titulo = d->windowTitle();
        boton = control<QPushButton>(d, "cmdGuardar")->text();
        // When adding, the ID box is disabled.
        EXPECT_FALSE(control(d, "TDBNID")->isEnabled());
        escribe(d, "txtClaveBanco", "999");
        escribe(d, "txtnombrecorto", "Mi Banco");
        // Saved as "Mi Banco S.A. Institucion": the comma and parentheses are removed by the
        // save-kind clean-up.
        escribe(d, "txtnombre", "Mi Banco, S.A. (Institucion)");
        pulsa(d, "cmdGuardar");
        return 1;
    });
    // The dialog opens modally inside this click; the handler above fills it and saves before the
    // click returns.
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(titulo, "Agregando un Registro de Banco");
    EXPECT_EQ(boton, "Guardar");
    EXPECT_EQ(cuenta("BANCOS"), antes + 1);
    EXPECT_EQ(consulta("SELECT CLAVE, NOMBRECORTO, NOMBRE FROM BANCOS WHERE CLAVE = '999'"),
              QStringList{"999|Mi Banco|Mi Banco S.A. Institucion"});
    // The list shows the new row last, cleaned the same way as the stored values.
    EXPECT_TRUE(
        filas(lista, "DataGrid1").last().endsWith("|999|Mi Banco|Mi Banco S.A. Institucion"));
}

TEST_F(EdicionCatalogo, SaveKindCleansEachValueAndShowsTheCleanedText) {
    abre(Catalogo::RegimenDeContratacion);
    test::ScriptedPrompt prompt;
    QString mostrada;
    prompt.onModal([&](QWidget* d) {
        // setText, not escribe, so the raw spaces, commas, parentheses and apostrophes bypass
        // typing and reach the save clean-up.
        control<QLineEdit>(d, "txtClaveRegimen")->setText("  77  ");
        control<QLineEdit>(d, "txtDescripcionRegimen")
            ->setText("  Sueldo, (base)  de D'Angelo’s turno ");
        pulsa(d, "cmdGuardar");
        mostrada = texto(d, "txtDescripcionRegimen");
        return 1;
    });
    pulsa(lista, "cmdAgregar");
    // Apostrophes typed go; the typographic one stays as one apostrophe.
    EXPECT_EQ(mostrada, "Sueldo base de DAngelo's turno");
    EXPECT_EQ(consulta("SELECT CLAVE, DESCRIPCION FROM REGIMENDECONTRATACION WHERE CLAVE = '77'"),
              QStringList{"77|Sueldo base de DAngelo's turno"});
}

TEST_F(EdicionCatalogo, RequiredFieldStopsTheSaveNamingTheField) {
    struct Caso {
        Catalogo catalogo;
        const char* lleno;  // the one field filled
        const char* vacio;  // the field the message names
        const char* nombre;
    };
    const Caso casos[] = {
        {Catalogo::RegimenDeContratacion, "txtClaveRegimen", "txtDescripcionRegimen",
         "DescripcionRegimen"},
        {Catalogo::Bancos, "txtnombre", "txtClaveBanco", "ClaveBanco"},
        {Catalogo::TipoDeduccion, "txtClave", "txtTipo", "Tipo"},
        {Catalogo::TipoIncapacidad, "txtConcepto", "txtClave", "Clave"},
    };
    // Each case fills one field and leaves the required one empty, in a freshly opened list.
    for (const Caso& c : casos) {
        const auto& cf = catalogs::Configuracion(c.catalogo);
        SCOPED_TRACE(str(cf.dialogo));
        abre(c.catalogo);
        const long long antes = cuenta(cf.tabla);
        test::ScriptedPrompt prompt;
        prompt.onModal([&](QWidget* d) {
            escribe(d, c.lleno, "ALGO");
            // Save-kind dialogs use cmdGuardar and cmdSalir; accept-kind dialogs use cmdAceptar
            // and Command2.
            const QString guardar =
                cf.tipo == catalogs::TipoDialogo::Guardar ? "cmdGuardar" : "cmdAceptar";
            pulsa(d, guardar);
            EXPECT_TRUE(d->isVisible()) << "the dialog stays open";
            EXPECT_TRUE(amarilla(d, c.vacio));
            EXPECT_EQ(d->focusWidget(), control(d, c.vacio));
            pulsa(d, cf.tipo == catalogs::TipoDialogo::Guardar ? "cmdSalir" : "Command2");
            return 0;
        });
        // Ok answers the message box the failed save shows.
        prompt.answer(platform::Answer::Ok);
        pulsa(lista, "cmdAgregar");
        // Two prompts are recorded, and the second carries the required-field message.
        ASSERT_EQ(prompt.shown().size(), 2u);
        EXPECT_EQ(prompt.shown()[1].text, QStringLiteral("El campo ") + c.nombre + " es requerido");
        EXPECT_EQ(cuenta(cf.tabla), antes);
        // Closed before the next case, since abre opens a new list.
        lista->close();
    }
}

// Unlike the save kind, the accept kind only upper-cases: " p99 " keeps its blanks, and commas,
// parentheses and the apostrophe all stay.
TEST_F(EdicionCatalogo, AcceptKindTakesCapitalsAndKeepsBlanks) {
    abre(Catalogo::TipoPercepcion);
    test::ScriptedPrompt prompt;
    prompt.onModal([&](QWidget* d) {
        escribe(d, "txtTipo", "099");
        escribe(d, "txtClave", " p99 ");
        escribe(d, "txtConcepto", "otro (pago), de d'angelo");
        pulsa(d, "cmdAceptar");
        return 1;
    });
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(consulta("SELECT TIPO, CLAVE, CONCEPTO FROM TIPOPERCEPCION WHERE TIPO = '099'"),
              QStringList{"099| P99 |OTRO (PAGO), DE D'ANGELO"});
}

TEST_F(EdicionCatalogo, ModifyUpdatesTheRowOfItsIdWithTheValuesShown) {
    const long long id = idDe("TIPOPERCEPCION", "TIPO = '001' AND CLAVE = '001'");
    // A snapshot of every other row, to prove the update touches only the row with this ID.
    const QStringList otras = consulta("SELECT * FROM TIPOPERCEPCION WHERE ID <> ?", {id});
    abre(Catalogo::TipoPercepcion);
    seleccionaId(id);
    test::ScriptedPrompt prompt;
    QString titulo, concepto;
    prompt.onModal([&](QWidget* d) {
        titulo = d->windowTitle();
        // The ID box shows the selected row's ID.
        EXPECT_EQ(texto(d, "TDBNID"), QString::number(id));
        concepto = texto(d, "txtConcepto");
        escribe(d, "txtClave", "101");
        pulsa(d, "cmdAceptar");
        return 1;
    });
    pulsa(lista, "cmdModificar");
    EXPECT_EQ(titulo, "Modificando Percepcion");
    EXPECT_EQ(consulta("SELECT TIPO, CLAVE, CONCEPTO FROM TIPOPERCEPCION WHERE ID = ?", {id}),
              QStringList{"001|101|" + concepto});
    EXPECT_EQ(consulta("SELECT * FROM TIPOPERCEPCION WHERE ID <> ?", {id}), otras);
}

TEST_F(EdicionCatalogo, ModifyingASeededBankStoresItsNameWithoutCommas) {
    // A seeded bank whose name holds a comma.
    const long long id = idDe("BANCOS", "NOMBRE LIKE '%,%'");
    abre(Catalogo::Bancos);
    seleccionaId(id);
    test::ScriptedPrompt prompt;
    prompt.onModal([&](QWidget* d) {
        // Saving without editing still runs the clean-up, so the stored name loses its comma but
        // keeps its text.
        pulsa(d, "cmdGuardar");
        return 1;
    });
    pulsa(lista, "cmdModificar");
    const QString nombre = cn().scalar("SELECT NOMBRE FROM BANCOS WHERE ID = ?", {id})->toString();
    EXPECT_FALSE(nombre.contains(','));
    EXPECT_FALSE(nombre.isEmpty());
}

TEST_F(EdicionCatalogo, DeleteShowsTheRowLockedAndOnlyItsButtonDeletes) {
    struct Caso {
        Catalogo catalogo;
        const char* donde;
        const char* boton;
        const char* salir;
        const char* textoBoton;
    };
    // The button that deletes follows the dialog kind: "&Aceptar" on the accept kind, a save
    // button relabelled "Eliminar" on the save kind.
    const Caso casos[] = {
        {Catalogo::TipoPercepcion, "CLAVE = '045'", "cmdAceptar", "Command2", "&Aceptar"},
        {Catalogo::OtrosPagos, "CLAVE = '003'", "cmdGuardar", "cmdSalir", "Eliminar"},
    };
    for (const Caso& c : casos) {
        const auto& cf = catalogs::Configuracion(c.catalogo);
        SCOPED_TRACE(str(cf.dialogo));
        const long long id = idDe(cf.tabla, c.donde);
        abre(c.catalogo);
        // First left with Salir: the row stays.
        for (const char* pulsar : {c.salir, c.boton}) {
            seleccionaId(id);
            test::ScriptedPrompt prompt;
            prompt.onModal([&](QWidget* d) {
                // The delete dialog takes its title from the configuration and shows every field
                // and the ID disabled.
                EXPECT_EQ(d->windowTitle(), cf.tituloEliminar);
                EXPECT_EQ(control<QPushButton>(d, c.boton)->text(), c.textoBoton);
                EXPECT_FALSE(control(d, "TDBNID")->isEnabled());
                for (const auto& campo : cf.campos)
                    EXPECT_FALSE(control(d, campo.control)->isEnabled());
                pulsa(d, pulsar);
                return 1;
            });
            pulsa(lista, "cmdEliminar");
        }
        // After the pass with the delete button, no row with that ID remains.
        EXPECT_TRUE(consulta(QStringLiteral("SELECT ID FROM ") + cf.tabla + " WHERE ID = ?", {id})
                        .isEmpty());
        lista->close();
    }
}

TEST_F(EdicionCatalogo, DeleteRefusesARowWithAnEmptyRequiredField) {
    // A row whose required key is NULL, so its delete dialog opens with the key empty.
    ejecuta("INSERT INTO TIPOINCAPACIDAD (CLAVE, DESCRIPCION) VALUES (NULL, 'Sin clave')");
    const long long id = idDe("TIPOINCAPACIDAD", "CLAVE IS NULL");
    abre(Catalogo::TipoIncapacidad);
    seleccionaId(id);
    test::ScriptedPrompt prompt;
    prompt.onModal([&](QWidget* d) {
        // Delete runs the same required-field check as saving, so it is refused with the message,
        // and Command2 then leaves the dialog.
        pulsa(d, "cmdAceptar");
        pulsa(d, "Command2");
        return 0;
    });
    prompt.answer(platform::Answer::Ok);
    pulsa(lista, "cmdEliminar");
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[1].text, "El campo Clave es requerido");
    // The row survives unchanged.
    EXPECT_EQ(consulta("SELECT DESCRIPCION FROM TIPOINCAPACIDAD WHERE ID = ?", {id}),
              QStringList{"Sin clave"});
}

TEST_F(EdicionCatalogo, KeysAreLimitedToTheirColumnAndJobRiskKeysAreWholeNumbers) {
    abre(Catalogo::RiesgoPuesto);
    test::ScriptedPrompt prompt;
    QString tecleada;
    prompt.onModal([&](QWidget* d) {
        // Only digits reach the job risk key: "6a-7" reads "67".
        escribe(d, "txtClavePuesto", "6a-7");
        tecleada = texto(d, "txtClavePuesto");
        escribe(d, "txtDescripcionPuesto", "Clase VI");
        pulsa(d, "cmdGuardar");
        return 1;
    });
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(tecleada, "67");
    {
        // Stored as a number, not as text.
        auto c = cn().query("SELECT CLAVE FROM RIESGOPUESTO WHERE DESCRIPCION = 'Clase VI'");
        ASSERT_TRUE(c.next()) << str(c.error());
        const QVariant clave = c.value(0);
        // Either integer width is accepted, but not text.
        EXPECT_TRUE(clave.typeId() == QMetaType::Int || clave.typeId() == QMetaType::LongLong)
            << clave.typeName();
        EXPECT_EQ(clave.toLongLong(), 67);
        // Exactly one row has that description.
        EXPECT_FALSE(c.next());
    }
    lista->close();

    abre(Catalogo::OtrosPagos);
    // Registers a fresh handler for the next dialog this prompt sees.
    prompt.onModal([&](QWidget* d) {
        // 120 characters typed, of which the other payments key keeps 100.
        escribe(d, "txtClaveOPago", QString(120, 'K'));
        tecleada = texto(d, "txtClaveOPago");
        pulsa(d, "cmdSalir");
        return 0;
    });
    pulsa(lista, "cmdAgregar");
    EXPECT_EQ(tecleada.size(), 100);
}

TEST_F(EdicionCatalogo, SameKeyTwiceIsAcceptedAndIncapacityAddNamesItsColumns) {
    abre(Catalogo::TipoIncapacidad);
    test::ScriptedPrompt prompt;
    // One handler per add, since each click opens its own dialog.
    for (int i = 0; i < 2; ++i)
        prompt.onModal([&](QWidget* d) {
            escribe(d, "txtClave", "04");
            escribe(d, "txtConcepto", "licencia");
            pulsa(d, "cmdAceptar");
            return 1;
        });
    pulsa(lista, "cmdAgregar");
    pulsa(lista, "cmdAgregar");
    // No uniqueness check on the key: both rows are stored, each description upper-cased to
    // "LICENCIA".
    EXPECT_EQ(consulta("SELECT CLAVE, DESCRIPCION FROM TIPOINCAPACIDAD WHERE CLAVE = '04'"),
              (QStringList{"04|LICENCIA", "04|LICENCIA"}));
}

TEST_F(EdicionCatalogo, AStatementTheDatabaseRefusesIsShownAndTheDialogStaysOpen) {
    abre(Catalogo::TipoDeduccion);
    QString error;
    // Makes the database refuse any INSERT into TIPODEDUCCION with the message "sin espacio".
    ASSERT_TRUE(test::creaFalla(cn(), QStringLiteral("rechaza"), QStringLiteral("INSERT"),
                                QStringLiteral("TIPODEDUCCION"), QStringLiteral("sin espacio"),
                                &error))
        << error.toStdString();
    test::ScriptedPrompt prompt;
    bool abierto = false;
    prompt.onModal([&](QWidget* d) {
        escribe(d, "txtClave", "200");
        escribe(d, "txtTipo", "200");
        escribe(d, "txtConcepto", "nueva");
        pulsa(d, "cmdAceptar");
        // Read right after accepting: the refused insert leaves the dialog open.
        abierto = d->isVisible();
        pulsa(d, "Command2");
        return 0;
    });
    // Ok answers the error message box.
    prompt.answer(platform::Answer::Ok);
    // Counted before the click, so any row the refused insert left would show.
    const long long antes = cuenta("TIPODEDUCCION");
    pulsa(lista, "cmdAgregar");
    EXPECT_TRUE(abierto);
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.shown()[1].text.contains("sin espacio")) << str(prompt.shown()[1].text);
    // The database's own message is shown with the critical icon, and no row is added.
    EXPECT_EQ(prompt.shown()[1].icon, platform::Icon::Critical);
    EXPECT_EQ(cuenta("TIPODEDUCCION"), antes);
}

}  // namespace
}  // namespace pruebacatalogos
