// Loaded with LD_PRELOAD into a test's own process: the file system of a data folder on vfat,
// exFAT or a share without hard links, where link() and linkat() answer EPERM. With
// VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO set, a rename that must not replace is refused too
// (EINVAL), as on file systems that do not know the flag. With VELSARIO_TEST_SIN_ENLACES_EN set to
// a folder, only names made inside it are refused, as for a data folder on such a file system
// while the settings stay in a home that has links; without it, every name is. With
// VELSARIO_TEST_SIN_BLOQUEO_DE_CARPETA set, a folder cannot be locked with flock() (ENOLCK), as
// on network file systems that lock only files open for writing.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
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
}
