// Loaded with LD_PRELOAD into a test's own process: the file system of a data folder on vfat,
// exFAT or a share without hard links, where link() and linkat() answer EPERM. With
// VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO set, a rename that must not replace is refused too
// (EINVAL), as on file systems that do not know the flag.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

extern "C" {

int link(const char*, const char*) {
    errno = EPERM;
    return -1;
}

int linkat(int, const char*, int, const char*, int) {
    errno = EPERM;
    return -1;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    if (flags != 0 && std::getenv("VELSARIO_TEST_SIN_RENOMBRE_EXCLUSIVO") != nullptr) {
        errno = EINVAL;
        return -1;
    }
    using Real = int (*)(int, const char*, int, const char*, unsigned int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "renameat2"));
    return real(fromDir, from, toDir, to, flags);
}
}
