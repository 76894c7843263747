// The seal of a saved CFDI 4.0 payroll document: its stored original string signed with the
// series' key and checked against the series' certificate before it is stored.
#pragma once

#include <QString>

#include "platform/Db.h"
#include "seal/ContextoSello.h"
#include "seal/Resultado.h"

namespace seal {

// Signs DATOSELECTRONICA.CADENAORIG of the document (RSA-SHA256 of its UTF-8 bytes, standard
// Base64) with the series' key file and password (CLAFIEL.ARCHIVO, CLAVE; files relative to
// `carpetaPrograma`) and stores SELLO and, in CERTIFICADO, the digest the seal carries. The seal
// is stored only when it verifies against the string with the series' certificate
// (CLAFIEL.ARCHIVOCER) and that certificate's number is the document's NOCERTIFICADO; otherwise
// nothing is stored and the document stops. The result carries the reason and the sealer's and
// checker's own messages, as boxes for the caller to show.
Resultado GeneraSello(platform::db::Connection& db, const QString& carpetaPrograma,
                      const QString& serie, long long folio);
// The same with the series made ready once for a run of its documents: the boxes are left in
// the context.
Resultado GeneraSello(ContextoSello& contexto, long long folio);

// The seal of `texto` with the series' key; empty, after the sealer's message, when the key
// cannot be opened or cannot sign, or the series is not registered.
QString GeneraSelloSerie(platform::db::Connection& db, const QString& carpetaPrograma,
                         const QString& texto, const QString& serie);

// The digest (hexadecimal) the seal carries, opened with the series' certificate; empty, after
// the checker's message, when it does not open.
QString VerificaSelloSerie(platform::db::Connection& db, const QString& carpetaPrograma,
                           const QString& sello, const QString& serie);

}  // namespace seal
