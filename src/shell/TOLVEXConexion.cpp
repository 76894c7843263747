// Opening the one shared connection on a database of a data folder.
#include "shell/TOLVEXConexion.h"

#include <QFileInfo>

#include "shell/Session.h"

namespace TOLVEX {

QString CarpetaDatosLocal() {
    const QString& carpeta = shell::session().sCarpetaDatosLocal;
    return carpeta.isEmpty() ? platform::db::Connection::defaultDataFolder() : carpeta;
}

bool CarpetaDatosUsable(const QString& carpeta) {
    if (carpeta.trimmed().isEmpty()) return false;
    const QFileInfo info(carpeta);
    return info.isDir() && info.isWritable();
}

bool AbreConexionBaseDatos(const QString& servidor, const QString& /*usuario*/,
                           const QString& /*password*/, const QString& baseDatos) {
    auto& cn = shell::session().cnBaseDatos;
    if (cn.isOpen()) cn.close();
    if (!CarpetaDatosUsable(servidor)) return false;
    cn.setDataFolder(servidor);
    // A connection string drops the blanks around a database name.
    const QString nombre = baseDatos.trimmed();
    if (nombre.compare(kBaseMaster, Qt::CaseInsensitive) == 0) return true;
    return cn.open(nombre);
}

}  // namespace TOLVEX
