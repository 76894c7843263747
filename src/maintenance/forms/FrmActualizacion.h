// The update notice, and the start-up's update check that shows it.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class FrmActualizacion : public QDialog {
    Q_OBJECT

public:
    explicit FrmActualizacion(QWidget* parent = nullptr);

    void Form_Load();
    bool Pospuesto = false;

    // The whole start-up check: the updater's background download, the service's answer, and
    // the notice shown modally when a newer version is published. It never ends the program.
    static void VerificaActualizacion();

    // How an address is opened in the user's browser (tests replace it).
    static std::function<void(const QUrl&)>& AbreDireccion();

public Q_SLOTS:
    void CmdDescargar_Click();
    void CmdPosponer_Click();

private:
    QLabel* LblMensaje = nullptr;
    QLineEdit* txtURL = nullptr;
    QPushButton *CmdDescargar = nullptr, *CmdPosponer = nullptr;
};
