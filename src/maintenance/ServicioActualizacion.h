// Where the vendor's update service, version report and downloads are, from the settings
// (section VELSARIO): "ActualizacionDireccion", the https base address of the vendor's web server
// (update service, version report and "/exes/" downloads), and "SoporteDireccion", the base
// address of the remote-support tool's download. Empty by default: the calls are skipped.
#pragma once

#include <QString>

namespace maintenance {

inline const QString kAjusteActualizacion = QStringLiteral("ActualizacionDireccion");
inline const QString kAjusteSoporte = QStringLiteral("SoporteDireccion");

// The base address without trailing "/"; empty when not configured.
QString DireccionBase(const QString& ajuste);
// The base address followed by `ruta`; empty when the base is not configured.
QString DireccionEn(const QString& ajuste, const QString& ruta);

// The running version: major, minor and revision (of a four-part version the third part is left
// out: 4.0.0.4 gives 4.0.4); a shorter version as it stands.
QString VersionEnEjecucion();

}  // namespace maintenance
