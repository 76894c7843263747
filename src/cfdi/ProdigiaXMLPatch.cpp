// Moving complement namespaces to the root and indenting stamped CFDI files.
#include "cfdi/ProdigiaXMLPatch.h"

#include <QFile>
#include <cstring>
#include <pugixml.hpp>
#include <sstream>

#include "platform/SharedFolderFile.h"

namespace cfdi {

namespace {

// Pairs the element name a complement has under cfdi:Complemento with the xmlns attribute that
// declares its prefix.
struct Complemento {
    const char* elemento;
    const char* espacio;
};
// corrige walks these in this order; for each entry only the first child of that name is moved.
constexpr Complemento kComplementos[] = {
    {"pago10:Pagos", "xmlns:pago10"},
    {"implocal:ImpuestosLocales", "xmlns:implocal"},
    {"cce11:ComercioExterior", "xmlns:cce11"},
    {"detallista:detallista", "xmlns:detallista"},
    {"ine:INE", "xmlns:ine"},
    {"nomina12:Nomina", "xmlns:nomina12"},
    {"notariospublicos:NotariosPublicos", "xmlns:notariospublicos"},
    {"servicioparcial:parcialesconstruccion", "xmlns:servicioparcial"},
    {"vehiculousado:VehiculoUsado", "xmlns:vehiculousado"},
};

// Takes the element's namespace declaration and schema-location pair up to the root. A root
// attribute of the same name is overwritten. The element's pair is appended after a blank, so a
// root "A a" and an element "B b" give "A a B b".
bool mueve(pugi::xml_node raiz, pugi::xml_node elemento, const char* espacio) {
    pugi::xml_attribute ns = elemento.attribute(espacio);
    pugi::xml_attribute ubicacion = elemento.attribute("xsi:schemaLocation");
    // Checked before anything changes, so a refusal leaves the element and the root as they were.
    if (ubicacion && !raiz.attribute("xsi:schemaLocation")) return false;
    if (ns) {
        pugi::xml_attribute enRaiz = raiz.attribute(espacio);
        if (!enRaiz) enRaiz = raiz.append_attribute(espacio);
        enRaiz.set_value(ns.value());
        elemento.remove_attribute(ns);
    }
    if (ubicacion) {
        pugi::xml_attribute r = raiz.attribute("xsi:schemaLocation");
        r.set_value((std::string(r.value()) + " " + ubicacion.value()).c_str());
        elemento.remove_attribute(ubicacion);
    }
    return true;
}

// The root is cfdi:Comprobante, or else whatever element the document has. Complements are looked
// for only under cfdi:Comprobante/cfdi:Complemento, while iedu:instEducativas is found anywhere.
// Moves made before a refusal stay in `d`.
bool corrige(pugi::xml_document& d) {
    pugi::xml_node raiz = d.child("cfdi:Comprobante");
    if (!raiz) raiz = d.document_element();
    const pugi::xml_node complemento = d.first_element_by_path("cfdi:Comprobante/cfdi:Complemento");
    if (complemento)
        for (const Complemento& c : kComplementos)
            if (pugi::xml_node e = complemento.child(c.elemento); e && !mueve(raiz, e, c.espacio))
                return false;
    const pugi::xml_node iedu = d.find_node([](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::strcmp(n.name(), "iedu:instEducativas") == 0;
    });
    return !iedu || mueve(raiz, iedu, "xmlns:iedu");
}

// Serialises with an empty indent; the flags decide the layout.
std::string texto(const pugi::xml_document& d, unsigned formato) {
    std::ostringstream salida;
    d.save(salida, "", formato, pugi::encoding_utf8);
    return salida.str();
}

// Both plain text and CDATA count as text for the indentation rule.
bool esTexto(const pugi::xml_node& n) {
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

}  // namespace

// parse_declaration keeps an existing declaration so the raw output repeats it.
// format_no_declaration only stops pugixml from adding one. parse_ws_pcdata_single keeps
// whitespace that is an element's sole content.
QString CorrigeNamespacesComplemento(const QString& xml) {
    pugi::xml_document d;
    const QByteArray bytes = xml.toUtf8();
    const unsigned opciones =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
    if (!d.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), opciones) ||
        !corrige(d))
        return xml;
    return QString::fromStdString(texto(d, pugi::format_raw | pugi::format_no_declaration));
}

// `nivel` counts spaces and each level adds two. <a><b>x</b></a> at 0 gives "<a>\r\n
// <b>x</b>\r\n</a>". An element holding any child element, even among text, is laid out as element
// content.
void IndentaXML(pugi::xml_node nodo, int nivel) {
    if (esTexto(nodo)) return;
    bool contenidoElemento = false;
    for (pugi::xml_node h : nodo.children()) contenidoElemento = contenidoElemento || !esTexto(h);
    if (nodo.first_child()) {
        if (contenidoElemento) nodo.prepend_child(pugi::node_pcdata).set_value("\r\n");
        // The next sibling is taken before recursing, because the call inserts text nodes beside
        // `h`.
        for (pugi::xml_node h = nodo.first_child(); h;) {
            const pugi::xml_node siguiente = h.next_sibling();
            IndentaXML(h, nivel + 2);
            h = siguiente;
        }
    }
    // The root gets no surrounding whitespace; only nested nodes get an indent before them and a
    // line end after them.
    if (nivel <= 0) return;
    const std::string sangria(static_cast<size_t>(nivel), ' ');
    nodo.parent().insert_child_before(pugi::node_pcdata, nodo).set_value(sangria.c_str());
    if (contenidoElemento) nodo.append_child(pugi::node_pcdata).set_value(sangria.c_str());
    nodo.parent().insert_child_after(pugi::node_pcdata, nodo).set_value("\r\n");
}

// Parsing with parse_default drops whitespace-only text, so IndentaXML starts from a layout-free
// tree.
std::optional<QByteArray> NormalizaXML(const QByteArray& bytes) {
    pugi::xml_document d;
    // Blank text between elements is dropped: the old layout goes.
    if (!d.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), pugi::parse_default))
        return std::nullopt;
    // The result is not checked: a refused move still lets the document be normalised.
    corrige(d);
    for (pugi::xml_node n = d.first_child(); n;) {
        const pugi::xml_node siguiente = n.next_sibling();
        // Every existing declaration is removed, so the fixed one written in front below is the
        // only one.
        if (n.type() == pugi::node_declaration) d.remove_child(n);
        n = siguiente;
    }
    pugi::xml_node raiz = d.document_element();
    IndentaXML(raiz, 0);
    const std::string cuerpo = texto(d, pugi::format_raw | pugi::format_no_declaration);
    return QByteArray("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n") +
           QByteArray::fromStdString(cuerpo);
}

// An open refused because of where the file stands gives false; any other open failure gives true
// with nothing written.
bool NormalizaArchivoXML(const QString& ruta) {
    QFile archivo;
    QString error;
    int why = 0;
    // A link at its name or its folder, or a pipe in its place, is neither read nor written
    // through: nothing is normalised.
    if (!platform::files::openToRead(archivo, ruta, &error, &why))
        return !platform::files::refusedByPlace(why);
    const QByteArray bytes = archivo.readAll();
    archivo.close();
    const auto salida = NormalizaXML(bytes);
    // An unparseable file is left untouched and counts as success.
    if (!salida) return true;
    return platform::files::writeFileSharedWithGroup(ruta, *salida, &error);
}

}  // namespace cfdi
