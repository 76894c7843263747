// What the export dialog does with a report's pages, apart from its window.
#pragma once

#include <QString>

#include "platform/Report.h"

namespace printing {

enum class FormatoExportar { Rtf = 0, Pdf = 1, Html = 2, Excel = 3, Tif = 4, Texto = 5 };

// The file name with its extension replaced (or added when `addIfMissing`): the part after the
// last "." that comes after the last "\", "/" or ":".
QString ChangeFileExtension(const QString& fileName, const QString& extension, bool addIfMissing);

// The number at the start of a text (blanks before it ignored, "." as the decimal point; 0 when
// there is none), rounded to a whole number, half to even.
long long ValorEntero(const QString& text);

struct OpcionesExcel {
    platform::report::XlsxOptions xlsx;
    int espacioBorde = 0;  // kept; our workbooks have no border strip
};

// Writes every page in the chosen format; false with the reason when the file cannot be written
// or the format is not available (HTML, TIF, text).
bool ExportaPaginas(const platform::report::Document& paginas, FormatoExportar formato,
                    const QString& archivo, const OpcionesExcel& excel, QString* error);

}  // namespace printing
