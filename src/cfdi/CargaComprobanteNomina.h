// Loads a saved payroll receipt once into the CFDI 4.0 model that both the original string and
// the XML writer render.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiComprobante40.h"
#include "platform/Db.h"

namespace cfdi {

// Everything but the seal, the certificate number and the certificate, which belong to the
// series and the sealing (the callers fill them). nullopt, with the reason in `error`, when the
// receipt, the company row or the concept row is missing or a table cannot be read, so that no
// incomplete document is built.
// The loaded document with what names its files, read from the same NOMINAS row.
struct ReciboNomina {
    cfdi::Comprobante comprobante;
    QString rfc, fechaPago;               // NOMINAS.RFC and FECHAPAGO as stored
    bool tieneDatosElectronicos = false;  // its DATOSELECTRONICA row existed when it was read
};
// A receiver whose RFC or name the SAT cannot take, or an other payment without a key, refuses
// the load, so nothing is sealed or named after it; `revisaReceptor` false skips those checks for
// what only needs the figures (the stored totals).
std::optional<ReciboNomina> CargaReciboNomina(platform::db::Connection& db, const QString& serie,
                                              long long folio, QString* error,
                                              bool revisaReceptor = true);

std::optional<cfdi::Comprobante> CargaComprobanteNomina(platform::db::Connection& db,
                                                        const QString& serie, long long folio,
                                                        QString* error, bool revisaReceptor = true);

}  // namespace cfdi
