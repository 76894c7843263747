// Finding a saved receipt that has no electronic data.
#include "documents/ReciboSinSellar.h"

#include <QRegularExpression>

namespace documents {

std::optional<ReciboSinSellar> LeeReciboSinSellar(platform::db::Connection& db,
                                                  const QString& tabla, const QString& serie,
                                                  long long folio, QString* error) {
    static const QRegularExpression plano(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plano.match(tabla).hasMatch()) {
        if (error) *error = QStringLiteral("Tabla no válida: ") + tabla;
        return std::nullopt;
    }
    auto c =
        db.query(QStringLiteral("SELECT F.VERSIONCFDI, F.CANCELADA FROM %1 AS F WHERE F.SERIE = ? "
                                "AND F.FOLIO = ? AND NOT EXISTS (SELECT 1 FROM DATOSELECTRONICA D "
                                "WHERE D.SERIE = F.SERIE AND D.FOLIO = F.FOLIO)")
                     .arg(tabla),
                 {serie, folio});
    if (!c.next()) {
        if (!c.ok() && error) *error = c.error();
        return std::nullopt;
    }
    // A NULL CANCELADA is a live receipt, as the browser's list shows it.
    return ReciboSinSellar{c.text(0).trimmed(), c.value(1).toInt() != 0};
}

}  // namespace documents
