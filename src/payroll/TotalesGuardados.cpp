// Writing a saved receipt's totals as its XML states them.
#include "payroll/TotalesGuardados.h"

#include "cfdi/CargaComprobanteNomina.h"
#include "shell/IniciaProyectoImporte.h"

namespace payroll {

using platform::Decimal;

namespace {

// Absent text yields a default-constructed Decimal; present text is parsed by Decimal::fromText.
Decimal importe(const QString& texto) { return Decimal::fromText(texto); }
Decimal importe(const std::optional<QString>& texto) { return texto ? importe(*texto) : Decimal(); }

}  // namespace

// Loads the stored receipt as a CFDI, takes its totals and rewrites NOMINAS and DETNOMINA so the
// saved figures match the XML; returns an empty string on success and a message otherwise.
QString AsientaTotalesDelXml(platform::db::Connection& cn, const QString& serie, long long folio) {
    QString error;
    // The receiver is checked before sealing; a saved draft's figures do not depend on it.
    const auto documento = cfdi::CargaComprobanteNomina(cn, serie, folio, &error, false);
    if (!documento)
        return QStringLiteral("No se pudieron calcular los totales del recibo: ") + error;
    const cfdi::Comprobante& c = *documento;
    const cfdi::nomina12::Nomina& n = c.complemento.nomina;
    Decimal gravado, exento, sueldos, separacion, jubilacion, otras, impuestos;
    // Without a perceptions or deductions node, the matching totals stay default-constructed.
    if (n.percepciones) {
        gravado = importe(n.percepciones->TotalGravado);
        exento = importe(n.percepciones->TotalExento);
        sueldos = importe(n.percepciones->TotalSueldos);
        separacion = importe(n.percepciones->TotalSeparacionIndemnizacion);
        jubilacion = importe(n.percepciones->TotalJubilacionPensionRetiro);
    }
    if (n.deducciones) {
        otras = importe(n.deducciones->TotalOtrasDeducciones);
        impuestos = importe(n.deducciones->TotalImpuestosRetenidos);
    }
    const Decimal total = importe(c.Total), subtotal = importe(c.SubTotal);
    // The words of the currencies the printed receipt words; another keeps what it was given.
    QString palabra;
    if (c.Moneda == QLatin1String("MXN"))
        palabra = QStringLiteral("PESOS");
    else if (c.Moneda == QLatin1String("USD"))
        palabra = QStringLiteral("DOLARES");
    else if (c.Moneda == QLatin1String("EUR"))
        palabra = QStringLiteral("EUROS");
    // Checked before any UPDATE, so a total that cannot be worded leaves the stored rows
    // untouched.
    if (!palabra.isEmpty() && !IniciaProyecto::ImporteExpresable(total))
        return QStringLiteral("El total %1 no se puede expresar con letra").arg(c.Total);
    // The three updates run in order and || stops at the first failure; IMPORTERETISR gets the
    // same value as TOTALIMPRETENIDOS, and the concept's PRECIO and IMPORTE both get the subtotal.
    if (!cn.exec(
            QStringLiteral("UPDATE NOMINAS SET TOTAL = ?, SUBTOTAL = ?, DESCUENTO = ?, "
                           "TOTALGRAVADOPERCEPCIONES = ?, TOTALEXENTOPERCEPCIONES = ?, "
                           "TOTALPERCEPCIONES = ?, TOTALDEDUCCIONES = ?, TOTALOTROSPAGOS = ?, "
                           "TOTALSUELDOS = ?, TOTALSEPARACIONINDEM = ?, TOTALJUBILACIONRET = ?, "
                           "TOTALOTRASDEDUCCIONES = ?, TOTALIMPRETENIDOS = ?, IMPORTERETISR = ? "
                           "WHERE SERIE = ? AND FOLIO = ?"),
            {total, subtotal, importe(c.Descuento), gravado, exento, importe(n.TotalPercepciones),
             importe(n.TotalDeducciones), importe(n.TotalOtrosPagos), sueldos, separacion,
             jubilacion, otras, impuestos, impuestos, serie, folio}) ||
        (!palabra.isEmpty() &&
         !cn.exec(
             QStringLiteral("UPDATE NOMINAS SET TOTALCONLETRA = ? WHERE SERIE = ? AND FOLIO = ?"),
             {IniciaProyecto::ImporteConLetra(total, palabra), serie, folio})) ||
        !cn.exec(QStringLiteral(
                     "UPDATE DETNOMINA SET PRECIO = ?, IMPORTE = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {subtotal, subtotal, serie, folio}))
        return QStringLiteral("No se pudieron guardar los totales del recibo: ") + cn.lastError();
    return {};
}

}  // namespace payroll
