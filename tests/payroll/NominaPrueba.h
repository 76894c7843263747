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

#include "RecibosPrueba.h"
#include "platform/Db.h"

// One printer of QString for the test headers a file may combine.
#ifndef VELSARIO_PRINTTO_QSTRING
#define VELSARIO_PRINTTO_QSTRING
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
#endif

namespace nominaprueba {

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
