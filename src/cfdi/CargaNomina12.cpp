// Reading a saved receipt's rows into the payroll complement's nodes.
#include "cfdi/CargaNomina12.h"

#include <functional>
#include <map>

#include "cfdi/CfdiValores.h"
#include "cfdi/TotalesNomina.h"

namespace cfdi {

namespace db = platform::db;
using platform::Decimal;

namespace {

using Fila = const db::Cursor&;

// Only an amount strictly above zero is written, with two decimals; zero or a negative amount
// leaves the attribute out.
std::optional<QString> siPositivo(const Decimal& valor) {
    if (valor > Decimal()) return values::amount(valor, values::kTwoDecimals);
    return std::nullopt;
}

// Whether the attribute appears depends on the raw text after trimming, while `valor` produces
// what is written. `valor` runs only when that text is not blank, so "  " gives nullopt without
// formatting anything.
std::optional<QString> siNoVacio(const QString& texto, const std::function<QString()>& valor) {
    if (texto.trimmed().isEmpty()) return std::nullopt;
    return valor();
}

// The column formatted as an amount with two decimals.
QString dos(Fila f, const char* columna) {
    return values::amount(f.decimal(columna), values::kTwoDecimals);
}

// The column's text passed through values::cleaned.
QString limpio(Fila f, const char* columna) { return values::cleaned(f.text(columna)); }

// The receipt's rows of one detail table, by series and folio, in ascending PARTIDA.
class LectorDetalle {
public:
    // Holds the connection by reference, so the connection must outlive the reader. `error` may be
    // null, in which case a failed read only returns false.
    LectorDetalle(db::Connection& db, const QString& serie, long long folio, QString* error)
        : db_(db), serie_(serie), folio_(folio), error_(error) {}

    // `columnas`: those the reading takes, so that no other is fetched.
    bool cada(const char* tabla, const char* columnas, const std::function<void(Fila)>& lee) {
        // The table and column names are placed into the statement text, while serie and folio are
        // bound. Each call runs its own query.
        auto c = db_.query(QStringLiteral("SELECT %1 FROM %2 WHERE SERIE = ? AND FOLIO = ? "
                                          "ORDER BY PARTIDA")
                               .arg(QLatin1String(columnas), QLatin1String(tabla)),
                           {serie_, folio_});
        // On failure, `lee` is never called and the message names the table.
        if (!c.ok()) {
            if (error_)
                *error_ =
                    QStringLiteral("No se pudo leer %1: %2").arg(QLatin1String(tabla), c.error());
            return false;
        }
        while (c.next()) lee(c);
        return true;
    }

