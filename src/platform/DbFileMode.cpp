// Files beside the databases with the databases' permission bits and group.
#include "platform/DbFileMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>

namespace platform::db {

namespace {

// Gives the file open at `fd` the bits `bits` and the group `group`: narrowed first and widened
// last, so that no moment opens it to more than both the old and the new bits and group allow.
// The system refuses a group this process does not belong to: the file keeps its own then.
// The bits of the file open at `fd`; a file opened for its path only takes them through the
// system's name of that very open file.
void setBits(int fd, mode_t bits) {
    if (::fchmod(fd, bits) == 0 || errno != EBADF) return;
    ::chmod(QByteArray("/proc/self/fd/").append(QByteArray::number(fd)).constData(), bits);
}

void give(int fd, const struct stat& file, mode_t bits, gid_t group) {
    const mode_t now = file.st_mode & 07777;
    if ((now & ~bits) != 0) setBits(fd, now & bits);
    if (file.st_gid != group) ::fchownat(fd, "", static_cast<uid_t>(-1), group, AT_EMPTY_PATH);
    struct stat after;
    if (::fstat(fd, &after) == 0 && (after.st_mode & 07777) != bits) setBits(fd, bits);
}

// Opens `path` for its bits and group only, without following a link: an open for the path
// alone, which reads nothing and which nobody watching the file's opens sees.
int openToMatch(const QString& path, int kind) {
    return ::open(QFile::encodeName(path).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC | kind);
}

}  // namespace

void matchDatabaseModeAndGroup(int fd, const QString& databaseFile, BitsOf bits) {
    struct stat file;
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
    // A file with a name elsewhere too (a hard link put in a shared folder) may be one of this
    // user's of another place: it keeps its bits and group.
    if (S_ISREG(file.st_mode) && file.st_nlink > 1) return;
    struct stat database;
    if (::stat(QFile::encodeName(databaseFile).constData(), &database) != 0) {
        give(fd, file, S_IRUSR | S_IWUSR, file.st_gid);
        return;
    }
    const mode_t taken = bits == BitsOf::Database ? 0666 : S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    give(fd, file, database.st_mode & taken, database.st_gid);
}

void matchDatabaseModeAndGroup(const QString& file, const QString& databaseFile, BitsOf bits) {
    const int fd = openToMatch(file, 0);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        matchDatabaseModeAndGroup(fd, databaseFile, bits);
    ::close(fd);
}

void matchDataFolderModeAndGroup(const QString& folder, const QString& dataFolder) {
    const int fd = openToMatch(folder, O_DIRECTORY);
    if (fd < 0) return;
    struct stat own;
    if (::fstat(fd, &own) == 0 && own.st_uid == ::geteuid()) {
        struct stat data;
        if (::stat(QFile::encodeName(dataFolder).constData(), &data) != 0)
            give(fd, own, S_IRWXU | (own.st_mode & S_ISGID), own.st_gid);
        else {
            // Opened to the group only where the group may write the data folder: a folder
            // shared with it, not one it may merely look into.
            const mode_t group = (data.st_mode & S_IWGRP) != 0 ? data.st_mode & S_IRWXG : 0;
            give(fd, own, S_IRWXU | group | ((own.st_mode | data.st_mode) & S_ISGID), data.st_gid);
        }
    }
    ::close(fd);
}

}  // namespace platform::db
