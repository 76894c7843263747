// Work a test runs as another OS user: a process of this binary under another numeric user and
// group (no account needed), with a home, and so an application data folder, of its own. Only
// root may start one.
#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace test {

// Numbers that no account of a test machine uses: the office's group, and two of its users, each
// with a private group of its own number.
constexpr gid_t kGrupoOficina = 47000;
constexpr uid_t kUsuarioA = 47001;
constexpr uid_t kUsuarioB = 47002;

class OtroUsuario {
public:
    // The user `uid` of primary group `grupo`, also in `grupos`; its home is made here, its own
    // and owner-only, and goes with this object.
    OtroUsuario(uid_t uid, gid_t grupo, const QList<gid_t>& grupos = {});
    // A user of the office: its own number as private group, and the office's group.
    static OtroUsuario deLaOficina(uid_t uid) { return OtroUsuario(uid, uid, {kGrupoOficina}); }

    uid_t uid() const { return uid_; }
    gid_t grupo() const { return grupo_; }
    const QString& home() const { return home_; }

    // Why this user's work cannot run here: the tests are not root, its home could not be made,
    // or it cannot run this binary (a build under a folder closed to others); empty when it can.
    // The test skips with it.
    QString motivoParaOmitir() const;

    // As arrancaProcesoPropio() and correEnProcesoPropio(), in a process of this user, with
    // HOME, the XDG folders and TMPDIR in its home.
    std::unique_ptr<QProcess> arranca(const char* nombre, const QByteArray& entrada,
                                      const QMap<QString, QString>& entorno = {}) const;
    std::optional<QByteArray> corre(const char* nombre, const QByteArray& entrada,
                                    const QMap<QString, QString>& entorno = {}) const;

private:
    uid_t uid_;
    gid_t grupo_;
    QList<gid_t> grupos_;
    std::shared_ptr<QTemporaryDir> dir_;
    QString home_;
    QString error_;
};

// A group this process may give its files and folders: the office's as root, else one of its own
// other than its primary group when it has one, else that one.
gid_t grupoQuePuedeDar();

// A temporary folder of root and group `grupo`, mode 0770 without the set-group-ID bit: what an
// administrator opens to an office's users. Removed with this object.
class CarpetaDeGrupo {
public:
    explicit CarpetaDeGrupo(gid_t grupo);
    bool isValid() const { return error_.isEmpty(); }
    // Why it could not be made.
    const QString& error() const { return error_; }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString error_;
};

}  // namespace test
