// Adding the stored stamp to the document as it was sealed.
#include "payroll/GeneraXMLTimbrado40.h"

#include <QFile>
#include <cstring>
#include <sstream>

#include "cfdi/ProdigiaXMLPatch.h"
#include "payroll/ComprobanteSellado.h"
#include "payroll/EscritorXmlCfdi.h"
#include "payroll/NombreBaseDocumento.h"
#include "platform/SharedFolderFile.h"
#include "stamping/PuntoDeCorte.h"

namespace payroll {

using seal::Resultado;

namespace {

const char* nombreLocal(const pugi::xml_node& nodo) {
    const char* nombre = nodo.name();
    const char* dosPuntos = std::strchr(nombre, ':');
    return dosPuntos ? dosPuntos + 1 : nombre;
}

bool esTimbre(const pugi::xml_node& nodo) {
    return nodo.type() == pugi::node_element &&
           std::strcmp(nombreLocal(nodo), "TimbreFiscalDigital") == 0;
}

QString atributo(const pugi::xml_node& nodo, const char* nombre) {
    return QString::fromUtf8(nodo.attribute(nombre).value());
}

// The stamp's element as stored, without an XML declaration the PAC may have put before it.
QString elementoTimbre(const QString& timbrado) {
    QString t = timbrado.trimmed();
    if (t.startsWith(QLatin1String("<?xml")))
        t = t.mid(t.indexOf(QLatin1String("?>")) + 2).trimmed();
    return t;
}

// The stored stamp must be one TimbreFiscalDigital of this document: its UUID and the seal it
// certifies.
Resultado revisaTimbre(const DatosElectronicos& datos) {
    pugi::xml_document timbre;
    const QByteArray bytes = elementoTimbre(datos.timbrado).toUtf8();
    const pugi::xml_node t =
        timbre.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))
            ? timbre.first_child()
            : pugi::xml_node();
    if (!esTimbre(t) || t.next_sibling())
        return Resultado::falla(QStringLiteral("El timbre guardado del documento no es válido."));
    if (atributo(t, "UUID").compare(datos.uuid, Qt::CaseInsensitive) != 0 ||
        atributo(t, "SelloCFD") != datos.sello)
        return Resultado::falla(
            QStringLiteral("El timbre guardado no corresponde al sello del documento."));
    return Resultado::exito();
}

// The XML in the series' folder, when it is the document that was sealed. A link at its name is
// not read: the document is then made again from its stored rows.
bool cargaSellado(const QString& ruta, const QString& sello, pugi::xml_document& documento) {
    QFile archivo;
    if (!platform::files::openToRead(archivo, ruta, nullptr)) return false;
    const QByteArray bytes = archivo.readAll();
    const unsigned opciones = pugi::parse_default | pugi::parse_declaration;
    if (!documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), opciones))
        return false;
    const pugi::xml_node raiz = documento.child("cfdi:Comprobante");
    return raiz && !sello.isEmpty() && atributo(raiz, "Sello") == sello;
}

// Where the stamp goes in the saved text: a processing instruction that nothing else writes
// (attribute values escape "<"), replaced by the stored element afterwards so that it stays
// exactly as the PAC returned it.
const char* const kLugarTimbre = "velsario-timbre";

void preparaTimbre(pugi::xml_document& documento) {
    pugi::xml_node raiz = documento.child("cfdi:Comprobante");
    pugi::xml_node complemento = raiz.child("cfdi:Complemento");
    if (!complemento) complemento = raiz.append_child("cfdi:Complemento");
    for (pugi::xml_node n = complemento.first_child(); n;) {
        const pugi::xml_node siguiente = n.next_sibling();
        if (esTimbre(n)) complemento.remove_child(n);
        n = siguiente;
    }
    complemento.append_child(pugi::node_pi).set_name(kLugarTimbre);

    if (!raiz.attribute("xmlns:tfd"))
        raiz.append_attribute("xmlns:tfd").set_value(kEspacioTimbre.toUtf8().constData());
    pugi::xml_attribute ubicacion = raiz.attribute("xsi:schemaLocation");
    const QString ubicaciones = QString::fromUtf8(ubicacion.value());
    if (ubicacion && !ubicaciones.contains(kEspacioTimbre))
        ubicacion.set_value(
            (ubicaciones + QLatin1Char(' ') + kEspacioTimbre + QLatin1Char(' ') + kEsquemaTimbre)
                .toUtf8()
                .constData());
    // The file is saved as UTF-8 whatever declaration it was read with.
    pugi::xml_node declaracion = documento.first_child();
    if (declaracion.type() != pugi::node_declaration) {
        declaracion = documento.prepend_child(pugi::node_declaration);
        declaracion.append_attribute("version").set_value("1.0");
    }
    if (!declaracion.attribute("encoding")) declaracion.append_attribute("encoding");
    declaracion.attribute("encoding").set_value("UTF-8");
}

