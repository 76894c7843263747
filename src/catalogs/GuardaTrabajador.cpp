// The INSERT and the UPDATE of an employee record.
#include "catalogs/GuardaTrabajador.h"

#include <QStringList>

namespace catalogs {

namespace {

// The values in the columns' order: texts as they stand, dates as "yyyy-MM-dd" (an empty text
// for no date), numbers as decimals (NULL for an empty box).
platform::db::Params valores(const RegistroTrabajador& r) {
    platform::db::Params params;
    for (const auto& c : ColumnasTrabajador()) {
        switch (c.tipo) {
            case TipoColumna::Texto: {
                // An empty box is an empty text, never NULL.
                const QString t = r.texto(c.nombre);
                params.emplace_back(t.isNull() ? QStringLiteral("") : t);
                break;
            }
            case TipoColumna::Fecha: {
                const QDate d = r.fechas.value(c.nombre);
                params.emplace_back(d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd"))
                                                : QStringLiteral(""));
                break;
            }
            case TipoColumna::Numero: {
                const auto n = r.numeros.value(c.nombre);
                if (n)
                    params.emplace_back(*n);
                else
                    params.emplace_back(nullptr);
                break;
            }
        }
    }
    return params;
}

bool falla(platform::db::Connection& cn, QString* error) {
    if (error) *error = cn.lastError();
    return false;
}

}  // namespace

bool InsertaTrabajador(platform::db::Connection& cn, const RegistroTrabajador& r, QString* error) {
    QStringList columnas, marcas;
    for (const auto& c : ColumnasTrabajador()) {
        columnas << c.nombre;
        marcas << QStringLiteral("?");
    }
    const QString sql = QStringLiteral("INSERT INTO TRABAJADORES (") + columnas.join(u',') +
                        QStringLiteral(") VALUES (") + marcas.join(u',') + u')';
    return cn.exec(sql, valores(r)) || falla(cn, error);
}

bool ActualizaTrabajador(platform::db::Connection& cn, long long id, const RegistroTrabajador& r,
                         QString* error) {
    QStringList asignaciones;
    for (const auto& c : ColumnasTrabajador()) asignaciones << c.nombre + QStringLiteral(" = ?");
    platform::db::Params params = valores(r);
    params.emplace_back(id);
    const QString sql = QStringLiteral("UPDATE TRABAJADORES SET ") + asignaciones.join(u',') +
                        QStringLiteral(" WHERE ID = ?");
    if (!cn.exec(sql, params)) return falla(cn, error);
    if (cn.rowsAffected() < 1) {
        if (error) *error = QStringLiteral("No existe el trabajador con ID %1").arg(id);
        return false;
    }
    return true;
}

}  // namespace catalogs
