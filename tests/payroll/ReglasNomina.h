// The payroll receipt's arithmetic and consistency rules that the SAT's schemas cannot express and
// a PAC applies before stamping (the SAT's payroll error matrix, NOMnnn; the CFDI 4.0 matrix,
// CFDI40nnn): the totals against their nodes, the one concept against the totals, the fixed keys of
// a payroll receipt, the nodes each perception, deduction and other payment requires, and the bank
// account. Amounts are compared exactly (integers of millionths, no floating point).
#pragma once

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <pugixml.hpp>

namespace reglasnomina {

// An amount in millionths, read exactly from the XML's decimal text.
struct Monto {
    // The amount scaled by one million: 12.5 is 12500000.
    long long millonesimas = 0;
    // How many decimals the text had; only leeMonto sets it, for the decimals check, and sums and
    // differences reset it to 0.
    int decimales = 0;

    // Arithmetic and comparisons use only millonesimas, so 1.5 and 1.50 compare equal.
    friend Monto operator+(Monto a, Monto b) { return {a.millonesimas + b.millonesimas, 0}; }
    friend Monto operator-(Monto a, Monto b) { return {a.millonesimas - b.millonesimas, 0}; }
    friend bool operator==(Monto a, Monto b) { return a.millonesimas == b.millonesimas; }
    friend bool operator<(Monto a, Monto b) { return a.millonesimas < b.millonesimas; }
    // Formats without trailing zeros. -4500000 gives "4.500000", then "4.5", then "-4.5"; 1000000
    // loses its zeros and its point to give "1".
    QString texto() const {
        // Works on the absolute value so that the division and the remainder give non-negative
        // parts; the sign is added back at the end.
        const long long v = millonesimas < 0 ? -millonesimas : millonesimas;
        QString t = QString::number(v / 1000000) + '.' +
                    QString::number(v % 1000000).rightJustified(6, '0');
        while (t.endsWith('0')) t.chop(1);
        if (t.endsWith('.')) t.chop(1);
        return (millonesimas < 0 ? QStringLiteral("-") : QString()) + t;
    }
};

// "123", "-4.5", "0.000001"; nothing for any other text (exponents, blanks, seven decimals).
inline std::optional<Monto> leeMonto(const QString& s) {
    // An optional minus, one to fifteen integer digits, then optionally a point with one to six
    // decimals. Anything else, a leading plus included, fails.
    static const QRegularExpression forma(QStringLiteral("^(-?)(\\d{1,15})(?:\\.(\\d{1,6}))?$"));
    const auto m = forma.match(s);
    if (!m.hasMatch()) return std::nullopt;
    const QString fraccion = m.captured(3);
    // The fraction is padded on the right to six digits: "-4.5" reads 4 * 1000000 + 500000 =
    // 4500000 with one decimal, and is then negated.
    Monto r{m.captured(2).toLongLong() * 1000000 + fraccion.leftJustified(6, '0').toLongLong(),
            static_cast<int>(fraccion.size())};
    // Negated after the parts are combined, so "-0.5" becomes -500000 and keeps its sign.
    if (!m.captured(1).isEmpty()) r.millonesimas = -r.millonesimas;
    return r;
}

// Loads one CFDI file with pugixml and runs every check from the constructor. Each broken rule
// adds a "CODE: reason" line, and checking continues after a fault, so one file can report many.
class Revision {
public:
    explicit Revision(const QString& rutaXml) {
        const auto leido = doc_.load_file(rutaXml.toLocal8Bit().constData());
        // A file that cannot be parsed gives one XML fault and no further checks.
        if (!leido) {
            falta("XML", QStringLiteral("%1 cannot be read: %2")
                             .arg(rutaXml, QString::fromUtf8(leido.description())));
            return;
        }
        revisa();
    }
    const QStringList& faltas() const { return faltas_; }

private:
    using Nodo = pugi::xml_node;

