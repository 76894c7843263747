// Test entry point: a QApplication so that windows can be built offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "platform/ui/WheelGuard.h"
#include "support/MotorPrueba.h"
#include "support/ProcesoPropio.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The wheel over the boxes of the windows under test behaves as in the program.
    platform::ui::installWheelGuard(app);
    QApplication::setOrganizationName("TOLVEX-TEST");
    QApplication::setApplicationName("VELSARIO-TEST");
    QString error;
    if (!test::preparaMotorPrueba(&error)) {
        fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (int codigo = 0; test::esProcesoPropio(&codigo)) {
        test::terminaMotorPrueba();
        return codigo;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int codigo = RUN_ALL_TESTS();
    test::terminaMotorPrueba();
    return codigo;
}
