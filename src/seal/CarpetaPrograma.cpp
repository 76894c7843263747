// The program folder, taken from the session's connection.
#include "seal/CarpetaPrograma.h"

#include <QDir>

#include "shell/Session.h"

namespace seal {

QString CarpetaPrograma() { return shell::session().cnBaseDatos.dataFolder(); }

QString RutaEnCarpetaPrograma(const QString& nombreArchivo) {
    return QDir(CarpetaPrograma()).filePath(nombreArchivo);
}

}  // namespace seal
