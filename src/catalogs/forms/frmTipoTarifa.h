// The modal dialog that adds one tax tariff, or shows one to delete it.
#pragma once

#include "catalogs/forms/DialogoFoliado.h"

class QLineEdit;
class QPushButton;

class frmTipoTarifa : public catalogs::forms::DialogoFoliado {
    Q_OBJECT

public:
    explicit frmTipoTarifa(QWidget* parent = nullptr);

    void CopiaFila(const QList<QVariant>& celdas) override;
    // True, after its message, with the box painted and focused, when its value is 0 or less;
    // otherwise paints it white. An empty box passes.
    bool Validavalor(catalogs::forms::NumberBox* caja);

public Q_SLOTS:
    void cmdAceptar_Click();

protected:
    int ultimoCampo() const override { return 6; }

private:
    catalogs::forms::NumberBox* TDBLIn;
    catalogs::forms::NumberBox* TDBLSup;
    catalogs::forms::NumberBox* TDBCFija;
    catalogs::forms::NumberBox* TDBPor;
    catalogs::forms::NumberBox* TDBSub;
    QLineEdit* txTipoTarifa;
    QPushButton* cmdAceptar;
    QPushButton* CmdSalir;
};
