// A link planted at a name of a shared folder, to a file of the writer's own elsewhere (owner-only,
// in the writer's group) or to nowhere: what the target keeps tells whether it was followed.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace test {

class EnlaceHaciaLoPropio {
public:
    // `vivo`: the link leads to the file; else to a name elsewhere that nothing holds.
    explicit EnlaceHaciaLoPropio(bool vivo) : vivo_(vivo) {
        destino_ = dir_.filePath(QStringLiteral("propio"));
        if (!vivo_) return;
        QFile f(destino_);
        if (f.open(QIODevice::WriteOnly)) f.write(kContenido);
        f.close();
        ::chmod(QFile::encodeName(destino_).constData(), 0600);
        struct stat st {};
        ::stat(QFile::encodeName(destino_).constData(), &st);
        grupo_ = st.st_gid;
    }
    // Puts the link at `nombre`; true once there.
    bool planta(const QString& nombre) const {
        return ::symlink(QFile::encodeName(destino_).constData(),
                         QFile::encodeName(nombre).constData()) == 0;
    }
    // What changed in the target: empty when it kept content, mode and group (or, for a link to
    // nowhere, when nothing was made there).
    QString cambios() const {
        struct stat st {};
        const bool hay = ::stat(QFile::encodeName(destino_).constData(), &st) == 0;
        if (!vivo_) return hay ? QStringLiteral("se creó el destino") : QString();
        if (!hay) return QStringLiteral("el destino ya no está");
        QString c;
        QFile f(destino_);
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != kContenido) c += "contenido ";
        if ((st.st_mode & 07777) != 0600)
            c += QStringLiteral("modo %1 ").arg(st.st_mode & 07777, 0, 8);
        if (st.st_gid != grupo_) c += QStringLiteral("grupo %1").arg(st.st_gid);
        return c.trimmed();
    }
    const QString& destino() const { return destino_; }

    static bool esEnlace(const QString& nombre) {
        struct stat st {};
        return ::lstat(QFile::encodeName(nombre).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

private:
    static constexpr const char* kContenido = "solo mío";
    QTemporaryDir dir_;
    bool vivo_;
    QString destino_;
    gid_t grupo_ = 0;
};

}  // namespace test
