// The modal edit dialog of one payroll catalogue: adds, modifies or deletes one row keyed by
// its ID.
#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

#include "catalogs/ConfiguracionCatalogos.h"

class QLineEdit;
class QPushButton;

namespace catalogs::forms {
class NumberBox;
}

class frmCatalogoEdicion : public QDialog {
    Q_OBJECT

public:
    explicit frmCatalogoEdicion(catalogs::Catalogo catalogo, QWidget* parent = nullptr);

    // Set by the list before Form_Load: 1 add, 2 modify, 3 delete.
    int Accion = 0;

    // A list row, cell by cell in the listing's order: its ID into the ID box, the other cells
    // into the fields that show them.
    void CopiaFila(const QList<QVariant>& celdas);

public Q_SLOTS:
    // Prepares the dialog for its mode: caption, and the fields it locks.
    void Form_Load();
    // The save button (Guardar, Eliminar or &Aceptar).
    void cmdGuardar_Click();
    // The leave button: closes without writing.
    void cmdSalir_Click();

private:
    bool requeridos();

    catalogs::Catalogo catalogo_;
    catalogs::forms::NumberBox* TDBNID;
    QList<QLineEdit*> campos_;  // in the catalogue's field order
    QPushButton* guardar_;
    QPushButton* salir_;
};
