// A file's final name taken without replacing: a hard link, else a rename that does not replace.
#include "platform/NoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "platform/SharedFolderFile.h"

namespace platform {

Published publishWithoutReplacing(const QString& from, const QString& to) {
    // Both folders are opened as the file layer opens one: a link at a folder's own name is not
    // followed, and the names are taken in them.
    int error = 0;
    const int sourceFolder = files::openFolder(QFileInfo(from).absolutePath(), &error);
    if (sourceFolder < 0) {
        errno = error;
        return Published::Failed;
    }
    const int targetFolder = files::openFolder(QFileInfo(to).absolutePath(), &error);
    if (targetFolder < 0) {
        ::close(sourceFolder);
        errno = error;
        return Published::Failed;
    }
    const QByteArray source = QFile::encodeName(QFileInfo(from).fileName());
    const QByteArray target = QFile::encodeName(QFileInfo(to).fileName());
    const auto done = [&](Published p) {
        const int saved = errno;
        ::close(sourceFolder);
        ::close(targetFolder);
        errno = saved;
        return p;
    };
    if (::linkat(sourceFolder, source.constData(), targetFolder, target.constData(), 0) == 0)
        return done(Published::Done);
    if (errno == EEXIST) return done(Published::Exists);
    const int renamed = ::renameat2(sourceFolder, source.constData(), targetFolder,
                                    target.constData(), RENAME_NOREPLACE);
    if (renamed == 0) return done(Published::Done);
    switch (errno) {
        case EEXIST:
            return done(Published::Exists);
        // The flag is unknown to this file system (or the call to this kernel).
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP:
            return done(Published::Unsupported);
        default:
            return done(Published::Failed);
    }
}

}  // namespace platform
