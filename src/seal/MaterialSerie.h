// The check, before a receipt is saved or a run generates, that this session can open what a
// series seals with: its stored key password and its certificate and key copies. What it cannot
// open is the place's fault (a folder key or a file it may not read, a value sealed under a key it
// does not have), not the document's: the caller stops before it saves anything or takes a folio,
// rather than save receipts that could only fail and be deleted. A wrong password, a missing file
// or a certificate of another key are left to the seal, which tells them as it always has.
#pragma once

#include <QString>

#include "platform/Db.h"

namespace seal {

// Why this session cannot read the file at `ruta` that is there (its permissions, a folder or a
// pipe in its place, a link at its name or its folder, which is never followed), in the system's
// words; empty when it reads, or when nothing is there. Nothing waits on what stands there.
QString PorQueNoSeLeeArchivo(const QString& ruta);
// The words for a link at `ruta` or at its folder, or a pipe or such in the file's place, naming
// it and what to do (the data folder may be another account's to write: a link is not followed,
// nor a pipe waited on); empty otherwise.
QString EnlaceQueNoSeSigue(const QString& ruta);

// The words, what cannot be opened and why, one reason a line, then what to do and whom to ask,
// each said once; empty when this session opens all of it (or the series has no row, or the row
// cannot be read: the seal says so).
// The files are ARCHIVOCER and ARCHIVO of the series' CLAFIEL row, relative to `carpetaPrograma`.
QString MaterialQueNoAbre(platform::db::Connection& db, const QString& carpetaPrograma,
                          const QString& serie);

// The check for the capture and the import, on the session's connection and program folder: true,
// after its box, when the caller must stop.
bool VerificaMaterialSerie(const QString& serie);

}  // namespace seal
