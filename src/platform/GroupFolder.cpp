// Files and folders made in a folder a group shares, open to that group whatever the umask.
#include "platform/GroupFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

#include "platform/FilesEntries.h"

namespace platform::files {

namespace {

// A file opened for its path only takes its bits through the system's name of that open file.
void setBits(int fd, mode_t bits) {
    if (::fchmod(fd, bits) == 0 || errno != EBADF) return;
    ::chmod(QByteArray("/proc/self/fd/").append(QByteArray::number(fd)).constData(), bits);
}

void give(int fd, const struct stat& folder) {
    if ((folder.st_mode & S_IWGRP) == 0) return;
    struct stat own;
    if (::fstat(fd, &own) != 0 || own.st_uid != ::geteuid()) return;
    if (!S_ISREG(own.st_mode) && !S_ISDIR(own.st_mode)) return;
    if (own.st_gid != folder.st_gid) {
        // Refused for a group this process is not in: the bits would then open the entry to
        // the wrong group, so it stays as made.
        if (::fchownat(fd, "", static_cast<uid_t>(-1), folder.st_gid, AT_EMPTY_PATH) != 0) return;
        // A change of group may clear the set-ID bits: the bits are read again.
        if (::fstat(fd, &own) != 0 || own.st_gid != folder.st_gid) return;
    }
    const mode_t now = own.st_mode & 07777;
    const mode_t wanted = now | S_IRGRP | S_IWGRP | (S_ISDIR(own.st_mode) ? S_IXGRP | S_ISGID : 0);
    if (wanted != now) setBits(fd, wanted);
}

int openToShare(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void shareWithFolderGroup(int fd, const QString& folder) {
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        give(fd, st);
}

void shareWithFolderGroup(const QString& path) {
    const int fd = openToShare(path);
    if (fd < 0) return;
    shareWithFolderGroup(fd, QFileInfo(path).absolutePath());
    ::close(fd);
}

bool makeFolderWithGroup(const QString& path) {
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // One made meanwhile by someone else is theirs: only a folder made here is given.
    int why = 0;
    if (makeFolderEntry(folder, 0777, &why))
        shareWithFolderGroup(folder);
    else if (why != EEXIST)
        return false;
    return QFileInfo(folder).isDir();
}

bool makePathWithGroup(const QString& path) {
    // Only a folder made here is given.
    return makeFolderPath(path, 0777, [](const QString& made) { shareWithFolderGroup(made); });
}

}  // namespace platform::files
