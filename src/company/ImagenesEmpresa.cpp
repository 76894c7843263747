// The images of the printed receipt and their copy into the images folder.
#include "company/ImagenesEmpresa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

namespace company {

QString CarpetaImagenes(const QString& carpetaPrograma) {
    return QDir(carpetaPrograma).filePath(QStringLiteral("imagenes"));
}

CopiaImagenes::CopiaImagenes(QString carpeta) : carpeta_(std::move(carpeta)) {}

CopiaImagenes::~CopiaImagenes() {
    for (const Pendiente& p : pendientes_) QFile::remove(p.temporal);
}

bool CopiaImagenes::agrega(const QString& origen, const QString& nombre, QString* error) {
    if (nombre.isEmpty() || QFileInfo(nombre).fileName() != nombre ||
        nombre == QLatin1String(".") || nombre == QLatin1String("..")) {
        if (error) *error = QStringLiteral("El nombre de la imagen no es válido: ") + nombre;
        return false;
    }
    if (!QDir().mkpath(carpeta_)) {
        if (error) *error = QStringLiteral("No se pudo crear la carpeta ") + carpeta_;
        return false;
    }
    const QString destino = QDir(carpeta_).filePath(nombre);
    const QFileInfo fuente(origen);
    const QFileInfo actual(destino);
    if (actual.exists() && fuente.canonicalFilePath() == actual.canonicalFilePath()) return true;

    const QString temporal = destino + QStringLiteral(".nuevo");
    // The same name chosen for two images: the later choice is the one kept.
    std::erase_if(pendientes_, [&](const Pendiente& p) { return p.destino == destino; });
    QFile::remove(temporal);
    QFile archivo(origen);
    if (!archivo.copy(temporal)) {
        if (error)
            *error = QStringLiteral("No se pudo copiar ") + origen + QStringLiteral(": ") +
                     archivo.errorString();
        return false;
    }
    pendientes_.push_back({temporal, destino});
    return true;
}

bool CopiaImagenes::confirma(QString* error) {
    while (!pendientes_.empty()) {
        const Pendiente p = pendientes_.front();
        std::error_code ec;
        // rename replaces the old file in one step.
        std::filesystem::rename(QFile::encodeName(p.temporal).toStdString(),
                                QFile::encodeName(p.destino).toStdString(), ec);
        if (ec) {
            if (error)
                *error = QStringLiteral("No se pudo guardar ") + p.destino + QStringLiteral(": ") +
                         QString::fromStdString(ec.message());
            return false;
        }
        pendientes_.erase(pendientes_.begin());
    }
    return true;
}

}  // namespace company
