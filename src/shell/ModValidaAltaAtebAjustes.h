// The connection settings and the principal taxpayer kept in the settings store.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "shell/CajasAltaAteb.h"

namespace ModValidaAltaAteb {

inline const QString kSeccion = QStringLiteral("VELSARIO");

// Fills every box but the two number boxes from the store, scrambled values unscrambled.
// A value never written reads as the empty text.
void LeeAjustes(shell::CajasAltaAteb& cajas);

// Writes the boxes in the store's order: Server, UserName, Password, Database, then the
// taxpayer's values scrambled, the street joined with its numbers. The password is kept only
// for a database server, encrypted as every stored secret (the embedded files have no
// logins). False, with the reason, when the store could not be written.
bool GuardaAjustes(const shell::CajasAltaAteb& cajas, QString* error);

// The stored values that GuardaAjustes writes, as they stand (nullopt: never written), so
// that a save can be undone when what goes with it fails.
using CopiaAjustes = QList<QPair<QString, std::optional<QString>>>;
CopiaAjustes CopiaDeAjustes();
bool RestauraAjustes(const CopiaAjustes& copia);

}  // namespace ModValidaAltaAteb
