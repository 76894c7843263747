// The employee catalogue's window: the import from stored receipts, the editor opened to add and
// to change an employee, the rights each action asks for, and an operator's whole round.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>

#include "TrabajadoresPrueba.h"
#include "catalogs/ModeloTrabajadores.h"
#include "catalogs/forms/CheckableDateEdit.h"
#include "catalogs/forms/FrmGridTrabajadores.h"
#include "support/ScriptedPrompt.h"

namespace pruebatrabajadores {
namespace {

// Drives the employee catalogue window returned by FrmGridTrabajadores::Muestra. It covers the
// import of employees from stored NOMINAS receipts, the grid's display, the add and modify editors
// opened as modal dialogs, the right each button asks for, and a full round across a reopen.
// ListaPrueba keeps the window in a QPointer, which reads null once the window is deleted, and
// closes the window in TearDown before the base teardown runs. Editors opened from the list are
// handled by the function given to onModal, which fills or leaves the editor and returns the
// dialog's result.
const QString kSinNuevos = QStringLiteral("No se encontraron registros nuevos por almacenar");

class ListaPrueba : public TrabajadoresPrueba {
protected:
    void TearDown() override {
        // Closing and then flushing deferred deletes destroys the window before TrabajadoresPrueba
        // tears down.
        if (lista) lista->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TrabajadoresPrueba::TearDown();
    }

    FrmGridTrabajadores* abreLista() {
        // Muestra returns the window already open, so a second call gives the same pointer.
        lista = FrmGridTrabajadores::Muestra();
        return lista;
    }

    // One stored receipt of a worker.
    void recibo(int folio, const QString& rfc, const QString& nombre, const QString& puesto) {
        // Only folio, name, RFC, post and cancellation vary between receipts; the salary is always
        // 412.35, and folio 2 is stored as cancelled.
        ejecuta(QStringLiteral(
                    "INSERT INTO NOMINAS (SUCURSAL, SERIE, FOLIO, NOMBRE, RFC, PUESTO, "
                    "DEPARTAMENTO, BANCO, RIESGOPUESTO, TIPOREGIMEN, SALARIOBASECOTAPOR, "
                    "NUMDIASPAGADOS, FECHAPAGO, PORCENTAJETIEMPO, CANCELADA) VALUES "
                    "('MATRIZ', 'N', ?, ?, ?, ?, 'VENTAS (NORTE)', '002', '1', '02 Sueldos', "
                    "?, 15, '2025-05-31', NULL, ?)"),
                {folio, nombre, rfc, puesto, platform::Decimal::fromText("412.35"), folio == 2});
    }

    // The names listed in the grid, in its order.
    QStringList nombres() {
        // Finds the column headed NOMBRE; with no model or no such column, the list stays empty.
        QStringList r;
        auto* grid = control<QTableView>(lista, QStringLiteral("DataGridTrabajadores"));
        const auto* m = grid->model();
        if (!m) return r;
        int columna = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("NOMBRE"))
                columna = c;
        for (int f = 0; f < m->rowCount() && columna >= 0; ++f)
            r << m->index(f, columna).data().toString();
        return r;
    }

    QString etiqueta() {
        return control<QLabel>(lista, QStringLiteral("LblCargaDeTrabajadores"))->text();
    }

    void seleccionaNombre(const QString& nombre) {
        // A negative row means the name was not found, which fails the test here.
        const int fila = lista->Modelo().busca(QStringLiteral("NOMBRE"), nombre);
        ASSERT_GE(fila, 0) << str(nombre);
        auto* grid = control<QTableView>(lista, QStringLiteral("DataGridTrabajadores"));
        // Makes that row current so that the modify button acts on it.
        grid->setCurrentIndex(grid->model()->index(fila, 1));
    }