    // Strips the namespace prefix: "nomina12:Nomina" gives "Nomina". A name without a colon has
    // indexOf -1 and is kept whole.
    static QString local(const char* nombre) {
        const QString n = QString::fromUtf8(nombre);
        return n.mid(n.indexOf(':') + 1);
    }
    // Matches element children by local name, so any prefix works. A null parent has no children,
    // so chains of hijo through absent nodes end empty.
    static std::vector<Nodo> hijos(Nodo padre, const char* nombre) {
        std::vector<Nodo> r;
        for (Nodo n : padre.children())
            if (n.type() == pugi::node_element && local(n.name()) == QLatin1String(nombre))
                r.push_back(n);
        return r;
    }
    static Nodo hijo(Nodo padre, const char* nombre) {
        const auto r = hijos(padre, nombre);
        return r.empty() ? Nodo() : r.front();
    }
    // Absent and empty differ: an absent attribute is nullopt, while a present but empty one is an
    // empty string.
    static std::optional<QString> attr(Nodo n, const char* nombre) {
        const pugi::xml_attribute a = n.attribute(nombre);
        if (!a) return std::nullopt;
        return QString::fromUtf8(a.value());
    }
    static QString muestra(const std::optional<Monto>& m) {
        return m ? m->texto() : QStringLiteral("(absent)");
    }

    void falta(const char* codigo, const QString& razon) {
        faltas_ << QStringLiteral("%1: %2").arg(QString::fromLatin1(codigo), razon);
    }
    // An amount attribute: absent is nothing; text that is no number, or has more than `decimales`
    // decimals, is a fault and counts as absent.
    std::optional<Monto> monto(Nodo n, const char* nombre, int decimales = 2) {
        const auto t = attr(n, nombre);
        if (!t) return std::nullopt;
        const auto m = leeMonto(*t);
        if (!m) {
            falta("X-NUMERO",
                  QStringLiteral("%1@%2 is not a number: '%3'").arg(local(n.name()), nombre, *t));
            return std::nullopt;
        }
        // A value with too many decimals is still returned, so the sums go on with it while the
        // fault is recorded.
        if (m->decimales > decimales)
            falta("X-DECIMALES", QStringLiteral("%1@%2=%3 has more than %4 decimals")
                                     .arg(local(n.name()), nombre, *t)
                                     .arg(decimales));
        return m;
    }
    // An absent amount counts as zero in every sum and comparison.
    static Monto z(const std::optional<Monto>& m) { return m.value_or(Monto{}); }
    // An absent value compares as zero but shows as (absent) in the fault, so a missing Descuento
    // passes when the deductions total zero.
    void igual(const char* codigo, const QString& que, const std::optional<Monto>& tiene,
               Monto debe) {
        if (z(tiene) != debe)
            falta(codigo,
                  QStringLiteral("%1 is %2, should be %3").arg(que, muestra(tiene), debe.texto()));
    }
    // An absent attribute never equals the expected text and is reported as (absent).
    void clave(const char* codigo, Nodo n, const char* nombre, const QString& debe) {
        const auto v = attr(n, nombre);
        if (v != debe)
            falta(codigo,
                  QStringLiteral("%1@%2 is '%3', should be '%4'")
                      .arg(local(n.name()), nombre, v.value_or(QStringLiteral("(absent)")), debe));
    }
    void ausente(const char* codigo, Nodo n, const char* nombre) {
        if (attr(n, nombre))
            falta(codigo, QStringLiteral("%1@%2 must not be there").arg(local(n.name()), nombre));
    }

