// The CFDI 3.3 catalogue import window: one catalogue at a time (no menu opens it).
#pragma once

#include "satcatalogs/forms/VentanaImportaCatalogos.h"

class frmImportaCatalogos33 : public VentanaImportaCatalogos {
    Q_OBJECT

public:
    explicit frmImportaCatalogos33(QWidget* parent = nullptr);

    // The window's one instance, created empty when closed, brought forward when open.
    static frmImportaCatalogos33* Muestra();
};
