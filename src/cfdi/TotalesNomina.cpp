// Adding a payroll receipt's written lines into its totals.
#include "cfdi/TotalesNomina.h"

#include "cfdi/CfdiValores.h"

namespace cfdi {

using platform::Decimal;

namespace {

// A written amount; the model writes every amount through a number pattern, so it parses.
Decimal escrito(const QString& texto) { return Decimal::parse(texto).value_or(Decimal()); }
// An absent text counts as zero, the same as a text that does not parse.
Decimal escrito(const std::optional<QString>& texto) { return texto ? escrito(*texto) : Decimal(); }

// Every total is stored as text rounded to two decimals, the way the lines themselves are written.
QString dos(const Decimal& valor) { return values::amount(valor, values::kTwoDecimals); }

// Zero and negative sums give nullopt, so a class with no amount has its attribute left out rather
// than written as 0.00.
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

// Each total is reset before it is recomputed, so a receipt that lost its perceptions or
// deductions keeps no stale total.
void SumaTotalesNomina(nomina12::Nomina& nomina, bool otrosPagosSiempre) {
    nomina.TotalPercepciones.reset();
    if (nomina.percepciones) {
        nomina12::Percepciones& p = *nomina.percepciones;
        Decimal sueldos, separacion, jubilacion, gravado, exento;
        for (const nomina12::Percepcion& l : p.percepciones) {
            // Amounts are parsed back from their written text, so the sums add the rounded figures
            // the document shows. For example, two lines written 0.01 add to 0.02.
            const Decimal g = escrito(l.ImporteGravado), e = escrito(l.ImporteExento);
            gravado += g;
            exento += e;
            // Each line's taxed plus exempt amount goes into exactly one of the three classes, so
            // those classes always add up to gravado + exento.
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
        // TotalGravado and TotalExento are written even when they are 0.00, unlike the class
        // totals above.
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

    // Other payments are summed whether or not the total will be written. Without the group but
    // with otrosPagosSiempre, the total is written as 0.00; without either, it stays cleared.
    Decimal otros;
    if (nomina.otrosPagos)
        for (const nomina12::OtroPago& l : nomina.otrosPagos->otrosPagos)
            otros += escrito(l.Importe);
    nomina.TotalOtrosPagos.reset();
    if (nomina.otrosPagos || otrosPagosSiempre) nomina.TotalOtrosPagos = dos(otros);
}

// The value is rounded through its written text and then parsed again, giving exactly the number
// the document shows.
Decimal ImporteEscrito(const Decimal& valor) { return escrito(dos(valor)); }

Decimal ValorEscrito(const std::optional<QString>& texto) { return escrito(texto); }

namespace {

// The optional starts empty and gets a value only at the first matching line. This keeps "no such
// line" (nullopt) apart from matching lines that add up to zero. The member pointer picks the
// group's vector of lines.
template <class Grupo, class Linea, class Clave, class Importe>
std::optional<Decimal> sumaLineas(const std::optional<Grupo>& grupo,
                                  std::vector<Linea> Grupo::*lineas, Clave clave,
                                  const QString& buscada, Importe importe) {
    std::optional<Decimal> suma;
    if (grupo)
        for (const Linea& l : (*grupo).*lineas)
            if (clave(l) == buscada) suma = suma.value_or(Decimal()) + importe(l);
    return suma;
}

}  // namespace

std::optional<Decimal> SumaPercepcionesClave(const nomina12::Nomina& n, const QString& clave) {
    return sumaLineas(
        n.percepciones, &nomina12::Percepciones::percepciones,
        [](const nomina12::Percepcion& l) { return l.Clave; }, clave,
        [](const nomina12::Percepcion& l) {
            // A perception's amount for its key is its taxed plus its exempt amount.
            return escrito(l.ImporteGravado) + escrito(l.ImporteExento);
        });
}

std::optional<Decimal> SumaDeduccionesClave(const nomina12::Nomina& n, const QString& clave) {
    return sumaLineas(
        n.deducciones, &nomina12::Deducciones::deducciones,
        [](const nomina12::Deduccion& l) { return l.Clave; }, clave,
        [](const nomina12::Deduccion& l) { return escrito(l.Importe); });
}

std::optional<Decimal> SumaOtrosPagosTipo(const nomina12::Nomina& n, const QString& tipo) {
    return sumaLineas(
        n.otrosPagos, &nomina12::OtrosPagos::otrosPagos,
        [](const nomina12::OtroPago& l) { return l.TipoOtroPago; }, tipo,
        [](const nomina12::OtroPago& l) { return escrito(l.Importe); });
}

std::optional<Decimal> SumaIncapacidadesTipo(const nomina12::Nomina& n, const QString& tipo) {
    return sumaLineas(
        n.incapacidades, &nomina12::Incapacidades::incapacidades,
        [](const nomina12::Incapacidad& l) { return l.TipoIncapacidad; }, tipo,
        [](const nomina12::Incapacidad& l) { return escrito(l.ImporteMonetario); });
}

ImportesComprobante ImportesDeNomina(const nomina12::Nomina& n) {
    const Decimal subTotal = escrito(n.TotalPercepciones) + escrito(n.TotalOtrosPagos);
    const Decimal descuento = escrito(n.TotalDeducciones);
    return {dos(subTotal), siPositivo(descuento), dos(subTotal - descuento)};
}

namespace {

// The same steps serve the 3.3 and 4.0 models through the template.
template <class Documento>
void sumaDocumento(Documento& c, const nomina12::Nomina& n) {
    ImportesComprobante importes = ImportesDeNomina(n);
    c.SubTotal = importes.SubTotal;
    c.Descuento = importes.Descuento;
    c.Total = importes.Total;
    // A payroll receipt has its one concept for the whole payment.
    for (auto& concepto : c.conceptos.conceptos) {
        // ValorUnitario is the SubTotal text parsed again and rewritten with two to four decimals.
        // Importe and Descuento copy the document's texts, so each concept matches the totals
        // exactly.
        concepto.ValorUnitario = values::amount(escrito(c.SubTotal), values::kTwoToFourDecimals);
        concepto.Importe = c.SubTotal;
        concepto.Descuento = c.Descuento;
    }
}

}  // namespace

// In the 4.0 model the payroll complement is reached directly.
void SumaTotalesComprobante(Comprobante& c) { sumaDocumento(c, c.complemento.nomina); }

void SumaTotalesComprobante(v33::Comprobante& c) {
    // In the 3.3 model the complement is optional; without one, the document's amounts are left
    // untouched.
    if (c.complemento) sumaDocumento(c, c.complemento->nomina);
}

}  // namespace cfdi
