// Walking the model's nodes into pugixml elements and saving them.
#include "payroll/EscritorXmlCfdi.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace payroll {

namespace {

class Escritor {
public:
    explicit Escritor(pugi::xml_node nodo) : nodo_(nodo) {}

    void atributo(const char* nombre, const QString& valor) {
        nodo_.append_attribute(nombre).set_value(valor.toUtf8().constData());
    }
    void atributo(const char* nombre, const std::optional<QString>& valor) {
        if (valor) atributo(nombre, *valor);
    }
    void soloXml(const char* nombre, const QString& valor) { atributo(nombre, valor); }
    template <class Nodo>
    void hijo(const Nodo& nodo) {
        Escritor sub(nodo_.append_child(Nodo::kNombre));
        nodo.recorre(sub);
    }
    template <class Nodo>
    void hijo(const std::optional<Nodo>& nodo) {
        if (nodo) hijo(*nodo);
    }
    template <class Nodo>
    void hijos(const std::vector<Nodo>& nodos) {
        for (const Nodo& n : nodos) hijo(n);
    }

private:
    pugi::xml_node nodo_;
};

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
    Escritor raiz(destino);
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
    archivo.close();
    if (error.isEmpty() && archivo.error() != QFileDevice::NoError) error = archivo.errorString();
    if (error.isEmpty() &&
        std::rename(QFile::encodeName(parcial).constData(), QFile::encodeName(ruta).constData()) !=
            0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (!error.isEmpty()) {
        QFile::remove(parcial);
        return seal::Resultado::falla(
            QStringLiteral("No se pudo escribir el XML %1: %2").arg(ruta, error));
    }
    return seal::Resultado::exito();
}

QString FragmentoNomina12(const cfdi::nomina12::Nomina& nomina) {
    pugi::xml_document documento;
    Escritor raiz(documento);
    raiz.hijo(nomina);
    Texto texto;
    documento.save(texto, "\t", pugi::format_indent | pugi::format_no_declaration,
                   pugi::encoding_utf8);
    return QString::fromUtf8(conFinesDeLineaCrLf(texto.bytes));
}

}  // namespace payroll
