// A stored CFDI 3.3 payroll receipt as it was sealed: rebuilt from its rows and accepted only
// when its original string is the stored one and the stored seal verifies with the certificate
// that sealed it; and where its XML goes.
#pragma once

#include <QString>
#include <optional>

#include "cfdi/CargaComprobante33.h"
#include "platform/Db.h"
#include "seal/Resultado.h"

namespace cfdi33 {

// The document's DATOSELECTRONICA row.
struct DatosElectronicos33 {
    QString cadena, sello, noCertificado, uuid, timbrado;
};

struct DocumentoSellado33 {
    cfdi::Recibo33 recibo;  // with the stored seal and number and its certificate
    DatosElectronicos33 datos;
    QString ruta;  // the file the XML goes to
    // `ruta` is a file the operator named (a duplicate), not one of a series' folder: it keeps
    // the umask's bits rather than take the folder's group.
    bool nombrado = false;
};

// Loads and checks the document (serie, folio) and names its file: `archivo` blank gives the
// series' folder (CLAFIEL.RUTA) + the base name + ".xml"; a folder, ending in a separator, that
// folder + the base name + ".xml"; any other name is exactly that file. The certificate is the
// one of the document's number (seal::CertificadoDelDocumento, relative to `carpetaPrograma`).
// nullopt, with the reason in `falla`, when the document has no 3.3 original string or seal, its
// rows or certificate cannot be read, or they are no longer what was sealed.
std::optional<DocumentoSellado33> ArmaDocumentoSellado33(platform::db::Connection& db,
                                                         const QString& carpetaPrograma,
                                                         const QString& serie, long long folio,
                                                         const QString& archivo,
                                                         seal::Resultado& falla);

}  // namespace cfdi33
