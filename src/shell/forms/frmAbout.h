// The about box: the program's title, description, version and build date, the principal
// taxpayer, the machine's facts and the way to the reset of the installation's taxpayer.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

class frmAbout : public QWidget {
    Q_OBJECT

public:
    explicit frmAbout(QWidget* parent = nullptr);

    // The one instance of the run, created and loaded on first use; the main window shows it.
    static frmAbout* Muestra();

    void Form_Load();
    // Tells the machine's facts, or that they are not available.
    void StartSysInfo();

public Q_SLOTS:
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void cmdReinicia_Click();

private:
    QLabel *lblTitle = nullptr, *lblDescription = nullptr, *lblVersion = nullptr,
           *lblFechaVersion = nullptr, *lblCopyRegC = nullptr;
    QPushButton *cmdOK = nullptr, *cmdSysInfo = nullptr, *cmdReinicia = nullptr;
};
