// The payroll catalogue import window: one of the sixteen payroll catalogues, or all of them.
#pragma once

#include "satcatalogs/forms/VentanaImportaCatalogos.h"

class frmImportacionCatNomina : public VentanaImportaCatalogos {
    Q_OBJECT

public:
    explicit frmImportacionCatNomina(QWidget* parent = nullptr);

    // The window's one instance, created empty when closed, brought forward when open.
    static frmImportacionCatNomina* Muestra();
};