    // Checks run in this order: the root name, then exactly one Nomina under the first Complemento
    // with version 4.0 or 3.3, then the receipt's keys, totals and concept, then the payroll node.
    // A failure of either of the first two stops all further checks.
    void revisa() {
        const Nodo c = doc_.document_element();
        if (local(c.name()) != QLatin1String("Comprobante")) {
            falta("X-ESTRUCTURA",
                  QStringLiteral("the root is %1, not Comprobante").arg(local(c.name())));
            return;
        }
        const QString version = attr(c, "Version").value_or(QString());
        const auto nominas = hijos(hijo(c, "Complemento"), "Nomina");
        if (nominas.size() != 1 ||
            (version != QLatin1String("4.0") && version != QLatin1String("3.3"))) {
            falta(
                "X-ESTRUCTURA",
                QStringLiteral("a CFDI 4.0 or 3.3 with one payroll complement; found version '%1' "
                               "and %2 payroll nodes")
                    .arg(version)
                    .arg(nominas.size()));
            return;
        }
        const bool v40 = version == QLatin1String("4.0");
        const Nodo n = nominas.front();
        const auto tp = monto(n, "TotalPercepciones");
        const auto td = monto(n, "TotalDeducciones");
        const auto top = monto(n, "TotalOtrosPagos");

        // The receipt: its fixed keys and its totals against the payroll's.
        clave("NOM134", c, "TipoDeComprobante", QStringLiteral("N"));
        clave("NOM132", c, "Moneda", QStringLiteral("MXN"));
        // TipoCambio may be absent; when present, read with up to six decimals, it must equal
        // exactly 1.
        if (const auto tc = monto(c, "TipoCambio", 6); tc && !(*tc == Monto{1000000, 0}))
            falta("CFDI40114", QStringLiteral("TipoCambio is %1 with MXN").arg(tc->texto()));
        const Nodo receptor = hijo(c, "Receptor");
        // The worker is a natural person (13 characters); a legal person issuer has no CURP.
        if (attr(receptor, "Rfc").value_or(QString()).size() != 13)
            falta("NOM137", QStringLiteral("the receiver's RFC is not a natural person's"));
        // The RFC is read from the receipt's Emisor and the CURP from the payroll's Emisor.
        if (attr(hijo(c, "Emisor"), "Rfc").value_or(QString()).size() == 12 &&
            attr(hijo(n, "Emisor"), "Curp"))
            falta("NOM135", QStringLiteral("a legal person issuer with a CURP"));
        // Version 4.0 forbids FormaPago and fixes Exportacion 01, UsoCFDI CN01 and regime 605.
        // Version 3.3 instead requires FormaPago 99 and UsoCFDI P01.
        if (v40) {
            ausente("CFDI40103", c, "FormaPago");
            clave("X-EXPORTACION", c, "Exportacion", QStringLiteral("01"));
            clave("X-USOCFDI", receptor, "UsoCFDI", QStringLiteral("CN01"));
            clave("CFDI40161", receptor, "RegimenFiscalReceptor", QStringLiteral("605"));
        } else {
            clave("NOM133", c, "FormaPago", QStringLiteral("99"));
            clave("X-USOCFDI", receptor, "UsoCFDI", QStringLiteral("P01"));
        }
        if (hijo(c, "Impuestos"))
            falta("NOM149", QStringLiteral("the receipt carries cfdi:Impuestos"));
        const auto subtotal = monto(c, "SubTotal");
        const auto descuento = monto(c, "Descuento");
        const auto total = monto(c, "Total");
        // The amount received is TotalPercepciones + TotalOtrosPagos. With 22600 and 450, SubTotal
        // must be 23050 and Descuento the 3550.75 of deductions. Total must then be 23050 -
        // 3550.75 = 19499.25, which also equals SubTotal - Descuento.
        const Monto percibido = z(tp) + z(top);
        igual("NOM106", QStringLiteral("SubTotal"), subtotal, percibido);
        igual("NOM107", QStringLiteral("Descuento"), descuento, z(td));
        igual("NOM109", QStringLiteral("Total"), total, percibido - z(td));
        igual("CFDI40119", QStringLiteral("Total against SubTotal - Descuento"), total,
              z(subtotal) - z(descuento));
        // Only a strictly greater Descuento is a fault; equal amounts leave Total at zero and
        // pass.
        if (z(subtotal) < z(descuento))
            falta("CFDI40110", QStringLiteral("Descuento is greater than SubTotal"));
        const auto conceptos = hijos(hijo(c, "Conceptos"), "Concepto");
        // The concept's checks run only when there is exactly one concept; with zero or several,
        // only NOM139 is reported.
        if (conceptos.size() != 1) {
            falta("NOM139", QStringLiteral("%1 concepts, should be one").arg(conceptos.size()));
        } else {
            const Nodo k = conceptos.front();
            // first_child accepts any child node, not only elements.
            if (k.first_child()) falta("NOM139", QStringLiteral("the concept has child elements"));
            clave("NOM140", k, "ClaveProdServ", QStringLiteral("84111505"));
            ausente("NOM141", k, "NoIdentificacion");
            // Concept amounts accept six decimals; the receipt's and the payroll's amounts accept
            // two.
            igual("NOM142", QStringLiteral("Concepto@Cantidad"), monto(k, "Cantidad", 6),
                  Monto{1000000, 0});
            clave("NOM143", k, "ClaveUnidad", QStringLiteral("ACT"));
            ausente("NOM144", k, "Unidad");
            clave("NOM145", k, "Descripcion", QStringLiteral("Pago de nómina"));
            igual("NOM146", QStringLiteral("Concepto@ValorUnitario"), monto(k, "ValorUnitario", 6),
                  percibido);
            const auto importe = monto(k, "Importe", 6);
            igual("NOM147", QStringLiteral("Concepto@Importe"), importe, percibido);
            igual("CFDI40108", QStringLiteral("SubTotal against the concept's Importe"), subtotal,
                  z(importe));
            igual("NOM148", QStringLiteral("Concepto@Descuento"), monto(k, "Descuento", 6), z(td));
        }

        // The payroll node.
        const auto inicial =
            QDate::fromString(attr(n, "FechaInicialPago").value_or(QString()), Qt::ISODate);
        const auto final_ =
            QDate::fromString(attr(n, "FechaFinalPago").value_or(QString()), Qt::ISODate);
        // Both dates must parse as ISO dates; the end may equal the start but may not precede it.
        if (!inicial.isValid() || !final_.isValid() || final_ < inicial)
            falta("NOM155", QStringLiteral("payment period %1 to %2")
                                .arg(attr(n, "FechaInicialPago").value_or(QString()),
                                     attr(n, "FechaFinalPago").value_or(QString())));
        if (!tp && !top)
            falta("NOM151", QStringLiteral("neither TotalPercepciones nor TotalOtrosPagos"));
        // The order matters: the incapacity sums from perceptions and deductions feed
        // incapacidades, and final_ feeds the seniority check.
        const auto percepcion014 = percepciones(n, tp);
        const auto deduccion006 = deducciones(n, td);
        incapacidades(n, percepcion014, deduccion006);
        otrosPagos(n, top);
        receptorNomina(n, final_);
    }

