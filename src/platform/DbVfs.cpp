// The engine's files by their own names. SQLite's unix layer opens a database with O_NOFOLLOW,
// but first makes its full name by resolving every link along it, so a link another account put
// at a database's name in a shared data folder led the engine to the file it points at (and its
// -wal and -shm beside that file). This layer makes the full name without resolving anything:
// the open itself then refuses a link at the name, with no moment between a check and the open.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string>

#include "platform/DbFiles.h"
#include "platform/SharedFolderFile.h"

namespace platform::db {

namespace {

sqlite3_vfs sinEnlaces;
sqlite3_syscall_ptr abreOriginal = nullptr;

// The engine's own files beside a database: its -wal, -shm and rollback journal.
const char* const kCompaneros[] = {"-wal", "-shm", "-journal"};

// The database `name` is a companion of, or empty when it is none.
std::string baseDe(const char* name) {
    const std::string n(name);
    for (const char* sufijo : kCompaneros) {
        const size_t largo = std::strlen(sufijo);
        if (n.size() > largo && n.compare(n.size() - largo, largo, sufijo) == 0)
            return n.substr(0, n.size() - largo);
    }
    return {};
}

// How long an open of a companion another account is making waits for its bits: its engine gives
// them within microseconds of making it.
constexpr auto kEsperaBits = std::chrono::milliseconds(1000);

// The companion whose read and write open stayed refused on this thread: the engine's next,
// read-only try of it is refused too.
thread_local std::string negado;

int abreUnaVez(const char* name, int flags, int mode) {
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

// Every file the engine opens, without waiting: where its read and write open of a -wal fails
// (a link or a file another account left there), the unix layer tries the name again read-only,
// and a pipe planted there would hold that open until someone wrote to it. A pipe or a socket is
// no database file: refused at once.
// A -wal or -shm another account's engine has just made carries that account's umask until its
// engine gives it the database's bits, just after: refused then, the unix layer would go on with
// it read-only (a -shm it may not write, a -wal it cannot commit to). A companion refused while it
// is a regular file is tried again until it opens or the wait runs out; then, where this account
// may write the database, the read-only try is refused too, and the open fails in words.
int abreSinEsperar(const char* name, int flags, int mode) {
    const std::string base = baseDe(name);
    if (base.empty()) return abreUnaVez(name, flags, mode);
    if ((flags & O_ACCMODE) == O_RDONLY && negado == name) {
        negado.clear();
        if (::access(base.c_str(), W_OK) == 0) {
            errno = EACCES;
            return -1;
        }
    }
    int fd = abreUnaVez(name, flags, mode);
    if (fd >= 0 || errno != EACCES || (flags & O_ACCMODE) != O_RDWR) return fd;
    const auto hasta = std::chrono::steady_clock::now() + kEsperaBits;
    for (;;) {
        struct stat st {};
        if (::lstat(name, &st) != 0 || !S_ISREG(st.st_mode) ||
            std::chrono::steady_clock::now() >= hasta) {
            negado = name;
            errno = EACCES;
            return -1;
        }
        ::usleep(2000);
        fd = abreUnaVez(name, flags, mode);
        if (fd >= 0 || errno != EACCES) return fd;
    }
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

QString engineOpenRefusal(const QString& file, const QString& otherwise) {
    const QString link = openRefusal(file, {});
    if (!link.isEmpty()) return link;
    struct stat st {};
    // What is no regular file at a companion's name (a pipe, a link, a folder): the engine's
    // words do not name it.
    for (const char* sufijo : kCompaneros) {
        const QString companero = file + QLatin1String(sufijo);
        if (::lstat(QFile::encodeName(companero).constData(), &st) != 0 || S_ISREG(st.st_mode))
            continue;
        return S_ISLNK(st.st_mode) ? files::linkRefusal(companero)
                                   : files::notAFileRefusal(companero, st.st_mode);
    }
    // A companion this account may not write beside a database it may.
    if (::access(QFile::encodeName(file).constData(), W_OK) == 0) {
        for (const char* sufijo : {"-wal", "-shm"}) {
            const QString companero = file + QLatin1String(sufijo);
            const QByteArray n = QFile::encodeName(companero);
            if (::lstat(n.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
                ::access(n.constData(), W_OK) == 0 || errno != EACCES)
                continue;
            return QStringLiteral(
                       "No se pudo abrir la base de datos %1: esta cuenta no puede escribir en "
                       "%2, el archivo que el motor de la base de datos usa junto a ella, porque "
                       "otra cuenta lo dejó sin los permisos del grupo. Quien administra la "
                       "carpeta, o la cuenta dueña de ese archivo, debe darle al grupo permiso de "
                       "lectura y escritura (el mismo que tiene la base de datos); luego vuelva a "
                       "intentarlo. (%3)")
                .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(companero),
                     otherwise);
        }
    }
    return otherwise;
}

}  // namespace platform::db
