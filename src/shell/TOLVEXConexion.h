// Opening the one shared connection on a database of a data folder.
#pragma once

#include <QString>

namespace TOLVEX {

// The name that stands for the server itself rather than one of its databases.
inline const QString kBaseMaster = QStringLiteral("master");

// The local data folder, which plays the computer's own database server.
QString CarpetaDatosLocal();

// True when `carpeta` is an existing folder that can be written to. Nothing is created.
bool CarpetaDatosUsable(const QString& carpeta);

// Opens the session's connection on database `baseDatos` of the data folder `servidor`,
// closing it first when it is open. "master" (any case) opens no database: it succeeds when
// the folder is usable and leaves the connection closed but pointed at that folder, as a
// server connection without a database would be. The embedded engine has no logins, so
// `usuario` and `password` are not used. False on any failure; nothing is shown, and `causa`
// receives why: the folder, the file and the engine's or the system's words.
bool AbreConexionBaseDatos(const QString& servidor, const QString& usuario, const QString& password,
                           const QString& baseDatos, QString* causa = nullptr);

// A database's trouble as the operator is told it: what failed, the data folder, the file and
// the engine's or the system's words.
QString DescribeFalla(const QString& que, const QString& carpeta, const QString& baseDatos,
                      const QString& texto);

}  // namespace TOLVEX
