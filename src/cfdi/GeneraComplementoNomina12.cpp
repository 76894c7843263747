// The payroll complement fragment from the loaded complement.
#include "cfdi/GeneraComplementoNomina12.h"

#include <pugixml.hpp>
#include <string>

#include "cfdi/LeeNomina12.h"
#include "cfdi/RecorridoNodos.h"

namespace cfdi {

namespace {

// Collects pugixml's output in memory: save calls write once per chunk, and the chunks are
// appended in the order they come.
struct Texto : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), size);
    }
};

}  // namespace

QString GeneraComplementoNomina12(platform::db::Connection& db, const QString& serie,
                                  long long folio, const QString& tipoDocumento, QString* error) {
    if (tipoDocumento != QLatin1String("NOMINA")) return {};
    QString motivo;
    const auto nomina = LeeNomina12(db, serie, folio, &motivo);
    if (!nomina) {
        if (error) *error = motivo;
        return {};
    }
    return FragmentoNomina12(*nomina);
}

QString FragmentoNomina12(const nomina12::Nomina& nomina) {
    pugi::xml_document documento;
    // The walker starts on the document node itself. hijo appends an element named Nomina::kNombre
    // and walks into it, so that element becomes the document's only root.
    RecorridoXml raiz(documento);
    raiz.hijo(nomina);
    Texto texto;
    // Tab indentation, no XML declaration, UTF-8 bytes; pugixml ends each line with a bare line
    // feed.
    documento.save(texto, "\t", pugi::format_indent | pugi::format_no_declaration,
                   pugi::encoding_utf8);
    QByteArray r;
    // A carriage return is put before each line feed, so "<a>\n" becomes "<a>\r\n".
    for (const char c : texto.bytes) {
        if (c == '\n') r += '\r';
        r += c;
    }
    return QString::fromUtf8(r);
}

}  // namespace cfdi
