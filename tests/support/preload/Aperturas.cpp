// Loaded with LD_PRELOAD into a test's own process: writes down each call that names an entry
// inside a folder another account may write and may follow a link there or wait on what is
// there. VELSARIO_TEST_CARPETAS_COMPARTIDAS holds those folders (absolute, as the kernel names
// them, ':' between two); VELSARIO_TEST_REGISTRO_APERTURAS the file that gets one line a call:
// the function, the name resolved, the flags, why ("sigue": a link there may be followed;
// "espera": the open may wait on a pipe or a device there) and where in the program it was
// called (return addresses in the executable). An open is written down when it has
// no O_NOFOLLOW and is not O_CREAT|O_EXCL, or when its name crosses a folder below the shared
// folder's top; and when it has no O_NONBLOCK on a read-only or write-only open of what may be a
// pipe. fopen() and opendir() take no such flags; readlink() and realpath() follow a link by
// themselves (SQLite and QSaveFile resolve one that way). glibc calls its own open() from
// fopen(), opendir() and realpath() without going through here, so those are caught by name.
// The calls that give bits, times or an owner (chmod, chown, truncate, utime and their *at
// forms), and those that make, remove or rename an entry (mkdir, rename, unlink, rmdir, remove,
// link, symlink, mknod), are written down as "sigue" when they follow a link at the last name or
// their name crosses a folder below the shared folder's top; a direct system call of openat2 as
// an open.
// The calls go on as they would; nothing is refused. VELSARIO_TEST_NOMBRES_ABIERTOS, when set,
// names a file that gets every name inside those folders such a call names, whatever its flags.
// The processes this one starts (a test's servers) are not watched: they are not the program.
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The names of "/a/./b//c/../d": a, b, d.
std::vector<std::string> componentes(const std::string& ruta) {
    std::vector<std::string> partes;
    std::size_t i = 0;
    while (i <= ruta.size()) {
        const std::size_t j = ruta.find('/', i);
        const std::string p = ruta.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (p == "..") {
            if (!partes.empty()) partes.pop_back();
        } else if (!p.empty() && p != ".") {
            partes.push_back(p);
        }
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return partes;
}

// The folder a descriptor stands for, read from /proc without a call that is caught here.
bool carpetaDe(int dirfd, std::string* carpeta) {
    char buf[PATH_MAX + 1];
    long n = 0;
    if (dirfd == AT_FDCWD) {
        n = syscall(SYS_getcwd, buf, sizeof buf);
        if (n <= 0) return false;
        *carpeta = buf;
        return true;
    }
    const std::string enlace = "/proc/self/fd/" + std::to_string(dirfd);
    n = syscall(SYS_readlinkat, AT_FDCWD, enlace.c_str(), buf, sizeof buf - 1);
    if (n <= 0 || buf[0] != '/') return false;
    *carpeta = std::string(buf, static_cast<std::size_t>(n));
    return true;
}

struct Entrada {
    std::string ruta;    // resolved, absolute
    bool cruza = false;  // the name crosses a folder below the shared folder's top
};

// Whether `nombre` (relative to `dirfd`) names an entry inside a shared folder.
bool dentro(int dirfd, const char* nombre, Entrada* e) {
    const char* lista = std::getenv("VELSARIO_TEST_CARPETAS_COMPARTIDAS");
    if (lista == nullptr || *lista == '\0' || nombre == nullptr || *nombre == '\0') return false;
    std::string base;
    if (nombre[0] != '/' && !carpetaDe(dirfd, &base)) return false;
    const std::vector<std::string> dadas = componentes(nombre);
    const std::vector<std::string> todas = componentes(base + "/" + nombre);
    const std::size_t enBase = nombre[0] == '/' ? 0 : componentes(base).size();
    const std::size_t largo = std::strlen(nombre);
    const bool barraFinal = nombre[largo - 1] == '/';
    const bool sube = std::strstr(nombre, "..") != nullptr;
    // The deepest shared folder the name is in: a shared folder inside another is crossed by
    // the name the test gave it.
    const std::string compartidas(lista);
    std::vector<std::string> mejor;
    std::size_t i = 0;
    while (i <= compartidas.size()) {
        std::size_t j = compartidas.find(':', i);
        if (j == std::string::npos) j = compartidas.size();
        std::vector<std::string> tope = componentes(compartidas.substr(i, j - i));
        i = j + 1;
        if (!tope.empty() && tope == todas) return false;  // a shared folder's top itself
        if (tope.empty() || todas.size() <= tope.size() || tope.size() <= mejor.size()) continue;
        bool bajo = true;
        for (std::size_t k = 0; k < tope.size() && bajo; ++k) bajo = todas[k] == tope[k];
        if (bajo) mejor = std::move(tope);
    }
    if (mejor.empty()) return false;
    // The folders of the name itself that lie below the top, the last name aside.
    const std::size_t desde = enBase > mejor.size() ? enBase : mejor.size();
    const std::size_t cruzadas = todas.size() > desde + 1 ? todas.size() - desde - 1 : 0;
    e->ruta.clear();
    for (const std::string& p : todas) e->ruta += "/" + p;
    e->cruza = cruzadas > 0 || barraFinal || (sube && dadas.size() > 1);
    return true;
}

std::string banderas(int flags) {
    std::string s;
    switch (flags & O_ACCMODE) {
        case O_RDONLY:
            s = "O_RDONLY";
            break;
        case O_WRONLY:
            s = "O_WRONLY";
            break;
        default:
            s = "O_RDWR";
            break;
    }
    const struct {
        int bit;
        const char* nombre;
    } conocidas[] = {
        {O_CREAT, "O_CREAT"},     {O_EXCL, "O_EXCL"},          {O_TRUNC, "O_TRUNC"},
        {O_APPEND, "O_APPEND"},   {O_NONBLOCK, "O_NONBLOCK"},  {O_NOFOLLOW, "O_NOFOLLOW"},
        {O_CLOEXEC, "O_CLOEXEC"}, {O_PATH, "O_PATH"},          {O_NOCTTY, "O_NOCTTY"},
        {O_TMPFILE, "O_TMPFILE"}, {O_DIRECTORY, "O_DIRECTORY"}};
    int resto = flags & ~O_ACCMODE;
    for (const auto& c : conocidas) {
        if ((resto & c.bit) == c.bit) {
            s += "|";
            s += c.nombre;
            resto &= ~c.bit;
        }
    }
    if (resto != 0) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "|0x%x", static_cast<unsigned>(resto));
        s += hex;
    }
    return s;
}

