// One employee of TRABAJADORES as the record editor holds it: the 38 columns it writes, in the
// order of its statements, and the widths the database gives their text.
#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <optional>
#include <vector>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace catalogs {

enum class TipoColumna { Texto, Fecha, Numero };

struct ColumnaTrabajador {
    QString nombre;
    TipoColumna tipo;
};

// The columns the editor writes, in the order of its INSERT and UPDATE. PLAZO and
// RegimenFiscalReceptor are not among them: the editor never touches them.
const std::vector<ColumnaTrabajador>& ColumnasTrabajador();

// The editor's values by column name. A date that is not valid means "no date", a number
// without value an empty box.
struct RegistroTrabajador {
    QMap<QString, QString> textos;
    QMap<QString, QDate> fechas;
    QMap<QString, std::optional<platform::Decimal>> numeros;

    QString& texto(const QString& columna) { return textos[columna]; }
    QString texto(const QString& columna) const { return textos.value(columna); }
};

// The characters each text column of TRABAJADORES holds (varchar(200) gives 200), by
// column name as the table spells it; empty when the table cannot be read.
QMap<QString, int> AnchosTrabajadores(platform::db::Connection& cn);

// A stored date text ("2025-06-01", or "01/06/2025" of older rows) as a date; an invalid
// date for a blank or unreadable text.
QDate LeeFechaTrabajador(const QString& texto);

}  // namespace catalogs
