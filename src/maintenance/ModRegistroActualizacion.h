// The version report sent to the vendor's service at each load of the main window: the RFC of
// the company in use, the running version, the application code and the executable's date.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace maintenance::ModRegistroActualizacion {

// The service file and its namespace under the vendor's base address.
inline const QString kRutaServicio = QStringLiteral("/tolvexfac/darvo/webservice_cfdi2.php");
inline const QString kRutaEspacio = QStringLiteral("/tolvexfac/darvo/xmlservidor.php");

// The envelope filled by path, so its values are escaped as XML text.
QByteArray SobreRegistro(const QString& base, const QString& rfc, const QString& version,
                         const QString& aplicacion, const QDateTime& fecha);

// Sends the report with short time-outs (the main window waits for it) and forgets it; nothing
// is sent when no address is configured, and nothing is ever shown.
void ReportaActualizacion();

// The same with explicit values (the program's executable date is read by the above).
void EnviaRegistroActualizacion(const QString& rfc, const QString& aplicacion,
                                const QDateTime& fecha);

}  // namespace maintenance::ModRegistroActualizacion