    // Perceptions: the three groups of the total, taxed and exempt parts, and the nodes that some
    // keys carry. Returns what the perceptions 014 (incapacity) amount to, when there are any.
    std::optional<Monto> percepciones(Nodo n, const std::optional<Monto>& tp) {
        const Nodo per = hijo(n, "Percepciones");
        // Presence must match: a total without its node, or a node without its total, is a fault.
        // The values are compared later.
        if (!per != !tp)
            falta("NOM156", QStringLiteral("TotalPercepciones %1 but the Percepciones node is %2")
                                .arg(muestra(tp), per ? "present" : "absent"));
        if (!per) return std::nullopt;
        static const QSet<QString> separacion{"022", "023", "025"}, jubilacion{"039", "044"};
        const auto ts = monto(per, "TotalSueldos"),
                   tsi = monto(per, "TotalSeparacionIndemnizacion"),
                   tjp = monto(per, "TotalJubilacionPensionRetiro"),
                   tg = monto(per, "TotalGravado"), te = monto(per, "TotalExento");
        // Two sums are compared against the same groups: the total, and the taxed plus exempt
        // split, must each equal TotalSueldos + TotalSeparacionIndemnizacion +
        // TotalJubilacionPensionRetiro.
        igual("NOM157", QStringLiteral("TotalPercepciones against its three groups"), tp,
              z(ts) + z(tsi) + z(tjp));
        igual("NOM189", QStringLiteral("TotalGravado + TotalExento against the three groups"),
              z(tg) + z(te), z(ts) + z(tsi) + z(tjp));
        Monto sueldos, separaciones, jubilaciones, gravado, exento;
        std::optional<Monto> incapacidad;
        QSet<QString> claves;
        for (Nodo p : hijos(per, "Percepcion")) {
            const QString t = attr(p, "TipoPercepcion").value_or(QString());
            claves << t;
            const Monto g = z(monto(p, "ImporteGravado")), e = z(monto(p, "ImporteExento"));
            gravado = gravado + g;
            exento = exento + e;
            // Each perception must amount to more than zero, with an absent part read as zero.
            if (!(Monto{} < g + e))
                falta("NOM195",
                      QStringLiteral("Percepcion %1 amounts to %2").arg(t, (g + e).texto()));
            // Keys 022, 023 and 025 go to separation and keys 039 and 044 to retirement. Any other
            // key, the empty one included, counts as salary: 019 with 300 + 300 adds 600 to
            // sueldos.
            Monto& grupo = separacion.contains(t)   ? separaciones
                           : jubilacion.contains(t) ? jubilaciones
                                                    : sueldos;
            grupo = grupo + g + e;
            if (t == QLatin1String("014")) incapacidad = z(incapacidad) + g + e;
            // Overtime only under 019, shares only under 045, and those keys always with them.
            struct Nodos {
                const char* clave;
                const char* nodo;
                const char* codigo;
            };
            for (const Nodos& k :
                 {Nodos{"019", "HorasExtra", "NOM204"}, Nodos{"045", "AccionesOTitulos", "NOM202"}})
                if ((t == QLatin1String(k.clave)) == hijos(p, k.nodo).empty())
                    falta(k.codigo, QStringLiteral("Percepcion %1 with %2 %3 nodes")
                                        .arg(t)
                                        .arg(hijos(p, k.nodo).size())
                                        .arg(k.nodo));
        }
        // The salary keys are whatever remains after the separation and retirement keys are
        // removed.
        const bool haySueldos = !(claves - separacion - jubilacion).isEmpty();
        const bool haySeparacion = claves.intersects(separacion),
                   hayJubilacion = claves.intersects(jubilacion);
        if (haySueldos && !ts)
            falta("NOM197", QStringLiteral("salary perceptions without TotalSueldos"));
        igual("NOM190", QStringLiteral("TotalSueldos"), ts, sueldos);
        igual("NOM191", QStringLiteral("TotalSeparacionIndemnizacion"), tsi, separaciones);
        igual("NOM192", QStringLiteral("TotalJubilacionPensionRetiro"), tjp, jubilaciones);
        if (!tg) falta("NOM193", QStringLiteral("TotalGravado is absent"));
        if (!te) falta("NOM194", QStringLiteral("TotalExento is absent"));
        igual("NOM193", QStringLiteral("TotalGravado"), tg, gravado);
        igual("NOM194", QStringLiteral("TotalExento"), te, exento);

        const Nodo sep = hijo(per, "SeparacionIndemnizacion");
        // With separation keys, both the total and the node must exist; without them, neither may.
        if (haySeparacion ? !(tsi && sep) : (tsi || sep))
            falta(
                "NOM198",
                QStringLiteral("perceptions 022/023/025 %1 but TotalSeparacionIndemnizacion %2 and "
                               "SeparacionIndemnizacion %3")
                    .arg(haySeparacion ? "present" : "absent", muestra(tsi),
                         sep ? "present" : "absent"));
        const Nodo jub = hijo(per, "JubilacionPensionRetiro");
        if (hayJubilacion ? !(tjp && jub) : (tjp || jub))
            falta("NOM199",
                  QStringLiteral("perceptions 039/044 %1 but TotalJubilacionPensionRetiro %2 and "
                                 "JubilacionPensionRetiro %3")
                      .arg(hayJubilacion ? "present" : "absent", muestra(tjp),
                           jub ? "present" : "absent"));
        // 039 needs TotalUnaExhibicion and not both instalment attributes. 044 needs
        // TotalParcialidad and MontoDiario and no TotalUnaExhibicion. When both keys are present,
        // both demands apply and one of them fails.
        if (jub) {
            const bool una = attr(jub, "TotalUnaExhibicion").has_value();
            const bool parcial =
                attr(jub, "TotalParcialidad").has_value() && attr(jub, "MontoDiario").has_value();
            if (claves.contains("039") && (!una || parcial))
                falta("NOM200", QStringLiteral("perception 039 is paid in one exhibition only"));
            if (claves.contains("044") && (una || !parcial))
                falta("NOM201",
                      QStringLiteral("perception 044 is paid in instalments with a daily amount"));
        }
        return incapacidad;
    }

