// Walking the CFDI 3.3 model into the XML file.
#include "cfdi33/EscritorXml33.h"

#include <cstring>
#include <pugixml.hpp>
#include <sstream>

#include "cfdi/ProdigiaXMLPatch.h"
#include "cfdi/RecorridoNodos.h"
#include "platform/SharedFolderFile.h"

namespace cfdi33 {

using seal::Resultado;

namespace {

// The namespace prefix is dropped, so both a prefixed and an unprefixed TimbreFiscalDigital match.
const char* nombreLocal(const pugi::xml_node& nodo) {
    const char* nombre = nodo.name();
    const char* dosPuntos = std::strchr(nombre, ':');
    return dosPuntos ? dosPuntos + 1 : nombre;
}

// The stamp's element as stored, without an XML declaration the PAC may have put before it.
bool leeTimbre(const QString& timbrado, pugi::xml_document& destino) {
    QString t = timbrado.trimmed();
    // A leading declaration is cut off just after its closing "?>", so only the element is parsed.
    if (t.startsWith(QLatin1String("<?xml"))) t = t.mid(t.indexOf(QLatin1String("?>")) + 2);
    const QByteArray bytes = t.trimmed().toUtf8();
    if (!destino.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    // The stamp is accepted only when the first node is an element named TimbreFiscalDigital and
    // no sibling follows it.
    const pugi::xml_node e = destino.first_child();
    return e.type() == pugi::node_element &&
           std::strcmp(nombreLocal(e), "TimbreFiscalDigital") == 0 && !e.next_sibling();
}

// The namespace attribute and the schemaLocation pair are each added only when missing, so a root
// that already declares the stamp gets no duplicates.
void declaraTimbre(pugi::xml_node raiz) {
    if (!raiz.attribute("xmlns:tfd"))
        raiz.append_attribute("xmlns:tfd").set_value(kEspacioTimbre.toUtf8().constData());
    pugi::xml_attribute ubicacion = raiz.attribute("xsi:schemaLocation");
    const QString ubicaciones = QString::fromUtf8(ubicacion.value());
    if (!ubicaciones.contains(kEspacioTimbre))
        ubicacion.set_value(
            (ubicaciones + QLatin1Char(' ') + kEspacioTimbre + QLatin1Char(' ') + kEsquemaTimbre)
                .toUtf8()
                .constData());
}

}  // namespace

std::optional<QByteArray> BytesXml33(const cfdi::v33::Comprobante& comprobante,
                                     const std::optional<QString>& timbre) {
    pugi::xml_document documento;
    cfdi::RecorridoXml raiz(documento);
    raiz.hijo(comprobante);
    if (timbre) {
        pugi::xml_document tfd;
        // A stamp that does not parse makes the whole result nullopt; without a stamp, bytes are
        // always produced.
        if (!leeTimbre(*timbre, tfd)) return std::nullopt;
        pugi::xml_node r = documento.child(cfdi::v33::Comprobante::kNombre);
        pugi::xml_node complemento = r.child("cfdi:Complemento");
        // The stamp is copied into the existing cfdi:Complemento, or into a new one appended to
        // the root.
        if (!complemento) complemento = r.append_child("cfdi:Complemento");
        complemento.append_copy(tfd.first_child());
        declaraTimbre(r);
    }
    // The layout the normaliser gives every stamped file.
    cfdi::IndentaXML(documento.document_element(), 0);
    std::ostringstream cuerpo;
    // The body is saved raw and without pugixml's declaration. The fixed header in front adds a
    // UTF-8 byte order mark, a single-quoted declaration and CRLF.
    documento.save(cuerpo, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n") +
           QByteArray::fromStdString(cuerpo.str());
}

bool TimbreDelDocumento(const QString& timbrado, const QString& uuid, const QString& sello,
                        QString* error) {
    pugi::xml_document tfd;
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    if (!leeTimbre(timbrado, tfd))
        return falla(QStringLiteral("El timbre guardado del documento no es válido."));
    const pugi::xml_node t = tfd.first_child();
    // The UUID is compared without regard to case, while SelloCFD must match the document's seal
    // exactly.
    if (QString::fromUtf8(t.attribute("UUID").value()).compare(uuid, Qt::CaseInsensitive) != 0 ||
        QString::fromUtf8(t.attribute("SelloCFD").value()) != sello)
        return falla(QStringLiteral("El timbre guardado no corresponde al sello del documento."));
    return true;
}

Resultado GuardaXml33(const QByteArray& bytes, const QString& ruta, bool deLaSerie, bool duradero) {
    using platform::files::SafeFile;
    QString error;
    // A file in a series' folder goes through the group-shared writer; any other file uses the
    // plain writer. Both replace an existing file and pass `duradero` through.
    const bool escrito = deLaSerie
                             ? platform::files::writeFileSharedWithGroup(
                                   ruta, bytes, &error, SafeFile::Mode::Replace, duradero)
                             : platform::files::writeFile(ruta, bytes, &error,
                                                          SafeFile::Mode::Replace, {}, duradero);
    if (!escrito) return Resultado::falla(error);
    return Resultado::exito();
}

}  // namespace cfdi33