void agrega(const char* variable, const std::string& linea) {
    const char* archivo = std::getenv(variable);
    if (archivo == nullptr || *archivo == '\0') return;
    const int guardado = errno;
    const long fd = syscall(SYS_openat, AT_FDCWD, archivo,
                            O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        // One write a line: lines of two threads do not mix.
        (void)!::write(static_cast<int>(fd), linea.data(), linea.size());
        ::close(static_cast<int>(fd));
    }
    errno = guardado;
}

// The return addresses of the call inside the program (the main executable), as offsets from its
// start, so that a test can name the code that made it (addr2line).
std::string pila() {
    static const uintptr_t base = [] {
        uintptr_t b = 0;
        dl_iterate_phdr(
            [](dl_phdr_info* i, std::size_t, void* d) {
                *static_cast<uintptr_t*>(d) = i->dlpi_addr;
                return 1;  // the first one is the program itself
            },
            &b);
        return b;
    }();
    void* marcos[32];
    const int n = backtrace(marcos, 32);
    std::string s;
    int puestos = 0;
    for (int i = 1; i < n && puestos < 12; ++i) {
        Dl_info info{};
        if (dladdr(marcos[i], &info) == 0 || reinterpret_cast<uintptr_t>(info.dli_fbase) != base)
            continue;
        char hex[32];
        std::snprintf(
            hex, sizeof hex, "%s0x%lx", puestos > 0 ? " " : "",
            static_cast<unsigned long>(reinterpret_cast<uintptr_t>(marcos[i]) - base - 1));
        s += hex;
        ++puestos;
    }
    return s;
}

void escribe(const char* funcion, const Entrada& e, const std::string& flags, bool sigue,
             bool espera, bool abre = true) {
    if (abre) agrega("VELSARIO_TEST_NOMBRES_ABIERTOS", e.ruta + "\n");
    if (!sigue && !espera) return;
    std::string linea = std::string(funcion) + "\t" + e.ruta + "\t" + flags + "\t";
    linea += sigue && espera ? "sigue espera" : sigue ? "sigue" : "espera";
    linea += "\t" + pila();
    agrega("VELSARIO_TEST_REGISTRO_APERTURAS", linea + "\n");
}

