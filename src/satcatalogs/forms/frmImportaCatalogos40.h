// The CFDI 4.0 catalogue import window: one catalogue of its list, a typed one, or the whole list.
#pragma once

#include "satcatalogs/forms/VentanaImportaCatalogos.h"

class frmImportaCatalogos40 : public VentanaImportaCatalogos {
    Q_OBJECT

public:
    explicit frmImportaCatalogos40(QWidget* parent = nullptr);

    // The window's one instance, created empty when closed, brought forward when open.
    static frmImportaCatalogos40* Muestra();
};