    // Incapacities: a perception 014 and a deduction 006 each amount to their sum.
    void incapacidades(Nodo n, const std::optional<Monto>& percepcion014,
                       const std::optional<Monto>& deduccion006) {
        const Nodo inc = hijo(n, "Incapacidades");
        Monto suma;
        // One sum of ImporteMonetario serves both checks, so a receipt with both 014 and 006 also
        // needs them equal to each other.
        for (Nodo i : hijos(inc, "Incapacidad")) suma = suma + z(monto(i, "ImporteMonetario"));
        // Checked only when the key appears; an Incapacidades node with no 014 and no 006 is not
        // faulted here.
        if (percepcion014 && (!inc || !(suma == *percepcion014)))
            falta("NOM207", QStringLiteral("perception 014 of %1, incapacities of %2")
                                .arg(percepcion014->texto(), suma.texto()));
        if (deduccion006 && (!inc || !(suma == *deduccion006)))
            falta("NOM215", QStringLiteral("deduction 006 of %1, incapacities of %2")
                                .arg(deduccion006->texto(), suma.texto()));
    }

    // Deductions: income tax (002) apart from the others. Returns what the deductions 006
    // (incapacity) amount to, when there are any.
    std::optional<Monto> deducciones(Nodo n, const std::optional<Monto>& td) {
        const Nodo ded = hijo(n, "Deducciones");
        if (!ded != !td)
            falta("NOM158", QStringLiteral("TotalDeducciones %1 but the Deducciones node is %2")
                                .arg(muestra(td), ded ? "present" : "absent"));
        if (!ded) return std::nullopt;
        std::optional<Monto> incapacidad;
        const auto tod = monto(ded, "TotalOtrasDeducciones"),
                   tir = monto(ded, "TotalImpuestosRetenidos");
        // TotalDeducciones must equal TotalOtrasDeducciones + TotalImpuestosRetenidos: 550.5 +
        // 3000.25 = 3550.75.
        igual("NOM159", QStringLiteral("TotalDeducciones against its two parts"), td,
              z(tod) + z(tir));
        Monto impuestos, otras;
        bool hayImpuestos = false;
        for (Nodo d : hijos(ded, "Deduccion")) {
            const QString t = attr(d, "TipoDeduccion").value_or(QString());
            const Monto importe = z(monto(d, "Importe"));
            if (!(Monto{} < importe))
                falta("NOM216",
                      QStringLiteral("Deduccion %1 Importe is %2").arg(t, importe.texto()));
            // 002 goes to taxes, and every other key, 006 included, goes to the other deductions.
            if (t == QLatin1String("002")) {
                hayImpuestos = true;
                impuestos = impuestos + importe;
            } else {
                otras = otras + importe;
            }
            if (t == QLatin1String("006")) incapacidad = z(incapacidad) + importe;
        }
        // Without a 002 deduction TotalImpuestosRetenidos must be absent; with one, it must equal
        // their sum.
        if (!hayImpuestos && tir)
            falta("NOM212", QStringLiteral("TotalImpuestosRetenidos without a deduction 002"));
        if (hayImpuestos)
            igual("NOM211", QStringLiteral("TotalImpuestosRetenidos"), tir, impuestos);
        // Always compared, so an absent TotalOtrasDeducciones passes only when the other
        // deductions sum to zero.
        igual("X-OTRASDEDUCCIONES", QStringLiteral("TotalOtrasDeducciones"), tod, otras);
        return incapacidad;
    }