    // An employee stored as an older program left it, with the columns the editor never shows.
    void empleadoExistente() {
        // Holds PLAZO 30, RegimenFiscalReceptor 605 and a start date of two blanks, so a modify
        // can be checked to keep them.
        ejecuta(QStringLiteral(
            "INSERT INTO TRABAJADORES (NOMBRE, RFC, DIRECCION, COLONIA, CIUDAD, DELEGACION, CP, "
            "ESTADO, PAIS, PLAZO, CORREO, OBSERVACIONES, NUMEMPLEADO, CURP, TIPOREGIMEN, "
            "FECHAPAGO, FECHAINICIALPAGO, FECHAFINALPAGO, NUMDIASPAGADOS, BANCO, "
            "FECHAINICIORELLABORAL, PUESTO, TIPOCONTRATO, PERIODICIDADPAGO, SALARIOBASECOTAPOR, "
            "RIESGOPUESTO, METODOPAGO, SINDICALIZADO, CLAVEENTFED, RegimenFiscalReceptor) VALUES "
            "('ANA RUIZ', 'RUAA900101AB1', 'HIDALGO 5', 'CENTRO', 'MORELIA', '', '58000', "
            "'MICHOACAN', 'MEXICO', 30, 'ana@correo.mx', '', '0007', 'RUAA900101MMNZNN01', "
            "'02 Sueldos', '2025-01-15', '2025-01-01', '2025-01-15', 15, '002', '  ', 'CAJERA', "
            "'01 Base', '04 Quincenal', 300.5, '1', 'NO IDENTIFICADO', 'Sí', 'MIC', '605')"));
    }

    // Reads null once the window is deleted, which the tests check after closing it.
    QPointer<FrmGridTrabajadores> lista;
};

// Receipt 2 repeats receipt 1's RFC once that is trimmed, so two employees are copied. The first
// keeps receipt 1's post and a trimmed RFC, and the other name loses its apostrophe. PLAZO and
// days are 0, the dates are not the receipt's, and the NULL percentage is stored as 0. A second
// import copies nothing, warns, and leaves the label and the count unchanged.
TEST_F(ListaPrueba, TheImportCopiesEachNewRfcOnceTrimmedAndASecondRunCopiesNone) {
    recibo(1, QStringLiteral("PELJ800101AB1   "), QStringLiteral("JUAN PEREZ"),
           QStringLiteral("CHOFER"));
    recibo(2, QStringLiteral("PELJ800101AB1"), QStringLiteral("JUAN PEREZ"),
           QStringLiteral("GERENTE"));
    recibo(3, QStringLiteral("OBRM750505XY2"), QStringLiteral("MARIA O'BRIEN"),
           QStringLiteral("CONTADORA"));
    test::ScriptedPrompt prompt;
    abreLista();
    EXPECT_TRUE(nombres().isEmpty());

    pulsa(lista, QStringLiteral("CmdImportarTrabajadores"));
    EXPECT_TRUE(prompt.shown().empty()) << str(prompt.messages().join('\n'));
    EXPECT_EQ(str(etiqueta()), "Se Copiaron: 2 Trabajadores");
    EXPECT_EQ(nombres(), (QStringList{"JUAN PEREZ", "MARIA OBRIEN"}));
    EXPECT_EQ(str(fila("SELECT RFC, PUESTO, DEPARTAMENTO, BANCO, PLAZO, NUMDIASPAGADOS, FECHAPAGO, "
                       "FECHAINICIALPAGO, FECHAFINALPAGO, SALARIOBASECOTAPOR, PORCENTAJETIEMPO "
                       "FROM TRABAJADORES ORDER BY ID")),
              "PELJ800101AB1|CHOFER|VENTAS (NORTE)|002|0|0|2025-06-04|2025-06-04|2025-06-04|"
              "412.35|0");

    prompt.answer(platform::Answer::Ok);
    pulsa(lista, QStringLiteral("CmdImportarTrabajadores"));
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(str(prompt.last().text), str(kSinNuevos));
    EXPECT_EQ(str(prompt.last().title), "VELSARIO");
    EXPECT_EQ(prompt.last().icon, platform::Icon::Warning);
    EXPECT_EQ(str(etiqueta()), "Se Copiaron: 2 Trabajadores");
    EXPECT_EQ(cuenta(QStringLiteral("TRABAJADORES")), 2);
}

// The grid shows salaries with two decimals and right-aligned, dates as day/month/year, a NULL
// salary empty and unaligned, and a postal code left as text, while Modelo().valor still returns
// the stored date.
TEST_F(ListaPrueba, TheGridReadsDatesAsDayMonthYearAndSalariesWithTwoDecimals) {
    empleadoExistente();  // salary 300.5, paid 2025-01-15
    ejecuta(QStringLiteral(
        "INSERT INTO TRABAJADORES (NOMBRE, RFC, SALARIOBASECOTAPOR, SALARIODIARIOINTEGRADO, "
        "FECHAPAGO) VALUES ('LUIS SOTO', 'SOLL800101AB1', 350, NULL, '2025-02-28')"));
    test::ScriptedPrompt prompt;
    abreLista();
    auto* grid = control<QTableView>(lista, QStringLiteral("DataGridTrabajadores"));
    const auto* m = grid->model();
    ASSERT_TRUE(m);
    // Finds a cell by its column header and returns an invalid index when the header is absent.
    const auto celda = [&](int fila, const char* columna) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(columna))
                return m->index(fila, c);
        return QModelIndex();
    };
    struct Caso {
        int fila;
        const char* columna;
        const char* visto;
        bool derecha;
    };
    const Caso casos[] = {
        {0, "SALARIOBASECOTAPOR", "300.50", true}, {1, "SALARIOBASECOTAPOR", "350.00", true},
        {1, "SALARIODIARIOINTEGRADO", "", false},  {0, "FECHAPAGO", "15/01/2025", false},
        {1, "FECHAPAGO", "28/02/2025", false},     {0, "CP", "58000", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.columna);
        const QModelIndex i = celda(c.fila, c.columna);
        ASSERT_TRUE(i.isValid());
        EXPECT_EQ(str(i.data().toString()), c.visto);
        EXPECT_EQ(i.data(Qt::TextAlignmentRole).isValid() &&
                      (i.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight),
                  c.derecha);
    }
    // The editor still gets the stored values.
    EXPECT_EQ(str(lista->Modelo().valor(0, QStringLiteral("FECHAPAGO")).toString()), "2025-01-15");
}

