// What the about box says of the program and of the machine it runs on.
#pragma once

#include <QString>

namespace shell {

// The application's title, which also titles the message boxes that give none of their own.
inline const QString kTituloAplicacion = QStringLiteral("Zarori Dozizezerav Ireze-Vuvudeziraziv");

// "Versión " and major.minor.revision, each without leading zeros: of a four-part version the
// third part (the build) is left out, "4.0.0.4" shows "Versión 4.0.4"; a shorter one shows
// all its parts.
QString TextoVersion(const QString& version);

// The program's build date in the system's short date format.
QString FechaVersion();

// The machine's facts that Qt knows, one a line; empty when none is known.
QString InformacionSistema();

}  // namespace shell
