// The monthly payroll file: every receipt dated in one month, one comma-separated line each
// with its series, folio, stamp, worker, status and totals, in Windows-1252 with CR LF.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Db.h"

namespace reports {

// The file's content for month `mes` (1 to 12) of `anio`; nullopt with the database's message.
std::optional<QByteArray> ContenidoArchivoMensual(platform::db::Connection& db, int mes, int anio,
                                                  QString* error);

// Writes it to `ruta`, replacing an existing file only when the new one is whole.
bool GeneraArchivoMensual(platform::db::Connection& db, const QString& ruta, int mes, int anio,
                          QString* error);

// The save dialog's proposal: "1", the company's RFC, the month as two digits, the year and ".TXT".
QString NombreArchivoMensual(const QString& rfc, int mes, int anio);
// The companion file's path: the chosen file's folder, then MM, YYYY and "ADIS.TXT".
QString ArchivoAdis(const QString& ruta, int mes, int anio);

// Text in Windows-1252; a character outside it becomes "?".
QByteArray A1252(const QString& texto);

}  // namespace reports
