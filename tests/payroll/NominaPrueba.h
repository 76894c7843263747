// A company database as the application builds it, with the SAT's test seal certificate as the
// series' certificate, and the receipts the payroll tests save into it.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/Db.h"

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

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
// exhibition (039); deductions with and without income tax; subsidy (002) and compensation (004); an
// incapacity; two related CFDI; names and texts with & < " ’ Ñ, accents and double blanks.
Recibo reciboRico(const QString& serie, long long folio);
// The rich receipt with its retirement paid in instalments (044) instead of one exhibition.
Recibo reciboJubilacionEnParcialidades(const QString& serie, long long folio);
// One perception, no deductions, and the subsidy's other payment of 0.00 a salaried worker gets.
Recibo reciboMinimo(const QString& serie, long long folio);

inline const QString kSucursal = QStringLiteral("MATRIZ");
inline const QString kPassword = QStringLiteral("12345678a");

class BaseNomina : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    void ejecuta(const QString& sql, const platform::db::Params& params = {});
    void inserta(const QString& tabla, const Fila& fila);
    // First column of the first row as text; "<none>" when there is no row.
    QString uno(const QString& sql, const platform::db::Params& params = {});

    // The series' CLAFIEL row for the branch, with the EKU9003173C9 certificate and key and
    // the output folder `salida`.
    void registraSerie(const QString& serie, const QString& sucursal = kSucursal);
    void guarda(const Recibo& recibo);
    QString rutaXml(const Recibo& recibo) const;

    QTemporaryDir dir;
    QString datos;   // the program folder: the database and the series' certificate files
    QString salida;  // the series' output folder
    platform::db::Connection db{QStringLiteral("nominaprueba")};
};

}  // namespace nominaprueba