// Loaded once: the processes started from here run without it.
__attribute__((constructor)) void soloEsteProceso() { ::unsetenv("LD_PRELOAD"); }

// `sinEnlaces`: openat2's RESOLVE_NO_SYMLINKS, which follows no link anywhere in the name.
void anotaApertura(const char* funcion, int dirfd, const char* nombre, int flags,
                   bool sinEnlaces = false) {
    Entrada e;
    if (!dentro(dirfd, nombre, &e)) return;
    const bool exclusiva = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    const bool sigue = !sinEnlaces && (((flags & O_NOFOLLOW) == 0 && !exclusiva) || e.cruza);
    // What is made new cannot be a pipe; O_PATH and a folder open take nothing from it; a
    // read-and-write open of a pipe does not wait.
    const int acceso = flags & O_ACCMODE;
    const bool espera = (flags & O_NONBLOCK) == 0 && (flags & (O_PATH | O_DIRECTORY)) == 0 &&
                        !exclusiva && (acceso == O_RDONLY || acceso == O_WRONLY);
    escribe(funcion, e, banderas(flags), sigue, espera);
}

// A call that acts on the entry `nombre` (its bits, times or owner, or the entry itself):
// `sigueFinal` when it follows a link at the last name. `nueva`: the name a rename or a link
// gives a file, which VELSARIO_TEST_NOMBRES_ABIERTOS gets as it gets the names opened.
void anotaEntrada(const char* funcion, int dirfd, const char* nombre, bool sigueFinal,
                  const char* como, bool nueva = false) {
    Entrada e;
    if (!dentro(dirfd, nombre, &e)) return;
    if (nueva) agrega("VELSARIO_TEST_NOMBRES_ABIERTOS", e.ruta + "\n");
    if (sigueFinal || e.cruza) escribe(funcion, e, como, true, false, false);
}

// An *at call given AT_EMPTY_PATH and "" acts on the descriptor itself.
bool alDescriptor(const char* nombre, int flags) {
    return (flags & AT_EMPTY_PATH) != 0 && (nombre == nullptr || *nombre == '\0');
}

void anotaResolucion(const char* funcion, int dirfd, const char* nombre) {
    Entrada e;
    if (dentro(dirfd, nombre, &e)) escribe(funcion, e, "-", true, false);
}

