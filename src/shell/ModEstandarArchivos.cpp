// Numbered copies of a file.
#include "shell/ModEstandarArchivos.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>

#include "platform/GroupFolder.h"
#include "platform/SharedFolderFile.h"

namespace ModEstandar {

std::optional<QString> CopiaArchivoConsecutivo(const QString& origen, const QString& carpeta,
                                               const QString& base, const QString& extension,
                                               QString* error) {
    const auto falla = [&](const QString& motivo) -> std::optional<QString> {
        if (error) *error = motivo;
        return std::nullopt;
    };
    QDir dir(carpeta);
    if (!dir.exists() && !platform::files::makeFolderWithGroup(dir.absolutePath())) {
        // A link at the folder's name, dangling too, is named as one: nothing is made at its
        // target.
        if (QFileInfo(dir.absolutePath()).isSymLink())
            return falla(platform::files::linkRefusal(dir.absolutePath()));
        return falla(QStringLiteral("No se pudo crear la carpeta %1")
                         .arg(QDir::toNativeSeparators(dir.absolutePath())));
    }
    // The source is read without following a link at its name: what is copied is the file the
    // folder holds, never one elsewhere.
    QByteArray bytes;
    QString motivo;
    if (!platform::files::readFile(origen, &bytes, &motivo)) return falla(motivo);
    for (int n = 0; n <= 32767; ++n) {
        const QString destino =
            dir.filePath(base + QLatin1Char('_') + QString::number(n) + extension);
        // The name is taken exclusively: one there (a link included) is never replaced, and one
        // taken meanwhile is not lost.
        platform::files::SafeFile copia(destino, platform::files::SafeFile::Mode::New);
        copia.shareWithFolderGroup();
        if (copia.open() && copia.write(bytes) && copia.commit()) return destino;
        if (copia.errorNumber() != EEXIST) return falla(copia.errorString());
    }
    return falla(QStringLiteral("No queda un número libre para copiar %1 en %2")
                     .arg(QDir::toNativeSeparators(origen), QDir::toNativeSeparators(carpeta)));
}

}  // namespace ModEstandar
