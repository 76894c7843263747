// The stamped payroll CFDI: the document as it was sealed with the stored stamp added.
#pragma once

#include <QString>
#include <pugixml.hpp>

#include "platform/Db.h"
#include "seal/Resultado.h"

namespace payroll {

inline const QString kEspacioTimbre = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");
inline const QString kEsquemaTimbre = QStringLiteral(
    "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd");

// Writes `carpeta` (the series' output folder when blank) + NombreBaseDocumento + ".xml": the
// sealed document, taken from the XML in the series' folder when that file carries the stored
// seal, otherwise rebuilt from the rows and accepted only when it is what was sealed
// (ArmaComprobanteSellado); never re-made from newer company data or another certificate. The
// stored tfd:TimbreFiscalDigital (DATOSELECTRONICA.TIMBRADO) goes, as the PAC returned it, into
// cfdi:Complemento after the payroll complement, replacing a stamp already there; the root also
// declares the stamp's namespace and schema. A document without a stamp, a stamp that is not a
// TimbreFiscalDigital of this UUID and seal, or a document that cannot be had as sealed stops
// with its reason and writes nothing. With `archivo` given, the file written is exactly that
// file (a duplicate the operator named, kept with the umask's bits) and `carpeta` is not read.
// No name is followed as a link: the file is written under a name of its own and renamed over
// its place; a link at the series' XML is not read.
seal::Resultado GeneraXMLTimbrado40(platform::db::Connection& db, const QString& carpetaPrograma,
                                    const QString& serie, long long folio,
                                    const QString& carpeta = {}, const QString& archivo = {});

// The same for a document just written and stamped: `sellado` is its sealed XML as it was
// written to `ruta`, which receives the stamped document in its place. The stored stamp is
// checked as above.
seal::Resultado EscribeXMLTimbrado40(platform::db::Connection& db, const QString& serie,
                                     long long folio, pugi::xml_document& sellado,
                                     const QString& ruta);

}  // namespace payroll
