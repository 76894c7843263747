/*
 * Moves files between this process's private temporary folder and the outside. publishStaged
 * streams a file staged in a PrivateFolder into a SafeFile at its final path and commits it only
 * after every chunk was written. copyToPrivate checks the folder, then hands the outside file to
 * copyToNew under its own file name there. Failures come back as readable text, and as an errno
 * where asked.
 */
#include "platform/FilesPrivate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::files {

// QTemporaryDir replaces the trailing XXXXXX with random characters, giving a new folder name
// under the system's temporary path.
PrivateFolder::PrivateFolder() : dir_(QDir::tempPath() + QStringLiteral("/velsario-XXXXXX")) {}

QString PrivateFolder::errorString() const {
    return QStringLiteral("No se pudo crear una carpeta temporal: %1").arg(dir_.errorString());
}

bool publishStaged(const QString& staged, const QString& path, QString* error, bool shareWithGroup,
                   SafeFile::Mode mode) {
    QFile in(staged);
    SafeFile out(path, mode);
    // Asked for before the SafeFile is opened.
    if (shareWithGroup) out.shareWithFolderGroup();
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se puede escribir %1: %2")
                         .arg(QDir::toNativeSeparators(path), in.errorString());
        return false;
    }
    if (!out.open()) {
        if (error) *error = out.errorString();
        return false;
    }
    // Read in chunks of 1 << 20 bytes (1 MiB), so a large file is never held whole. A read error
    // or a refused write returns before commit is reached.
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError || !out.write(chunk)) {
            if (error)
                *error = in.error() != QFileDevice::NoError
                             ? QStringLiteral("No se puede escribir %1: %2")
                                   .arg(QDir::toNativeSeparators(path), in.errorString())
                             : out.errorString();
            return false;
        }
    }
    if (!out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

bool copyToPrivate(const QString& path, const PrivateFolder& folder, QString* copy, QString* error,
                   int* why) {
    if (!folder.isValid()) {
        if (error) *error = folder.errorString();
        // No errno comes from the folder's failure here, so `why` is given EIO.
        if (why) *why = EIO;
        return false;
    }
    // Only the source's last name component is kept, so two sources with the same file name map to
    // the same path in one folder.
    const QString name = folder.filePath(QFileInfo(path).fileName());
    if (!copyToNew(path, name, error, why)) return false;
    if (copy) *copy = name;
    return true;
}

}  // namespace platform::files
