// DFACTURE's service agreement: the signing request FirmaManifiesto and the signed PDF it returns.
#pragma once

#include <QString>

#include "stamping/EsperaPeticion.h"

namespace Mod_ManifiestoDfacture {

// The agreement's file: "ManifiestoDfacture" + RFC + ".pdf" in `carpeta`.
QString RutaManifiesto(const QString& carpeta, const QString& rfc);

// Sends the key file and password with the taxpayer's RFC and name, once, and saves the PDF that
// comes back in `carpeta`, replacing an older one. False with the reason in `mensaje` (an RFC
// without the SAT's form, DFACTURE not configured, a transport failure, an answer that is not
// XML, a refusal whose text holds "error", a PDF that is not Base64 or cannot be written). The
// request waits under `espera` (stamping::EsperaEn).
bool FirmaManifiestoDfacture(const QString& rutaLlave, const QString& password, const QString& rfc,
                             const QString& nombre, const QString& carpeta, QString* mensaje,
                             const stamping::Espera& espera);

}  // namespace Mod_ManifiestoDfacture
