// A company database ready for a payroll workbook import (a payroll series of branch MATRIZ,
// the employer's data, a saved receipt of that series), and workbooks in the import's layout
// written with the workbook layer's writer.
#pragma once

#include <QMap>

#include "import/ColumnasImportacion.h"
#include "import/CorridaImportacion.h"
#include "satcatalogs/EmpresaPrueba.h"

#ifndef VELSARIO_PRINTTO_QSTRING
#define VELSARIO_PRINTTO_QSTRING
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
#endif
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join("] [").toStdString() << ']';
}

namespace importprueba {

using librosat::N;
using librosat::T;
using platform::workbook::Cell;
// A sheet row by header; a header left out is an empty cell.
using Fila = QMap<QString, Cell>;

inline const QString kSucursal = QStringLiteral("MATRIZ");
inline const QString kSerie = QStringLiteral("NOM");

// A flagged Exporta row without problems for the worker `rfc`.
Fila filaExporta(const QString& rfc = QStringLiteral("PEGJ800101AB1"));
// A flagged Exporta2 row with a few amounts.
Fila filaExporta2(const QString& rfc = QStringLiteral("PEGJ800101AB1"));
// The sheet with its header row (the given headers, or the check list) and rows.
librosat::Filas hoja(const QStringList& encabezados, const std::vector<Fila>& filas);

class ImportacionPrueba : public EmpresaPrueba {
protected:
    void SetUp() override;

    // Writes an .xlsx with both sheets (check-list headers) and returns its path.
    QString libro(const std::vector<Fila>& exporta, const std::vector<Fila>& exporta2 = {},
                  const char* nombre = "nomina.xlsx");
    QString libro(const librosat::Hojas& hojas, const char* nombre = "nomina.xlsx") {
        return EmpresaPrueba::libro(hojas, nombre);
    }
    // Runs both checks on `ruta` as the window's import does.
    void importa(const QString& ruta);
    // The staged value of `columna` in the row of `folio`.
    QString staged(int folio, const QString& columna);

    import::CorridaImportacion corrida;
};

}  // namespace importprueba