    // Child rows keyed by the PARTIDA of the row they belong to, each list in PARTIDA order.
    template <class Nodo>
    bool hijos(const char* tabla, const char* columnas, std::multimap<long long, Nodo>& destino,
               const std::function<Nodo(Fila)>& lee) {
        // `columnas` must include PARTIDAPADRE. A multimap keeps equal keys in insertion order, so
        // the children of one line stay in PARTIDA order.
        return cada(tabla, columnas, [&](Fila f) {
            destino.emplace(f.integer(QStringLiteral("PARTIDAPADRE")), lee(f));
        });
    }

private:
    // The connection is held by reference and is not owned.
    db::Connection& db_;
    QString serie_;
    long long folio_;
    QString* error_;
};

// Copies every child of `partida` in stored order; a line without children gets an empty vector.
template <class Nodo>
std::vector<Nodo> deLaPartida(const std::multimap<long long, Nodo>& hijos, long long partida) {
    std::vector<Nodo> r;
    const auto [desde, hasta] = hijos.equal_range(partida);
    for (auto it = desde; it != hasta; ++it) r.push_back(it->second);
    return r;
}

// The schema allows one shares, subsidy or compensation node per line: the first row stands.
template <class Nodo>
std::optional<Nodo> primeroDeLaPartida(const std::multimap<long long, Nodo>& hijos,
                                       long long partida) {
    // A line with no child rows gets nullopt, so the node is left out.
    const auto it = hijos.find(partida);
    if (it == hijos.end()) return std::nullopt;
    return it->second;
}

// The CURP is checked against the trimmed company RFC, so a 12-character RFC never states it. The
// registration number is written only under a labour relation.
nomina12::Emisor emisor(Fila n, const QString& rfcEmpresa, bool relacionLaboral) {
    nomina12::Emisor e;
    // Only a natural person (13-character RFC) states the employer's CURP.
    if (rfcEmpresa.trimmed().size() == 13)
        e.Curp = siNoVacio(n.text("CURPEMI"), [&] { return limpio(n, "CURPEMI"); });
    if (relacionLaboral)
        e.RegistroPatronal =
            siNoVacio(n.text("REGISTROPATRONAL"), [&] { return limpio(n, "REGISTROPATRONAL"); });
    e.RfcPatronOrigen = siNoVacio(n.text("RFCPORIEMI"), [&] { return limpio(n, "RFCPORIEMI"); });
    const QString origen = limpio(n, "ORIRECEMI");
    // The SNCF entity appears only when the cleaned origin is not empty. The own-resource amount
    // is set only when the origin is "IM".
    if (!origen.isEmpty()) {
        nomina12::EntidadSNCF entidad;
        entidad.OrigenRecurso = origen;
        if (origen == QLatin1String("IM"))
            entidad.MontoRecursoPropio = values::plainNumber(n.decimal("MOREPREMI"));
        e.entidadSNCF = entidad;
    }
    return e;
}

// Curp, TipoContrato, TipoRegimen, NumEmpleado, PeriodicidadPago and ClaveEntFed are always set.
// The rest appear only when their column is not blank and their condition holds.
nomina12::Receptor receptor(Fila n, bool relacionLaboral) {
    nomina12::Receptor r;
    // With `escribe` false, the attribute is left out whatever the column holds.
    auto opcional = [&](const char* columna, bool escribe = true) -> std::optional<QString> {
        if (!escribe) return std::nullopt;
        return siNoVacio(n.text(columna), [&] { return limpio(n, columna); });
    };
    auto salario = [&](const char* columna, bool escribe) -> std::optional<QString> {
        if (!escribe) return std::nullopt;
        return siNoVacio(n.text(columna),
                         [&] { return values::amount(n.decimal(columna), values::kTwoDecimals); });
    };
    r.Curp = limpio(n, "CURP");
    r.NumSeguridadSocial = opcional("NUMSEGURIDADSOCIAL", relacionLaboral);
    if (relacionLaboral)
        r.FechaInicioRelLaboral = siNoVacio(n.text("FECHAINICIORELLABORAL"), [&] {
            return values::date(n.text("FECHAINICIORELLABORAL"));
        });
    r.Antiguedad = opcional("ANTIGUEDAD", relacionLaboral);
    r.TipoContrato = values::key(n.text("TIPOCONTRATO"));
    r.Sindicalizado = opcional("SINDICALIZADO");
    r.TipoJornada =
        siNoVacio(n.text("TIPOJORNADA"), [&] { return values::key(n.text("TIPOJORNADA")); });
    r.TipoRegimen = values::key(n.text("TIPOREGIMEN"));
    r.NumEmpleado = limpio(n, "NUMEMPLEADO");
    r.Departamento = opcional("DEPARTAMENTO");
    r.Puesto = opcional("PUESTO");
    r.RiesgoPuesto = opcional("RIESGOPUESTO", relacionLaboral);
    r.PeriodicidadPago = values::key(n.text("PERIODICIDADPAGO"));
    // A CLABE (18) names its bank itself; an account (10, 11) or a card (16) needs the bank.
    const auto largoCuenta = n.text("CLABE").trimmed().size();
    // Worked cases by trimmed length: 16 writes both bank and account, 18 writes only the account,
    // and 12 writes neither.
    const bool cuentaConBanco = largoCuenta == 10 || largoCuenta == 11 || largoCuenta == 16;
    r.Banco = opcional("BANCO", cuentaConBanco);
    r.CuentaBancaria = opcional("CLABE", cuentaConBanco || largoCuenta == 18);
    r.SalarioBaseCotApor = salario("SALARIOBASECOTAPOR", true);
    r.SalarioDiarioIntegrado = salario("SALARIODIARIOINTEGRADO", relacionLaboral);
    r.ClaveEntFed = limpio(n, "CLAVEENTFED");
    // Subcontracting appears only when RFCLABORA is not blank. Its time percentage is written with
    // two to three decimals.
    if (!n.text("RFCLABORA").trimmed().isEmpty())
        r.subContratacion = nomina12::SubContratacion{
            limpio(n, "RFCLABORA"),
            values::amount(n.decimal("PORCENTAJETIEMPO"), values::kTwoToThreeDecimals)};
    return r;
}

}  // namespace

// `n` must be positioned on the receipt's row. Header fields are read first, then each detail
// table in turn; once `leido` turns false, the short-circuit skips every later read.
std::optional<nomina12::Nomina> CargaNomina12(db::Connection& db, const db::Cursor& n,
                                              const QString& serie, long long folio,
                                              const QString& rfcEmpresa, QString* error) {
    nomina12::Nomina nomina;
    nomina.TipoNomina = limpio(n, "TIPONOMINA");
    nomina.FechaPago = values::date(n.text("FECHAPAGO"));
    nomina.FechaInicialPago = values::date(n.text("FECHAINICIALPAGO"));
    nomina.FechaFinalPago = values::date(n.text("FECHAFINALPAGO"));
    nomina.NumDiasPagados = values::amount(n.decimal("NUMDIASPAGADOS"), values::kThreeDecimals);

    const QString contrato = values::key(n.text("TIPOCONTRATO"));
    // Any of the keys 09, 10 or 99 turns `relacionLaboral` off, which leaves out the issuer's and
    // receiver's labour-only fields.
    const bool relacionLaboral = contrato != QLatin1String("09") &&
                                 contrato != QLatin1String("10") && contrato != QLatin1String("99");
    nomina.emisor = emisor(n, rfcEmpresa, relacionLaboral);
    nomina.receptor = receptor(n, relacionLaboral);

    LectorDetalle lector(db, serie, folio, error);
    // The receipt's row may tell which detail tables hold rows of it (HAY_ columns, as
    // CargaReciboNomina reads them); a table it does not tell of is read.
    const auto tiene = [&](const char* marca) {
        // A missing column, as with the NOMINAS.* row that CargaComprobante33 passes, counts as
        // "has rows".
        const int i = n.indexOf(marca);
        return i < 0 || n.integer(i) != 0;
    };

    // Perceptions: the SAT ties overtime to type 019 and shares to type 045.
    nomina12::Percepciones percepciones;
    // Parallel to `percepciones.percepciones`: entry i holds line i's PARTIDA, which is the key
    // its child rows are filed under.
    std::vector<long long> partidasPercepciones;
    bool leido =
        !tiene("HAY_PERCEPCIONES") ||
        lector.cada(
            "DETNOMINAPERCEPCIONES",
            "TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO, IMPORTEEXENTO, PARTIDA", [&](Fila f) {
                percepciones.percepciones.push_back(nomina12::Percepcion{limpio(f, "TIPO"),
                                                                         limpio(f, "CLAVE"),
                                                                         limpio(f, "CONCEPTO"),
                                                                         dos(f, "IMPORTEGRAVADO"),
                                                                         dos(f, "IMPORTEEXENTO"),
                                                                         {},
                                                                         {}});
                partidasPercepciones.push_back(f.integer("PARTIDA"));
            });
    // Shares and overtime rows are read only for a receipt with a line they may belong to.
    const auto conTipo = [](const auto& lineas, auto tipo, const char* clave) {
        for (const auto& l : lineas)
            if (l.*tipo == QLatin1String(clave)) return true;
        return false;
    };
    std::multimap<long long, nomina12::AccionesOTitulos> acciones;
    std::multimap<long long, nomina12::HorasExtra> horas;
    leido = leido &&
            (!conTipo(percepciones.percepciones, &nomina12::Percepcion::TipoPercepcion, "045") ||
             lector.hijos<nomina12::AccionesOTitulos>(
                 "DETNOMINAACCIONESOTITULOS", "PARTIDAPADRE, VALORMERCADO, PRECIOALOTORGARSE",
                 acciones, [](Fila f) {
                     return nomina12::AccionesOTitulos{
                         values::amount(f.decimal("VALORMERCADO"), values::kSixDecimals),
                         values::amount(f.decimal("PRECIOALOTORGARSE"), values::kSixDecimals)};
                 }));
    leido = leido &&
            (!conTipo(percepciones.percepciones, &nomina12::Percepcion::TipoPercepcion, "019") ||
             lector.hijos<nomina12::HorasExtra>(
                 "DETNOMINAHORASEXTRA", "PARTIDAPADRE, DIAS, TIPOHORAS, HORASEXTRA, IMPORTEPAGADO",
                 horas, [](Fila f) {
                     return nomina12::HorasExtra{
                         values::plainNumber(f.decimal("DIAS")), limpio(f, "TIPOHORAS"),
                         values::plainNumber(f.decimal("HORASEXTRA")), dos(f, "IMPORTEPAGADO")};
                 }));
    // Children are attached only to lines of the matching type, so a share or overtime row under
    // another line is never written.
    for (size_t i = 0; i < percepciones.percepciones.size(); ++i) {
        nomina12::Percepcion& p = percepciones.percepciones[i];
        if (p.TipoPercepcion == QLatin1String("045"))
            p.accionesOTitulos = primeroDeLaPartida(acciones, partidasPercepciones[i]);
        if (p.TipoPercepcion == QLatin1String("019"))
            p.horasExtra = deLaPartida(horas, partidasPercepciones[i]);
    }
    leido = leido &&
            (!tiene("HAY_JUBILACION") ||
             lector.cada("DETNOMINAPERCEPCIONESJUBILACION",
                         "TOTALUNAEXHIBICION, TOTALPARCIALIDAD, MONTODIARIO, "
                         "INGRESOACUMULABLE, INGRESONOACUMULABLE",
                         [&](Fila f) {
                             if (percepciones.jubilacionPensionRetiro)
                                 return;  // the first row stands
                             percepciones.jubilacionPensionRetiro =
                                 nomina12::JubilacionPensionRetiro{
                                     siPositivo(f.decimal("TOTALUNAEXHIBICION")),
                                     siPositivo(f.decimal("TOTALPARCIALIDAD")),
                                     siPositivo(f.decimal("MONTODIARIO")),
                                     dos(f, "INGRESOACUMULABLE"), dos(f, "INGRESONOACUMULABLE")};
                         }));
    leido = leido &&
            (!tiene("HAY_SEPARACION") ||
             lector.cada(
                 "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
                 "TOTALPAGADO, NUMANIOSSERVICIO, ULTIMOSUELDOMENSORD, "
                 "INGRESOACUMULABLE, INGRESONOACUMULABLE",
                 [&](Fila f) {
                     if (percepciones.separacionIndemnizacion) return;
                     percepciones.separacionIndemnizacion = nomina12::SeparacionIndemnizacion{
                         dos(f, "TOTALPAGADO"), values::plainNumber(f.decimal("NUMANIOSSERVICIO")),
                         dos(f, "ULTIMOSUELDOMENSORD"), dos(f, "INGRESOACUMULABLE"),
                         dos(f, "INGRESONOACUMULABLE")};
                 }));
    // The node is set only when there is at least one perception line. Retirement or severance
    // rows read without such a line are then lost, and CargaComprobante33 refuses that case.
    if (!percepciones.percepciones.empty()) nomina.percepciones = percepciones;

    nomina12::Deducciones deducciones;
    leido =
        leido &&
        (!tiene("HAY_DEDUCCIONES") ||
         lector.cada("DETNOMINADEDUCCIONES", "TIPO, CLAVE, CONCEPTO, IMPORTEGRAVADO", [&](Fila f) {
             deducciones.deducciones.push_back(
                 nomina12::Deduccion{limpio(f, "TIPO"), limpio(f, "CLAVE"), limpio(f, "CONCEPTO"),
                                     dos(f, "IMPORTEGRAVADO")});
         }));
    // The deductions node is left out when the table has no rows for the receipt.
    if (!deducciones.deducciones.empty()) nomina.deducciones = deducciones;

    // Other payments: the SAT ties the subsidy to type 002 and the compensation to type 004.
    nomina12::OtrosPagos otros;
    // Parallel to `otros.otrosPagos`, holding each payment's PARTIDA for matching its subsidy or
    // compensation row.
    std::vector<long long> partidasOtros;
    leido = leido && (!tiene("HAY_OTROSPAGOS") ||
                      lector.cada("DETNOMINAPERCEPCIONESOTROSPAGOS",
                                  "TIPOOTROPAGO, CLAVE, CONCEPTO, IMPORTE, PARTIDA", [&](Fila f) {
                                      otros.otrosPagos.push_back(
                                          nomina12::OtroPago{limpio(f, "TIPOOTROPAGO"),
                                                             limpio(f, "CLAVE"),
                                                             limpio(f, "CONCEPTO"),
                                                             dos(f, "IMPORTE"),
                                                             {},
                                                             {}});
                                      partidasOtros.push_back(f.integer("PARTIDA"));
                                  }));
    std::multimap<long long, nomina12::SubsidioAlEmpleo> subsidios;
    std::multimap<long long, nomina12::CompensacionSaldosAFavor> compensaciones;
    leido = leido &&
            (!conTipo(otros.otrosPagos, &nomina12::OtroPago::TipoOtroPago, "002") ||
             lector.hijos<nomina12::SubsidioAlEmpleo>(
                 "DETNOMINASUBSIDIOALEMPLEO", "PARTIDAPADRE, SUBSIDIOCAUSADO", subsidios,
                 [](Fila f) { return nomina12::SubsidioAlEmpleo{dos(f, "SUBSIDIOCAUSADO")}; }));
    leido =
        leido && (!conTipo(otros.otrosPagos, &nomina12::OtroPago::TipoOtroPago, "004") ||
                  lector.hijos<nomina12::CompensacionSaldosAFavor>(
                      "DETNOMINACOMPENSACIONES", "PARTIDAPADRE, SALDOAFAVOR, ANIO, REMANENTESALFAV",
                      compensaciones, [](Fila f) {
                          return nomina12::CompensacionSaldosAFavor{
                              dos(f, "SALDOAFAVOR"), values::plainNumber(f.decimal("ANIO")),
                              dos(f, "REMANENTESALFAV")};
                      }));
    // A subsidy attaches only to a type 002 payment and a compensation only to a type 004 payment;
    // child rows under any other type are ignored.
    for (size_t i = 0; i < otros.otrosPagos.size(); ++i) {
        nomina12::OtroPago& o = otros.otrosPagos[i];
        if (o.TipoOtroPago == QLatin1String("002"))
            o.subsidioAlEmpleo = primeroDeLaPartida(subsidios, partidasOtros[i]);
        if (o.TipoOtroPago == QLatin1String("004"))
            o.compensacionSaldosAFavor = primeroDeLaPartida(compensaciones, partidasOtros[i]);
    }
    // The node is set only with at least one payment, which CargaComprobante33 relies on when it
    // takes `front()`.
    if (!otros.otrosPagos.empty()) nomina.otrosPagos = otros;

    nomina12::Incapacidades incapacidades;
    leido = leido &&
            (!tiene("HAY_INCAPACIDADES") ||
             lector.cada("DETNOMINAINCAPACIDAD", "DIASINCAPACIDAD, TIPOINCAPACIDAD, DESCUENTO",
                         [&](Fila f) {
                             incapacidades.incapacidades.push_back(nomina12::Incapacidad{
                                 values::plainNumber(f.decimal("DIASINCAPACIDAD")),
                                 values::text(f.text("TIPOINCAPACIDAD")), dos(f, "DESCUENTO")});
                         }));
    if (!incapacidades.incapacidades.empty()) nomina.incapacidades = incapacidades;

    // Any failed read ends the load with nullopt; LectorDetalle has already stored the failing
    // table's message.
    if (!leido) return std::nullopt;
    // The stored totals were added before the lines were rounded: each total is the sum of the
    // lines as written. Wage earners state their other payments even when there are none.
    SumaTotalesNomina(nomina, values::key(n.text("TIPOREGIMEN")) == QLatin1String("02"));
    return nomina;
}

// Returns the message for the first payment whose cleaned key is empty, naming its type, its
// concept and series+folio. It returns an empty string when there is no such payment or no node.
QString MotivoOtroPagoSinClave(const nomina12::Nomina& nomina, const QString& serie,
                               long long folio) {
    if (!nomina.otrosPagos) return {};
    for (const nomina12::OtroPago& o : nomina.otrosPagos->otrosPagos)
        if (o.Clave.isEmpty())
            return QStringLiteral(
                       "El otro pago %1 (\"%2\") del recibo %3%4 no tiene clave; "
                       "captúrela antes de generar el recibo.")
                .arg(o.TipoOtroPago, o.Concepto, serie)
                .arg(folio);
    return {};
}

}  // namespace cfdi
