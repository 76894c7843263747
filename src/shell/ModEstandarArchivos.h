// Numbered copies of a file, kept when a document's own file is about to be deleted.
#pragma once

#include <QString>
#include <optional>

namespace ModEstandar {

// Copies `origen` into `carpeta` as base + "_" + n + extension with the first free n from
// 0 (not one past the highest), creating the folder (one level) when missing. The
// extension carries its dot (".xml"); the folder may end with a separator or not.
// Gives the copy's path, or nullopt when nothing was copied; the caller then keeps the
// source. The source is never touched.
std::optional<QString> CopiaArchivoConsecutivo(const QString& origen, const QString& carpeta,
                                               const QString& base, const QString& extension);

}  // namespace ModEstandar
