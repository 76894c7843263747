// Independent readers of the files the program writes: poppler, unrtf, xlsx2csv, zbarimg.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lectores {

// Standard output of a program; empty when it failed, with its error output in `error`.
inline QByteArray bytes(const QString& programa, const QStringList& argumentos,
                        QString* error = nullptr) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) *error = p.errorString() + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return p.readAllStandardOutput();
}

inline QString salida(const QString& programa, const QStringList& argumentos,
                      QString* error = nullptr) {
    return QString::fromUtf8(bytes(programa, argumentos, error));
}

// The text of a PDF in the order it was drawn (poppler's guess at reading order joins short
// words such as "1 / 2"); `pagina` 0 means every page.
inline QString textoPdf(const QString& pdf, int pagina = 0) {
    QStringList args{QStringLiteral("-raw")};
    if (pagina > 0)
        args << QStringLiteral("-f") << QString::number(pagina) << QStringLiteral("-l")
             << QString::number(pagina);
    return salida(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

inline QString sinEspacios(QString texto) {
    texto.remove(QChar(u' ')).remove(u'\n').remove(u'\r').remove(u'\t').remove(QChar(0x0c));
    return texto;
}

// pdfinfo's "Pages:" and "Page size:" lines.
inline QString infoPdf(const QString& pdf) { return salida(QStringLiteral("pdfinfo"), {pdf}); }

// One page as a picture, as poppler draws it.
inline QImage imagenPdf(const QString& pdf, int pagina, int dpi = 100) {
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("p"));
    salida(QStringLiteral("pdftoppm"),
           {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
            QStringLiteral("-f"), QString::number(pagina), QStringLiteral("-l"),
            QString::number(pagina), QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// Pixels that are clearly red (more red than green and blue by a margin).
inline int pixelesRojos(const QImage& imagen) {
    int n = 0;
    for (int y = 0; y < imagen.height(); ++y)
        for (int x = 0; x < imagen.width(); ++x) {
            const QColor c = imagen.pixelColor(x, y);
            if (c.red() > 150 && c.red() - c.green() > 40 && c.red() - c.blue() > 40) ++n;
        }
    return n;
}

// Copies a file the tests made into VELSARIO_SAMPLE_DIR (under `sub`) when it is set.
inline void copiaMuestra(const QString& archivo, const QString& sub = {},
                         const QString& nombre = {}) {
    const QString dir = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    if (dir.isEmpty()) return;
    const QString destino = sub.isEmpty() ? dir : QDir(dir).filePath(sub);
    QDir().mkpath(destino);
    const QString final =
        QDir(destino).filePath(nombre.isEmpty() ? QFileInfo(archivo).fileName() : nombre);
    QFile::remove(final);
    QFile::copy(archivo, final);
}

}  // namespace lectores
