// The CFDI 3.3 payroll document as typed nodes, with the same payroll complement 1.2 as the 4.0
// document: fields carry the SAT's attribute names, and each node's `recorre` lists attributes
// and children once, in the order of the SAT's transformation (cadenaoriginal_3_3.xslt).
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "cfdi/CfdiComprobante40.h"

namespace cfdi::v33 {

inline constexpr const char* kEspacioCfdi = "http://www.sat.gob.mx/cfd/3";
inline constexpr const char* kUbicacionEsquemas =
    "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd "
    "http://www.sat.gob.mx/nomina12 "
    "http://www.sat.gob.mx/sitio_internet/cfd/nomina/nomina12.xsd";

using cfdi::CfdiRelacionado;

// The 3.3 schema holds one group: one relation type for every related UUID.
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

// The names are optional in 3.3: an empty one is left out of the XML and the string alike.
struct Emisor {
    static constexpr const char* kNombre = "cfdi:Emisor";
    QString Rfc;
    std::optional<QString> Nombre;
    QString RegimenFiscal;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Rfc", Rfc);
        v.atributo("Nombre", Nombre);
        v.atributo("RegimenFiscal", RegimenFiscal);
    }
};

struct Receptor {
    static constexpr const char* kNombre = "cfdi:Receptor";
    QString Rfc;
    std::optional<QString> Nombre;
    QString UsoCFDI;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Rfc", Rfc);
        v.atributo("Nombre", Nombre);
        v.atributo("UsoCFDI", UsoCFDI);
    }
};

struct Concepto {
    static constexpr const char* kNombre = "cfdi:Concepto";
    QString ClaveProdServ, Cantidad, ClaveUnidad, Descripcion, ValorUnitario, Importe;
    std::optional<QString> Descuento;
    template <class V>
    void recorre(V& v) const {
        v.atributo("ClaveProdServ", ClaveProdServ);
        v.atributo("Cantidad", Cantidad);
        v.atributo("ClaveUnidad", ClaveUnidad);
        v.atributo("Descripcion", Descripcion);
        v.atributo("ValorUnitario", ValorUnitario);
        v.atributo("Importe", Importe);
        v.atributo("Descuento", Descuento);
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

struct Comprobante {
    static constexpr const char* kNombre = "cfdi:Comprobante";
    QString Version = QStringLiteral("3.3");
    std::optional<QString> Serie;
    QString Folio, Fecha;
    QString Sello;  // the stored seal, given before the XML is written
    QString FormaPago = QStringLiteral("99");
    QString NoCertificado;
    QString Certificado;  // the series' certificate, standard Base64 of its DER
    QString SubTotal;
    std::optional<QString> Descuento;
    QString Moneda;
    std::optional<QString> TipoCambio;
    QString Total;
    QString TipoDeComprobante = QStringLiteral("N");
    QString MetodoPago = QStringLiteral("PUE");
    QString LugarExpedicion;
    std::optional<CfdiRelacionados> cfdiRelacionados;
    Emisor emisor;
    Receptor receptor;
    Conceptos conceptos;
    // Left out of the XML of a stored document that was never stamped.
    std::optional<cfdi::Complemento> complemento;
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
        v.atributo("FormaPago", FormaPago);
        v.atributo("NoCertificado", NoCertificado);
        v.soloXml("Certificado", Certificado);
        v.atributo("SubTotal", SubTotal);
        v.atributo("Descuento", Descuento);
        v.atributo("Moneda", Moneda);
        v.atributo("TipoCambio", TipoCambio);
        v.atributo("Total", Total);
        v.atributo("TipoDeComprobante", TipoDeComprobante);
        v.atributo("MetodoPago", MetodoPago);
        v.atributo("LugarExpedicion", LugarExpedicion);
        v.hijo(cfdiRelacionados);
        v.hijo(emisor);
        v.hijo(receptor);
        v.hijo(conceptos);
        v.hijo(complemento);
    }
};

}  // namespace cfdi::v33
