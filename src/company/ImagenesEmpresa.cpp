// The images of the printed receipt and their copy into the images folder.
#include "company/ImagenesEmpresa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/GroupFolder.h"
#include "platform/SharedFolderFile.h"

namespace company {

QString CarpetaImagenes(const QString& carpetaPrograma) {
    return QDir(carpetaPrograma).filePath(QStringLiteral("imagenes"));
}

CopiaImagenes::CopiaImagenes(QString carpeta) : carpeta_(std::move(carpeta)) {}

// A copy not confirmed goes with its SafeFile.
CopiaImagenes::~CopiaImagenes() = default;

bool CopiaImagenes::agrega(const QString& origen, const QString& nombre, QString* error) {
    if (nombre.isEmpty() || QFileInfo(nombre).fileName() != nombre ||
        nombre == QLatin1String(".") || nombre == QLatin1String("..")) {
        if (error) *error = QStringLiteral("El nombre de la imagen no es válido: ") + nombre;
        return false;
    }
    // The data folder may be a group's: the images and their folder are the group's then, or the
    // receipts another user prints would go without them.
    if (!platform::files::makePathWithGroup(carpeta_)) {
        if (error) *error = QStringLiteral("No se pudo crear la carpeta ") + carpeta_;
        return false;
    }
    const QString destino = QDir(carpeta_).filePath(nombre);
    // The image chosen from the folder itself needs no copy; a link there is not looked through.
    if (platform::files::isEntryItself(origen, destino)) return true;

    // The same name chosen for two images: the later choice is the one kept.
    std::erase_if(pendientes_, [&](const Pendiente& p) { return p.destino == destino; });
    // The folder lives in the data folder, which others may write: the copy is written under a
    // name taken here and renamed over the image's on confirma, never through a link there.
    // The chosen file is read as the layer reads: a link or a pipe there (the images folder's own
    // entry chosen again, say) is refused in words naming it, never followed or waited on.
    QFile archivo;
    QString negado;
    if (!platform::files::openToRead(archivo, origen, &negado)) {
        if (error) *error = negado;
        return false;
    }
    auto copia = std::make_unique<platform::files::SafeFile>(destino);
    copia->shareWithFolderGroup();
    if (!copia->open() || !copia->write(archivo.readAll())) {
        if (error)
            *error = QStringLiteral("No se pudo copiar ") + origen + QStringLiteral(": ") +
                     copia->errorString();
        return false;
    }
    pendientes_.push_back({std::move(copia), destino});
    return true;
}

bool CopiaImagenes::confirma(QString* error) {
    while (!pendientes_.empty()) {
        Pendiente& p = pendientes_.front();
        // The rename replaces the old file (or a link at its name) in one step.
        if (!p.copia->commit()) {
            if (error)
                *error = QStringLiteral("No se pudo guardar ") + p.destino + QStringLiteral(": ") +
                         p.copia->errorString();
            return false;
        }
        pendientes_.erase(pendientes_.begin());
    }
    return true;
}

}  // namespace company
