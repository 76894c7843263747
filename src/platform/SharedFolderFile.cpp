// Files written and read without following a link at their name.
#include "platform/SharedFolderFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>

#include "platform/GroupFolder.h"

namespace platform::files {

// Writes and reads files by name in folders other accounts may write, never following a symbolic
// link at the file's own name and following one at the folder's name only when no other account
// could have placed it. SafeFile opens the folder once as a descriptor and does everything
// relative to it. It creates the file exclusively, at the final name (New) or at a random ".part"
// name (Replace), and flushes each write at once. commit() checks that the name still holds the
// file it made before renaming it over the final name; cancel() or the destructor removes what was
// made. Reading opens through the same folder check, takes only regular files, and turns errno
// values into messages for the user.
QString systemReason(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return QStringLiteral("Permiso denegado");
        case ENOENT:
            return QStringLiteral("No existe el archivo o la carpeta");
        case ELOOP:
            return QStringLiteral("Es un enlace simbólico");
        case EEXIST:
            return QStringLiteral("Ya existe");
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("No queda espacio en el disco");
        case EROFS:
            return QStringLiteral("El sistema de archivos es de solo lectura");
        case EISDIR:
            return QStringLiteral("Es una carpeta");
        case ENOTDIR:
            return QStringLiteral("No es una carpeta");
        case EIO:
            return QStringLiteral("Error de entrada/salida");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Used for a link found at a file's own name and for one at its folder's name.
QString linkRefusal(const QString& path) {
    return QStringLiteral(
               "%1 es un enlace simbólico y no se sigue: en una carpeta que otras cuentas pueden "
               "escribir, un enlace puede llevar a un archivo de otro lugar. Quite el enlace (o "
               "pida a quien administra la carpeta que lo quite) y vuelva a intentarlo.")
        .arg(QDir::toNativeSeparators(path));
}

namespace {

// Device and inode identify a file whatever name leads to it, so two stats agree only on the very
// same file.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Ten base-36 characters, each one 32-bit draw reduced modulo 36: a draw of 37 gives '1'.
QByteArray randomSuffix() {
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // One draw from the system for the whole name: each file written asks it once.
    quint32 draw[10];
    QRandomGenerator::system()->fillRange(draw);
    QByteArray s;
    for (const quint32 d : draw) s += digits[d % 36];
    return s;
}

}  // namespace

// The folder a name lives in. A link at the folder's own name is followed only where no other
// account could have put it there: the link is this process's or root's, in a folder only its
// owner may write.
int openFolder(const QString& folder, int* error) {
    const QByteArray f = QFile::encodeName(folder);
    // O_PATH gives an anchor for the later *at calls without needing read permission on the
    // folder; O_NOFOLLOW refuses a link at the folder's own name.
    int fd = ::open(f.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat link {
    }, above{};
    if (fd >= 0) {
        *error = 0;
        return fd;
    }
    // The system answers a link at a folder's name with ENOTDIR (O_DIRECTORY) as well as ELOOP.
    const int why = errno;
    // lstat separates a real link from a name that is simply no folder; the latter keeps its own
    // errno.
    const bool isLink = ::lstat(f.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    if (!isLink || (why != ELOOP && why != ENOTDIR)) {
        *error = why;
        return -1;
    }
    const QByteArray up = QFile::encodeName(QFileInfo(folder).absolutePath());
    // The link must be this process's or root's, and the folder holding it must be writable by no
    // group or other and owned by this process or root.
    if ((link.st_uid == ::geteuid() || link.st_uid == 0) && ::stat(up.constData(), &above) == 0 &&
        (above.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
        (above.st_uid == ::geteuid() || above.st_uid == 0)) {
        // Opened again, this time following the link.
        fd = ::open(f.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        *error = fd < 0 ? errno : 0;
        return fd;
    }
    *error = ELOOP;
    return -1;
}

// Nothing on disk is touched until open().
SafeFile::SafeFile(QString path, Mode mode) : path_(std::move(path)), mode_(mode) {}

// A file never committed is removed, together with the folder descriptor.
SafeFile::~SafeFile() {
    if (!committed_) cancel();
}

// The callback gets the open descriptor during commit(), before the file is put at its final name.
void SafeFile::setGive(std::function<void(int)> give) { give_ = std::move(give); }

void SafeFile::shareWithFolderGroup() {
    const QString folder = QFileInfo(path_).absolutePath();
    // The folder is taken from path_ now and kept in the lambda.
    give_ = [folder](int fd) { platform::files::shareWithFolderGroup(fd, folder); };
}

// Records the cause and returns false, so callers can end with `return fail(...)`.
bool SafeFile::fail(int error, const QString& message) {
    errno_ = error;
    error_ = message;
    return false;
}

bool SafeFile::open() {
    // Releases whatever an earlier open left, so open() may be called again on the same object.
    cancel();
    committed_ = false;
    errno_ = 0;
    error_.clear();
    const QFileInfo info(path_);
    const QString folder = info.absolutePath();
    // Only the last component is kept; every later call resolves it against dirFd_.
    finalName_ = QFile::encodeName(info.fileName());
    int why = 0;
    dirFd_ = openFolder(folder, &why);
    if (dirFd_ < 0)
        return fail(why, why == ELOOP
                             ? linkRefusal(folder)
                             : QStringLiteral("No se puede escribir %1: %2")
                                   .arg(QDir::toNativeSeparators(path_), systemReason(why)));
    int fd = -1;
    // O_EXCL with O_NOFOLLOW never takes over an existing file or a link; in New mode an existing
    // name fails with EEXIST.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    if (mode_ == Mode::New) {
        name_ = finalName_;
        fd = ::openat(dirFd_, name_.constData(), flags, 0666);
    } else {
        // Only a clash (EEXIST) draws another name, up to 100 tries; any other error stops the
        // loop at once.
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            name_ = finalName_ + '.' + randomSuffix() + ".part";
            fd = ::openat(dirFd_, name_.constData(), flags, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
    }
    // errno here is that of the last openat. name_ is cleared so that removeOwn never touches a
    // name this call did not make.
    if (fd < 0) {
        why = errno;
        name_.clear();
        return fail(why, QStringLiteral("No se puede escribir %1: %2")
                             .arg(QDir::toNativeSeparators(path_), systemReason(why)));
    }
    file_ = std::make_unique<QFile>();
    // The name and folder descriptor stay set after this failure; the destructor's cancel releases
    // them.
    if (!file_->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        removeOwn();
        return fail(EIO, QStringLiteral("No se puede escribir %1: %2")
                             .arg(QDir::toNativeSeparators(path_), file_->errorString()));
    }
    return true;
}

// Null before open() and after commit() or cancel().
QIODevice* SafeFile::device() { return file_.get(); }

bool SafeFile::write(const QByteArray& bytes) {
    // No message is recorded when nothing is open.
    if (!file_ || !file_->isOpen()) return false;
    // Handed to the system at once: a process that dies after it leaves the bytes in the file.
    if (file_->write(bytes) == bytes.size() && file_->flush()) return true;
    // The reason is read before cancel() discards the QFile that holds it.
    const QString why = file_->errorString();
    cancel();
    return fail(
        EIO,
        QStringLiteral("No se puede escribir %1: %2").arg(QDir::toNativeSeparators(path_), why));
}

bool SafeFile::commit() {
    // An earlier failure's message is kept rather than replaced by a bare one.
    if (!file_ || !file_->isOpen())
        return fail(
            EBADF,
            error_.isEmpty()
                ? QStringLiteral("No se puede escribir %1").arg(QDir::toNativeSeparators(path_))
                : error_);
    // Each failure from here on also removes the file made by open().
    const auto failHere = [this](int why) {
        cancel();
        return fail(why, QStringLiteral("No se puede escribir %1: %2")
                             .arg(QDir::toNativeSeparators(path_), systemReason(why)));
    };
    if (!file_->flush()) return failHere(EIO);
    const int fd = file_->handle();
    // fdatasync only when durable_; EINVAL, from files that cannot be synced, is not taken as
    // failure.
    if (durable_ && ::fdatasync(fd) != 0 && errno != EINVAL) return failHere(errno);
    struct stat own {
    }, entry{};
    // The file's identity is taken from the descriptor, so the checks below compare names against
    // it.
    if (::fstat(fd, &own) != 0) return failHere(errno);
    // Bits and group go to the open file itself; only the file this process made, still at the
    // name it took, is put in place.
    if (give_) give_(fd);
    // The name must still lead to this very file, not to a link or another file put there
    // meanwhile.
    if (::fstatat(dirFd_, name_.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(own, entry))
        return failHere(ENOENT);
    // Only Replace renames; New already created its file at the final name.
    if (mode_ == Mode::Replace) {
        // A rename replaces a link at the final name rather than writing through it.
        if (::renameat(dirFd_, name_.constData(), dirFd_, finalName_.constData()) != 0)
            return failHere(errno);
        // Another account may have put something of its own at the temporary name between the
        // look and the rename, which then moved it to the final name: that is taken away again
        // and the write is refused, so the name never leads where that account chose.
        if (::fstatat(dirFd_, finalName_.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(own, entry)) {
            // Only something other than this file and not a folder is removed from the final name.
            if (::fstatat(dirFd_, finalName_.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                !sameFile(own, entry) && !S_ISDIR(entry.st_mode))
                ::unlinkat(dirFd_, finalName_.constData(), 0);
            // The temporary name no longer holds this file, so cancel() leaves it alone.
            name_.clear();
            return failHere(ENOENT);
        }
    }
    // A close failure is still reported, with the file already standing at its final name.
    file_->close();
    if (file_->error() != QFileDevice::NoError) return failHere(EIO);
    // Set first, so the destructor does not cancel a finished write.
    committed_ = true;
    ::close(dirFd_);
    dirFd_ = -1;
    file_.reset();
    name_.clear();
    return true;
}

// Called by cancel() and by open() on failure.
void SafeFile::removeOwn() {
    if (dirFd_ < 0 || name_.isEmpty()) return;
    // Removed only while the name is still the file made here.
    struct stat entry {};
    // While the file is open its identity decides: the name is unlinked only if it still leads to
    // this file.
    if (file_ && file_->isOpen()) {
        struct stat own {};
        if (::fstat(file_->handle(), &own) == 0 &&
            ::fstatat(dirFd_, name_.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(own, entry))
            ::unlinkat(dirFd_, name_.constData(), 0);
    } else if (mode_ == Mode::Replace &&
               ::fstatat(dirFd_, name_.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
               entry.st_uid == ::geteuid() && S_ISREG(entry.st_mode)) {
        ::unlinkat(dirFd_, name_.constData(), 0);
    }
}

// removeOwn runs before the close, since its identity check needs the open handle.
void SafeFile::cancel() {
    removeOwn();
    if (file_) file_->close();
    file_.reset();
    name_.clear();
    if (dirFd_ >= 0) ::close(dirFd_);
    dirFd_ = -1;
}

QString SafeFile::errorString() const { return error_; }
int SafeFile::errorNumber() const { return errno_; }

// One-shot write; on failure `error`, when given, receives the message of the first step that
// failed.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error, SafeFile::Mode mode,
               const std::function<void(int)>& give, bool durable) {
    SafeFile f(path, mode);
    if (give) f.setGive(give);
    f.setDurable(durable);
    if (f.open() && f.write(bytes) && f.commit()) return true;
    if (error) *error = f.errorString();
    return false;
}

// The same write, with the file's bits and group set from its folder during commit.
bool writeFileSharedWithGroup(const QString& path, const QByteArray& bytes, QString* error,
                              SafeFile::Mode mode, bool durable) {
    const QString folder = QFileInfo(path).absolutePath();
    return writeFile(
        path, bytes, error, mode,
        [folder](int fd) { platform::files::shareWithFolderGroup(fd, folder); }, durable);
}

// Checks no folder: only a link at the last component is refused, by the system, with ELOOP.
int openNoFollow(const QString& path, int flags, unsigned mode) {
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC,
                  static_cast<mode_t>(mode));
}

// Only the file-type bits count; a regular file falls to the default words.
QString kindWords(unsigned kind) {
    switch (kind & S_IFMT) {
        case S_IFLNK:
            return QStringLiteral("un enlace simbólico");
        case S_IFIFO:
            return QStringLiteral("una tubería con nombre (FIFO)");
        case S_IFSOCK:
            return QStringLiteral("un socket");
        case S_IFCHR:
        case S_IFBLK:
            return QStringLiteral("un dispositivo");
        case S_IFDIR:
            return QStringLiteral("una carpeta");
        default:
            return QStringLiteral("algo que no es un archivo");
    }
}

namespace {

// The words of a refusal: a link named as one (the folder's name when the folder is the link),
// what is no regular file named as what it is, else the system's reason in `reason`.
QString refusalWords(const QString& path, int why, unsigned kind, const QString& reason) {
    // openFolder reports a refused folder link as ELOOP too, so the folder is named when it, not
    // the file, is the link.
    if (why == ELOOP) {
        const auto isLink = [](const QString& name) {
            struct stat st {};
            return ::lstat(QFile::encodeName(name).constData(), &st) == 0 && S_ISLNK(st.st_mode);
        };
        const QString folder = QFileInfo(path).absolutePath();
        return linkRefusal(!isLink(path) && isLink(folder) ? folder : path);
    }
    // A kind of 0 means the type was never learned.
    if (kind != 0 && (kind & S_IFMT) != S_IFREG) return notAFileRefusal(path, kind);
    return reason;
}

}  // namespace

QString notAFileRefusal(const QString& path, unsigned kind) {
    return QStringLiteral(
               "No se lee %1: en su lugar hay %2, no un archivo. Quite eso (o pida a quien "
               "administra la carpeta que lo quite) y vuelva a intentarlo.")
        .arg(QDir::toNativeSeparators(path), kindWords(kind));
}

// The generic message pairs the path with systemReason's words; refusalWords swaps it for link or
// not-a-file words where those apply.
QString readRefusal(const QString& path, int why, unsigned kind) {
    return refusalWords(path, why, kind,
                        QStringLiteral("No se puede leer %1: %2")
                            .arg(QDir::toNativeSeparators(path), systemReason(why)));
}

// On failure returns -1 with errno in `why`; `kind` holds the mode whenever fstat succeeded, even
// when the file is refused.
int openRegularToRead(const QString& path, int* why, unsigned* kind) {
    if (kind) *kind = 0;
    const QFileInfo info(path);
    const int dir = openFolder(info.absolutePath(), why);
    // openFolder has already set `why`.
    if (dir < 0) return -1;
    // Not waiting on a pipe planted at the name; only a regular file is read.
    const int fd = ::openat(dir, QFile::encodeName(info.fileName()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    *why = fd < 0 ? errno : 0;
    ::close(dir);
    // The folder descriptor is already closed on every path from here.
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *why = errno;
        ::close(fd);
        return -1;
    }
    if (kind) *kind = st.st_mode;
    // A folder gives EISDIR, any other non-regular entry EINVAL.
    if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// openToRead and openEntryToRead, with the words `reason` gives the system's failure.
bool openRegular(QFile& file, const QString& path, QString* error, int* whyOut,
                 const std::function<QString(int)>& reason) {
    int why = 0;
    unsigned kind = 0;
    file.setFileName(path);
    const int fd = openRegularToRead(path, &why, &kind);
    // On success QFile owns the descriptor and closes it.
    if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (whyOut) *whyOut = 0;
        return true;
    }
    // A descriptor QFile would not take is closed here and reported as EIO.
    if (fd >= 0) {
        ::close(fd);
        why = EIO;
    }
    if (whyOut) *whyOut = why;
    // `reason` supplies the words only when no link or non-file wording applies.
    if (error) *error = refusalWords(path, why, kind, reason(why));
    return false;
}

}  // namespace

// Messages name the path, through readRefusal.
bool openToRead(QFile& file, const QString& path, QString* error, int* why) {
    return openRegular(file, path, error, why, [&path](int e) { return readRefusal(path, e, 0); });
}

// Messages are the system's bare strerror text.
bool openEntryToRead(QFile& file, const QString& path, QString* error, int* why) {
    // QFile's own words for what the system refuses.
    return openRegular(file, path, error, why,
                       [](int e) { return QString::fromLocal8Bit(std::strerror(e)); });
}

bool readFile(const QString& path, QByteArray* bytes, QString* error, int* why) {
    QFile file;
    if (!openToRead(file, path, error, why)) return false;
    *bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (why) *why = EIO;
        if (error)
            *error = QStringLiteral("No se puede leer %1: %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool copyToNew(const QString& path, const QString& copy, QString* error, int* why) {
    QFile source;
    int cause = 0;
    if (!openToRead(source, path, error, &cause)) {
        if (why) *why = cause;
        return false;
    }
    QFile out(copy);
    // NewOnly fails when `copy` already exists; that case, like any failure below, gets the same
    // message and EIO.
    bool copied = out.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    while (copied && !source.atEnd()) {
        // Copied in 1 MiB chunks, stopping at the first read error or short write.
        const QByteArray chunk = source.read(1 << 20);
        copied = source.error() == QFileDevice::NoError && out.write(chunk) == chunk.size();
    }
    if (copied && out.flush()) return true;
    if (error)
        *error =
            QStringLiteral("No se pudo leer el archivo %1").arg(QDir::toNativeSeparators(path));
    if (why) *why = EIO;
    return false;
}

bool isEntryItself(const QString& chosen, const QString& entry) {
    struct stat c {
    }, e{};
    // `chosen` is resolved through links while `entry` is not: true only when `entry` itself is a
    // regular file and `chosen` leads to it.
    return ::stat(QFile::encodeName(chosen).constData(), &c) == 0 &&
           ::lstat(QFile::encodeName(entry).constData(), &e) == 0 && S_ISREG(e.st_mode) &&
           sameFile(c, e);
}

}  // namespace platform::files
