// What the period and tariff dialogs share: the mode, the branch and series of a new row, and
// the folio that numbers it.
#pragma once

#include <QDialog>
#include <QString>

#include "catalogs/PeriodosTarifas.h"

namespace catalogs::forms {

class NumberBox;

class DialogoFoliado : public QDialog {
    Q_OBJECT

public:
    DialogoFoliado(catalogs::TablaFoliada tabla, QWidget* parent);

    // Set by the list before Form_Load: 1 add, 2 delete.
    int Accion = 0;

    // The branch and the series that a new row takes: those of the first branch.
    QString traesucursal();
    QString traerserie();
    // The next folio of the table for the series and branch; a series without an active
    // approval is only warned about. 0 when the folio could not be read.
    int traefolio(const QString& serie, const QString& sucursal);

    // The list row, cell by cell in the listing's order (the hidden branch and series last).
    virtual void CopiaFila(const QList<QVariant>& celdas) = 0;

    QString sucursal() const { return sucursal_; }
    QString serie() const { return serie_; }

public Q_SLOTS:
    // Mode 1 numbers the new row and locks the folio; mode 2 locks every data field.
    void Form_Load();
    void CmdSalir_Click();

protected:
    // Runs the statement of the mode and closes; on failure shows the database's message and
    // stays open.
    void concluye(bool ok, const QString& error);
    // The last tab index of the data fields.
    virtual int ultimoCampo() const = 0;

    catalogs::TablaFoliada tabla_;
    NumberBox* TDBNID;
    QString sucursal_, serie_;
};

}  // namespace catalogs::forms
