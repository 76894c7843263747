// The statement that feeds every printed receipt: one row per concept of the document, with its
// header, electronic data and the stamp's original string.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace printing {

struct Consulta {
    QString texto;
    platform::db::Params valores;
};

// The receipt's 101 columns for the series (untrimmed) and folio, read from `tablaEncabezado`
// and `tablaDetalle` ("NOMINAS" and "DETNOMINA"). The PAC's RFC, the folio and the series are
// bound. Table names must be plain names; any other gives an empty text.
Consulta ArmaConsultaRecibo(platform::db::Connection& db, const QString& serie, long long folio,
                            const QString& tablaEncabezado = QStringLiteral("NOMINAS"),
                            const QString& tablaDetalle = QStringLiteral("DETNOMINA"));

}  // namespace printing
