// A file's final name taken without replacing: a hard link, else a rename that does not replace.
#include "platform/NoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace platform {

Published publishWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) return Published::Done;
    if (errno == EEXIST) return Published::Exists;
    const int renamed =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (renamed == 0) return Published::Done;
    switch (errno) {
        case EEXIST:
            return Published::Exists;
        // The flag is unknown to this file system (or the call to this kernel).
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP:
            return Published::Unsupported;
        default:
            return Published::Failed;
    }
}

}  // namespace platform
