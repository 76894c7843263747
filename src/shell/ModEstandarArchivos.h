// Numbered copies of a file, kept when a document's own file is about to be deleted.
#pragma once

#include <QString>
#include <optional>

namespace ModEstandar {

// Copies `origen` into `carpeta` as base + "_" + n + extension with the first free n from
// 0 (not one past the highest), creating the folder (one level) when missing. The
// extension carries its dot (".xml"); the folder may end with a separator or not.
// Gives the copy's path, or nullopt when nothing was copied, with the reason in `error`; the
// caller then keeps the source. The source is never touched. Neither a link at the source's name
// is followed (it is refused in words naming it) nor one at a copy's name (that number is taken).
std::optional<QString> CopiaArchivoConsecutivo(const QString& origen, const QString& carpeta,
                                               const QString& base, const QString& extension,
                                               QString* error = nullptr);

}  // namespace ModEstandar
