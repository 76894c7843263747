// Test entry point: a QApplication so that windows can be built offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/ProcesoPropio.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("TOLVEX-TEST");
    QApplication::setApplicationName("VELSARIO-TEST");
    if (int codigo = 0; test::esProcesoPropio(&codigo)) return codigo;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
