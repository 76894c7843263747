// Reading a worker's last receipt back into a capture state.
#include "payroll/UltimoRecibo.h"

namespace payroll {

namespace {

// The detail tables read for a receipt, in this order. Each one becomes a key of `detalles`, even
// when it has no rows. COMP_RELACIONADOS is the only one ordered without PARTIDA.
const char* const kDetalles[] = {"DETNOMINAPERCEPCIONES",
                                 "DETNOMINADEDUCCIONES",
                                 "DETNOMINAINCAPACIDAD",
                                 "DETNOMINAHORASEXTRA",
                                 "DETNOMINAACCIONESOTITULOS",
                                 "DETNOMINAPERCEPCIONESJUBILACION",
                                 "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
                                 "DETNOMINAPERCEPCIONESOTROSPAGOS",
                                 "DETNOMINASUBSIDIOALEMPLEO",
                                 "DETNOMINACOMPENSACIONES",
                                 "COMP_RELACIONADOS"};

// Copies every column of the cursor's current row. Names are upper-cased so that lookups with
// upper-case names match whatever case the database reports.
FilaGuardada fila(const platform::db::Cursor& c) {
    FilaGuardada f;
    for (int i = 0; i < c.columnCount(); ++i) f.emplace_back(c.columnName(i).toUpper(), c.value(i));
    return f;
}

// A NULL or absent column gives a null QVariant. Its `toString` is empty, so the result is empty
// text.
QString texto(const FilaGuardada& f, const char* columna) {
    return ValorDe(f, QLatin1String(columna)).toString().trimmed();
}

// Parses the column's text form with `Decimal::fromText`, whatever type the database returned for
// it.
Decimal numero(const FilaGuardada& f, const char* columna) {
    return Decimal::fromText(ValorDe(f, QLatin1String(columna)).toString());
}

// Keeps only the integer part of the parsed number, so a stored "3.00" gives 3.
long long entero(const FilaGuardada& f, const char* columna) {
    return numero(f, columna).integerPart();
}

// The id of the line the stored PARTIDAPADRE names; 0 (the row waits for a line of its key)
// when there is none.
template <class Linea>
int idDeLinea(const FilaGuardada& f, const std::vector<Linea>& lineas) {
    // PARTIDAPADRE is a 1-based position among the lines already loaded. With three perceptions, 2
    // gives `lineas[1].id`. A value of 0, a negative value, or one past the end gives 0.
    const QVariant padre = ValorDe(f, QStringLiteral("PARTIDAPADRE"));
    // A NULL is checked before parsing, so it gives 0 without going through `fromText`.
    if (padre.isNull()) return 0;
    const long long n = Decimal::fromText(padre.toString()).integerPart();
    return n >= 1 && n <= (long long)lineas.size() ? lineas[size_t(n - 1)].id : 0;
}

}  // namespace

// Linear search that returns the first column with an exactly equal name. Callers must pass upper
// case to match `fila`. A missing column returns an invalid QVariant, which reads as null.
QVariant ValorDe(const FilaGuardada& fila, const QString& columna) {
    for (const auto& [nombre, valor] : fila)
        if (nombre == columna) return valor;
    return {};
}

std::optional<ReciboGuardado> LeeUltimoRecibo(platform::db::Connection& cn, const QString& rfc,
                                              QString* error) {
    // Default state is folio 0 with no detail tables. It is returned as-is when the worker has no
    // receipt.
    ReciboGuardado r;
    // The numeric cast makes folio "10" sort above "9", which text order would not. The series is
    // not filtered, so the highest folio of any series wins.
    auto c = cn.query(
        QStringLiteral(
            "SELECT * FROM NOMINAS WHERE RFC = ? ORDER BY CAST(FOLIO AS INTEGER) DESC LIMIT 1"),
        {rfc});
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    // No row is not an error: the empty receipt is returned rather than nullopt.
    if (!c.next()) return r;
    r.encabezado = fila(c);
    r.serie = ValorDe(r.encabezado, QStringLiteral("SERIE")).toString();
    r.folio = ValorDe(r.encabezado, QStringLiteral("FOLIO")).toLongLong();
    for (const char* tabla : kDetalles) {
        // The table name comes from the fixed list above.
        const QString orden = QLatin1String(tabla) == QLatin1String("COMP_RELACIONADOS")
                                  ? QStringLiteral("ROWID")
                                  : QStringLiteral("COALESCE(PARTIDA, 0), ROWID");
        // Only the table name and ORDER BY text are spliced into the SQL. Series and folio are
        // bound parameters.
        auto d =
            cn.query(QStringLiteral("SELECT * FROM %1 WHERE SERIE = ? AND FOLIO = ? ORDER BY %2")
                         .arg(QLatin1String(tabla), orden),
                     {r.serie, r.folio});
        // A failure in any table discards everything read so far and reports that table's error.
        if (!d.ok()) {
            if (error) *error = d.error();
            return std::nullopt;
        }
        // `operator[]` creates the entry before the loop, so a table with no rows still appears
        // with an empty list.
        auto& filas = r.detalles[QLatin1String(tabla)];
        while (d.next()) filas.push_back(fila(d));
    }
    return r;
}

// Order matters. Perceptions are loaded before actions/titles, and other payments before subsidies
// and compensations, because `idDeLinea` resolves parents only against lines already added.
void CapturaDeRecibo(const ReciboGuardado& recibo, CapturaNomina& captura) {
    captura.Limpia();
    // Tables missing from the map yield a static empty list, so the returned reference stays valid
    // after the lambda returns.
    auto filas = [&](const char* tabla) -> const std::vector<FilaGuardada>& {
        static const std::vector<FilaGuardada> ninguna;
        const auto it = recibo.detalles.find(QLatin1String(tabla));
        return it == recibo.detalles.end() ? ninguna : it->second;
    };
    for (const auto& f : filas("DETNOMINAPERCEPCIONES")) {
        // The numeric type argument is 0 and is then replaced by the stored TIPO text, so the type
        // keeps the exact text that was saved.
        PartidaPercepcion p =
            CapturaNomina::NuevaPercepcion(0, texto(f, "CLAVE"), texto(f, "CONCEPTO"),
                                           numero(f, "IMPORTEGRAVADO"), numero(f, "IMPORTEEXENTO"));
        p.TIPO = texto(f, "TIPO");
        captura.AgregaPercepcion(p);
    }
    for (const auto& f : filas("DETNOMINADEDUCCIONES")) {
        PartidaDeduccion d = CapturaNomina::NuevaDeduccion(
            0, texto(f, "CLAVE"), texto(f, "CONCEPTO"), numero(f, "IMPORTEGRAVADO"));
        d.TIPO = texto(f, "TIPO");
        // `NuevaDeduccion` takes only the taxed amount, so the exempt amount is set on the line
        // afterwards.
        d.IMPORTEEXENTO = numero(f, "IMPORTEEXENTO");
        captura.AgregaDeduccion(d);
    }
    for (const auto& f : filas("DETNOMINAINCAPACIDAD"))
        captura.AgregaIncapacidad(
            {entero(f, "DIASINCAPACIDAD"), texto(f, "TIPOINCAPACIDAD"), numero(f, "DESCUENTO")});
    for (const auto& f : filas("DETNOMINAHORASEXTRA")) {
        PartidaHorasExtra h;
        h.DIAS = entero(f, "DIAS");
        h.TIPOHORAS = texto(f, "TIPOHORAS");
        h.HORASEXTRA = entero(f, "HORASEXTRA");
        h.IMPORTEPAGADO = numero(f, "IMPORTEPAGADO");
        // The stored parent stands; none is 0, as the grid shows it.
        h.PARTIDAPADRE = int(entero(f, "PARTIDAPADRE"));
        // Overtime rows go straight into the array, not through an Agrega method.
        captura.ArregloHorasExtra.push_back(h);
    }
    for (const auto& f : filas("DETNOMINAACCIONESOTITULOS")) {
        PartidaAccionTitulo a;
        // Each action/title gets a fresh id from the capture. Its parent is then looked up among
        // the perceptions loaded above.
        a.id = captura.NuevoIdAccion();
        a.VALORMERCADO = numero(f, "VALORMERCADO");
        a.PRECIOALOTORGARSE = numero(f, "PRECIOALOTORGARSE");
        a.idPadre = idDeLinea(f, captura.ArregloPercepciones);
        captura.ArregloAccionesTitulos.push_back(a);
    }
    for (const auto& f : filas("DETNOMINAPERCEPCIONESOTROSPAGOS")) {
        PartidaOtroPago o = CapturaNomina::NuevoOtroPago(0, texto(f, "CLAVE"), texto(f, "CONCEPTO"),
                                                         numero(f, "IMPORTE"));
        o.TIPOOTROPAGO = texto(f, "TIPOOTROPAGO");
        captura.AgregaOtroPago(o);
        // The total adds each amount rounded to 2 decimals. For example, 12.344 and 0.501
        // contribute 12.34 and 0.50, for 12.84.
        captura.TotOtrPagos += o.IMPORTE.rounded(2);
    }
    for (const auto& f : filas("DETNOMINASUBSIDIOALEMPLEO")) {
        PartidaSubsidio s;
        s.TIPOOTROPAGO = texto(f, "TIPOOTROPAGO");
        s.SUBSIDIOCAUSADO = numero(f, "SUBSIDIOCAUSADO");
        // Subsidy and compensation parents are positions among the other payments loaded above.
        s.idPadre = idDeLinea(f, captura.ArregloOtrosPagos);
        captura.ArregloSubsidioCausado.push_back(s);
    }
    for (const auto& f : filas("DETNOMINACOMPENSACIONES")) {
        PartidaCompensacion c;
        c.TIPOOTROPAGO = texto(f, "TIPOOTROPAGO");
        c.SALDOAFAVOR = numero(f, "SALDOAFAVOR");
        // ANIO is only assigned when stored non-NULL; otherwise the line keeps its default year.
        if (!ValorDe(f, QStringLiteral("ANIO")).isNull()) c.ANIO = entero(f, "ANIO");
        c.REMANENTESALFAV = numero(f, "REMANENTESALFAV");
        c.idPadre = idDeLinea(f, captura.ArregloOtrosPagos);
        captura.ArregloCompensaciones.push_back(c);
    }
    // A link to a line of another key, or none stored, is dropped; such rows go by order.
    captura.LigaPendientes();
    // Related UUIDs are taken only when the header flag is 1. Otherwise the COMP_RELACIONADOS rows
    // read earlier are ignored.
    if (ValorDe(recibo.encabezado, QStringLiteral("COMP_RELACIONADOS")).toInt() == 1)
        for (const auto& f : filas("COMP_RELACIONADOS"))
            captura.Relacionados.push_back(ValorDe(f, QStringLiteral("UUID")).toString());
}

}  // namespace payroll
