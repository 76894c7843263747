// The payroll complement 1.2 as typed nodes: fields carry the SAT's attribute names, optional
// attributes are std::optional, and each node's `recorre` lists its attributes and children once,
// in the order of the SAT's original-string transformation (nomina12.xslt), for every renderer.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace cfdi::nomina12 {

// A renderer passes itself to `recorre` and offers:
//   atributo(name, QString)                 an attribute that is always written
//   atributo(name, std::optional<QString>)  an attribute written only when present
//   hijo(node), hijo(std::optional<node>), hijos(std::vector<node>)  child elements

struct EntidadSNCF {
    // OrigenRecurso is always written; MontoRecursoPropio only when it holds a value.
    static constexpr const char* kNombre = "nomina12:EntidadSNCF";
    QString OrigenRecurso;
    std::optional<QString> MontoRecursoPropio;
    template <class V>
    void recorre(V& v) const {
        v.atributo("OrigenRecurso", OrigenRecurso);
        v.atributo("MontoRecursoPropio", MontoRecursoPropio);
    }
};

// Every attribute is optional, yet Nomina holds this node by value and calls hijo on it, so the
// renderer receives the element even when no attribute and no EntidadSNCF is set.
struct Emisor {
    static constexpr const char* kNombre = "nomina12:Emisor";
    std::optional<QString> Curp, RegistroPatronal, RfcPatronOrigen;
    std::optional<EntidadSNCF> entidadSNCF;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Curp", Curp);
        v.atributo("RegistroPatronal", RegistroPatronal);
        v.atributo("RfcPatronOrigen", RfcPatronOrigen);
        v.hijo(entidadSNCF);
    }
};

struct SubContratacion {
    static constexpr const char* kNombre = "nomina12:SubContratacion";
    QString RfcLabora, PorcentajeTiempo;
    template <class V>
    void recorre(V& v) const {
        v.atributo("RfcLabora", RfcLabora);
        v.atributo("PorcentajeTiempo", PorcentajeTiempo);
    }
};

// Required and optional attributes are interleaved because recorre follows the SAT's order, not a
// grouping by kind; a new field needs its call placed at the matching position, or the original
// string changes.
struct Receptor {
    static constexpr const char* kNombre = "nomina12:Receptor";
    QString Curp;
    std::optional<QString> NumSeguridadSocial, FechaInicioRelLaboral, Antiguedad;
    QString TipoContrato;
    std::optional<QString> Sindicalizado, TipoJornada;
    QString TipoRegimen, NumEmpleado;
    std::optional<QString> Departamento, Puesto, RiesgoPuesto;
    QString PeriodicidadPago;
    std::optional<QString> Banco, CuentaBancaria, SalarioBaseCotApor, SalarioDiarioIntegrado;
    QString ClaveEntFed;
    std::optional<SubContratacion> subContratacion;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Curp", Curp);
        v.atributo("NumSeguridadSocial", NumSeguridadSocial);
        v.atributo("FechaInicioRelLaboral", FechaInicioRelLaboral);
        // The field is spelled without the diaeresis, but the name passed to the renderer keeps
        // it, so both the XML and the original string use the SAT's spelling.
        v.atributo("Antigüedad", Antiguedad);
        v.atributo("TipoContrato", TipoContrato);
        v.atributo("Sindicalizado", Sindicalizado);
        v.atributo("TipoJornada", TipoJornada);
        v.atributo("TipoRegimen", TipoRegimen);
        v.atributo("NumEmpleado", NumEmpleado);
        v.atributo("Departamento", Departamento);
        v.atributo("Puesto", Puesto);
        v.atributo("RiesgoPuesto", RiesgoPuesto);
        v.atributo("PeriodicidadPago", PeriodicidadPago);
        v.atributo("Banco", Banco);
        v.atributo("CuentaBancaria", CuentaBancaria);
        v.atributo("SalarioBaseCotApor", SalarioBaseCotApor);
        v.atributo("SalarioDiarioIntegrado", SalarioDiarioIntegrado);
        v.atributo("ClaveEntFed", ClaveEntFed);
        v.hijo(subContratacion);
    }
};

// Both values are written whenever the node exists; Percepcion holds it as optional, so an absent
// one writes nothing.
struct AccionesOTitulos {
    static constexpr const char* kNombre = "nomina12:AccionesOTitulos";
    QString ValorMercado, PrecioAlOtorgarse;
    template <class V>
    void recorre(V& v) const {
        v.atributo("ValorMercado", ValorMercado);
        v.atributo("PrecioAlOtorgarse", PrecioAlOtorgarse);
    }
};

