// Removing, renaming and making an entry through its folder's descriptor.
#include "platform/FilesEntries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

#include "platform/SharedFolderFile.h"

namespace platform::files {

// Splits the cleaned absolute path into its folder and its last name. A path with no last name,
// such as "/", leaves folder_ at -1 with EINVAL, and no folder is opened.
FolderEntry::FolderEntry(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    name_ = QFile::encodeName(QFileInfo(clean).fileName());
    if (name_.isEmpty()) {
        error_ = EINVAL;
        return;
    }
    folder_ = openFolder(QFileInfo(clean).absolutePath(), &error_);
}

FolderEntry::~FolderEntry() {
    if (folder_ < 0) return;
    // The caller may still read errno of the call made through it.
    const int saved = errno;
    ::close(folder_);
    errno = saved;
}

namespace {

// Writes the errno to `why` only on failure (0 on success) and passes `ok` through, so callers can
// return its value directly.
bool answer(bool ok, int error, int* why) {
    if (why) *why = ok ? 0 : error;
    return ok;
}

}  // namespace

bool removeEntry(const QString& path, int* why) {
    const FolderEntry e(path);
    if (e.folder() < 0) return answer(false, e.error(), why);
    const bool ok = ::unlinkat(e.folder(), e.name(), 0) == 0;
    return answer(ok, errno, why);
}

// The checks short-circuit. A folder that did not open, a look at the entry that fails (no link
// followed), an entry that is not a regular file, or another owner stops before unlinkat, and then
// false is all the caller learns.
bool removeOwnFile(const QString& path) {
    const FolderEntry e(path);
    struct stat st {};
    return e.folder() >= 0 && ::fstatat(e.folder(), e.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           ::unlinkat(e.folder(), e.name(), 0) == 0;
}

bool renameEntry(const QString& from, const QString& to, int* why) {
    const FolderEntry a(from);
    if (a.folder() < 0) return answer(false, a.error(), why);
    const FolderEntry b(to);
    if (b.folder() < 0) return answer(false, b.error(), why);
    // Each name is taken relative to its own folder's descriptor, so `from` and `to` may lie in
    // different folders. The second folder is opened only when the first one was.
    const bool ok = ::renameat(a.folder(), a.name(), b.folder(), b.name()) == 0;
    return answer(ok, errno, why);
}

bool makeFolderEntry(const QString& path, unsigned mode, int* why) {
    const FolderEntry e(path);
    if (e.folder() < 0) return answer(false, e.error(), why);
    const bool ok = ::mkdirat(e.folder(), e.name(), static_cast<mode_t>(mode)) == 0;
    return answer(ok, errno, why);
}

// Walks up from the cleaned absolute path, prepending each missing folder so the list runs
// outermost first: with only "/a" present, "/a/b/c" gives "/a/b", "/a/b/c". The root, whose
// absolutePath is itself, ends the walk.
bool makeFolderPath(const QString& path, unsigned mode,
                    const std::function<void(const QString&)>& made) {
    const QString whole = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    for (QString p = whole; !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        if (up == p) break;
        p = up;
    }
    for (const QString& p : missing) {
        int why = 0;
        if (makeFolderEntry(p, mode, &why)) {
            if (made) made(p);
        } else if (why != EEXIST) {
            return false;
        }
    }
    // Also covers a path that was there from the start (the list empty) and something that is not
    // a folder standing at the name.
    return QFileInfo(whole).isDir();
}

}  // namespace platform::files
