// The images of the printed receipt (logo, promotions, coupons): the folder they are kept in
// and their copy into it as one unit with the save of the company data.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/SharedFolderFile.h"

namespace company {

// The folder "imagenes" under the program folder, where the receipt looks the images up.
QString CarpetaImagenes(const QString& carpetaPrograma);

// Copies chosen image files into the images folder so that nothing shows there until the
// save that names them has been stored: copies wait under a temporary name, confirma() puts
// them in place, and what is not confirmed is removed when the object goes.
class CopiaImagenes {
public:
    explicit CopiaImagenes(QString carpeta);
    ~CopiaImagenes();
    CopiaImagenes(const CopiaImagenes&) = delete;
    CopiaImagenes& operator=(const CopiaImagenes&) = delete;

    // Prepares the copy of `origen` as `nombre` (a bare file name) in the folder, creating the
    // folder when needed. A source that already is that file needs no copy; one that is a link
    // or no regular file is refused in words naming it. False, with the reason in `error`, when
    // the name is not a bare file name or the copy fails.
    bool agrega(const QString& origen, const QString& nombre, QString* error);
    // Puts every prepared copy in place, replacing a file of the same name.
    bool confirma(QString* error);

private:
    struct Pendiente {
        std::unique_ptr<platform::files::SafeFile> copia;
        QString destino;
    };
    QString carpeta_;
    std::vector<Pendiente> pendientes_;
};

}  // namespace company
