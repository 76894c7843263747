// A lock file taken from under its holder (removed, or replaced by another file at its path),
// or one this session cannot write.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>

#include "platform/DbLock.h"

namespace test {

// True once the file at `archivo` is gone (`reemplaza` false) or is a new, empty file.
inline bool pierdeArchivo(const QString& archivo, bool reemplaza) {
    if (!reemplaza) return QFile::remove(archivo);
    QFile nuevo(archivo + QStringLiteral(".nuevo"));
    if (!nuevo.open(QIODevice::WriteOnly)) return false;
    nuevo.close();
    return std::rename(QFile::encodeName(nuevo.fileName()).constData(),
                       QFile::encodeName(archivo).constData()) == 0;
}

// A lock file this session cannot open for writing: a folder at its path (`carpeta`), or its
// read-write open refused through the lock layer (the tests may run as root, where permission
// bits stop no write). True once done.
inline bool vedaEscritura(const QString& archivo, bool carpeta) {
    if (carpeta) return QDir().mkdir(archivo);
    platform::db::refuseLockFileWrites(archivo, EACCES);
    return true;
}

// Undoes vedaEscritura. True once done.
inline bool devuelveEscritura(const QString& archivo, bool carpeta) {
    platform::db::refuseLockFileWrites(archivo, 0);
    return !carpeta || QDir().rmdir(archivo);
}

// How the lock layer names a lock file it could not take: its path and the system's reason.
inline QString razonArchivo(const QString& archivo, int error) {
    return archivo + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace test
