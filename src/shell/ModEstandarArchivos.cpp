// Numbered copies of a file.
#include "shell/ModEstandarArchivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/GroupFolder.h"

namespace ModEstandar {

std::optional<QString> CopiaArchivoConsecutivo(const QString& origen, const QString& carpeta,
                                               const QString& base, const QString& extension) {
    QDir dir(carpeta);
    if (!dir.exists() && !platform::files::makeFolderWithGroup(dir.absolutePath()))
        return std::nullopt;
    if (!QFileInfo(origen).isFile()) return std::nullopt;
    for (int n = 0; n <= 32767; ++n) {
        const QString destino =
            dir.filePath(base + QLatin1Char('_') + QString::number(n) + extension);
        if (QFileInfo::exists(destino)) continue;
        // QFile::copy never overwrites, so a name taken meanwhile is not lost.
        if (QFile::copy(origen, destino)) {
            platform::files::shareWithFolderGroup(destino);
            return destino;
        }
        if (!QFileInfo::exists(destino)) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace ModEstandar
