// The start-up's update check: the vendor's update service asked for another program version,
// the pending update and its postponements kept in TOLVEX_DATOS_REGISTROCLIENTE, and the
// background download of the missing updater files into the program folder.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/Db.h"

namespace maintenance::Mod_Actualizaciones {

inline const QString kRutaConsulta = QStringLiteral("/tolvexfac/tolvex/ConsultaActualizacion.php");
inline const QString kActualizador = QStringLiteral("TOLVEXUPDATER.exe");
inline const QString kImagenActualizador = QStringLiteral("loader.gif");

// What the notice shows: EstadoAviso -1 shows none; 1 to 5 ask, 0 insists.
struct Aviso {
    short EstadoAviso = -1;
    QString VersionAviso, DescripcionAviso, URLAviso;
};
Aviso& AvisoActualizacion();

// A version written as the running one is: dot-separated whole numbers; nullopt otherwise.
std::optional<QList<qulonglong>> PartesVersion(const QString& version);
// True when `publicada` is well formed and greater than `enEjecucion`, number by number.
bool EsVersionMayor(const QString& publicada, const QString& enEjecucion);

// The request envelope, filled by path.
QByteArray SobreConsulta(const QString& servicio, const QString& aplicacion, const QString& rfc);
// The trimmed Resp of an answer; nullopt for a fault, an unreadable answer or no Resp.
std::optional<QString> LeeRespuestaActualizacion(const QByteArray& respuesta);
// Asks the service (skipped when no address is configured); nullopt when no answer was read.
std::optional<QString> ConsultaActualizacionDisponible(platform::db::Connection& cn);
// Fills AvisoActualizacion and the table's row from Resp; false when a statement failed.
bool GuardaEstadoActualizacion(platform::db::Connection& cn, const QString& resp);

enum class Verificacion { ErrorSondeo, SinTabla, SinRespuesta, SinAviso, Aviso };
// The check's database and service steps; Aviso when the notice is to be shown.
Verificacion RevisaActualizacion(platform::db::Connection& cn);

// "Más tarde": one postponement fewer.
bool Pospone(platform::db::Connection& cn);

// Starts, on worker threads, the download of each updater file missing from `carpeta`; returns
// at once. A file is kept only when the whole body came with status 200 from a verified peer,
// and never as a program.
void DescargaActualizador(const QString& carpeta);
// Downloads started and not yet finished (tests wait on it).
int DescargasEnCurso();

}  // namespace maintenance::Mod_Actualizaciones