int banderasDeModo(const char* modo) {
    if (modo == nullptr) return O_RDONLY;
    const bool mas = std::strchr(modo, '+') != nullptr;
    int flags = 0;
    switch (modo[0]) {
        case 'r':
            flags = mas ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            flags = (mas ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
            break;
        case 'a':
            flags = (mas ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            break;
    }
    if (std::strchr(modo, 'x') != nullptr) flags |= O_EXCL;
    if (std::strchr(modo, 'e') != nullptr) flags |= O_CLOEXEC;
    return flags;
}

mode_t modoDe(int flags, va_list va) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(va, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* nombre, int flags, ...) {
    va_list va;
    va_start(va, flags);
    const mode_t modo = modoDe(flags, va);
    va_end(va);
    anotaApertura("open", AT_FDCWD, nombre, flags);
    using Real = int (*)(const char*, int, ...);
    static const Real call = real<Real>("open");
    return call(nombre, flags, modo);
}

int open64(const char* nombre, int flags, ...) {
    va_list va;
    va_start(va, flags);
    const mode_t modo = modoDe(flags, va);
    va_end(va);
    anotaApertura("open64", AT_FDCWD, nombre, flags);
    using Real = int (*)(const char*, int, ...);
    static const Real call = real<Real>("open64");
    return call(nombre, flags, modo);
}

int openat(int dirfd, const char* nombre, int flags, ...) {
    va_list va;
    va_start(va, flags);
    const mode_t modo = modoDe(flags, va);
    va_end(va);
    anotaApertura("openat", dirfd, nombre, flags);
    using Real = int (*)(int, const char*, int, ...);
    static const Real call = real<Real>("openat");
    return call(dirfd, nombre, flags, modo);
}

int openat64(int dirfd, const char* nombre, int flags, ...) {
    va_list va;
    va_start(va, flags);
    const mode_t modo = modoDe(flags, va);
    va_end(va);
    anotaApertura("openat64", dirfd, nombre, flags);
    using Real = int (*)(int, const char*, int, ...);
    static const Real call = real<Real>("openat64");
    return call(dirfd, nombre, flags, modo);
}

int __open_2(const char* nombre, int flags) {
    anotaApertura("__open_2", AT_FDCWD, nombre, flags);
    using Real = int (*)(const char*, int);
    static const Real call = real<Real>("__open_2");
    return call(nombre, flags);
}

int __open64_2(const char* nombre, int flags) {
    anotaApertura("__open64_2", AT_FDCWD, nombre, flags);
    using Real = int (*)(const char*, int);
    static const Real call = real<Real>("__open64_2");
    return call(nombre, flags);
}

int __openat_2(int dirfd, const char* nombre, int flags) {
    anotaApertura("__openat_2", dirfd, nombre, flags);
    using Real = int (*)(int, const char*, int);
    static const Real call = real<Real>("__openat_2");
    return call(dirfd, nombre, flags);
}

int __openat64_2(int dirfd, const char* nombre, int flags) {
    anotaApertura("__openat64_2", dirfd, nombre, flags);
    using Real = int (*)(int, const char*, int);
    static const Real call = real<Real>("__openat64_2");
    return call(dirfd, nombre, flags);
}

int creat(const char* nombre, mode_t modo) {
    anotaApertura("creat", AT_FDCWD, nombre, O_WRONLY | O_CREAT | O_TRUNC);
    using Real = int (*)(const char*, mode_t);
    static const Real call = real<Real>("creat");
    return call(nombre, modo);
}

int creat64(const char* nombre, mode_t modo) {
    anotaApertura("creat64", AT_FDCWD, nombre, O_WRONLY | O_CREAT | O_TRUNC);
    using Real = int (*)(const char*, mode_t);
    static const Real call = real<Real>("creat64");
    return call(nombre, modo);
}

FILE* fopen(const char* nombre, const char* modo) {
    anotaApertura("fopen", AT_FDCWD, nombre, banderasDeModo(modo));
    using Real = FILE* (*)(const char*, const char*);
    static const Real call = real<Real>("fopen");
    return call(nombre, modo);
}

FILE* fopen64(const char* nombre, const char* modo) {
    anotaApertura("fopen64", AT_FDCWD, nombre, banderasDeModo(modo));
    using Real = FILE* (*)(const char*, const char*);
    static const Real call = real<Real>("fopen64");
    return call(nombre, modo);
}

FILE* freopen(const char* nombre, const char* modo, FILE* f) {
    if (nombre != nullptr) anotaApertura("freopen", AT_FDCWD, nombre, banderasDeModo(modo));
    using Real = FILE* (*)(const char*, const char*, FILE*);
    static const Real call = real<Real>("freopen");
    return call(nombre, modo, f);
}

DIR* opendir(const char* nombre) {
    // O_DIRECTORY without O_NOFOLLOW: a link at the name is followed.
    Entrada e;
    if (dentro(AT_FDCWD, nombre, &e)) escribe("opendir", e, "O_RDONLY|O_DIRECTORY", true, false);
    using Real = DIR* (*)(const char*);
    static const Real call = real<Real>("opendir");
    return call(nombre);
}

ssize_t readlink(const char* nombre, char* buf, size_t n) {
    anotaResolucion("readlink", AT_FDCWD, nombre);
    using Real = ssize_t (*)(const char*, char*, size_t);
    static const Real call = real<Real>("readlink");
    return call(nombre, buf, n);
}

ssize_t readlinkat(int dirfd, const char* nombre, char* buf, size_t n) {
    anotaResolucion("readlinkat", dirfd, nombre);
    using Real = ssize_t (*)(int, const char*, char*, size_t);
    static const Real call = real<Real>("readlinkat");
    return call(dirfd, nombre, buf, n);
}

char* realpath(const char* nombre, char* resuelto) {
    anotaResolucion("realpath", AT_FDCWD, nombre);
    using Real = char* (*)(const char*, char*);
    static const Real call = real<Real>("realpath");
    return call(nombre, resuelto);
}

char* __realpath_chk(const char* nombre, char* resuelto, size_t n) {
    anotaResolucion("__realpath_chk", AT_FDCWD, nombre);
    using Real = char* (*)(const char*, char*, size_t);
    static const Real call = real<Real>("__realpath_chk");
    return call(nombre, resuelto, n);
}

char* canonicalize_file_name(const char* nombre) {
    anotaResolucion("canonicalize_file_name", AT_FDCWD, nombre);
    using Real = char* (*)(const char*);
    static const Real call = real<Real>("canonicalize_file_name");
    return call(nombre);
}

// Bits, times and owner: each follows a link at the last name unless told not to.

int chmod(const char* nombre, mode_t modo) {
    anotaEntrada("chmod", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, mode_t);
    static const Real call = real<Real>("chmod");
    return call(nombre, modo);
}

int fchmodat(int dirfd, const char* nombre, mode_t modo, int flags) {
    if (!alDescriptor(nombre, flags))
        anotaEntrada("fchmodat", dirfd, nombre, (flags & AT_SYMLINK_NOFOLLOW) == 0, "-");
    using Real = int (*)(int, const char*, mode_t, int);
    static const Real call = real<Real>("fchmodat");
    return call(dirfd, nombre, modo, flags);
}

int chown(const char* nombre, uid_t uid, gid_t gid) {
    anotaEntrada("chown", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, uid_t, gid_t);
    static const Real call = real<Real>("chown");
    return call(nombre, uid, gid);
}

int lchown(const char* nombre, uid_t uid, gid_t gid) {
    anotaEntrada("lchown", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*, uid_t, gid_t);
    static const Real call = real<Real>("lchown");
    return call(nombre, uid, gid);
}

int fchownat(int dirfd, const char* nombre, uid_t uid, gid_t gid, int flags) {
    if (!alDescriptor(nombre, flags))
        anotaEntrada("fchownat", dirfd, nombre, (flags & AT_SYMLINK_NOFOLLOW) == 0, "-");
    using Real = int (*)(int, const char*, uid_t, gid_t, int);
    static const Real call = real<Real>("fchownat");
    return call(dirfd, nombre, uid, gid, flags);
}

int truncate(const char* nombre, off_t largo) {
    anotaEntrada("truncate", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, off_t);
    static const Real call = real<Real>("truncate");
    return call(nombre, largo);
}

int truncate64(const char* nombre, off64_t largo) {
    anotaEntrada("truncate64", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, off64_t);
    static const Real call = real<Real>("truncate64");
    return call(nombre, largo);
}

int utime(const char* nombre, const struct utimbuf* tiempos) {
    anotaEntrada("utime", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, const struct utimbuf*);
    static const Real call = real<Real>("utime");
    return call(nombre, tiempos);
}

int utimes(const char* nombre, const struct timeval tiempos[2]) {
    anotaEntrada("utimes", AT_FDCWD, nombre, true, "-");
    using Real = int (*)(const char*, const struct timeval*);
    static const Real call = real<Real>("utimes");
    return call(nombre, tiempos);
}

int utimensat(int dirfd, const char* nombre, const struct timespec tiempos[2], int flags) {
    // A null name is the descriptor itself (futimens).
    if (nombre != nullptr && !alDescriptor(nombre, flags))
        anotaEntrada("utimensat", dirfd, nombre, (flags & AT_SYMLINK_NOFOLLOW) == 0, "-");
    using Real = int (*)(int, const char*, const struct timespec*, int);
    static const Real call = real<Real>("utimensat");
    return call(dirfd, nombre, tiempos, flags);
}

// Entries made, removed and renamed: the last name is the entry itself, never followed; the
// folders before it are.

int mkdir(const char* nombre, mode_t modo) {
    anotaEntrada("mkdir", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*, mode_t);
    static const Real call = real<Real>("mkdir");
    return call(nombre, modo);
}

int mkdirat(int dirfd, const char* nombre, mode_t modo) {
    anotaEntrada("mkdirat", dirfd, nombre, false, "-");
    using Real = int (*)(int, const char*, mode_t);
    static const Real call = real<Real>("mkdirat");
    return call(dirfd, nombre, modo);
}

int mknod(const char* nombre, mode_t modo, dev_t dispositivo) {
    anotaEntrada("mknod", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*, mode_t, dev_t);
    static const Real call = real<Real>("mknod");
    return call(nombre, modo, dispositivo);
}

int mknodat(int dirfd, const char* nombre, mode_t modo, dev_t dispositivo) {
    anotaEntrada("mknodat", dirfd, nombre, false, "-");
    using Real = int (*)(int, const char*, mode_t, dev_t);
    static const Real call = real<Real>("mknodat");
    return call(dirfd, nombre, modo, dispositivo);
}

int unlink(const char* nombre) {
    anotaEntrada("unlink", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*);
    static const Real call = real<Real>("unlink");
    return call(nombre);
}

int unlinkat(int dirfd, const char* nombre, int flags) {
    anotaEntrada("unlinkat", dirfd, nombre, false, "-");
    using Real = int (*)(int, const char*, int);
    static const Real call = real<Real>("unlinkat");
    return call(dirfd, nombre, flags);
}

int rmdir(const char* nombre) {
    anotaEntrada("rmdir", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*);
    static const Real call = real<Real>("rmdir");
    return call(nombre);
}

int remove(const char* nombre) {
    anotaEntrada("remove", AT_FDCWD, nombre, false, "-");
    using Real = int (*)(const char*);
    static const Real call = real<Real>("remove");
    return call(nombre);
}

int rename(const char* de, const char* a) {
    anotaEntrada("rename", AT_FDCWD, de, false, "de");
    anotaEntrada("rename", AT_FDCWD, a, false, "a", true);
    using Real = int (*)(const char*, const char*);
    static const Real call = real<Real>("rename");
    return call(de, a);
}

int renameat(int dirDe, const char* de, int dirA, const char* a) {
    anotaEntrada("renameat", dirDe, de, false, "de");
    anotaEntrada("renameat", dirA, a, false, "a", true);
    using Real = int (*)(int, const char*, int, const char*);
    static const Real call = real<Real>("renameat");
    return call(dirDe, de, dirA, a);
}

int renameat2(int dirDe, const char* de, int dirA, const char* a, unsigned flags) {
    anotaEntrada("renameat2", dirDe, de, false, "de");
    anotaEntrada("renameat2", dirA, a, false, "a", true);
    using Real = int (*)(int, const char*, int, const char*, unsigned);
    static const Real call = real<Real>("renameat2");
    return call(dirDe, de, dirA, a, flags);
}

// link() follows no link at the existing name; linkat() does with AT_SYMLINK_FOLLOW.
int link(const char* existente, const char* nuevo) {
    anotaEntrada("link", AT_FDCWD, existente, false, "existente");
    anotaEntrada("link", AT_FDCWD, nuevo, false, "nuevo", true);
    using Real = int (*)(const char*, const char*);
    static const Real call = real<Real>("link");
    return call(existente, nuevo);
}

int linkat(int dirExistente, const char* existente, int dirNuevo, const char* nuevo, int flags) {
    if (!alDescriptor(existente, flags))
        anotaEntrada("linkat", dirExistente, existente, (flags & AT_SYMLINK_FOLLOW) != 0,
                     "existente");
    anotaEntrada("linkat", dirNuevo, nuevo, false, "nuevo", true);
    using Real = int (*)(int, const char*, int, const char*, int);
    static const Real call = real<Real>("linkat");
    return call(dirExistente, existente, dirNuevo, nuevo, flags);
}

// What a link holds is text, not a name reached: only the new entry counts.
int symlink(const char* destino, const char* nuevo) {
    anotaEntrada("symlink", AT_FDCWD, nuevo, false, "-");
    using Real = int (*)(const char*, const char*);
    static const Real call = real<Real>("symlink");
    return call(destino, nuevo);
}

int symlinkat(const char* destino, int dirfd, const char* nuevo) {
    anotaEntrada("symlinkat", dirfd, nuevo, false, "-");
    using Real = int (*)(const char*, int, const char*);
    static const Real call = real<Real>("symlinkat");
    return call(destino, dirfd, nuevo);
}

// openat2 has no wrapper in the C library: a program reaches it through syscall().
long syscall(long numero, ...) {
    va_list va;
    va_start(va, numero);
    long a[6];
    for (long& x : a) x = va_arg(va, long);
    va_end(va);
    if (numero == SYS_openat2 && a[2] != 0) {
        const auto* como = reinterpret_cast<const struct open_how*>(a[2]);
        anotaApertura("openat2", static_cast<int>(a[0]), reinterpret_cast<const char*>(a[1]),
                      static_cast<int>(como->flags), (como->resolve & RESOLVE_NO_SYMLINKS) != 0);
    }
    using Real = long (*)(long, ...);
    static const Real call = real<Real>("syscall");
    return call(numero, a[0], a[1], a[2], a[3], a[4], a[5]);
}
}
