// The backup and restore window of the company database in use.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

class FrmRespaldoTolvex : public QWidget {
    Q_OBJECT

public:
    explicit FrmRespaldoTolvex(QWidget* parent = nullptr);
    // The one instance of the run, created and loaded on first use.
    static FrmRespaldoTolvex* Muestra();

    void Form_Load();
    void Form_Activate() {}
    // Writes db + ".bak" in the backup folder; true only when a complete backup stands there.
    bool CrearRespaldo();
    // Copies that file to the file the operator chooses.
    void UbicarRespaldo();

    QString RutaRespaldoSQL, CarpetaRespaldoSQL;

public Q_SLOTS:
    void OptRespaldo_Click();
    void OptRestaurar_Click();
    void CmdRespaldar_Click();
    void CmdRestaurar_Click();

private:
    QRadioButton *OptRespaldo = nullptr, *OptRestaurar = nullptr;
    QLabel* LblAdvertencia = nullptr;
    QCheckBox *ChkAcepto1 = nullptr, *ChkAcepto2 = nullptr, *ChkAcepto3 = nullptr,
              *ChkAcepto = nullptr;
    QPushButton *CmdRespaldar = nullptr, *CmdRestaurar = nullptr;
};
