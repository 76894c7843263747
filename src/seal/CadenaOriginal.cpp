// Rendering the original string by walking the model's nodes.
#include "seal/CadenaOriginal.h"

#include "platform/Text.h"

namespace seal {

namespace {

// The transformation's "Requerido" and "Opcional" templates: a bar and the normalised value;
// an optional attribute only when present. Attributes of the XML alone leave no trace.
class Cadena {
public:
    void atributo(const char*, const QString& valor) {
        texto_ += QLatin1Char('|');
        texto_ += platform::text::collapseWhitespace(valor);
    }
    void atributo(const char* nombre, const std::optional<QString>& valor) {
        if (valor) atributo(nombre, *valor);
    }
    void soloXml(const char*, const QString&) {}
    template <class Nodo>
    void hijo(const Nodo& nodo) {
        nodo.recorre(*this);
    }
    template <class Nodo>
    void hijo(const std::optional<Nodo>& nodo) {
        if (nodo) hijo(*nodo);
    }
    template <class Nodo>
    void hijos(const std::vector<Nodo>& nodos) {
        for (const Nodo& n : nodos) hijo(n);
    }
    const QString& texto() const { return texto_; }

private:
    QString texto_;
};

}  // namespace

QString CadenaOriginal(const cfdi::Comprobante& comprobante) {
    Cadena cadena;
    comprobante.recorre(cadena);
    return QLatin1Char('|') + cadena.texto() + QStringLiteral("||");
}

QString CadenaComplementoNomina(const cfdi::nomina12::Nomina& nomina) {
    Cadena cadena;
    nomina.recorre(cadena);
    return cadena.texto();
}

}  // namespace seal
