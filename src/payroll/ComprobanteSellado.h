// A payroll document as it was sealed: rebuilt from its rows and accepted only when it is the
// very document whose original string and seal are stored.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CfdiComprobante40.h"
#include "platform/Db.h"
#include "seal/ContextoSello.h"
#include "seal/Resultado.h"

namespace payroll {

// The document's DATOSELECTRONICA row.
struct DatosElectronicos {
    QString cadena, sello, noCertificado, uuid, timbrado;
};
// nullopt, with the reason in `error`, when the document has no row (`sinFila` then set) or it
// cannot be read.
std::optional<DatosElectronicos> LeeDatosElectronicos(platform::db::Connection& db,
                                                      const QString& serie, long long folio,
                                                      QString* error, bool* sinFila = nullptr);

// Loads the document, gives it the stored seal and certificate number and the certificate of
// that number (the series' own, or an earlier one of the series: CertificadoDelDocumento), and
// checks that its original string is the stored one and that the seal verifies with that
// certificate. Any failure stops with its reason, so that no document that
// the SAT would refuse is written.
seal::Resultado ArmaComprobanteSellado(platform::db::Connection& db, const QString& carpetaPrograma,
                                       const QString& serie, long long folio,
                                       const DatosElectronicos& datos, cfdi::Comprobante& destino);

// The same checks on a document already loaded, with its series' context: `comprobante` gets
// the stored seal and number and the certificate when it is the document that was sealed.
seal::Resultado CompruebaSellado(const seal::ContextoSello& contexto,
                                 const DatosElectronicos& datos, cfdi::Comprobante& comprobante);

}  // namespace payroll
