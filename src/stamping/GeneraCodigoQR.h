// The QR image of a stamp: the SAT's verification text of the document encoded as a QR code and
// stored as a bitmap in DATOSELECTRONICA.IMGCBBPAC.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Db.h"

namespace stamping {

// The document's table (NOMINAS, NOTASCRED, NOTASCARGO, NOTASDESC or PAGOS) by the series that a
// branch row of SUCURSALES gives it; every branch row is looked at.
std::optional<QString> TablaDocumento(platform::db::Connection& db, const QString& serie);

// The verification text (cfdi::TextoVerificacion) from the stored document; nullopt when its
// table or rows are not found.
std::optional<QString> TextoVerificacionGuardado(platform::db::Connection& db, const QString& serie,
                                                 long long folio);

// The QR code of `texto` as BMP bytes; empty when it cannot be encoded.
QByteArray ImagenQR(const QString& texto);
// Encodes `texto` and stores the image in the document's row (a new image replaces the old one).
// False with "Encode Error" or "Error al generar imagen CBB" in `error`.
bool GeneraCodigoQR(platform::db::Connection& db, const QString& texto, const QString& serie,
                    long long folio, QString* error = nullptr);

}  // namespace stamping
