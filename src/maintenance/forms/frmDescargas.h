// The downloads window: opens the remote-support tool's download address in the browser.
#pragma once

#include <QWidget>

class QPushButton;

class frmDescargas : public QWidget {
    Q_OBJECT

public:
    explicit frmDescargas(QWidget* parent = nullptr);
    static frmDescargas* Muestra();
    void Form_Load();
    void Form_Activate() {}

public Q_SLOTS:
    void cmdDescargar_Click();
    void cmdSalir_Click();

private:
    QPushButton *cmdDescargar = nullptr, *cmdSalir = nullptr;
};
