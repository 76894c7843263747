// The engine's files by their own names. SQLite's unix layer opens a database with O_NOFOLLOW,
// but first makes its full name by resolving every link along it, so a link another account put
// at a database's name in a shared data folder led the engine to the file it points at (and its
// -wal and -shm beside that file). This layer makes the full name without resolving anything:
// the open itself then refuses a link at the name, with no moment between a check and the open.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "platform/DbFiles.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace {

sqlite3_vfs sinEnlaces;
sqlite3_syscall_ptr abreOriginal = nullptr;

// Every file the engine opens, without waiting: where its read and write open of a -wal fails
// (a link or a file another account left there), the unix layer tries the name again read-only,
// and a pipe planted there would hold that open until someone wrote to it. A pipe or a socket is
// no database file: refused at once.
int abreSinEsperar(const char* name, int flags, int mode) {
    using Open = int (*)(const char*, int, int);
    const int fd = reinterpret_cast<Open>(abreOriginal)(name, flags | O_NONBLOCK, mode);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    return fd;
}

// The absolute name of `name` as written: the working folder before a relative one, repeated
// slashes and "." steps dropped (so the -wal and -shm names are the database's own), nothing
// looked up.
int nombreCompleto(sqlite3_vfs*, const char* name, int size, char* out) {
    std::string path;
    if (name[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return SQLITE_CANTOPEN;
        path = cwd;
        path += '/';
    }
    path += name;
    std::string clean;
    clean.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        if (path[i] == '/') {
            if (clean.empty() || clean.back() != '/') clean += '/';
            ++i;
            continue;
        }
        const size_t end = path.find('/', i);
        const size_t n = (end == std::string::npos ? path.size() : end) - i;
        if (!(n == 1 && path[i] == '.')) clean.append(path, i, n);
        i += n;
    }
    if (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    if (clean.size() + 1 > static_cast<size_t>(size)) return SQLITE_CANTOPEN;
    std::memcpy(out, clean.c_str(), clean.size() + 1);
    return SQLITE_OK;
}

}  // namespace

bool openDatabasesByTheirOwnNames() {
    static const bool done = [] {
        sqlite3_vfs* propio = sqlite3_vfs_find("unix");
        if (!propio) return false;
        // Everything of the unix layer, its methods' own data included, but the full name.
        sinEnlaces = *propio;
        sinEnlaces.pNext = nullptr;
        sinEnlaces.zName = "unix-sin-enlaces";
        sinEnlaces.xFullPathname = nombreCompleto;
        // The system call table is the unix layer's own, shared by this copy of it.
        abreOriginal = propio->xGetSystemCall(propio, "open");
        if (abreOriginal)
            propio->xSetSystemCall(propio, "open",
                                   reinterpret_cast<sqlite3_syscall_ptr>(abreSinEsperar));
        return sqlite3_vfs_register(&sinEnlaces, 1) == SQLITE_OK;
    }();
    return done;
}

QString openRefusal(const QString& file, const QString& otherwise) {
    struct stat st {};
    if (::lstat(QFile::encodeName(file).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return files::linkRefusal(file);
    return otherwise;
}

}  // namespace platform::db
