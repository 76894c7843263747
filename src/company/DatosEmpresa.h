// What the company data window shows: the settings row of VARSIS, the first branch row and the
// entries of its two catalogue lists.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <optional>

#include "platform/Db.h"

namespace company {

// One row, its values keyed by the column's name in capitals; a Null is an invalid QVariant
// and a column the table lacks is simply absent.
class Fila {
public:
    Fila() = default;
    explicit Fila(QVariantMap valores) : valores_(std::move(valores)) {}
    QVariant valor(const QString& columna) const { return valores_.value(columna.toUpper()); }
    bool esNulo(const QString& columna) const;
    // The value's text; a Null gives the empty text.
    QString texto(const QString& columna) const;
    // The value as a number; a Null, or a text that is no number, gives 0.
    long long entero(const QString& columna) const;
    // The value as a decimal; a Null, or a text that is no number, gives 0.
    platform::Decimal decimal(const QString& columna) const;
    // True when the value is neither Null nor 0.
    bool marcado(const QString& columna) const { return entero(columna) != 0; }

private:
    QVariantMap valores_;
};

struct DatosEmpresa {
    std::optional<Fila> varsis;    // nullopt: VARSIS holds no row
    std::optional<Fila> sucursal;  // the first branch row; nullopt: SUCURSALES holds none
};

// Reads VARSIS's first row and the first branch row (SUCURSAL, REGIMEN, the five series and
// IVA, 0 when Null). nullopt when a query fails, with the database's message in `error`.
std::optional<DatosEmpresa> LeeDatosEmpresa(platform::db::Connection& cn, QString* error = nullptr);

// The tax-regime list: "code - description" per row of CAT_REGIMENFISCAL, in table order.
std::optional<QStringList> EntradasRegimenFiscal(platform::db::Connection& cn,
                                                 QString* error = nullptr);

// The origin-of-resources list: the keys of CAT_ORIGENRECURSO (Null keys skipped), or the one
// entry "IMPORTAR CATÁLOGO DE ORIGENRECURSO" when the catalogue is empty.
std::optional<QStringList> EntradasOrigenRecurso(platform::db::Connection& cn,
                                                 QString* error = nullptr);

}  // namespace company
