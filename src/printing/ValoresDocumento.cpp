// The document's values over the receipt's rows.
#include "printing/ValoresDocumento.h"

#include <QDateTime>
#include <optional>
#include <utility>
#include <vector>

namespace printing {

namespace {

// The two overloads let every entry of the table below pass a plain or an optional attribute the
// same way: a present optional gives its text, and an absent one gives an invalid QVariant, which
// the row holds as NULL.
QVariant valor(const QString& v) { return v; }
QVariant valor(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

}  // namespace

// It builds a fixed list of column and value pairs from the document, then writes each pair into
// the rows in list order. A column the rows lack is appended, so with no rows only the column list
// grows.
void PonValoresDocumento(const cfdi::Comprobante& c, platform::report::Rows& filas) {
    const cfdi::nomina12::Nomina& n = c.complemento.nomina;
    const cfdi::nomina12::Receptor& r = n.receptor;
    // A document with no concepts reads from a default-constructed Concepto, so the concept
    // columns get that object's values instead of failing. Only the first concept is ever read.
    const cfdi::Concepto concepto =
        c.conceptos.conceptos.empty() ? cfdi::Concepto{} : c.conceptos.conceptos.front();
    // Takes a pointer to a member of Percepciones, so one lambda serves every total. For example,
    // deLasPercepciones(&P::TotalGravado) yields that node's TotalGravado through valor, plain or
    // optional. A document without the node gives NULL for all of these columns.
    const auto deLasPercepciones = [&](auto campo) -> QVariant {
        return n.percepciones ? valor((*n.percepciones).*campo) : QVariant();
    };
    // Same rule as above for the Deducciones node: without it, both deduction totals are NULL.
    const auto deLasDeducciones = [&](auto campo) -> QVariant {
        return n.deducciones ? valor((*n.deducciones).*campo) : QVariant();
    };
    using P = cfdi::nomina12::Percepciones;
    using D = cfdi::nomina12::Deducciones;
    // Column of the receipt's statement, and the document's value of the same field.
    const std::vector<std::pair<const char*, QVariant>> valores = {
        {"FECHA", QDateTime::fromString(c.Fecha, Qt::ISODate)},
        {"SUBTOTAL", valor(c.SubTotal)},
        {"DESCUENTO", valor(c.Descuento)},
        {"MONEDA", valor(c.Moneda)},
        {"TIPOCAMBIO", valor(c.TipoCambio)},
        {"TOTAL", valor(c.Total)},
        {"TIPOCOMPROBANTE", valor(c.TipoDeComprobante)},
        {"EXPORTACION", valor(c.Exportacion)},
        {"METODOPAGO", valor(c.MetodoPago)},
        {"LUGAREXPEDICION", valor(c.LugarExpedicion)},
        {"REGIMEN", valor(c.emisor.RegimenFiscal)},
        {"RFC", valor(c.receptor.Rfc)},
        {"NOMBRE", valor(c.receptor.Nombre)},
        {"CP", valor(c.receptor.DomicilioFiscalReceptor)},
        {"REGIMENFISCALRECEPTOR", valor(c.receptor.RegimenFiscalReceptor)},
        {"USOCFDI", valor(c.receptor.UsoCFDI)},
        // The one concept.
        {"CANTIDAD", valor(concepto.Cantidad)},
        {"UNIDAD", valor(concepto.ClaveUnidad)},
        {"ARTICULO", valor(concepto.ClaveProdServ)},
        {"DESCRIPCION", valor(concepto.Descripcion)},
        {"PRECIO", valor(concepto.ValorUnitario)},
        {"IMPORTE", valor(concepto.Importe)},
        {"DESCUENTOART", concepto.Descuento ? QVariant(*concepto.Descuento) : QVariant("0.00")},
        {"OBJETOIMP", valor(concepto.ObjetoImp)},
        // The payroll complement.
        {"TIPONOMINA", valor(n.TipoNomina)},
        {"FECHAPAGO", valor(n.FechaPago)},
        {"FECHAINICIALPAGO", valor(n.FechaInicialPago)},
        {"FECHAFINALPAGO", valor(n.FechaFinalPago)},
        {"NUMDIASPAGADOS", valor(n.NumDiasPagados)},
        {"TOTALPERCEPCIONES", valor(n.TotalPercepciones)},
        {"TOTALDEDUCCIONES", valor(n.TotalDeducciones)},
        {"TOTALOTROSPAGOS", valor(n.TotalOtrosPagos)},
        {"TOTALSUELDOS", deLasPercepciones(&P::TotalSueldos)},
        {"TOTALSEPARACIONINDEM", deLasPercepciones(&P::TotalSeparacionIndemnizacion)},
        {"TOTALJUBILACIONRET", deLasPercepciones(&P::TotalJubilacionPensionRetiro)},
        {"TOTALGRAVADOPERCEPCIONES", deLasPercepciones(&P::TotalGravado)},
        {"TOTALEXENTOPERCEPCIONES", deLasPercepciones(&P::TotalExento)},
        {"TOTALOTRASDEDUCCIONES", deLasDeducciones(&D::TotalOtrasDeducciones)},
        {"TOTALIMPRETENIDOS", deLasDeducciones(&D::TotalImpuestosRetenidos)},
        {"CURPEMI", valor(n.emisor.Curp)},
        {"REGISTROPATRONAL", valor(n.emisor.RegistroPatronal)},
        {"RFCPORIEMI", valor(n.emisor.RfcPatronOrigen)},
        {"CURP", valor(r.Curp)},
        {"NUMSEGURIDADSOCIAL", valor(r.NumSeguridadSocial)},
        {"FECHAINICIORELLABORAL", valor(r.FechaInicioRelLaboral)},
        {"ANTIGUEDAD", valor(r.Antiguedad)},
        {"SINDICALIZADO", valor(r.Sindicalizado)},
        {"NUMEMPLEADO", valor(r.NumEmpleado)},
        {"DEPARTAMENTO", valor(r.Departamento)},
        {"PUESTO", valor(r.Puesto)},
        {"RIESGOPUESTO", valor(r.RiesgoPuesto)},
        {"BANCO", valor(r.Banco)},
        {"CLABE", valor(r.CuentaBancaria)},
        {"SALARIOBASECOTAPOR", valor(r.SalarioBaseCotApor)},
        {"SALARIODIARIOINTEGRADO", valor(r.SalarioDiarioIntegrado)},
        {"CLAVEENTFED", valor(r.ClaveEntFed)},
        {"RFCLABORA", r.subContratacion ? QVariant(r.subContratacion->RfcLabora) : QVariant()},
        {"PORCENTAJETIEMPO",
         r.subContratacion ? QVariant(r.subContratacion->PorcentajeTiempo) : QVariant()},
    };
    // Columns missing from the rows are appended in this table's order.
    for (const auto& [columna, v] : valores) {
        const QString nombre = QString::fromLatin1(columna);
        // A negative index means the rows have no column of that name. The name is then appended
        // and its index becomes the last one.
        int i = filas.indexOf(nombre);
        if (i < 0) {
            filas.columns << nombre;
            i = static_cast<int>(filas.columns.size()) - 1;
        }
        for (QVariantList& fila : filas.rows) {
            while (fila.size() <= i) fila << QVariant();
            // The stored value is always overwritten, even by NULL, so the document's own value is
            // the one printed.
            fila[i] = v;
        }
    }
}

}  // namespace printing
