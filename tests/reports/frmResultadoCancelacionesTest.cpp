// The cancellation results window: the rows its opener hands in, painted in two colours, and
// Esc giving the owner back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>

#include "reports/forms/ModMSFlexGrid.h"
#include "reports/forms/frmResultadoCancelaciones.h"
#include "support/Controles.h"

namespace {

// One cancellation result as the opener hands it; llena puts the four texts in columns 1 to 4 of
// the row table, which show as grid columns 0 to 3.
struct Resultado {
    const char *serie, *folio, *anterior, *mensaje;
};

void llena(platform::RowTable& lista, std::initializer_list<Resultado> resultados) {
    // The table gets its four columns before any row is appended.
    lista.dimension(4);
    for (const auto& r : resultados) {
        const int fila = lista.appendRow();
        lista.set(fila, 1, QString::fromUtf8(r.serie));
        lista.set(fila, 2, QString::fromUtf8(r.folio));
        lista.set(fila, 3, QString::fromUtf8(r.anterior));
        lista.set(fila, 4, QString::fromUtf8(r.mensaje));
    }
}

// A missing item reads as "", so checks on the blank row need no null test.
QString celda(QTableWidget* g, int fila, int columna) {
    const auto* item = g->item(fila, columna);
    return item ? item->text() : QString();
}

void revisaEncabezado(QTableWidget* g) {
    ASSERT_EQ(g->columnCount(), 4);
    const char* encabezados[] = {"SERIE", "FOLIO", "FOLIOANTERIOR", "MSG ESTATUS"};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g->horizontalHeaderItem(c)->text(), encabezados[c]);
    // The previous folio column is hidden but still filled, as the results test reads it.
    EXPECT_TRUE(g->isColumnHidden(2));
    EXPECT_FALSE(g->isColumnHidden(0) || g->isColumnHidden(1) || g->isColumnHidden(3));
}

// With nothing handed in, the grid still shows one row of four empty cells under its header.
TEST(frmResultadoCancelacionesTest, WithNoResultTheGridShowsItsHeaderAndOneEmptyRow) {
    frmResultadoCancelaciones ventana;
    ventana.show();
    QApplication::processEvents();
    EXPECT_EQ(ventana.windowTitle(), " Estatus de Cancelacion");
    EXPECT_EQ(test::control<QLabel>(&ventana, "LblResultadoCancelaciones")->text(),
              "Estatus de  Cancelaciones");
    auto* g = test::control<QTableWidget>(&ventana, "MSFGCancelacion");
    revisaEncabezado(g);
    ASSERT_EQ(g->rowCount(), 1);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(celda(g, 0, c), "");
}

TEST(frmResultadoCancelacionesTest,
     ResultsShowInListOrderPaintedInTwoColoursAndNeverBeyondTheList) {
    // The rows shown never exceed the list: a count of 7 with three results gives 3 rows, a count
    // of 2 gives the first two.
    const struct {
        const char* caso;
        int cuenta;
        int filas;
    } casos[] = {{"the count as the list", 3, 3},
                 {"a count beyond the list", 7, 3},
                 {"a count short of it", 2, 2}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        frmResultadoCancelaciones ventana;
        llena(ventana.ListaCancelaciones,
              {{"A", "15", "14", "Cancelado: el SAT aceptó la solicitud"},
               {"B", "7", "0", "En proceso: el receptor debe aceptar"},
               {"A", "16", "15", "No cancelable: tiene documentos relacionados"}});
        // The count is set apart from the list, which is why it can differ from the list's size.
        ventana.NumListaCancelaciones = caso.cuenta;
        ventana.show();
        QApplication::processEvents();
        auto* g = ventana.Grid();
        revisaEncabezado(g);
        ASSERT_EQ(g->rowCount(), caso.filas);
        const QStringList series{"A", "B", "A"}, folios{"15", "7", "16"},
            anteriores{"14", "0", "15"};
        for (int f = 0; f < caso.filas; ++f) {
            EXPECT_EQ(celda(g, f, 0), series[f]);
            EXPECT_EQ(celda(g, f, 1), folios[f]);
            EXPECT_EQ(celda(g, f, 2), anteriores[f]);
            // Colours alternate from the first row, kColorA on even rows, read from column 0.
            EXPECT_EQ(g->item(f, 0)->background().color(),
                      f % 2 == 0 ? ModMSFlexGrid::kColorA : ModMSFlexGrid::kColorB);
        }
        EXPECT_EQ(celda(g, 0, 3), "Cancelado: el SAT aceptó la solicitud");
        // The third message exists only when three rows are shown.
        if (caso.filas > 2)
            EXPECT_EQ(celda(g, 2, 3), "No cancelable: tiene documentos relacionados");
        // Filling again does not pile the rows up.
        test::pulsa(&ventana, "Command1");
        EXPECT_EQ(g->rowCount(), caso.filas);
    }
}

TEST(frmResultadoCancelacionesTest, EscClosesTheWindowAndEnablesItsOwner) {
    QWidget duena;
    // The owner starts disabled so the test can see Esc enable it again.
    duena.setEnabled(false);
    duena.show();
    auto* ventana = new frmResultadoCancelaciones;
    // With WA_DeleteOnClose, closing deletes the window, which the QPointer vigia then shows by
    // turning null.
    ventana->setAttribute(Qt::WA_DeleteOnClose);
    ventana->frmOwner = &duena;
    llena(ventana->ListaCancelaciones, {{"A", "1", "0", "Cancelado"}});
    ventana->NumListaCancelaciones = 1;
    ventana->show();
    ventana->activateWindow();
    QApplication::processEvents();
    QPointer<frmResultadoCancelaciones> vigia(ventana);
    // The key reaches the grid first, as an operator's would.
    ventana->Grid()->setFocus();
    QTest::keyClick(ventana->Grid(), Qt::Key_Escape);
    QApplication::processEvents();
    // Deletion after close is posted as a deferred delete, and this call runs it so vigia can be
    // checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
    EXPECT_TRUE(duena.isEnabled());
}

}  // namespace