// An RFC already stored is not copied, even with blanks around it in the receipt, and its row
// keeps its post. Of the two receipts without an RFC only SIN RFC is copied, although it is marked
// cancelled, so the label counts 1.
TEST_F(ListaPrueba, TheImportNeverChangesAnEmployeeAlreadyInTheCatalogue) {
    empleadoExistente();
    recibo(1, QStringLiteral(" RUAA900101AB1 "), QStringLiteral("ANA RUIZ"),
           QStringLiteral("GERENTE"));
    recibo(2, QString(), QStringLiteral("SIN RFC"), QStringLiteral("AYUDANTE"));
    recibo(3, QString(), QStringLiteral("OTRO SIN RFC"), QStringLiteral("AYUDANTE"));
    test::ScriptedPrompt prompt;
    abreLista();
    pulsa(lista, QStringLiteral("CmdImportarTrabajadores"));
    EXPECT_EQ(str(etiqueta()), "Se Copiaron: 1 Trabajadores");
    EXPECT_EQ(nombres(), (QStringList{"ANA RUIZ", "SIN RFC"}));
    EXPECT_EQ(str(uno("SELECT PUESTO FROM TRABAJADORES WHERE NOMBRE = 'ANA RUIZ'")), "CAJERA");
}

// With no receipts the import shows kSinNuevos and leaves the label empty.
TEST_F(ListaPrueba, AnImportWithoutReceiptsSaysSoAndKeepsTheLabel) {
    test::ScriptedPrompt prompt;
    abreLista();
    prompt.answer(platform::Answer::Ok);
    pulsa(lista, QStringLiteral("CmdImportarTrabajadores"));
    EXPECT_EQ(str(prompt.last().text), str(kSinNuevos));
    EXPECT_TRUE(etiqueta().isEmpty());
}

// Command2 on an empty grid shows only the nothing-to-modify message.
TEST_F(ListaPrueba, UpdatingAnEmptyListOnlySaysThereIsNothing) {
    test::ScriptedPrompt prompt;
    abreLista();
    prompt.answer(platform::Answer::Ok);
    pulsa(lista, QStringLiteral("Command2"));
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(str(prompt.last().text), "No existen Registros que Modificar");
    EXPECT_EQ(str(prompt.last().title), "Actualización de Registros de Trabajadores");
}

// A second Muestra returns the open window without reloading it, so the employee inserted after
// the first call is not listed.
TEST_F(ListaPrueba, TheMenuEntryShowsOneWindowAndOnlyBringsItForward) {
    test::ScriptedPrompt prompt;
    FrmGridTrabajadores* primera = abreLista();
    empleadoExistente();
    EXPECT_EQ(FrmGridTrabajadores::Muestra(), primera);
    EXPECT_TRUE(nombres().isEmpty());
}

