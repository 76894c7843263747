// The two header lists of the payroll import workbook.
#include "import/ColumnasImportacion.h"

namespace import {

// Builds the two header lists, each once, in a static local on the first call. The Exporta list
// copies the compile-time array. The Exporta2 list is RFC, then the perception codes, then D001 to
// D107 with D006 split in four, then OP001 to OP009, OP999 and BANDERA, which makes 190 names that
// the Exporta2 load indexes by position.
const QStringList& ColumnasExporta() {
    static const QStringList columnas = [] {
        QStringList c;
        for (const std::string_view n : kColumnasExporta)
            c << QString::fromLatin1(n.data(), static_cast<qsizetype>(n.size()));
        return c;
    }();
    return columnas;
}

const QStringList& ColumnasExporta2() {
    static const QStringList columnas = [] {
        QStringList c = {"RFC"};
        c << QStringList{"P001G", "P002G", "P002E", "P003G", "P003E", "P004G", "P004E", "P005G",
                         "P005E", "P006G", "P006E", "P009G", "P010G", "P011G", "P011E", "P012G",
                         "P012E", "P013G", "P014R", "P014I", "P014M", "P014C", "P015E", "P019G",
                         "P019E", "P020G", "P020E", "P021G", "P021E", "P022G", "P022E", "P023G",
                         "P024G", "P024E", "P025G", "P025E", "P026G", "P026E", "P027E", "P028G",
                         "P029E", "P030E", "P031E", "P032E", "P033E", "P034E", "P035E", "P036E",
                         "P037E", "P038G", "P038E", "P039E", "P044E", "P045E", "P046G", "P047G",
                         "P047E", "P048G", "P048E", "P049G", "P050G", "P050E", "P051G", "P051E",
                         "P052G", "P052E", "P053G", "P053E"};
        const auto clave = [](int n) {
            // clave(7) gives "007".
            return QString::number(n).rightJustified(3, QLatin1Char('0'));
        };
        for (int d = 1; d <= 107; ++d) {
            // D006 is replaced by four names, R, I, M and C, so the 107 codes yield 110 deduction
            // headers.
            if (d == 6)
                c << "D006R"
                  << "D006I"
                  << "D006M"
                  << "D006C";
            else
                c << QLatin1Char('D') + clave(d);
        }
        // OP001 to OP009, which with OP999 make the 10 other payments.
        for (int op = 1; op <= 9; ++op) c << QStringLiteral("OP") + clave(op);
        c << "OP999"
          << "BANDERA";
        return c;
    }();
    return columnas;
}

}  // namespace import