// Percepcion keeps any number of these in a vector; all four attributes are always written for
// each one.
struct HorasExtra {
    static constexpr const char* kNombre = "nomina12:HorasExtra";
    QString Dias, TipoHoras, HorasExtra, ImportePagado;
    template <class V>
    void recorre(V& v) const {
        v.atributo("Dias", Dias);
        v.atributo("TipoHoras", TipoHoras);
        v.atributo("HorasExtra", HorasExtra);
        v.atributo("ImportePagado", ImportePagado);
    }
};

// Its children follow its five attributes: first the optional AccionesOTitulos, then every
// HorasExtra in vector order, so the caller's order of overtime lines is the output order.
struct Percepcion {
    static constexpr const char* kNombre = "nomina12:Percepcion";
    QString TipoPercepcion, Clave, Concepto, ImporteGravado, ImporteExento;
    std::optional<AccionesOTitulos> accionesOTitulos;
    std::vector<HorasExtra> horasExtra;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TipoPercepcion", TipoPercepcion);
        v.atributo("Clave", Clave);
        v.atributo("Concepto", Concepto);
        v.atributo("ImporteGravado", ImporteGravado);
        v.atributo("ImporteExento", ImporteExento);
        v.hijo(accionesOTitulos);
        v.hijos(horasExtra);
    }
};

// The three amounts are written only when set; the two income attributes are always written.
struct JubilacionPensionRetiro {
    static constexpr const char* kNombre = "nomina12:JubilacionPensionRetiro";
    std::optional<QString> TotalUnaExhibicion, TotalParcialidad, MontoDiario;
    QString IngresoAcumulable, IngresoNoAcumulable;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TotalUnaExhibicion", TotalUnaExhibicion);
        v.atributo("TotalParcialidad", TotalParcialidad);
        v.atributo("MontoDiario", MontoDiario);
        v.atributo("IngresoAcumulable", IngresoAcumulable);
        v.atributo("IngresoNoAcumulable", IngresoNoAcumulable);
    }
};

struct SeparacionIndemnizacion {
    static constexpr const char* kNombre = "nomina12:SeparacionIndemnizacion";
    QString TotalPagado, NumAniosServicio, UltimoSueldoMensOrd, IngresoAcumulable,
        IngresoNoAcumulable;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TotalPagado", TotalPagado);
        // NumAniosServicio is written under the name with ñ, the SAT's spelling; only the C++
        // field is spelled without it.
        v.atributo("NumAñosServicio", NumAniosServicio);
        v.atributo("UltimoSueldoMensOrd", UltimoSueldoMensOrd);
        v.atributo("IngresoAcumulable", IngresoAcumulable);
        v.atributo("IngresoNoAcumulable", IngresoNoAcumulable);
    }
};

// The three specific totals are optional while TotalGravado and TotalExento are always written;
// the Percepcion list precedes the retirement and separation children, each of which appears at
// most once.
struct Percepciones {
    static constexpr const char* kNombre = "nomina12:Percepciones";
    std::optional<QString> TotalSueldos, TotalSeparacionIndemnizacion, TotalJubilacionPensionRetiro;
    QString TotalGravado, TotalExento;
    std::vector<Percepcion> percepciones;
    std::optional<JubilacionPensionRetiro> jubilacionPensionRetiro;
    std::optional<SeparacionIndemnizacion> separacionIndemnizacion;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TotalSueldos", TotalSueldos);
        v.atributo("TotalSeparacionIndemnizacion", TotalSeparacionIndemnizacion);
        v.atributo("TotalJubilacionPensionRetiro", TotalJubilacionPensionRetiro);
        v.atributo("TotalGravado", TotalGravado);
        v.atributo("TotalExento", TotalExento);
        v.hijos(percepciones);
        v.hijo(jubilacionPensionRetiro);
        v.hijo(separacionIndemnizacion);
    }
};

// All four attributes are always written, so an empty Clave or Concepto still yields the
// attribute.
struct Deduccion {
    static constexpr const char* kNombre = "nomina12:Deduccion";
    QString TipoDeduccion, Clave, Concepto, Importe;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TipoDeduccion", TipoDeduccion);
        v.atributo("Clave", Clave);
        v.atributo("Concepto", Concepto);
        v.atributo("Importe", Importe);
    }
};

// Both totals are optional and precede the Deduccion list; an empty list leaves only these
// attributes on the element.
struct Deducciones {
    static constexpr const char* kNombre = "nomina12:Deducciones";
    std::optional<QString> TotalOtrasDeducciones, TotalImpuestosRetenidos;
    std::vector<Deduccion> deducciones;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TotalOtrasDeducciones", TotalOtrasDeducciones);
        v.atributo("TotalImpuestosRetenidos", TotalImpuestosRetenidos);
        v.hijos(deducciones);
    }
};

