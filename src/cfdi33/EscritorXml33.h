// The XML rendering of the CFDI 3.3 payroll model, in its final form: the complement's
// namespaces on the root, a UTF-8 declaration, indented; written whole beside its place and
// renamed over it.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "cfdi/CfdiComprobante33.h"
#include "seal/Resultado.h"

namespace cfdi33 {

inline const QString kEspacioTimbre = QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital");
inline const QString kEsquemaTimbre = QStringLiteral(
    "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd");

// The file's bytes. `timbre`, when given, is a stored tfd:TimbreFiscalDigital, put into
// cfdi:Complemento after the payroll complement (the root then declares its namespace and
// schema too). nullopt when the stamp does not read as XML.
std::optional<QByteArray> BytesXml33(const cfdi::v33::Comprobante& comprobante,
                                     const std::optional<QString>& timbre = std::nullopt);

// Whether the stored stamp is one TimbreFiscalDigital of this UUID certifying this seal; the
// reason in `error` when not.
bool TimbreDelDocumento(const QString& timbrado, const QString& uuid, const QString& sello,
                        QString* error);

// Writes the bytes under a name of its own beside `ruta` and renames them over it: a failed
// write leaves whatever stood there before, and a link at `ruta` is replaced, never written
// through. `deLaSerie`: the file of a series' folder, given that folder's group; otherwise (a
// duplicate the operator named) it keeps the umask's bits. `duradero`: on the disk before it
// takes the name; the sealed XML before its send, written again from what is stored, goes
// without that wait.
seal::Resultado GuardaXml33(const QByteArray& bytes, const QString& ruta, bool deLaSerie = true,
                            bool duradero = true);

}  // namespace cfdi33
