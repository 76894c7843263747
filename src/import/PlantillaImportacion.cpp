// The blank payroll import workbook, written with the workbook layer.
#include "import/PlantillaImportacion.h"

#include "import/ColumnasImportacion.h"
#include "platform/Workbook.h"

namespace import {

bool EscribePlantillaImportacion(const QString& ruta, QString* error) {
    using platform::workbook::Cell;
    platform::workbook::Writer w;
    for (const auto& [hoja, columnas] : {std::pair{kHojaExporta, ColumnasExporta()},
                                         std::pair{kHojaExporta2, ColumnasExporta2()}}) {
        if (!w.addSheet(hoja)) {
            *error = QStringLiteral("No se pudo agregar la hoja %1.").arg(hoja);
            return false;
        }
        for (int c = 0; c < columnas.size(); ++c) {
            w.write(0, c, Cell::ofText(columnas[c]), true);
            w.setColumnWidth(c, std::max<qsizetype>(10, columnas[c].size() + 2));
        }
    }
    // In a folder the office's group shares, the group opens it too.
    return w.save(ruta, error, true);
}

}  // namespace import
