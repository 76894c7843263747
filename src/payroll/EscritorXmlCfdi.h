// The XML rendering of the payroll CFDI model: one writer walks the nodes in their declared order
// and the XML library escapes every attribute value.
#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

#include "cfdi/CfdiComprobante40.h"
#include "seal/Resultado.h"

namespace payroll {

// Replaces `destino`'s content with the document: the declaration (version 1.0, UTF-8) and
// cfdi:Comprobante with its nodes and the payroll complement.
void EscribeComprobante(const cfdi::Comprobante& comprobante, pugi::xml_document& destino);

// The file's bytes: UTF-8 after the byte-order mark, indented with tabs, lines ended by CR LF.
QByteArray BytesArchivoXml(const pugi::xml_document& documento);

// Writes the whole file under a name of its own beside `ruta` and renames it over `ruta`: a failed
// write leaves whatever stood there before, and a link at either name is never written through.
// The file takes the folder's group where the group may write it. `duradero`: it is on the disk
// before it takes the name; a file written again from what is stored (the sealed XML before its
// send) goes without that wait.
seal::Resultado GuardaArchivoXml(const pugi::xml_document& documento, const QString& ruta,
                                 bool duradero = true);
seal::Resultado GuardaBytesXml(const QByteArray& bytes, const QString& ruta, bool duradero = true);

}  // namespace payroll