struct SubsidioAlEmpleo {
    static constexpr const char* kNombre = "nomina12:SubsidioAlEmpleo";
    QString SubsidioCausado;
    template <class V>
    void recorre(V& v) const {
        v.atributo("SubsidioCausado", SubsidioCausado);
    }
};

struct CompensacionSaldosAFavor {
    static constexpr const char* kNombre = "nomina12:CompensacionSaldosAFavor";
    QString SaldoAFavor, Anio, RemanenteSalFav;
    template <class V>
    void recorre(V& v) const {
        v.atributo("SaldoAFavor", SaldoAFavor);
        // Anio is written as Año; all three values are written whenever the node exists, and
        // OtroPago keeps the node optional.
        v.atributo("Año", Anio);
        v.atributo("RemanenteSalFav", RemanenteSalFav);
    }
};

// Clave is a plain QString, so a blank one is still written; MotivoOtroPagoSinClave in
// CargaNomina12.h reports such lines. The two optional children follow the four attributes, the
// subsidy before the compensation.
struct OtroPago {
    static constexpr const char* kNombre = "nomina12:OtroPago";
    QString TipoOtroPago, Clave, Concepto, Importe;
    std::optional<SubsidioAlEmpleo> subsidioAlEmpleo;
    std::optional<CompensacionSaldosAFavor> compensacionSaldosAFavor;
    template <class V>
    void recorre(V& v) const {
        v.atributo("TipoOtroPago", TipoOtroPago);
        v.atributo("Clave", Clave);
        v.atributo("Concepto", Concepto);
        v.atributo("Importe", Importe);
        v.hijo(subsidioAlEmpleo);
        v.hijo(compensacionSaldosAFavor);
    }
};

// Only a list of lines; the total of these payments lives on Nomina as TotalOtrosPagos.
struct OtrosPagos {
    static constexpr const char* kNombre = "nomina12:OtrosPagos";
    std::vector<OtroPago> otrosPagos;
    template <class V>
    void recorre(V& v) const {
        v.hijos(otrosPagos);
    }
};

// ImporteMonetario is written only when present; the day count and the type always are.
struct Incapacidad {
    static constexpr const char* kNombre = "nomina12:Incapacidad";
    QString DiasIncapacidad, TipoIncapacidad;
    std::optional<QString> ImporteMonetario;
    template <class V>
    void recorre(V& v) const {
        v.atributo("DiasIncapacidad", DiasIncapacidad);
        v.atributo("TipoIncapacidad", TipoIncapacidad);
        v.atributo("ImporteMonetario", ImporteMonetario);
    }
};

struct Incapacidades {
    static constexpr const char* kNombre = "nomina12:Incapacidades";
    std::vector<Incapacidad> incapacidades;
    template <class V>
    void recorre(V& v) const {
        v.hijos(incapacidades);
    }
};

// Version defaults to 1.2 and is always written. The three totals and the four sections are
// independent optionals, so a caller sets a total and its section separately; CargaNomina12
// computes the totals as sums of the lines it read.
struct Nomina {
    static constexpr const char* kNombre = "nomina12:Nomina";
    QString Version = QStringLiteral("1.2");
    QString TipoNomina, FechaPago, FechaInicialPago, FechaFinalPago, NumDiasPagados;
    std::optional<QString> TotalPercepciones, TotalDeducciones, TotalOtrosPagos;
    Emisor emisor;
    Receptor receptor;
    std::optional<Percepciones> percepciones;
    std::optional<Deducciones> deducciones;
    std::optional<OtrosPagos> otrosPagos;
    std::optional<Incapacidades> incapacidades;
    template <class V>
    void recorre(V& v) const {
        // All attributes come before any child; Emisor and Receptor, held by value, are always
        // handed to the renderer ahead of the optional sections, which are skipped when absent.
        v.atributo("Version", Version);
        v.atributo("TipoNomina", TipoNomina);
        v.atributo("FechaPago", FechaPago);
        v.atributo("FechaInicialPago", FechaInicialPago);
        v.atributo("FechaFinalPago", FechaFinalPago);
        v.atributo("NumDiasPagados", NumDiasPagados);
        v.atributo("TotalPercepciones", TotalPercepciones);
        v.atributo("TotalDeducciones", TotalDeducciones);
        v.atributo("TotalOtrosPagos", TotalOtrosPagos);
        v.hijo(emisor);
        v.hijo(receptor);
        v.hijo(percepciones);
        v.hijo(deducciones);
        v.hijo(otrosPagos);
        v.hijo(incapacidades);
    }
};

}  // namespace cfdi::nomina12
