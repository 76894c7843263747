// Adding a payroll receipt's written lines into its totals.
#include "cfdi/TotalesNomina.h"

#include "cfdi/CfdiValores.h"

namespace cfdi {

using platform::Decimal;

namespace {

// A written amount; the model writes every amount through a number pattern, so it parses.
Decimal escrito(const QString& texto) { return Decimal::parse(texto).value_or(Decimal()); }
Decimal escrito(const std::optional<QString>& texto) { return texto ? escrito(*texto) : Decimal(); }

QString dos(const Decimal& valor) { return values::amount(valor, values::kTwoDecimals); }

std::optional<QString> siPositivo(const Decimal& valor) {
    if (valor > Decimal()) return dos(valor);
    return std::nullopt;
}

bool esSeparacion(const QString& tipo) {
    return tipo == QLatin1String("022") || tipo == QLatin1String("023") ||
           tipo == QLatin1String("025");
}
bool esJubilacion(const QString& tipo) {
    return tipo == QLatin1String("039") || tipo == QLatin1String("044");
}

}  // namespace

void SumaTotalesNomina(nomina12::Nomina& nomina, bool otrosPagosSiempre) {
    nomina.TotalPercepciones.reset();
    if (nomina.percepciones) {
        nomina12::Percepciones& p = *nomina.percepciones;
        Decimal sueldos, separacion, jubilacion, gravado, exento;
        for (const nomina12::Percepcion& l : p.percepciones) {
            const Decimal g = escrito(l.ImporteGravado), e = escrito(l.ImporteExento);
            gravado += g;
            exento += e;
            if (esSeparacion(l.TipoPercepcion))
                separacion += g + e;
            else if (esJubilacion(l.TipoPercepcion))
                jubilacion += g + e;
            else
                sueldos += g + e;
        }
        p.TotalSueldos = siPositivo(sueldos);
        p.TotalSeparacionIndemnizacion = siPositivo(separacion);
        p.TotalJubilacionPensionRetiro = siPositivo(jubilacion);
        p.TotalGravado = dos(gravado);
        p.TotalExento = dos(exento);
        nomina.TotalPercepciones = siPositivo(sueldos + separacion + jubilacion);
    }

    nomina.TotalDeducciones.reset();
    if (nomina.deducciones) {
        nomina12::Deducciones& d = *nomina.deducciones;
        Decimal otras, impuestos;
        for (const nomina12::Deduccion& l : d.deducciones)
            (l.TipoDeduccion == QLatin1String("002") ? impuestos : otras) += escrito(l.Importe);
        d.TotalOtrasDeducciones = siPositivo(otras);
        d.TotalImpuestosRetenidos = siPositivo(impuestos);
        nomina.TotalDeducciones = siPositivo(otras + impuestos);
    }

    Decimal otros;
    if (nomina.otrosPagos)
        for (const nomina12::OtroPago& l : nomina.otrosPagos->otrosPagos)
            otros += escrito(l.Importe);
    nomina.TotalOtrosPagos.reset();
    if (nomina.otrosPagos || otrosPagosSiempre) nomina.TotalOtrosPagos = dos(otros);
}

void SumaTotalesComprobante(Comprobante& c) {
    const nomina12::Nomina& n = c.complemento.nomina;
    const Decimal subTotal = escrito(n.TotalPercepciones) + escrito(n.TotalOtrosPagos);
    const Decimal descuento = escrito(n.TotalDeducciones);
    c.SubTotal = dos(subTotal);
    c.Descuento = siPositivo(descuento);
    c.Total = dos(subTotal - descuento);
    // A payroll receipt has its one concept for the whole payment.
    for (Concepto& concepto : c.conceptos.conceptos) {
        concepto.ValorUnitario = values::amount(subTotal, values::kTwoToFourDecimals);
        concepto.Importe = c.SubTotal;
        concepto.Descuento = c.Descuento;
    }
}

}  // namespace cfdi
