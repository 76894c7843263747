// The two renderings of the CFDI nodes: one walker puts each node into an XML element, the other
// reads it the way the SAT's original-string transformation reads that element. Every node's
// `recorre` calls atributo / soloXml / hijo / hijos on either.
#pragma once

#include <QString>
#include <optional>
#include <pugixml.hpp>
#include <vector>

#include "platform/Text.h"

namespace cfdi {

// Appends attributes and child elements to an XML element; the XML library escapes the values.
class RecorridoXml {
public:
    explicit RecorridoXml(pugi::xml_node nodo) : nodo_(nodo) {}

    void atributo(const char* nombre, const QString& valor) {
        nodo_.append_attribute(nombre).set_value(valor.toUtf8().constData());
    }
    void atributo(const char* nombre, const std::optional<QString>& valor) {
        if (valor) atributo(nombre, *valor);
    }
    void soloXml(const char* nombre, const QString& valor) { atributo(nombre, valor); }
    template <class Nodo>
    void hijo(const Nodo& nodo) {
        RecorridoXml sub(nodo_.append_child(Nodo::kNombre));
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

// The transformation's "Requerido" and "Opcional" templates: a bar and the normalised value; an
// optional attribute only when present. Attributes of the XML alone leave no trace.
class RecorridoCadena {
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

}  // namespace cfdi
