// Tests of the tab-range disabling of controls and of the empty-grid check.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/forms/ModEstandarControles.h"

namespace {

// A dialog laid out as the edit dialogs are: data fields first, buttons last.
struct Dialogo {
    QWidget w;
    QLineEdit* clave = new QLineEdit(&w);
    QLabel* etiqueta = new QLabel(QStringLiteral("Nombre"), &w);
    QGroupBox* grupo = new QGroupBox(&w);
    QLineEdit* nombre = new QLineEdit(grupo);
    QSpinBox* dias = new QSpinBox(grupo);
    QCheckBox* activo = new QCheckBox(&w);
    QPushButton* aceptar = new QPushButton(&w);
    QPushButton* cancelar = new QPushButton(&w);
    // A tab widget: its tab bar is one control (not its scroll buttons); its pages' fields count.
    QTabWidget* pestanas = new QTabWidget(&w);
    // The page is made without a parent; addTab reparents it into the tab widget, which then owns
    // it.
    QWidget* pagina = new QWidget;
    QComboBox* banco = new QComboBox(pagina);
    Dialogo() {
        banco->setEditable(true);
        pestanas->addTab(pagina, QStringLiteral("Banco"));
        auto* l = new QVBoxLayout(&w);
        for (QWidget* c : std::initializer_list<QWidget*>{clave, etiqueta, grupo, activo, aceptar,
                                                          cancelar, pestanas})
            l->addWidget(c);
        auto* lg = new QVBoxLayout(grupo);
        lg->addWidget(nombre);
        lg->addWidget(dias);
        // The tab order differs from creation order on purpose.
        QWidget::setTabOrder(clave, activo);
        QWidget::setTabOrder(activo, nombre);
        QWidget::setTabOrder(nombre, dias);
        QWidget::setTabOrder(dias, aceptar);
        QWidget::setTabOrder(aceptar, cancelar);
    }
};

// After the six chained controls come the tab bar and then the combo box inside the page. The
// label, the group box and the tab widget itself are absent.
TEST(DeshabilitaControles, TabOrderCountsOnlyControlsThatTakeInput) {
    Dialogo d;
    const QList<QWidget*> esperado = {
        d.clave, d.activo, d.nombre, d.dias, d.aceptar, d.cancelar, d.pestanas->tabBar(), d.banco};
    EXPECT_EQ(ModEstandar::OrdenTabulacion(&d.w), esperado);
}

TEST(DeshabilitaControles, DisablesTheRangeOnlyAndNeverEnables) {
    struct C {
        int primero, ultimo;
        std::vector<bool> habilitados;  // clave, activo, nombre, dias, aceptar, cancelar
    };
    // Ranges are inclusive positions in that order. 0..3 disables clave through dias, 2..2 only
    // nombre, 4..99 runs past the end and disables aceptar and cancelar, and the reversed 3..1
    // disables nothing.
    const C casos[] = {
        {0, 3, {false, false, false, false, true, true}},
        {0, 2, {false, false, false, true, true, true}},
        {2, 2, {true, true, false, true, true, true}},
        {4, 99, {true, true, true, true, false, false}},
        {3, 1, {true, true, true, true, true, true}},
    };
    for (const C& c : casos) {
        Dialogo d;
        // The label and the group box hold no position, so they must stay enabled whatever the
        // range.
        d.etiqueta->setEnabled(true);
        ModEstandar::DeshabilitaControles(&d.w, c.primero, c.ultimo);
        const std::vector<bool> reales = {d.clave->isEnabled(),   d.activo->isEnabled(),
                                          d.nombre->isEnabled(),  d.dias->isEnabled(),
                                          d.aceptar->isEnabled(), d.cancelar->isEnabled()};
        EXPECT_EQ(reales, c.habilitados) << c.primero << ".." << c.ultimo;
        EXPECT_TRUE(d.etiqueta->isEnabled());
        EXPECT_TRUE(d.grupo->isEnabled());
    }
}

// A control disabled beforehand stays disabled even outside the range, because the call only ever
// disables. cancelar, at position 5 outside 0..1, stays enabled.
TEST(DeshabilitaControles, AlreadyDisabledControlsStayDisabled) {
    Dialogo d;
    d.aceptar->setEnabled(false);
    ModEstandar::DeshabilitaControles(&d.w, 0, 1);
    EXPECT_FALSE(d.aceptar->isEnabled());
    EXPECT_TRUE(d.cancelar->isEnabled());
}

TEST(GridVacio, EmptyOnlyWithoutRowsOrWithOneBlankRow) {
    struct C {
        std::vector<std::vector<const char*>> filas;  // nullptr: a cell without an item
        bool vacio;
    };
    // No rows is empty, and so is one row of empty, blank or missing cells. One row with any text
    // is data, and two or more rows count as data whatever they hold.
    const C casos[] = {
        {{}, true},
        {{{"", "  ", nullptr}}, true},
        {{{"", "x", ""}}, false},
        {{{"", "", ""}, {"", "", ""}}, false},  // two data rows count as data whatever they hold
        {{{"", "", ""}, {"", "", ""}, {"", "", ""}}, false},
    };
    for (const C& c : casos) {
        // Cells marked nullptr get no item at all, which must read the same as an empty one.
        QTableWidget grid(static_cast<int>(c.filas.size()), 3);
        for (int r = 0; r < grid.rowCount(); ++r)
            for (int col = 0; col < 3; ++col)
                if (const char* t = c.filas[r][col])
                    grid.setItem(r, col, new QTableWidgetItem(QString::fromLatin1(t)));
        EXPECT_EQ(ModEstandar::GridVacio(&grid), c.vacio) << c.filas.size() << " rows";
    }
}

// GridVacio accepts a bare model too: one row of two empty cells is empty until one cell gets "1".
TEST(GridVacio, WorksOnAnyModel) {
    QStandardItemModel modelo(1, 2);
    EXPECT_TRUE(ModEstandar::GridVacio(&modelo));
    modelo.setData(modelo.index(0, 1), QStringLiteral("1"));
    EXPECT_FALSE(ModEstandar::GridVacio(&modelo));
}

}  // namespace
