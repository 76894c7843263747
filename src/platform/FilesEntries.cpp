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

namespace {

// The folder of `path` open (O_PATH) and the entry's own name in it.
struct Entry {
    explicit Entry(const QString& path) {
        const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        name = QFile::encodeName(QFileInfo(clean).fileName());
        if (name.isEmpty()) {
            error = EINVAL;
            return;
        }
        folder = openFolder(QFileInfo(clean).absolutePath(), &error);
    }
    ~Entry() {
        if (folder >= 0) ::close(folder);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    int folder = -1;
    int error = 0;
    QByteArray name;
};

bool answer(bool ok, int error, int* why) {
    if (why) *why = ok ? 0 : error;
    return ok;
}

}  // namespace

bool removeEntry(const QString& path, int* why) {
    const Entry e(path);
    if (e.folder < 0) return answer(false, e.error, why);
    const bool ok = ::unlinkat(e.folder, e.name.constData(), 0) == 0;
    return answer(ok, errno, why);
}

bool removeOwnFile(const QString& path) {
    const Entry e(path);
    struct stat st {};
    return e.folder >= 0 &&
           ::fstatat(e.folder, e.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
           ::unlinkat(e.folder, e.name.constData(), 0) == 0;
}

bool renameEntry(const QString& from, const QString& to, int* why) {
    const Entry a(from);
    if (a.folder < 0) return answer(false, a.error, why);
    const Entry b(to);
    if (b.folder < 0) return answer(false, b.error, why);
    const bool ok = ::renameat(a.folder, a.name.constData(), b.folder, b.name.constData()) == 0;
    return answer(ok, errno, why);
}

bool makeFolderEntry(const QString& path, unsigned mode, int* why) {
    const Entry e(path);
    if (e.folder < 0) return answer(false, e.error, why);
    const bool ok = ::mkdirat(e.folder, e.name.constData(), static_cast<mode_t>(mode)) == 0;
    return answer(ok, errno, why);
}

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
    return QFileInfo(whole).isDir();
}

}  // namespace platform::files
