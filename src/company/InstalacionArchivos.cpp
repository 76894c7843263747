// Staged copies replaced by rename, with the old files kept until the save is confirmed.
#include "company/InstalacionArchivos.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <functional>

#include "platform/DbFileMode.h"
#include "platform/FilesEntries.h"
#include "platform/PkiCertificate.h"
#include "platform/SharedFolderFile.h"

namespace company {

namespace {

bool falla(QString* error, const QString& mensaje) {
    if (error) *error = mensaje;
    return false;
}

// A free name beside `destino` for keeping the replaced file.
QString nombreAparte(const QString& destino) {
    for (int n = 0;; ++n) {
        const QString candidato = destino + QStringLiteral(".anterior%1").arg(n);
        if (!QFileInfo::exists(candidato)) return candidato;
    }
}

// A rename replaces an existing target in one step; a link at either name is what moves or is
// replaced, never what it leads to.
bool renombra(const QString& de, const QString& a) { return platform::files::renameEntry(de, a); }

bool borra(const QString& ruta) { return platform::files::removeEntry(ruta); }

// Writes `datos` under a new name beside `destino` taken here (never one already there, a link
// included), given as `da` says; the name in `temporal`.
bool escribeAparte(const QString& destino, const QByteArray& datos,
                   const std::function<void(int)>& da, QString* temporal, QString* error) {
    static const char kLetras[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int intento = 0; intento < 16; ++intento) {
        QString marca;
        for (int i = 0; i < 6; ++i)
            marca += QLatin1Char(kLetras[QRandomGenerator::global()->bounded(62)]);
        const QString nombre = destino + QLatin1Char('.') + marca + QStringLiteral(".nuevo");
        platform::files::SafeFile copia(nombre, platform::files::SafeFile::Mode::New);
        copia.setGive(da);
        if (copia.open() && copia.write(datos) && copia.commit()) {
            *temporal = nombre;
            return true;
        }
        if (copia.errorNumber() != EEXIST) {
            *error = copia.errorString();
            return false;
        }
    }
    *error = QStringLiteral("no hay un nombre libre junto a ") + destino;
    return false;
}

// The folder beside the databases may be another account's to write: a link is never read.
QByteArray contenido(const QString& ruta) {
    QFile f;
    return platform::files::openEntryToRead(f, ruta, nullptr) ? f.readAll() : QByteArray();
}

// A replaced certificate stays in the folder under its number, where the rewrite of the
// documents it sealed finds it; a copy already there is enough. A file that is no certificate
// stays under the name it was put aside with.
void conservaCertificado(const QString& anterior, const QString& destino) {
    // A link found at the copy's name is what the new copy replaced, as a rename over it would.
    if (QFileInfo(anterior).isSymLink()) {
        borra(anterior);
        return;
    }
    // The same certificate chosen again needs no copy.
    if (contenido(anterior) == contenido(destino)) {
        borra(anterior);
        return;
    }
    const auto certificado = platform::pki::readCertificateFile(anterior);
    if (!certificado || certificado->number.isEmpty() || !EsNombreBase(certificado->number)) return;
    const QString nombre =
        QFileInfo(destino).dir().filePath(certificado->number + QStringLiteral(".cer"));
    if (QFileInfo::exists(nombre)) {
        if (contenido(nombre) == contenido(anterior)) borra(anterior);
        return;
    }
    renombra(anterior, nombre);
}

}  // namespace

bool EsNombreBase(const QString& nombre) {
    const QString n = nombre.trimmed();
    return !n.isEmpty() && n != QStringLiteral(".") && !n.contains(QStringLiteral("..")) &&
           !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\'));
}

InstalacionArchivos::InstalacionArchivos(QString carpeta, QString base)
    : carpeta_(std::move(carpeta)), base_(std::move(base)) {}

InstalacionArchivos::~InstalacionArchivos() {
    if (!confirmado_) deshace();
    for (const Archivo& a : archivos_) {
        if (!a.colocado) borra(a.temporal);
    }
}

bool InstalacionArchivos::prepara(const QString& origen, const QString& nombre, QString* error,
                                  bool conservaAnterior) {
    if (!EsNombreBase(nombre))
        return falla(error, QStringLiteral("El nombre de archivo no es válido: ") + nombre);
    const QString destino = QDir(carpeta_).filePath(nombre.trimmed());
    const QFileInfo fuente(origen);
    if (!fuente.isFile()) return falla(error, QStringLiteral("No existe el archivo ") + origen);
    // A file chosen in the program folder itself stays: one an earlier save left in its
    // maker's group, or open to others, is opened to the database's users alone here.
    // A link at `destino` is never that file, and it is not resolved: the folder is the group's.
    if (platform::files::isEntryItself(origen, destino)) {
        if (!base_.isEmpty()) platform::db::matchDatabaseModeAndGroup(destino, base_);
        return true;
    }

    QFile entrada;
    QString porQue;
    if (!platform::files::openEntryToRead(entrada, origen, &porQue))
        return falla(error,
                     QStringLiteral("No se pudo leer ") + origen + QStringLiteral(": ") + porQue);
    const QByteArray datos = entrada.readAll();
    if (entrada.error() != QFileDevice::NoError)
        return falla(error, QStringLiteral("No se pudo copiar ") + origen);
    // The copy is made owner-only: it is opened to the database's owner and group, never to
    // others, whatever the database file allows them.
    const QString base = base_;
    QString temporal;
    if (!escribeAparte(
            destino, datos,
            [base](int fd) {
                ::fchmod(fd, S_IRUSR | S_IWUSR);
                platform::db::matchDatabaseModeAndGroup(fd, base);
            },
            &temporal, &porQue))
        return falla(error, QStringLiteral("No se pudo escribir en ") + carpeta_ +
                                QStringLiteral(": ") + porQue);
    archivos_.push_back({temporal, destino, {}, false, conservaAnterior});
    return true;
}

bool InstalacionArchivos::coloca(QString* error) {
    for (Archivo& a : archivos_) {
        if (QFileInfo::exists(a.destino)) {
            a.anterior = nombreAparte(a.destino);
            if (!renombra(a.destino, a.anterior)) {
                a.anterior.clear();
                deshace();
                return falla(error, QStringLiteral("No se pudo reemplazar ") + a.destino);
            }
        }
        if (!renombra(a.temporal, a.destino)) {
            deshace();
            return falla(error, QStringLiteral("No se pudo reemplazar ") + a.destino);
        }
        a.colocado = true;
    }
    return true;
}

void InstalacionArchivos::deshace() {
    for (auto a = archivos_.rbegin(); a != archivos_.rend(); ++a) {
        if (a->colocado) {
            borra(a->destino);
            a->colocado = false;
        }
        if (!a->anterior.isEmpty() && renombra(a->anterior, a->destino)) a->anterior.clear();
    }
}

void InstalacionArchivos::confirma() {
    for (Archivo& a : archivos_) {
        if (!a.anterior.isEmpty()) {
            if (a.conservaAnterior)
                conservaCertificado(a.anterior, a.destino);
            else
                borra(a.anterior);
        }
        a.anterior.clear();
    }
    confirmado_ = true;
}

}  // namespace company
