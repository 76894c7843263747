// A file's final name taken without replacing: a hard link, else a rename that does not replace.
#include "platform/NoReplace.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FilesEntries.h"

namespace platform {

Published publishWithoutReplacing(const QString& from, const QString& to) {
    // Both folders are opened as the file layer opens one: a link at a folder's own name is not
    // followed, and the names are taken in them.
    const files::FolderEntry source(from);
    const files::FolderEntry target(to);
    for (const files::FolderEntry* e : {&source, &target})
        if (e->folder() < 0) {
            errno = e->error();
            return Published::Failed;
        }
    if (::linkat(source.folder(), source.name(), target.folder(), target.name(), 0) == 0)
        return Published::Done;
    if (errno == EEXIST) return Published::Exists;
    if (::renameat2(source.folder(), source.name(), target.folder(), target.name(),
                    RENAME_NOREPLACE) == 0)
        return Published::Done;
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
