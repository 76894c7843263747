// The company's logo in a data folder's "imagenes", where the company's window copies it: the
// file itself, or a link another user of the group planted at its name or at the folder's to a
// picture only the writer may read; and how many pictures of a size a PDF holds, by poppler.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>

#include "support/EnlacePlantado.h"
#include "support/Lectores.h"
#include "support/OtroUsuario.h"

namespace test {

enum class LogoEn { Archivo, EnlaceAlArchivo, EnlaceALaCarpeta };

struct CasoLogo {
    const char* nombre;
    LogoEn donde;
};
inline constexpr CasoLogo kCasosLogo[] = {
    {"el logo en imagenes", LogoEn::Archivo},
    {"un enlace en imagenes/<logo>", LogoEn::EnlaceAlArchivo},
    {"imagenes un enlace", LogoEn::EnlaceALaCarpeta},
};

// The logo's size, and that of the writer's own picture a link points at.
inline constexpr int kLogoAncho = 97, kLogoAlto = 61;
inline constexpr int kPropiaAncho = 83, kPropiaAlto = 47;

// A PNG of `ancho`×`alto` in one colour.
inline QByteArray png(int ancho, int alto, const QColor& color) {
    QImage imagen(ancho, alto, QImage::Format_RGB32);
    imagen.fill(color);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagen.save(&b, "PNG");
    return bytes;
}

// Makes `datos` a folder of the office's group that the group may write (2770), as the README's
// steps leave it, and puts the logo `nombre` in its "imagenes" as `donde` says; the writer's own
// pictures go under `lejos`. What was there before goes. False when something could not be made.
inline bool ponLogo(const QString& datos, const QString& lejos, const QString& nombre,
                    LogoEn donde) {
    const QByteArray d = QFile::encodeName(datos);
    if (::chown(d.constData(), static_cast<uid_t>(-1), grupoQuePuedeDar()) != 0 ||
        ::chmod(d.constData(), 02770) != 0)
        return false;
    const QString imagenes = QDir(datos).filePath(QStringLiteral("imagenes"));
    struct stat st {};
    if (::lstat(QFile::encodeName(imagenes).constData(), &st) == 0 &&
        (S_ISLNK(st.st_mode) ? ::unlink(QFile::encodeName(imagenes).constData()) != 0
                             : !QDir(imagenes).removeRecursively()))
        return false;
    if (!QDir(lejos).removeRecursively() || !QDir().mkpath(lejos)) return false;
    const QByteArray propia = png(kPropiaAncho, kPropiaAlto, Qt::red);
    switch (donde) {
        case LogoEn::Archivo: {
            QFile f(QDir(imagenes).filePath(nombre));
            return QDir().mkdir(imagenes) && f.open(QIODevice::WriteOnly) &&
                   f.write(png(kLogoAncho, kLogoAlto, Qt::blue)) > 0;
        }
        case LogoEn::EnlaceAlArchivo:
            return QDir().mkdir(imagenes) &&
                   EnlacePlantado(lejos, nombre, true, static_cast<uid_t>(-1), propia)
                       .planta(QDir(imagenes).filePath(nombre));
        case LogoEn::EnlaceALaCarpeta: {
            const EnlacePlantado carpeta(lejos, QStringLiteral("propia"), false);
            return QDir().mkdir(carpeta.destino()) &&
                   ::chmod(QFile::encodeName(carpeta.destino()).constData(), 0700) == 0 &&
                   EnlacePlantado(carpeta.destino(), nombre, true, static_cast<uid_t>(-1), propia)
                       .estado()
                       .startsWith(QStringLiteral("dueño")) &&
                   carpeta.planta(imagenes);
        }
    }
    return false;
}

// The pictures of `ancho`×`alto` pixels in `pdf`, as pdfimages lists them.
inline int imagenesDe(const QString& pdf, int ancho, int alto) {
    const QString lista =
        lectores::salida(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    return static_cast<int>(lista.count(
        QRegularExpression(QStringLiteral("\\bimage\\s+%1\\s+%2\\s").arg(ancho).arg(alto))));
}

}  // namespace test
