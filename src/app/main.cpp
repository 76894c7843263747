// Starts the application.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/ui/QtPrompt.h"
#include "shell/Session.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("TOLVEX"));
    QApplication::setApplicationName(QStringLiteral("VELSARIO"));
    QApplication::setApplicationVersion(QStringLiteral(VELSARIO_VERSION));
    platform::ui::QtPrompt prompt;
    platform::installPrompt(&prompt);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { shell::session().cnBaseDatos.close(); });

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("VELSARIO"));
    window.setCentralWidget(new QLabel(QStringLiteral("VELSARIO"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
