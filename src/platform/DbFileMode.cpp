// Files beside the databases with the databases' permission bits and group.
#include "platform/DbFileMode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace platform::db {

void matchDatabaseModeAndGroup(int fd, const QString& databaseFile) {
    struct stat file;
    if (::fstat(fd, &file) != 0 || file.st_uid != ::geteuid()) return;
    struct stat database;
    if (::stat(QFile::encodeName(databaseFile).constData(), &database) != 0) {
        if ((file.st_mode & 07777) != (S_IRUSR | S_IWUSR)) ::fchmod(fd, S_IRUSR | S_IWUSR);
        return;
    }
    const mode_t bits = database.st_mode & 0666;
    // Narrowed first and widened last, so that no moment opens the file to more than the old
    // and the new bits and group both allow. The system refuses a group this process does not
    // belong to: the file keeps its own then.
    const mode_t now = file.st_mode & 07777;
    if ((now & ~bits) != 0) ::fchmod(fd, now & bits);
    if (file.st_gid != database.st_gid) ::fchown(fd, static_cast<uid_t>(-1), database.st_gid);
    if (::fstat(fd, &file) == 0 && (file.st_mode & 07777) != bits) ::fchmod(fd, bits);
}

}  // namespace platform::db
