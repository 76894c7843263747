// The final form of a stamped CFDI: complement namespace declarations moved to the root, a UTF-8
// declaration and two-space indentation.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace pugi {
class xml_node;
}

namespace cfdi {

// The document's text with each complement's namespace declaration and schema-location pair
// moved onto cfdi:Comprobante; the text unchanged when it is not well-formed XML or its root has
// no xsi:schemaLocation to extend.
QString CorrigeNamespacesComplemento(const QString& xml);
// Indents the subtree with CR LF and two spaces a level; text-only elements stay on one line.
void IndentaXML(pugi::xml_node nodo, int nivel);
// The text of a stamped CFDI in that final form: namespaces corrected, declaration version='1.0'
// encoding='UTF-8', the byte-order mark, indented with CR LF; nothing when it is not XML.
std::optional<QByteArray> NormalizaXML(const QByteArray& xml);
// Rewrites the file in place: namespaces corrected, declaration version='1.0' encoding='UTF-8',
// the byte-order mark, indented with CR LF. A file that cannot be parsed is left as it was;
// false when the file could not be written, or a link stands at its name (not followed).
bool NormalizaArchivoXML(const QString& ruta);

}  // namespace cfdi
