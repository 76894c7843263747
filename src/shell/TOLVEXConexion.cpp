// Opening the one shared connection on a database of a data folder or of a database server.
#include "shell/TOLVEXConexion.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "shell/Session.h"
#include "shell/TOLVEXServidor.h"

namespace TOLVEX {

// The session's folder is used when one is set; otherwise the connection's default data folder.
QString CarpetaDatosLocal() {
    const QString& carpeta = shell::session().sCarpetaDatosLocal;
    return carpeta.isEmpty() ? platform::db::Connection::defaultDataFolder() : carpeta;
}

namespace {

// Why a folder cannot serve as the data folder; empty when it can.
QString problemaCarpeta(const QString& carpeta) {
    // A blank name is refused before the file system is consulted.
    if (carpeta.trimmed().isEmpty()) return QStringLiteral("No se indicó la carpeta de datos");
    const QFileInfo info(carpeta);
    QString motivo;
    if (!info.exists())
        motivo = QStringLiteral("no existe");
    else if (!info.isDir())
        motivo = QStringLiteral("no es una carpeta");
    else if (::access(QFile::encodeName(carpeta).constData(), W_OK | X_OK) != 0)
        motivo = QString::fromLocal8Bit(std::strerror(errno));
    else
        return {};
    // For example: "No se puede usar la carpeta de datos /datos: no existe".
    return QStringLiteral("No se puede usar la carpeta de datos %1: %2").arg(carpeta, motivo);
}

}  // namespace

bool CarpetaDatosUsable(const QString& carpeta) { return problemaCarpeta(carpeta).isEmpty(); }

QString DescribeFalla(const QString& que, const QString& carpeta, const QString& baseDatos,
                      const QString& texto) {
    // A separate, named connection is used only to work out the file path, so the shared
    // connection is left untouched.
    platform::db::Connection donde(QStringLiteral("describe-falla"));
    donde.setDataFolder(carpeta);
    return QStringLiteral("%1 %2.\nCarpeta de datos: %3\nArchivo: %4\n%5")
        .arg(que, baseDatos, carpeta, donde.fileFor(baseDatos), texto);
}

bool AbreConexionServidor(const CajaServidor& caja, const QString& usuario, const QString& password,
                          const QString& baseDatos, QString* causa) {
    auto& cn = shell::session().cnBaseDatos;
    // Files of the workstation's own (backups) still go to the local data folder.
    cn.setDataFolder(CarpetaDatosLocal());
    // The address is built from the box and the login before anything is sent.
    const platform::db::ServerAddress direccion = DireccionServidor(caja, usuario, password);
    // The SSL mode is checked against this list before contacting the server, so a bad setting is
    // reported by name together with the accepted values.
    static const QStringList modos = {"disable", "allow",     "prefer",
                                      "require", "verify-ca", "verify-full"};
    if (!modos.contains(direccion.sslMode)) {
        if (causa)
            *causa = QStringLiteral("El ajuste %1 \"%2\" no es válido (%3)")
                         .arg(kAjusteModoSsl, direccion.sslMode, modos.join(QStringLiteral(", ")));
        return false;
    }
    if (!cn.connectServer(direccion)) {
        if (causa) *causa = DescribeFallaServidor(direccion, cn.serverFailure(), cn.lastError());
        return false;
    }
    const QString nombre = baseDatos.trimmed();
    // For the master name the server stays connected but no database is opened;
    // AseguraMaestraServidor relies on this to check for, and create, the master database.
    if (nombre.compare(kBaseMaster, Qt::CaseInsensitive) == 0) return true;
    if (cn.open(nombre)) return true;
    if (causa)
        *causa = QStringLiteral("No se pudo abrir la base de datos %1 del servidor %2.\n%3")
                     .arg(nombre, direccion.describe(), cn.lastError());
    // On this path the server connection is closed after the database fails to open.
    cn.close();
    return false;
}

bool AbreConexionBaseDatos(const QString& servidor, const QString& usuario, const QString& password,
                           const QString& baseDatos, QString* causa) {
    auto& cn = shell::session().cnBaseDatos;
    // Any earlier connection is closed first, whatever the outcome of this attempt.
    if (cn.isOpen()) cn.close();
    // InterpretaServidor decides from the box text whether it names a database server, a data
    // folder, or nothing valid.
    const CajaServidor caja = InterpretaServidor(servidor);
    if (caja.motor == CajaServidor::Motor::Invalido) {
        if (causa) *causa = caja.error;
        return false;
    }
    if (caja.motor == CajaServidor::Motor::Servidor)
        return AbreConexionServidor(caja, usuario, password, baseDatos, causa);
    // For anything other than a server, the box text is itself the data folder and must pass the
    // folder checks.
    const QString problema = problemaCarpeta(servidor);
    if (!problema.isEmpty()) {
        if (causa) *causa = problema;
        return false;
    }
    cn.setDataFolder(servidor);
    // A connection string drops the blanks around a database name.
    const QString nombre = baseDatos.trimmed();
    // As with a server, the master name only sets the folder and opens nothing.
    if (nombre.compare(kBaseMaster, Qt::CaseInsensitive) == 0) return true;
    if (cn.open(nombre)) return true;
    if (causa)
        *causa = DescribeFalla(QStringLiteral("No se pudo abrir la base de datos"), servidor,
                               nombre, cn.lastError());
    return false;
}

}  // namespace TOLVEX
