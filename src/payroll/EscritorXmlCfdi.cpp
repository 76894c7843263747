// Walking the model's nodes into pugixml elements and saving them.
#include "payroll/EscritorXmlCfdi.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cfdi/RecorridoNodos.h"
#include "platform/GroupFolder.h"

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

seal::Resultado GuardaArchivoXml(const pugi::xml_document& documento, const QString& ruta) {
    return GuardaBytesXml(BytesArchivoXml(documento), ruta);
}

seal::Resultado GuardaBytesXml(const QByteArray& bytes, const QString& ruta) {
    // Written beside its place and renamed over it, so that no half file ever stands there.
    const QString parcial = ruta + QStringLiteral(".part");
    QFile archivo(parcial);
    QString error;
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        archivo.write(bytes) != bytes.size() || !archivo.flush())
        error = archivo.errorString();
    else
        platform::files::shareWithFolderGroup(archivo);
    archivo.close();
    if (error.isEmpty() && archivo.error() != QFileDevice::NoError) error = archivo.errorString();
    if (error.isEmpty() && std::rename(QFile::encodeName(parcial).constData(),
                                       QFile::encodeName(ruta).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        QFile::remove(parcial);
        return seal::Resultado::falla(
            QStringLiteral("No se pudo escribir el XML %1: %2").arg(ruta, error));
    }
    return seal::Resultado::exito();
}

}  // namespace payroll
