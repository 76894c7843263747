// The receipts the payroll tests and benchmarks save, as the capture saves them.
#pragma once

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace nominaprueba {

// One row: columns and values, in insert order.
using Fila = std::vector<std::pair<QString, QVariant>>;
// Sets a column of the row, adding it when absent.
void pon(Fila& fila, const QString& columna, const QVariant& valor);

// A receipt as the capture saves it: NOMINAS, its one DETNOMINA row and its detail rows (the
// series and folio are added when it is saved).
struct Recibo {
    QString serie;
    long long folio = 0;
    Fila nomina;
    Fila concepto;
    std::vector<std::pair<QString, Fila>> detalles;
    std::vector<QString> relacionados;  // UUIDs, relation type 04
};

// Perceptions with overtime (019), shares (045), severance (022, 023, 025) and retirement in one
// exhibition (039); deductions with and without income tax; subsidy (002) and compensation (004);
// an incapacity; two related CFDI; names and texts with & < " ’ Ñ, accents and double blanks.
Recibo reciboRico(const QString& serie, long long folio);
// The rich receipt with its retirement paid in instalments (044) instead of one exhibition.
Recibo reciboJubilacionEnParcialidades(const QString& serie, long long folio);
// One perception, no deductions, and the subsidy's other payment of 0.00 a salaried worker gets.
Recibo reciboMinimo(const QString& serie, long long folio);
// Lines typed with four decimals whose halves and fourth decimals the SAT rounds (0.005, 2.675,
// 1000.1250, 33.3333 three times), and its totals as the capture stores them: added before any
// rounding.
Recibo reciboCentavos(const QString& serie, long long folio);

inline const QString kSucursal = QStringLiteral("MATRIZ");
inline const QString kPassword = QStringLiteral("12345678a");

}  // namespace nominaprueba
