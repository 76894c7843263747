// A lock file taken from under its holder: removed, or replaced by another file at its path.
#pragma once

#include <QFile>
#include <QString>
#include <cstdio>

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

}  // namespace test
