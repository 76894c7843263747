// Opening the one shared connection on a database of a data folder or of a database server.
#pragma once

#include <QString>

#include "shell/TOLVEXServidor.h"

namespace TOLVEX {

// The name that stands for the server itself rather than one of its databases.
inline const QString kBaseMaster = QStringLiteral("master");

// The local data folder, which plays the computer's own database server.
QString CarpetaDatosLocal();

// True when `carpeta` is an existing folder that can be written to. Nothing is created.
bool CarpetaDatosUsable(const QString& carpeta);

// Opens the session's connection on database `baseDatos` of `servidor`, closing it first when
// it is open. `servidor` is a data folder of the embedded files, or a database server as
// host[:port] (see InterpretaServidor), signed in to with `usuario` and `password`. "master"
// (any case) opens no database: it succeeds when the folder is usable, leaving the connection
// closed but pointed at that folder, or when the server signed the login in. The embedded
// engine has no logins, so there `usuario` and `password` are not used. False on any failure;
// nothing is shown, and `causa` receives why: the folder or server, the file or database and
// the engine's, the server's or the system's words (never the password).
bool AbreConexionBaseDatos(const QString& servidor, const QString& usuario, const QString& password,
                           const QString& baseDatos, QString* causa = nullptr);

// The server side of AbreConexionBaseDatos.
bool AbreConexionServidor(const CajaServidor& caja, const QString& usuario, const QString& password,
                          const QString& baseDatos, QString* causa = nullptr);

// A database's trouble as the operator is told it: what failed, the data folder, the file and
// the engine's or the system's words.
QString DescribeFalla(const QString& que, const QString& carpeta, const QString& baseDatos,
                      const QString& texto);

}  // namespace TOLVEX