    void otrosPagos(Nodo n, const std::optional<Monto>& top) {
        const Nodo nodo = hijo(n, "OtrosPagos");
        if (!nodo != !top)
            falta("NOM160", QStringLiteral("TotalOtrosPagos %1 but the OtrosPagos node is %2")
                                .arg(muestra(top), nodo ? "present" : "absent"));
        Monto suma;
        QSet<QString> claves;
        // With no OtrosPagos node the loop is empty and suma stays zero.
        for (Nodo o : hijos(nodo, "OtroPago")) {
            const QString t = attr(o, "TipoOtroPago").value_or(QString());
            claves << t;
            const Monto importe = z(monto(o, "Importe"));
            suma = suma + importe;
            // Only 002 may be zero, which lets a salaried worker carry a 0.00 subsidy payment.
            if (t != QLatin1String("002") && !(Monto{} < importe))
                falta("NOM220",
                      QStringLiteral("OtroPago %1 Importe is %2").arg(t, importe.texto()));
            const Nodo subsidio = hijo(o, "SubsidioAlEmpleo");
            const Nodo compensacion = hijo(o, "CompensacionSaldosAFavor");
            // SubsidioAlEmpleo must go with 002 and only with it, except that it may also appear
            // under 007 or 008.
            if ((t == QLatin1String("002")) != bool(subsidio) &&
                !(subsidio && (t == "007" || t == "008")))
                falta("NOM219",
                      QStringLiteral("OtroPago %1 and SubsidioAlEmpleo do not go together").arg(t));
            if ((t == QLatin1String("004")) != bool(compensacion))
                falta("NOM218",
                      QStringLiteral("OtroPago %1 and CompensacionSaldosAFavor do not go together")
                          .arg(t));
            if (subsidio && t == QLatin1String("002")) {
                const Monto causado = z(monto(subsidio, "SubsidioCausado"));
                // The 002 payment may equal SubsidioCausado but not exceed it: 150 paid against
                // 200 caused passes.
                if (causado < importe)
                    falta("NOM228", QStringLiteral("OtroPago 002 of %1 exceeds SubsidioCausado %2")
                                        .arg(importe.texto(), causado.texto()));
            }
            if (compensacion &&
                z(monto(compensacion, "SaldoAFavor")) < z(monto(compensacion, "RemanenteSalFav")))
                falta("NOM222", QStringLiteral("SaldoAFavor is less than RemanenteSalFav"));
        }
        // Compared only when the node exists; a total without the node was already reported as
        // NOM160 above.
        if (nodo) igual("NOM160", QStringLiteral("TotalOtrosPagos"), top, suma);
        const bool subsidios =
            claves.contains("002") || claves.contains("007") || claves.contains("008");
        const QString regimen = attr(hijo(n, "Receptor"), "TipoRegimen").value_or(QString());
        // Regime 02 and a subsidy key (002, 007 or 008) must come together. Regime 02 without one
        // reports NOM226, and a subsidy under another regime reports NOM227.
        if ((regimen == QLatin1String("02")) != subsidios)
            falta(subsidios ? "NOM227" : "NOM226",
                  QStringLiteral("TipoRegimen %1 with the subsidy's other payment %2")
                      .arg(regimen, subsidios ? "present" : "absent"));
    }

