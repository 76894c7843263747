// A link planted at a name of a folder others may write, pointing at a file of the writer's own
// elsewhere (0600, known content) or at a name there that does not exist (a dangling link); and
// what a test asks afterwards: the file elsewhere as it was, the folder's name a regular file.
// The target's folder is the test's own, or one of the helper's when the test names none.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace test {

// "enlace", "no existe", or "archivo <mode> grupo <gid>" for the entry at `ruta` itself.
inline QString entrada(const QString& ruta) {
    struct stat st {};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0) return QStringLiteral("no existe");
    if (S_ISLNK(st.st_mode)) return QStringLiteral("enlace");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("otra cosa");
    return QStringLiteral("archivo %1 grupo %2")
        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(st.st_gid);
}

// The words entrada() gives a regular file of these bits and group.
inline QString archivo(mode_t modo, gid_t grupo) {
    return QStringLiteral("archivo %1 grupo %2").arg(modo, 4, 8, QLatin1Char('0')).arg(grupo);
}

class EnlacePlantado {
public:
    // The target `nombre` in the folder `lejos`: a file of this process, 0600, when `vivo`;
    // otherwise a name nothing stands at. `dueno`: the file is given to that user (as root).
    // `contenido`: what the file holds, when not its own words.
    EnlacePlantado(const QString& lejos, const QString& nombre, bool vivo,
                   uid_t dueno = static_cast<uid_t>(-1), const QByteArray& contenido = {})
        : destino_(QDir(lejos).filePath(nombre)) {
        if (vivo) {
            QFile f(destino_);
            if (f.open(QIODevice::WriteOnly))
                f.write(contenido.isEmpty() ? "lo propio de quien escribe: " + nombre.toUtf8()
                                            : contenido);
            f.close();
            const QByteArray n = QFile::encodeName(destino_);
            ::chmod(n.constData(), 0600);
            if (dueno != static_cast<uid_t>(-1))
                (void)::chown(n.constData(), dueno, static_cast<gid_t>(-1));
        }
        antes_ = estado();
    }
    // The target in a folder of its own, removed with the last copy of this helper.
    explicit EnlacePlantado(bool vivo) : EnlacePlantado(std::make_shared<QTemporaryDir>(), vivo) {}

    const QString& destino() const { return destino_; }
    // Makes `ruta` a link to the target; false when it could not be made.
    bool planta(const QString& ruta) const { return QFile::link(destino_, ruta); }
    // The target's owner, bits, group and content, or "no existe".
    QString estado() const {
        struct stat st {};
        if (::lstat(QFile::encodeName(destino_).constData(), &st) != 0)
            return QStringLiteral("no existe");
        QFile f(destino_);
        const QByteArray contenido = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?");
        return QStringLiteral("dueño %1, %2, grupo %3, contenido %4")
            .arg(st.st_uid)
            .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
            .arg(st.st_gid)
            .arg(QString::fromLatin1(
                QCryptographicHash::hash(contenido, QCryptographicHash::Sha256).toHex().left(16)));
    }
    // What the target was when it was made.
    const QString& antes() const { return antes_; }
    // Empty while the target is as it was made (for a link to nowhere: while nothing is there);
    // otherwise what it was and what it is.
    QString cambios() const {
        const QString ahora = estado();
        return ahora == antes_ ? QString()
                               : QStringLiteral("antes: %1; ahora: %2").arg(antes_, ahora);
    }

    static bool esEnlace(const QString& ruta) {
        struct stat st {};
        return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    }

private:
    EnlacePlantado(std::shared_ptr<QTemporaryDir> lejos, bool vivo)
        : EnlacePlantado(lejos->path(), QStringLiteral("propio"), vivo) {
        lejos_ = std::move(lejos);
    }

    std::shared_ptr<QTemporaryDir> lejos_;
    QString destino_;
    QString antes_;
};

}  // namespace test