// When the session has a main window, the list opens as one of its MDI children; Command4 closes
// it, and the deferred delete removes both the window and its subwindow.
TEST_F(ListaPrueba, WithAMainWindowTheListIsOneOfItsChildWindows) {
    QMainWindow principal;
    auto* mdi = new QMdiArea(&principal);
    principal.setCentralWidget(mdi);
    principal.show();
    shell::session().frmPrincipal = &principal;
    test::ScriptedPrompt prompt;
    abreLista();
    // Cleared right after the open so that later tests see no main window.
    shell::session().frmPrincipal = nullptr;
    ASSERT_EQ(mdi->subWindowList().size(), 1);
    EXPECT_EQ(mdi->subWindowList().first()->widget(), lista.data());
    EXPECT_TRUE(lista->isVisible());
    pulsa(lista, QStringLiteral("Command4"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lista.isNull());
    EXPECT_TRUE(mdi->subWindowList().isEmpty());
}

// The modify editor shows bank and job risk as list texts found from their stored keys, plus the
// union value, the salary, the row's ID, and an unticked start date for the blank one. Saving a
// new post keeps PLAZO, RegimenFiscalReceptor and the bank key, and stores the start date empty.
TEST_F(ListaPrueba, ModifyCopiesTheRowAndKeepsTheColumnsTheEditorDoesNotShow) {
    empleadoExistente();
    test::ScriptedPrompt prompt;
    abreLista();
    prompt.onModal([&](QWidget* w) {
        EXPECT_EQ(str(w->windowTitle()), "Modificando un Trabajador");
        EXPECT_EQ(str(texto(w, "TxtBanco")), "002 BANAMEX");
        EXPECT_EQ(str(texto(w, "TxtRiesgoPuesto")), "1 Clase I");
        // The stored texts are shown from their keys.
        for (const char* lista : {"CmbTipoRegimen", "TxtBanco", "TxtRiesgoPuesto"})
            EXPECT_EQ(
                control<QComboBox>(w, QString::fromLatin1(lista))->lineEdit()->cursorPosition(), 0)
                << lista;
        EXPECT_EQ(str(texto(w, "CmbSindicalizado")), "Sí");
        EXPECT_EQ(str(texto(w, "TDBSalarioBaseCotApor")), "300.5");
        EXPECT_EQ(str(texto(w, "tdbCliente")), "1");
        EXPECT_FALSE(control<catalogs::forms::CheckableDateEdit>(w, "DTPFechaInicioRelLaboral")
                         ->isChecked());
        EXPECT_EQ(control<QDateEdit>(w, "DTPFechaInicialPago")->date(), QDate(2025, 1, 1));
        escribe(w, "TxtPuesto", QStringLiteral("SUPERVISORA"));
        pulsa(w, QStringLiteral("cmdGuardarCliente"));
        // The handler returns the dialog's result to the prompt.
        return qobject_cast<QDialog*>(w)->result();
    });
    pulsa(lista, QStringLiteral("Command2"));
    // One shown entry in all; the joined messages are printed if more appear.
    EXPECT_EQ(prompt.shown().size(), 1u) << str(prompt.messages().join('\n'));
    EXPECT_EQ(str(fila("SELECT PUESTO, PLAZO, RegimenFiscalReceptor, BANCO, FECHAINICIORELLABORAL, "
                       "FECHAINICIALPAGO, SALARIOBASECOTAPOR FROM TRABAJADORES")),
              "SUPERVISORA|30|605|002||2025-01-01|300.5");
}

// Salir after editing the name stores nothing, and the grid keeps the old name.
TEST_F(ListaPrueba, LeavingTheEditorWithSalirWritesNothing) {
    empleadoExistente();
    test::ScriptedPrompt prompt;
    abreLista();
    prompt.onModal([&](QWidget* w) {
        escribe(w, "txtNombreCliente", QStringLiteral("OTRA PERSONA"));
        pulsa(w, QStringLiteral("cmdSalir"));
        return qobject_cast<QDialog*>(w)->result();
    });
    pulsa(lista, QStringLiteral("Command2"));
    EXPECT_EQ(nombres(), QStringList{"ANA RUIZ"});
    EXPECT_EQ(str(uno("SELECT NOMBRE FROM TRABAJADORES")), "ANA RUIZ");
}

// Which action asks for which right.
struct CasoDerecho {
    const char* nombre;
    const char* boton;
    // Rights granted to the operator before the list opens.
    QStringList derechos;
    bool permitido;
};

void PrintTo(const CasoDerecho& caso, std::ostream* os) { *os << caso.nombre; }

class DerechosLista : public ListaPrueba, public ::testing::WithParamInterface<CasoDerecho> {};

// A button refused for lack of its right shows the permissions message with an Information icon.
// An allowed import shows its own message, since no receipts exist, and an allowed add or modify
// opens the editor, which is left with Salir. Either way, one entry is shown.
TEST_P(DerechosLista, EachActionAsksForItsRight) {
    const CasoDerecho& caso = GetParam();
    empleadoExistente();
    derechos(caso.derechos);
    test::ScriptedPrompt prompt;
    abreLista();
    const bool importa =
        QString::fromLatin1(caso.boton) == QStringLiteral("CmdImportarTrabajadores");
    if (!caso.permitido || importa)
        prompt.answer(platform::Answer::Ok);
    else
        prompt.onModal([](QWidget* w) {
            pulsa(w, QStringLiteral("cmdSalir"));
            return 0;
        });
    pulsa(lista, QString::fromLatin1(caso.boton));
    ASSERT_EQ(prompt.shown().size(), 1u);
    if (caso.permitido) {
        EXPECT_NE(str(prompt.last().text), "OPERADOR no tiene permisos para este modulo");
    } else {
        EXPECT_EQ(str(prompt.last().text), "OPERADOR no tiene permisos para este modulo");
        EXPECT_EQ(str(prompt.last().title), "VELSARIO");
        EXPECT_EQ(prompt.last().icon, platform::Icon::Information);
    }
}

// p_todo allows every action; add and import both accept p_agregar_clientes, modify accepts
// p_modificar_clientes, and the view right alone does not allow an import.
INSTANTIATE_TEST_SUITE_P(
    Derechos, DerechosLista,
    ::testing::Values(
        CasoDerecho{"AddWithAddRight", "Command1", {"p_agregar_clientes"}, true},
        CasoDerecho{"AddWithModifyRight", "Command1", {"p_modificar_clientes"}, false},
        CasoDerecho{"AddWithAllRights", "Command1", {"p_todo"}, true},
        CasoDerecho{"ModifyWithModifyRight", "Command2", {"p_modificar_clientes"}, true},
        CasoDerecho{"ModifyWithAddRight", "Command2", {"p_agregar_clientes"}, false},
        CasoDerecho{"ModifyWithAllRights", "Command2", {"p_todo"}, true},
        CasoDerecho{"ImportWithAddRight", "CmdImportarTrabajadores", {"p_agregar_clientes"}, true},
        CasoDerecho{
            "ImportWithViewRight", "CmdImportarTrabajadores", {"p_visualizar_clientes"}, false},
        CasoDerecho{"ImportWithAllRights", "CmdImportarTrabajadores", {"p_todo"}, true}),
    [](const auto& info) { return std::string(info.param.nombre); });

// An add through the list, then a bank change through modify that raises no message; after reabre
// and a new window, the editor shows the new bank and the row holds its key.
TEST_F(ListaPrueba, AnOperatorAddsAWorkerFindsItChangesItsBankAndSeesItAfterARestart) {
    test::ScriptedPrompt prompt;
    abreLista();
    prompt.onModal([&](QWidget* w) {
        EXPECT_EQ(str(w->windowTitle()), "Agregando un Trabajador");
        llenaValido(w);
        pulsa(w, QStringLiteral("cmdGuardarCliente"));
        return qobject_cast<QDialog*>(w)->result();
    });
    pulsa(lista, QStringLiteral("Command1"));
    ASSERT_EQ(nombres(), QStringList{"JUAN PEREZ LOPEZ"});

    seleccionaNombre(QStringLiteral("JUAN PEREZ LOPEZ"));
    prompt.onModal([&](QWidget* w) {
        EXPECT_EQ(str(texto(w, "TxtBanco")), "002 BANAMEX");
        auto* banco = control<QComboBox>(w, "TxtBanco");
        banco->setCurrentIndex(banco->findText(QStringLiteral("012 BBVA BANCOMER")));
        pulsa(w, QStringLiteral("cmdGuardarCliente"));
        return qobject_cast<QDialog*>(w)->result();
    });
    pulsa(lista, QStringLiteral("Command2"));
    EXPECT_TRUE(prompt.messages().isEmpty()) << str(prompt.messages().join('\n'));
    // The window must be gone before reabre, so it is closed and its deferred delete flushed.
    lista->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(lista.isNull());

    reabre();
    abreLista();
    seleccionaNombre(QStringLiteral("JUAN PEREZ LOPEZ"));
    prompt.onModal([&](QWidget* w) {
        EXPECT_EQ(str(texto(w, "TxtBanco")), "012 BBVA BANCOMER");
        pulsa(w, QStringLiteral("cmdSalir"));
        return 0;
    });
    pulsa(lista, QStringLiteral("Command2"));
    // The bank is stored by its key alone.
    EXPECT_EQ(str(uno("SELECT BANCO FROM TRABAJADORES")), "012");
}

}  // namespace
}  // namespace pruebatrabajadores
