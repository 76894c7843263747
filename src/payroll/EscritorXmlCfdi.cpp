// Walking the model's nodes into pugixml elements and saving them.
#include "payroll/EscritorXmlCfdi.h"

#include <string>

#include "cfdi/RecorridoNodos.h"
#include "platform/SharedFolderFile.h"

namespace payroll {

namespace {

struct Texto : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

QByteArray conFinesDeLineaCrLf(const std::string& bytes) {
    QByteArray r;
    r.reserve(static_cast<qsizetype>(bytes.size() + bytes.size() / 40));
    for (const char c : bytes) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return r;
}

}  // namespace

void EscribeComprobante(const cfdi::Comprobante& comprobante, pugi::xml_document& destino) {
    destino.reset();
    pugi::xml_node declaracion = destino.append_child(pugi::node_declaration);
    declaracion.append_attribute("version").set_value("1.0");
    declaracion.append_attribute("encoding").set_value("UTF-8");
    cfdi::RecorridoXml raiz(destino);
    raiz.hijo(comprobante);
}

QByteArray BytesArchivoXml(const pugi::xml_document& documento) {
    Texto texto;
    documento.save(texto, "\t", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
    return conFinesDeLineaCrLf(texto.bytes);
}

seal::Resultado GuardaArchivoXml(const pugi::xml_document& documento, const QString& ruta,
                                 bool duradero) {
    return GuardaBytesXml(BytesArchivoXml(documento), ruta, duradero);
}

seal::Resultado GuardaBytesXml(const QByteArray& bytes, const QString& ruta, bool duradero) {
    // Written under a name of its own beside its place and renamed over it: no half file ever
    // stands there, and a link planted at either name is never written through.
    QString error;
    if (!platform::files::writeFileSharedWithGroup(
            ruta, bytes, &error, platform::files::SafeFile::Mode::Replace, duradero))
        return seal::Resultado::falla(error);
    return seal::Resultado::exito();
}

}  // namespace payroll
