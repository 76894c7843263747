// Loaded with LD_PRELOAD into a test's own process: the file system of a data folder on vfat,
// exFAT or a share without hard links, where link() and linkat() answer EPERM. With
// VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO set, a rename that must not replace is refused too
// (EINVAL), as on file systems that do not know the flag. With VELSARIO_TEST_SIN_ENLACES_EN set to
// a folder, only names made inside it are refused, as for a data folder on such a file system
// while the settings stay in a home that has links; without it, every name is. With
// VELSARIO_TEST_SIN_BLOQUEO_DE_CARPETA set, a folder cannot be locked with flock() (ENOLCK), as
// on network file systems that lock only files open for writing. With VELSARIO_TEST_SIN_PERMISOS
// set, fchmod(), fchown() and fchownat() of a file in that folder answer EPERM, as exFAT does to
// all but the mount's owner.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Whether a new name `path` is on the file system without links.
bool refused(const char* path) {
    const char* folder = std::getenv("VELSARIO_TEST_SIN_ENLACES_EN");
    if (folder == nullptr || *folder == '\0') return true;
    // A name relative to a folder descriptor is not resolved here: taken as inside.
    if (path == nullptr || path[0] != '/') return true;
    const std::size_t n = std::strlen(folder);
    return std::strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == '\0');
}

// Whether the bits and owner of the file open at `fd` are refused.
bool bitsRefused(int fd) {
    if (std::getenv("VELSARIO_TEST_SIN_PERMISOS") == nullptr) return false;
    char own[64];
    char path[4096];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(own, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return refused(path);
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int link(const char* from, const char* to) {
    if (refused(to)) {
        errno = EPERM;
        return -1;
    }
    using Real = int (*)(const char*, const char*);
    static const Real call = real<Real>("link");
    return call(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (refused(to)) {
        errno = EPERM;
        return -1;
    }
    using Real = int (*)(int, const char*, int, const char*, int);
    static const Real call = real<Real>("linkat");
    return call(fromDir, from, toDir, to, flags);
}

int flock(int fd, int operation) {
    struct stat st {};
    if (std::getenv("VELSARIO_TEST_SIN_BLOQUEO_DE_CARPETA") != nullptr && fstat(fd, &st) == 0 &&
        S_ISDIR(st.st_mode)) {
        errno = ENOLCK;
        return -1;
    }
    using Real = int (*)(int, int);
    static const Real call = real<Real>("flock");
    return call(fd, operation);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    if (flags != 0 && std::getenv("VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO") != nullptr &&
        refused(to)) {
        errno = EINVAL;
        return -1;
    }
    using Real = int (*)(int, const char*, int, const char*, unsigned int);
    static const Real call = real<Real>("renameat2");
    return call(fromDir, from, toDir, to, flags);
}

int fchmod(int fd, mode_t mode) {
    if (bitsRefused(fd)) {
        errno = EPERM;
        return -1;
    }
    using Real = int (*)(int, mode_t);
    static const Real call = real<Real>("fchmod");
    return call(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    if (bitsRefused(fd)) {
        errno = EPERM;
        return -1;
    }
    using Real = int (*)(int, uid_t, gid_t);
    static const Real call = real<Real>("fchown");
    return call(fd, owner, group);
}

int fchownat(int dir, const char* path, uid_t owner, gid_t group, int flags) {
    if ((flags & AT_EMPTY_PATH) != 0 && path != nullptr && *path == '\0' && bitsRefused(dir)) {
        errno = EPERM;
        return -1;
    }
    using Real = int (*)(int, const char*, uid_t, gid_t, int);
    static const Real call = real<Real>("fchownat");
    return call(dir, path, owner, group, flags);
}
}
