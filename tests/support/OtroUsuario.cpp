// Work a test runs as another OS user.
#include "support/OtroUsuario.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "support/ProcesoPropio.h"

namespace test {

namespace {

// Answers from the other user's process: that it ran.
const bool sonda = registraTrabajoPropio("otro-usuario-sonda", [](const QByteArray&) {
    // Prints the child's effective uid. motivoParaOmitir compares it with uid_ to see that the
    // switch of user took hold, not just that a process ran.
    return QByteArray::number(static_cast<qulonglong>(::geteuid()));
});

// Reads errno at the moment it is called, so it must come straight after the failing system call.
QString errorDelSistema(const QString& que) {
    return QStringLiteral("%1: %2").arg(que, QString::fromLocal8Bit(std::strerror(errno)));
}

// The home's folders, each the user's own and owner-only.
const char* const kCarpetas[] = {".local", ".local/share", ".config", ".cache", "run", "tmp"};

}  // namespace

// On any failure it stores the reason in error_ and stops, and motivoParaOmitir() then reports
// that reason. dir_ is shared, so copies such as the one deLaOficina returns keep one home, which
// is removed with the last copy.
OtroUsuario::OtroUsuario(uid_t uid, gid_t grupo, const QList<gid_t>& grupos)
    : uid_(uid), grupo_(grupo), grupos_(grupos), dir_(std::make_shared<QTemporaryDir>()) {
    // Only root can give folders to another uid and switch to that uid in the child.
    if (::geteuid() != 0) {
        error_ = QStringLiteral("las pruebas no corren como root: no pueden ser otro usuario");
        return;
    }
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no se pudo crear la carpeta personal: ") + dir_->errorString();
        return;
    }
    home_ = dir_->filePath(QStringLiteral("home"));
    // The home comes first, and each parent comes before its child (.local before .local/share),
    // because mkdir creates one level only.
    QStringList carpetas{home_};
    for (const char* c : kCarpetas) carpetas << QDir(home_).filePath(QString::fromLatin1(c));
    for (const QString& c : carpetas) {
        const QByteArray ruta = QFile::encodeName(c);
        // Each folder is made by root and then handed to the user. The first failure stops the
        // loop and leaves the rest unmade.
        if (::mkdir(ruta.constData(), 0700) != 0 || ::chown(ruta.constData(), uid_, grupo_) != 0) {
            error_ = errorDelSistema(c);
            return;
        }
    }
    // The temporary folder above the home is root's: the user must pass through it.
    if (::chmod(QFile::encodeName(dir_->path()).constData(), 0711) != 0)
        error_ = errorDelSistema(dir_->path());
}

std::unique_ptr<QProcess> OtroUsuario::arranca(const char* nombre, const QByteArray& entrada,
                                               const QMap<QString, QString>& entorno) const {
    // USER and LOGNAME get the bare number because there is no account. The caller's entorno is
    // inserted afterwards, so it replaces any of these.
    QMap<QString, QString> todo{
        {QStringLiteral("HOME"), home_},
        {QStringLiteral("XDG_DATA_HOME"), QDir(home_).filePath(QStringLiteral(".local/share"))},
        {QStringLiteral("XDG_CONFIG_HOME"), QDir(home_).filePath(QStringLiteral(".config"))},
        {QStringLiteral("XDG_CACHE_HOME"), QDir(home_).filePath(QStringLiteral(".cache"))},
        {QStringLiteral("XDG_RUNTIME_DIR"), QDir(home_).filePath(QStringLiteral("run"))},
        {QStringLiteral("TMPDIR"), QDir(home_).filePath(QStringLiteral("tmp"))},
        {QStringLiteral("USER"), QString::number(uid_)},
        {QStringLiteral("LOGNAME"), QString::number(uid_)},
    };
    for (auto it = entorno.begin(); it != entorno.end(); ++it) todo.insert(it.key(), it.value());
    auto p = preparaProcesoPropio(nombre, entrada, todo);
    p->setWorkingDirectory(home_);
    // The primary group leads the supplementary list, followed by the extra groups.
    std::vector<gid_t> grupos{grupo_};
    for (const gid_t g : grupos_) grupos.push_back(g);
    const uid_t uid = uid_;
    const gid_t grupo = grupo_;
    // In the child, between fork and exec: only calls that are safe there.
    p->setChildProcessModifier([uid, grupo, grupos]() {
        // setgroups and setgid need root, so they must come before setuid, which gives root up.
        // Exit code 125 makes leeProcesoPropio return nullopt.
        if (::setgroups(grupos.size(), grupos.data()) != 0 || ::setgid(grupo) != 0 ||
            ::setuid(uid) != 0)
            ::_exit(125);
    });
    p->start();
    return p;
}

std::optional<QByteArray> OtroUsuario::corre(const char* nombre, const QByteArray& entrada,
                                             const QMap<QString, QString>& entorno) const {
    const auto p = arranca(nombre, entrada, entorno);
    // Waits two minutes at most. On timeout the QProcess is destroyed when this returns, which
    // kills the child.
    if (!p->waitForFinished(120000)) return std::nullopt;
    return leeProcesoPropio(*p);
}

QString OtroUsuario::motivoParaOmitir() const {
    if (!error_.isEmpty()) return error_;
    // Asked once per user: whether it can run this binary at all.
    static std::map<std::pair<uid_t, gid_t>, bool> puede;
    const auto clave = std::make_pair(uid_, grupo_);
    auto it = puede.find(clave);
    if (it == puede.end()) {
        (void)sonda;
        const auto r = corre("otro-usuario-sonda", {});
        // Failing to start, timing out, exiting with 125 or printing a different uid all store
        // false.
        it = puede.emplace(clave, r && *r == QByteArray::number(static_cast<qulonglong>(uid_)))
                 .first;
    }
    if (it->second) return {};
    return QStringLiteral("el usuario %1 no puede correr %2 (¿una carpeta cerrada a otros?)")
        .arg(uid_)
        .arg(QCoreApplication::applicationFilePath());
}

gid_t grupoQuePuedeDar() {
    // As root, any group can be given. Otherwise, with groups {1000, 27} and egid 1000, it returns
    // 27. If getgroups fails, n is -1 and the loop is skipped, so egid is returned.
    if (::geteuid() == 0) return kGrupoOficina;
    gid_t grupos[256];
    const int n = ::getgroups(256, grupos);
    for (int i = 0; i < n; ++i)
        if (grupos[i] != ::getegid()) return grupos[i];
    return ::getegid();
}

CarpetaDeGrupo::CarpetaDeGrupo(gid_t grupo) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no se pudo crear la carpeta: ") + dir_.errorString();
        return;
    }
    const QByteArray ruta = QFile::encodeName(dir_.path());
    // chmod after chown: the change of group may clear the bits it sets.
    if (::chown(ruta.constData(), 0, grupo) != 0 || ::chmod(ruta.constData(), 0770) != 0)
        error_ = errorDelSistema(dir_.path());
}

}  // namespace test