    // The worker's node: the bank account and the seniority.
    void receptorNomina(Nodo n, const QDate& finalPago) {
        const Nodo r = hijo(n, "Receptor");
        // An employer's registration goes with contracts 01 to 08, and brings the social
        // security data with it.
        const QString contrato = attr(r, "TipoContrato").value_or(QString());
        const bool registro = attr(hijo(n, "Emisor"), "RegistroPatronal").has_value();
        // A text comparison, so only two-digit keys from "01" to "08" count as labour contracts.
        // An absent contract is empty and counts as none.
        const bool laboral = contrato >= QLatin1String("01") && contrato <= QLatin1String("08");
        if (laboral && !registro)
            falta("NOM162",
                  QStringLiteral("TipoContrato %1 without RegistroPatronal").arg(contrato));
        if (!laboral && registro)
            falta("NOM163", QStringLiteral("TipoContrato %1 with RegistroPatronal").arg(contrato));
        if (registro)
            for (const char* dato : {"NumSeguridadSocial", "FechaInicioRelLaboral", "Antigüedad",
                                     "RiesgoPuesto", "SalarioDiarioIntegrado"})
                if (!attr(r, dato))
                    falta("NOM164",
                          QStringLiteral("RegistroPatronal without the worker's %1").arg(dato));
        if (const auto cuenta = attr(r, "CuentaBancaria")) {
            const bool banco = attr(r, "Banco").has_value();
            const auto largo = cuenta->size();
            // Digits only, with a length of 10, 11, 16 or 18. Eighteen digits is a CLABE, which
            // must not carry Banco; the other lengths need Banco.
            if (!QRegularExpression(QStringLiteral("^\\d+$")).match(*cuenta).hasMatch() ||
                (largo != 10 && largo != 11 && largo != 16 && largo != 18)) {
                falta("NOM182", QStringLiteral("CuentaBancaria '%1'").arg(*cuenta));
            } else if (largo == 18) {
                if (banco) falta("NOM183", QStringLiteral("a CLABE with Banco"));
                // Each of the first 17 digits is multiplied by 3, 7 and 1 in turn, and the
                // products taken mod 10 are summed. The control digit is (10 - sum mod 10) mod 10:
                // for 002180700123456788 the sum is 42, so the 18th digit must be 8.
                static const int pesos[] = {3, 7, 1};
                int suma = 0;
                for (int i = 0; i < 17; ++i)
                    suma += (cuenta->at(i).digitValue() * pesos[i % 3]) % 10;
                if ((10 - suma % 10) % 10 != cuenta->at(17).digitValue())
                    falta("NOM184",
                          QStringLiteral("CLABE %1 has a wrong control digit").arg(*cuenta));
            } else if (!banco) {
                falta("NOM185",
                      QStringLiteral("CuentaBancaria of %1 digits without Banco").arg(largo));
            }
        }
        const auto antiguedad = attr(r, "Antigüedad");
        const QDate inicio =
            QDate::fromString(attr(r, "FechaInicioRelLaboral").value_or(QString()), Qt::ISODate);
        // The seniority check needs the attribute and both dates; if any is missing or
        // unparseable, it is skipped.
        if (!antiguedad || !inicio.isValid() || !finalPago.isValid()) return;
        const auto semanas = QRegularExpression(QStringLiteral("^P(\\d+)W$")).match(*antiguedad);
        if (semanas.hasMatch()) {
            // The weeks may not exceed the whole weeks in the span, counting both ends. From
            // 2015-06-01 to 2024-03-15 is 3210 days, and (3210 + 1) / 7 = 458, so P458W passes and
            // P459W fails.
            if (semanas.captured(1).toLongLong() > (inicio.daysTo(finalPago) + 1) / 7)
                falta("NOM174", QStringLiteral("Antigüedad %1 from %2 to %3")
                                    .arg(*antiguedad, inicio.toString(Qt::ISODate),
                                         finalPago.toString(Qt::ISODate)));
            return;
        }
        // Years, months and days elapsed, the final day counted or not.
        const auto transcurrido = [&](const QDate& fin) {
            // Counts the months between the dates, less one when adding them overshoots the end
            // day. From 2015-06-01 to 2024-03-15 that is 105 months, which gives P8Y9M14D.
            int meses = (fin.year() - inicio.year()) * 12 + fin.month() - inicio.month();
            if (inicio.addMonths(meses) > fin) --meses;
            return QStringLiteral("P%1Y%2M%3D")
                .arg(meses / 12)
                .arg(meses % 12)
                .arg(inicio.addMonths(meses).daysTo(fin));
        };
        const auto ymd = QRegularExpression(QStringLiteral("^P(?:(\\d+)Y)?(?:(\\d+)M)?(\\d+)D$"))
                             .match(*antiguedad);
        // The value read is rebuilt with every part, so omitted years or months compare as zero:
        // P9M14D becomes P0Y9M14D.
        const QString leida = ymd.hasMatch() ? QStringLiteral("P%1Y%2M%3D")
                                                   .arg(ymd.captured(1).toInt())
                                                   .arg(ymd.captured(2).toInt())
                                                   .arg(ymd.captured(3).toInt())
                                             : QString();
        // Either count is accepted, with or without the final day: for the dates above, P8Y9M14D
        // or P8Y9M15D.
        if (leida != transcurrido(finalPago) && leida != transcurrido(finalPago.addDays(1)))
            falta("NOM175", QStringLiteral("Antigüedad '%1' but %2 elapsed")
                                .arg(*antiguedad, transcurrido(finalPago)));
    }

    // Holds the parsed tree for the object's lifetime; the Nodo values passed between the checks
    // point into it.
    pugi::xml_document doc_;
    QStringList faltas_;
};

// The broken rules of a payroll CFDI file, one line each ("NOM160: ..."); empty when it passes.
inline QStringList faltas(const QString& rutaXml) { return Revision(rutaXml).faltas(); }

}  // namespace reglasnomina
