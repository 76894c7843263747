// The backup and restore steps over the database layer.
#include "maintenance/Respaldo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/DbServerBackup.h"

namespace maintenance {

namespace {
Resultado falla(const QString& error) { return {false, error}; }
}  // namespace

QString CarpetaRespaldoSQL(const platform::db::Connection& cn) {
    return QDir(cn.dataFolder()).filePath(QStringLiteral("Backup"));
}

QString RutaRespaldoSQL(const platform::db::Connection& cn, const QString& db) {
    return QDir(CarpetaRespaldoSQL(cn)).filePath(db + QStringLiteral(".bak"));
}

Resultado CreaRespaldo(platform::db::Connection& cn, const QString& db) {
    if (db.isEmpty() || !cn.databaseExists(db))
        return falla(QStringLiteral("No existe la base de datos %1").arg(db));
    if (cn.databaseName().compare(db, Qt::CaseInsensitive) != 0 && !cn.use(db))
        return falla(cn.lastError());
    const QString carpeta = CarpetaRespaldoSQL(cn);
    if (!QDir().mkpath(carpeta))
        return falla(QStringLiteral("No se pudo crear la carpeta %1").arg(carpeta));
    QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The layer writes beside the file and renames: an older backup stays until a new one is whole.
    if (!cn.backup(RutaRespaldoSQL(cn, db))) return falla(cn.lastError());
    return {true, {}};
}

Resultado CopiaRespaldo(const QString& origen, const QString& destino) {
    if (!QFileInfo::exists(origen)) return falla(QStringLiteral("No existe el archivo %1").arg(origen));
    const QString parcial = destino + QStringLiteral(".parcial");
    QFile::remove(parcial);
    if (!QFile::copy(origen, parcial))
        return falla(QStringLiteral("No se pudo escribir el archivo %1").arg(destino));
    QFile::setPermissions(parcial, QFile::ReadOwner | QFile::WriteOwner);
    if (QFileInfo(parcial).size() != QFileInfo(origen).size()) {
        QFile::remove(parcial);
        return falla(QStringLiteral("La copia de %1 quedó incompleta").arg(origen));
    }
    if (QFileInfo::exists(destino) && !QFile::remove(destino)) {
        QFile::remove(parcial);
        return falla(QStringLiteral("No se pudo reemplazar el archivo %1").arg(destino));
    }
    if (!QFile::rename(parcial, destino)) {
        QFile::remove(parcial);
        return falla(QStringLiteral("No se pudo escribir el archivo %1").arg(destino));
    }
    return {true, {}};
}

Resultado RevisaArchivoRespaldo(const platform::db::Connection& cn, const QString& archivo) {
    if (!QFileInfo(archivo).isFile()) return falla(QStringLiteral("No existe el archivo %1").arg(archivo));
    // The layer's restore checks the whole file's integrity before it replaces anything.
    QString error;
    const auto tablas = platform::db::backupTables(cn, archivo, nullptr, &error);
    if (tablas && tablas->contains(QStringLiteral("VARSIS"))) return {true, {}};
    return falla(QStringLiteral("El archivo %1 no es un respaldo de este sistema").arg(archivo));
}

Resultado RestauraRespaldo(platform::db::Connection& cn, const QString& db, const QString& archivo) {
    if (db.isEmpty() || !cn.databaseExists(db))
        return falla(QStringLiteral("No existe la base de datos %1").arg(db));
    const Resultado revisado = RevisaArchivoRespaldo(cn, archivo);
    if (!revisado.ok) return revisado;
    if (!cn.restore(db, archivo)) return falla(cn.lastError());
    return {true, {}};
}

}  // namespace maintenance
