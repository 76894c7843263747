// Making sure a stored receipt's XML carries its stored stamp.
#include "documents/AseguraXmlTimbrado.h"

#include <QFile>
#include <cstring>
#include <pugixml.hpp>

#include "cfdi/NombreBaseDocumento.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "platform/SharedFolderFile.h"

namespace documents {

namespace {

// Gives the part after the first colon, so "tfd:TimbreFiscalDigital" and "TimbreFiscalDigital"
// both give "TimbreFiscalDigital"; the namespace URI is never checked.
const char* nombreLocal(const pugi::xml_node& nodo) {
    const char* nombre = nodo.name();
    const char* dosPuntos = std::strchr(nombre, ':');
    return dosPuntos ? dosPuntos + 1 : nombre;
}

// Non-element nodes, such as text or comments, never match.
bool esElemento(const pugi::xml_node& nodo, const char* local) {
    return nodo.type() == pugi::node_element && std::strcmp(nombreLocal(nodo), local) == 0;
}

EscrituraXml escritura(EscrituraXml::Estado estado, const QString& mensaje = {}) {
    return EscrituraXml{estado, mensaje};
}

ResultadoXmlTimbrado resultado(ResultadoXmlTimbrado::Estado estado, const QString& ruta,
                               const QString& mensaje = {}) {
    return ResultadoXmlTimbrado{estado, ruta, mensaje};
}

}  // namespace

// Exactly "4.0" goes to the payroll writer; any other non-empty version is refused without writing
// anything; an empty version goes to the 3.3 writer.
EscrituraXml EscribeXmlTimbrado(platform::db::Connection& db, const QString& version,
                                const QString& serie, long long folio, const QString& archivo) {
    using E = EscrituraXml::Estado;
    if (version == QLatin1String("4.0")) {
        const auto escrito =
            payroll::GeneraXMLTimbrado40(db, db.dataFolder(), serie, folio, {}, archivo);
        return escrito.ok ? escritura(E::Escrito) : escritura(E::Falla, escrito.mensaje);
    }
    if (!version.isEmpty()) return escritura(E::VersionDesconocida);
    // The certificates lie in the program folder, which is the connection's data folder.
    const auto escrito = cfdi33::GeneraXMLTimbrado33(db, db.dataFolder(), serie, folio, archivo);
    return escrito.ok ? escritura(E::Escrito) : escritura(E::Falla, escrito.mensaje);
}

bool XmlLlevaTimbre(const QString& ruta, const QString& uuid) {
    // A blank expected UUID can match nothing, so it is refused before the file is opened.
    if (uuid.trimmed().isEmpty()) return false;
    // A link at its name is not the series' file: it is not read, and the file is written again
    // in its place.
    QFile archivo;
    if (!platform::files::openToRead(archivo, ruta, nullptr)) return false;
    const QByteArray bytes = archivo.readAll();
    pugi::xml_document documento;
    if (!documento.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    const pugi::xml_node raiz = documento.document_element();
    if (!esElemento(raiz, "Comprobante")) return false;
    // The result is true only with exactly one TimbreFiscalDigital across all Complemento children
    // of the root: two stamps fail even when one of them matches.
    int timbres = 0;
    bool propio = false;
    for (const pugi::xml_node complemento : raiz.children()) {
        if (!esElemento(complemento, "Complemento")) continue;
        for (const pugi::xml_node n : complemento.children()) {
            if (!esElemento(n, "TimbreFiscalDigital")) continue;
            ++timbres;
            // Only the expected UUID is trimmed, and case is ignored; propio keeps the last
            // stamp's answer, which counts only when there is a single stamp.
            propio = QString::fromUtf8(n.attribute("UUID").value())
                         .compare(uuid.trimmed(), Qt::CaseInsensitive) == 0;
        }
    }
    return timbres == 1 && propio;
}

ResultadoXmlTimbrado AseguraXmlTimbrado(platform::db::Connection& db, const QString& serie,
                                        long long folio) {
    using E = ResultadoXmlTimbrado::Estado;
    // Used only in messages: " A " with folio 15 gives "A15"; the queries take serie as given.
    const QString documento = serie.trimmed() + QString::number(folio);
    auto timbre =
        db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    QString uuid;
    // Every row is read and the first non-blank UUID is kept; blank rows are skipped.
    while (timbre.next())
        if (uuid.isEmpty()) uuid = timbre.text(0).trimmed();
    // Checked after the loop, so a failure part way through still reports Falla.
    if (!timbre.ok())
        return resultado(E::Falla, {},
                         QStringLiteral("No se pudo leer DATOSELECTRONICA: ") + timbre.error());
    // No stored stamp means there is nothing to check, and no file is read or written.
    if (uuid.isEmpty()) return resultado(E::SinTimbre, {});

    QString error;
    const auto base = cfdi::NombreBaseDocumento(db, serie, folio, &error);
    // The folder is looked up only when the base name was found; error then holds the reason of
    // whichever lookup failed.
    const auto carpeta = base ? cfdi::CarpetaDocumento(db, serie, {}, &error) : std::nullopt;
    if (!base || !carpeta) return resultado(E::Falla, {}, error);
    const QString ruta = cfdi::RutaDocumento(*carpeta, *base, QStringLiteral(".xml"));
    // A file that already carries exactly its stored stamp is left untouched.
    if (XmlLlevaTimbre(ruta, uuid)) return resultado(E::Intacto, ruta);

    auto version =
        db.query(QStringLiteral("SELECT VERSIONCFDI FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, folio});
    // version.ok() tells a missing NOMINAS row apart from a failed query.
    if (!version.next())
        return resultado(E::Falla, ruta,
                         version.ok()
                             ? QStringLiteral("No existe el recibo de nómina %1.").arg(documento)
                             : QStringLiteral("No se pudo leer NOMINAS: ") + version.error());
    const QString v = version.text(0).trimmed();
    // Writes the document again from the database, using the writer chosen by the stored version.
    const EscrituraXml escrito = EscribeXmlTimbrado(db, v, serie, folio);
    const auto falla = [&](const QString& motivo) {
        return resultado(
            E::Falla, ruta,
            QStringLiteral("El XML del documento %1 (%2) no lleva su timbre y no se pudo "
                           "escribir de nuevo: %3")
                .arg(documento, ruta, motivo));
    };
    // Each state of EscrituraXml is handled here; only Escrito goes on to the check below.
    switch (escrito.estado) {
        case EscrituraXml::Estado::Escrito:
            break;
        case EscrituraXml::Estado::VersionDesconocida:
            return falla(QStringLiteral("no hay escritor de XML para la versión \"%1\".").arg(v));
        case EscrituraXml::Estado::Falla:
            return falla(escrito.mensaje);
    }
    // What was written must now be the stamped document.
    if (!XmlLlevaTimbre(ruta, uuid))
        return falla(QStringLiteral("el archivo escrito no lleva el timbre %1.").arg(uuid));
    // Reparado is returned only after the written file passes the same check as an intact one.
    return resultado(E::Reparado, ruta);
}

}  // namespace documents
