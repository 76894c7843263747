// The modal dialog that adds one payroll period, or shows one to delete it.
#pragma once

#include "catalogs/forms/DialogoFoliado.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

class frmTipoPeriodo : public catalogs::forms::DialogoFoliado {
    Q_OBJECT

public:
    explicit frmTipoPeriodo(QWidget* parent = nullptr);

    void CopiaFila(const QList<QVariant>& celdas) override;
    // True, after its message and with the focus on the start, when the start is after the end.
    bool Validafecha(QDateEdit* inicio, QDateEdit* fin);

public Q_SLOTS:
    void cmdAceptar_Click();

protected:
    int ultimoCampo() const override { return 8; }

private:
    QLineEdit* txtTipo;
    QDateEdit* DTPInEje;
    QDateEdit* DTPFiEje;
    QLineEdit* TxtTipoNomi;
    QDateEdit* DTPPerIni;
    QDateEdit* DTPPerFin;
    catalogs::forms::NumberBox* TDBDBase;
    catalogs::forms::NumberBox* TDBAsueto;
    QPushButton* cmdAceptar;
    QPushButton* CmdSalir;
};
