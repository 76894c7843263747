// The CFDI 4.0 payroll document as typed nodes, with the payroll complement inside: fields carry
// the SAT's attribute names, and each node's `recorre` lists attributes and children once, in the
// order of the SAT's original-string transformation (cadenaoriginal_4_0.xslt).
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "cfdi/CfdiNomina12.h"

namespace cfdi {

// Besides the renderer's calls listed in CfdiNomina12.h, a node may call
//   soloXml(name, QString)  an attribute of the XML that the original string leaves out

inline constexpr const char* kEspacioCfdi = "http://www.sat.gob.mx/cfd/4";
// Bound to the nomina12: prefix of the complement's node names; Comprobante declares it on the
// root through soloXml, so the declaration reaches the XML while staying out of the original
// string.
inline constexpr const char* kEspacioNomina12 = "http://www.sat.gob.mx/nomina12";
inline constexpr const char* kEspacioXsi = "http://www.w3.org/2001/XMLSchema-instance";
// Pairs each namespace with its schema file, separated by spaces, as xsi:schemaLocation expects;
// the cfdi and nomina12 entries here must agree with kEspacioCfdi and kEspacioNomina12.
inline constexpr const char* kUbicacionEsquemas =
    "http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd "
    "http://www.sat.gob.mx/nomina12 "
    "http://www.sat.gob.mx/sitio_internet/cfd/nomina/nomina12.xsd";

// One related document, known only by its UUID; it is emitted under CfdiRelacionados through
// hijos, once per element of that vector.
struct CfdiRelacionado {
    static constexpr const char* kNombre = "cfdi:CfdiRelacionado";
    QString UUID;
    template <class V>
    void recorre(V& v) const {
        v.atributo("UUID", UUID);
    }
};

// Comprobante keeps a vector of these groups, so each relation type gets its own group with its
// own UUIDs; an empty vector hands the renderer no group at all.
struct CfdiRelacionados {
    static constexpr const char* kNombre = "cfdi:CfdiRelacionados";
    QString TipoRelacion;
    std::vector<CfdiRelacionado> relacionados;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TipoRelacion", TipoRelacion);
        v.hijos(relacionados);
    }
};

// Every attribute is a plain QString, so Nombre is always written here, even when empty.
struct Emisor {
    static constexpr const char* kNombre = "cfdi:Emisor";
    QString Rfc, Nombre, RegimenFiscal;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Rfc", Rfc);
        v.atributo("Nombre", Nombre);
        v.atributo("RegimenFiscal", RegimenFiscal);
    }
};

// DomicilioFiscalReceptor has no default, so a caller that never sets it gets an empty attribute;
// the regime and use start with fixed values that the caller may replace.
struct Receptor {
    static constexpr const char* kNombre = "cfdi:Receptor";
    QString Rfc, Nombre, DomicilioFiscalReceptor;
    QString RegimenFiscalReceptor = QStringLiteral("605");
    QString UsoCFDI = QStringLiteral("CN01");
    template <class V>
    void recorre(V& v) const {
        v.atributo("Rfc", Rfc);
        v.atributo("Nombre", Nombre);
        v.atributo("DomicilioFiscalReceptor", DomicilioFiscalReceptor);
        v.atributo("RegimenFiscalReceptor", RegimenFiscalReceptor);
        v.atributo("UsoCFDI", UsoCFDI);
    }
};

// The defaults describe a single payroll line, so only ValorUnitario, Importe and Descuento depend
// on the receipt; Descuento is written only when it holds a value.
struct Concepto {
    static constexpr const char* kNombre = "cfdi:Concepto";
    QString ClaveProdServ = QStringLiteral("84111505");
    QString Cantidad = QStringLiteral("1");
    QString ClaveUnidad = QStringLiteral("ACT");
    QString Descripcion = QStringLiteral("Pago de nómina");
    QString ValorUnitario, Importe;
    std::optional<QString> Descuento;
    QString ObjetoImp = QStringLiteral("01");
    template <class V>
    void recorre(V& v) const {
        v.atributo("ClaveProdServ", ClaveProdServ);
        v.atributo("Cantidad", Cantidad);
        v.atributo("ClaveUnidad", ClaveUnidad);
        v.atributo("Descripcion", Descripcion);
        v.atributo("ValorUnitario", ValorUnitario);
        v.atributo("Importe", Importe);
        v.atributo("Descuento", Descuento);
        v.atributo("ObjetoImp", ObjetoImp);
    }
};

struct Conceptos {
    static constexpr const char* kNombre = "cfdi:Conceptos";
    std::vector<Concepto> conceptos;
    template <class V>
    void recorre(V& v) const {
        v.hijos(conceptos);
    }
};

// Held by value in Comprobante, so every 4.0 document carries exactly one payroll complement,
// whereas the 3.3 Comprobante keeps its complement optional.
struct Complemento {
    static constexpr const char* kNombre = "cfdi:Complemento";
    nomina12::Nomina nomina;
    template <class V>
    void recorre(V& v) const {
        v.hijo(nomina);
    }
};

struct Comprobante {
    static constexpr const char* kNombre = "cfdi:Comprobante";
    QString Version = QStringLiteral("4.0");
    std::optional<QString> Serie;
    QString Folio, Fecha;
    QString Sello;  // filled from the stored seal before the XML is written
    QString NoCertificado;
    QString Certificado;  // the series' certificate, standard Base64 of its DER
    QString SubTotal;
    std::optional<QString> Descuento;
    QString Moneda;
    std::optional<QString> TipoCambio;
    QString Total;
    QString TipoDeComprobante = QStringLiteral("N");
    QString Exportacion = QStringLiteral("01");
    // Optional but defaulted, so it is written unless a caller resets it to nullopt; an empty
    // string would still write the attribute.
    std::optional<QString> MetodoPago = QStringLiteral("PUE");
    QString LugarExpedicion;
    std::vector<CfdiRelacionados> cfdiRelacionados;
    Emisor emisor;
    Receptor receptor;
    Conceptos conceptos;
    Complemento complemento;
    template <class V>
    void recorre(V& v) const {
        v.soloXml("xmlns:cfdi", kEspacioCfdi);
        v.soloXml("xmlns:nomina12", kEspacioNomina12);
        v.soloXml("xmlns:xsi", kEspacioXsi);
        v.soloXml("xsi:schemaLocation", kUbicacionEsquemas);
        v.atributo("Version", Version);
        v.atributo("Serie", Serie);
        v.atributo("Folio", Folio);
        v.atributo("Fecha", Fecha);
        v.soloXml("Sello", Sello);
        v.atributo("NoCertificado", NoCertificado);
        v.soloXml("Certificado", Certificado);
        v.atributo("SubTotal", SubTotal);
        v.atributo("Descuento", Descuento);
        v.atributo("Moneda", Moneda);
        v.atributo("TipoCambio", TipoCambio);
        v.atributo("Total", Total);
        v.atributo("TipoDeComprobante", TipoDeComprobante);
        v.atributo("Exportacion", Exportacion);
        v.atributo("MetodoPago", MetodoPago);
        v.atributo("LugarExpedicion", LugarExpedicion);
        v.hijos(cfdiRelacionados);
        v.hijo(emisor);
        v.hijo(receptor);
        v.hijo(conceptos);
        v.hijo(complemento);
    }
};

}  // namespace cfdi
