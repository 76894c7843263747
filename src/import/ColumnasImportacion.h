// The required column names of the payroll import workbook's two sheets, in check order.
#pragma once

#include <QStringList>

namespace import {

inline const QString kHojaExporta = QStringLiteral("Exporta");
inline const QString kHojaExporta2 = QStringLiteral("Exporta2");

// The 98 headers of "Exporta", FOLIO first and BANDERA last.
const QStringList& ColumnasExporta();
// The 190 headers of "Exporta2": RFC, the 68 perceptions, the 110 deductions, the 10 other
// payments and BANDERA, as the staging table IMPNOMIEXPORTA2 holds them.
const QStringList& ColumnasExporta2();

}  // namespace import
