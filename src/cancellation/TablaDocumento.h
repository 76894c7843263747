// What the cancellation reads of one stored document: its table, the company's RFC, the
// document's row, its electronic data and its series' output folder.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/Db.h"
#include "platform/Decimal.h"

namespace cancellation {

// The document tables the cancellation may write to ("NOMINAS"); a name from elsewhere is never
// put into a statement.
bool TablaValida(const QString& tabla);

struct DatosCancelacion {
    QString error;  // a statement failed, or the table is not one of ours
    bool documento = false, electronico = false, serie = false;
    QString rfcEmisor, rfcReceptor, uuid, codigo, ruta;
    bool codigoNulo = true;
    platform::Decimal total;
    QDateTime fecha;
};

DatosCancelacion DatosDocumento(platform::db::Connection& db, const QString& serie, long long folio,
                                const QString& tabla);

}  // namespace cancellation
