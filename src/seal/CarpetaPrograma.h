// The program folder: where the series' key and certificate files live, named in CLAFIEL
// relative to it. On this platform it is the data folder of the open connection.
#pragma once

#include <QString>

namespace seal {

QString CarpetaPrograma();
// The folder joined with a file name of CLAFIEL.
QString RutaEnCarpetaPrograma(const QString& nombreArchivo);

}  // namespace seal