// The stamped document in its final form, the stored stamp element in place of the mark.
std::optional<QByteArray> conTimbre(const pugi::xml_document& documento, const QString& timbrado) {
    std::ostringstream texto;
    documento.save(texto, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    QByteArray bytes = QByteArray::fromStdString(texto.str());
    const QByteArray lugar = QByteArray("<?") + kLugarTimbre + "?>";
    if (bytes.count(lugar) != 1) return std::nullopt;
    bytes.replace(lugar, elementoTimbre(timbrado).toUtf8());
    // What is written must read back as XML.
    return cfdi::NormalizaXML(bytes);
}

// Written under a name of its own beside the sealed file and renamed over it once it is on the
// disk: until then the sealed file stands whole, a crash leaves either it or the stamped one, and
// a link planted at either name is never written through. The series' file takes the folder's
// group; a duplicate the operator named keeps the umask's bits.
Resultado guardaTimbrado(const QByteArray& bytes, const QString& ruta, bool deLaSerie) {
    platform::files::SafeFile archivo(ruta);
    if (deLaSerie) archivo.shareWithFolderGroup();
    if (!archivo.open() || !archivo.write(bytes)) return Resultado::falla(archivo.errorString());
    // The kill point of the tests: the stamped file being written, the sealed one still in its
    // place.
    stamping::PuntoDeCorte("timbrado-escrito");
    if (!archivo.commit()) return Resultado::falla(archivo.errorString());
    return Resultado::exito();
}

// The document's stored electronic data when it holds a usable stamp; else the reason.
std::optional<DatosElectronicos> datosTimbrados(platform::db::Connection& db, const QString& serie,
                                                long long folio, Resultado& falla) {
    QString error;
    auto datos = LeeDatosElectronicos(db, serie, folio, &error);
    if (!datos) {
        falla = Resultado::falla(error);
        return std::nullopt;
    }
    if (datos->uuid.isEmpty()) {
        falla = Resultado::falla(QStringLiteral("El documento no está timbrado."));
        return std::nullopt;
    }
    falla = revisaTimbre(*datos);
    if (!falla.ok) return std::nullopt;
    return datos;
}

// The sealed document with its stamp, saved at `ruta` in its final form (complement declarations
// on the root, indented) in one write.
Resultado guardaConTimbre(pugi::xml_document& documento, const DatosElectronicos& datos,
                          const QString& ruta, bool deLaSerie = true) {
    preparaTimbre(documento);
    const auto bytes = conTimbre(documento, datos.timbrado);
    if (!bytes)
        return Resultado::falla(
            QStringLiteral("No se pudo agregar el timbre al XML del documento."));
    return guardaTimbrado(*bytes, ruta, deLaSerie);
}

}  // namespace

Resultado GeneraXMLTimbrado40(platform::db::Connection& db, const QString& carpetaPrograma,
                              const QString& serie, long long folio, const QString& carpeta,
                              const QString& archivo) {
    Resultado falla;
    const auto datos = datosTimbrados(db, serie, folio, falla);
    if (!datos) return falla;

    QString error;
    const auto nombre = NombreBaseDocumento(db, serie, folio, &error);
    if (!nombre) return Resultado::falla(error);
    const auto carpetaSerie = CarpetaDocumento(db, serie, QString(), &error);
    const auto destino = archivo.isEmpty() ? CarpetaDocumento(db, serie, carpeta, &error)
                                           : std::optional<QString>(QString());
    if (!destino) return Resultado::falla(error);

    pugi::xml_document documento;
    const bool desdeArchivo =
        carpetaSerie && cargaSellado(RutaDocumento(*carpetaSerie, *nombre, QStringLiteral(".xml")),
                                     datos->sello, documento);
    if (!desdeArchivo) {
        cfdi::Comprobante comprobante;
        const Resultado armado =
            ArmaComprobanteSellado(db, carpetaPrograma, serie, folio, *datos, comprobante);
        if (!armado.ok) return armado;
        EscribeComprobante(comprobante, documento);
    }
    const QString ruta =
        archivo.isEmpty() ? RutaDocumento(*destino, *nombre, QStringLiteral(".xml")) : archivo;
    return guardaConTimbre(documento, *datos, ruta, archivo.isEmpty());
}

Resultado EscribeXMLTimbrado40(platform::db::Connection& db, const QString& serie, long long folio,
                               pugi::xml_document& sellado, const QString& ruta) {
    Resultado falla;
    const auto datos = datosTimbrados(db, serie, folio, falla);
    if (!datos) return falla;
    const pugi::xml_node raiz = sellado.child("cfdi:Comprobante");
    if (!raiz || atributo(raiz, "Sello") != datos->sello)
        return Resultado::falla(QStringLiteral("El XML escrito no es el documento que se selló."));
    return guardaConTimbre(sellado, *datos, ruta);
}

}  // namespace payroll
