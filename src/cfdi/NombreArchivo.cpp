// The naming rule of a payroll document's files.
#include "cfdi/NombreArchivo.h"

#include "platform/Text.h"

namespace cfdi {

std::optional<QString> NombreBaseArchivo(const QString& serie, long long folio, const QString& rfc,
                                         const QString& fechaPago, QString* error) {
    const QString nombre =
        serie + QString::number(folio) + QLatin1Char('_') + rfc + QLatin1Char('_') + fechaPago;
    // The name must not lead the file out of the series' folder.
    if (!platform::text::isSafeFileNamePart(nombre)) {
        if (error)
            *error = QStringLiteral(
                         "El nombre de archivo \"%1\" del recibo no es válido: no "
                         "puede contener \"/\", \"\\\", \"..\" ni caracteres de "
                         "control.")
                         .arg(nombre);
        return std::nullopt;
    }
    return nombre;
}

}  // namespace cfdi
