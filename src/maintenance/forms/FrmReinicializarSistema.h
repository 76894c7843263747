// The window that corrects the names and RFCs of the principal taxpayer and of the registered
// companies.
#pragma once

#include <QWidget>

#include "maintenance/IdentidadContribuyente.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A top-level QWidget; every widget pointer below starts as nullptr, so nothing may touch a
// control before the pointer has been assigned.
class FrmReinicializarSistema : public QWidget {
    Q_OBJECT

public:
    explicit FrmReinicializarSistema(QWidget* parent = nullptr);
    static FrmReinicializarSistema* Muestra();

    void Form_Load();
    // The body is empty, so activating the window adds nothing to what Qt itself does.
    void Form_Activate() {}
    void MostrarBD(const QString& padre, const QString& hijo);
    void configuraGrid();

    QString dbPadre, dbHijo;

public Q_SLOTS:
    void DGEmpresas_DblClick();
    void CmdActualizarContribuyente_Click();
    void CmdActualizarMultiContribuyente_Click();
    // These are slots that return bool: when a signal invokes them the result is dropped, so only
    // direct callers can act on it.
    bool txtRFC_Validate();
    bool txtRFCMultiContribuyente_Validate();

private:
    // Private helper that takes the line edit to check.
    bool validaRFC(QLineEdit* caja);
    void error(const QString& rutina, const QString& descripcion);

    maintenance::Familia familia_;
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr;
    QLineEdit *txtContribuyente = nullptr, *txtRFC = nullptr;
    QLineEdit *txtContribuyenteMultiContribuyente = nullptr, *txtRFCMultiContribuyente = nullptr,
              *TxtDB = nullptr;
    QTableWidget* DGEmpresas = nullptr;
    QPushButton *CmdActualizarContribuyente = nullptr, *CmdActualizarMultiContribuyente = nullptr;
};
