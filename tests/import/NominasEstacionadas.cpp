// The staged receipts.
#include "NominasEstacionadas.h"

#include <QStringList>

#include "platform/Decimal.h"

namespace estacionada {

using platform::Decimal;

namespace {

// A clean staged row: a salaried worker paid 15 days, every amount 0.
Fila base(const QString& serie, long long folio) {
    // Each folio gets its own worker name and employee number, since both are built from it, while
    // RFC, CURP and every other column stay the same for all rows.
    return {{"SUCURSAL", nominaprueba::kSucursal},
            {"FOLIO", folio},
            {"SERIE", serie},
            {"NOMBRE", QStringLiteral("Trabajador %1 Pérez").arg(folio)},
            {"DIRECCION", ""},
            {"COLONIA", ""},
            {"CIUDAD", ""},
            {"ESTADO", ""},
            {"DELEGACION", ""},
            {"CP", "06600"},
            {"RFC", "PEAA800101AB1"},
            {"PAIS", "MEXICO"},
            {"CORREO", ""},
            {"OBSERVACIONES", ""},
            {"MONEDA", "MXN"},
            {"TIPOCAMBIO", "1"},
            {"MOTIVODESCUENTO", ""},
            {"PARTIDA", 1},
            {"DESCRIPCION", "Pago de nómina"},
            {"CANTIDAD", 1},
            {"UNIDAD", "ACT"},
            {"TOTALCONLETRA", ""},
            {"TIPODENOMINA", "O"},
            {"SINDICALIZADO", "No"},
            {"METODOPAGO", "PPD"},
            {"LUGAREXPEDICION", "42501"},
            {"REGIMEN", "601 General de Ley Personas Morales"},
            {"USOCFDI", "G03"},
            {"NUMCTAPAG", ""},
            {"REGISTROPATRONAL", "B5510768108"},
            {"NUMEMPLEADO", QString::number(folio)},
            {"CURP", "PEAA800101MDFRNN09"},
            {"TIPOREGIMEN", "02 Sueldos"},
            {"NUMSEGURIDADSOCIAL", "12345678901"},
            {"FECHAPAGO", "2024-03-15"},
            {"FECHAINCIALPAGO", "2024-03-01"},
            {"FECHAFINALPAGO", "2024-03-15"},
            {"NUMDIASPAGADOS", "15"},
            {"DEPARTAMENTO", ""},
            {"CUENTABANCARIA", "002180700123456788"},
            {"BANCO", "002"},
            {"FECHAINCIORELLABORAL", "2015-06-01"},
            {"ANTIGUEDAD", "P458W"},
            {"PUESTO", ""},
            {"TIPOCONTRATO", "01 Contrato de trabajo por tiempo indeterminado"},
            {"TIPOJORNADA", "01 Diurna"},
            {"PERIODICIDADPAGO", "04 Quincenal"},
            {"SALARIOBASECOTAPOR", "350.5"},
            {"RIESGOPUESTO", "1"},
            {"SALARIODIARIOINTEGRADO", "365.1234"},
            {"CLAVEENTFED", "DIF"},
            {"RFCLABORA", ""},
            {"PORCENTAJETIEMPO", "0"},
            {"CURPDELPATRON", ""},
            {"RFCPATRONORIGEN", ""},
            {"ORIGENRECURSO", ""},
            {"MONTORECURSOPROPIO", "0"},
            {"UUID_DOCREL", ""},
            {"BANDERA", 1},
            {"REGISTRAR", 0}};
}

// The header totals from the receipt's amounts.
Fila totales(const char* gravado, const char* exento, const char* sueldos, const char* separacion,
             const char* otras, const char* isr, const char* otrosPagos) {
    // Sueldos and separacion are passed through as text only; they are not added into any sum, so
    // the caller must keep them consistent with the lines.
    const Decimal g = Decimal::fromText(gravado), e = Decimal::fromText(exento);
    const Decimal o = Decimal::fromText(otras), i = Decimal::fromText(isr);
    const Decimal op = Decimal::fromText(otrosPagos);
    // In case 1, gravado 4300 plus exento 300 gives percepciones 4600, and otros pagos 50 brings
    // the subtotal to 4650. Otras 0 plus isr 200 gives deducciones 200, so TOTAL is 4450. With
    // CANTIDAD 1, VALORUNITARIO and IMPORTE both equal the subtotal.
    const Decimal percepciones = g + e, deducciones = o + i, subtotal = percepciones + op;
    return {{"TOTALGRAVADOPERCEPCIONES", gravado},
            {"TOTALEXENTOPERCEPCIONES", exento},
            {"TOTALPERCEPCIONES", percepciones.toString()},
            {"TOTALDEDUCCIONES", deducciones.toString()},
            {"TOTALOTROSPAGOS", otrosPagos},
            {"TOTALSUELDOS", sueldos},
            {"TOTALSEPARACIONINDEMNIZACION", separacion},
            {"TOTALJUBILACIONPENSIONRETIRO", "0"},
            {"TOTALOTRASDEDUCCIONES", otras},
            {"TOTALIMPUESTOSRETENIDOS", isr},
            {"SUBTOTAL", subtotal.toString()},
            {"DESCUENTO", deducciones.toString()},
            {"TOTAL", (subtotal - deducciones).toString()},
            {"VALORUNITARIO", subtotal.toString()},
            {"IMPORTE", subtotal.toString()}};
}

// `a` is taken by value, so the caller's row is left untouched. Each column of `b` is applied
// through nominaprueba::pon in `b`'s order.
Fila une(Fila a, const Fila& b) {
    for (const auto& [c, v] : b) nominaprueba::pon(a, c, v);
    return a;
}

}  // namespace

// The base row is built first and `valores` is applied after it, so any column the caller names is
// set on top of the base defaults.
Fila fila(const QString& serie, long long folio, const Fila& valores) {
    return une(base(serie, folio), valores);
}

Fila valida(const QString& serie, long long folio) {
    // The remainder picks the kind: 7002 gives 0 (plain wages), 7003 gives 1 (overtime) and 7004
    // gives 2 (severance). A negative folio yields a negative remainder and falls to the default
    // case.
    switch (folio % 3) {
        case 0:
            // P001G 5000 matches both gravado and sueldos. D001 300 and D002 400 match otras and
            // isr.
            return fila(serie, folio,
                        une(totales("5000", "0", "5000", "0", "300", "400", "0"),
                            {{"P001G", "5000"}, {"D001", "300"}, {"D002", "400"}}));
        // P001G 4000 plus P019G 300 makes gravado 4300, and P019E adds 300 exento, so sueldos is
        // 4600. H2TOT 400 plus H3TOT 200 equals P019G plus P019E. D002 200 matches isr and OP002
        // 50 matches otros pagos.
        case 1:
            return fila(serie, folio,
                        une(totales("4300", "300", "4600", "0", "0", "200", "50"),
                            {{"RFC", "NUPJ800101AB1"},
                             {"CURP", "NUPJ800101HDFXXX09"},
                             {"P001G", "4000"},
                             {"P019G", "300"},
                             {"P019E", "300"},
                             {"DIASHE", 1},
                             {"HORASDOBLES", 2},
                             {"H2TOT", "400"},
                             {"DIASHETRIPLES", 1},
                             {"HORASTRIPLES", "2.5"},
                             {"H3TOT", "200"},
                             {"D002", "200"},
                             {"OP002", "50"},
                             {"SE_SCAUSADO", "80"},
                             {"UUID_DOCREL", "6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B"}}));
        // Gravado is 3000+1000+200+8000 = 12200 and exento is 500+100+2000 = 2600. Separacion is
        // P022G plus P022E, 10000, which equals SI_TPAGADO and also SI_IACUM plus SI_INOACUM.
        // Sueldos is 4800, the sum of the P001, P002 and P021 lines.
        default:
            return fila(serie, folio,
                        une(totales("12200", "2600", "4800", "10000", "250", "1500", "0"),
                            {{"P001G", "3000"},
                             {"P002G", "1000"},
                             {"P002E", "500"},
                             {"P021G", "200"},
                             {"P021E", "100"},
                             {"P022G", "8000"},
                             {"P022E", "2000"},
                             {"SI_TPAGADO", "10000"},
                             {"SI_ASERVICIO", 8},
                             {"SI_USUELDO", "9000"},
                             {"SI_IACUM", "9000"},
                             {"SI_INOACUM", "1000"},
                             {"D001", "250"},
                             {"D002", "1500"}}));
    }
}

bool inserta(platform::db::Connection& db, const Fila& f, QString* error) {
    QStringList columnas, marcas;
    platform::db::Params params;
    // Columns, placeholders and bound values are appended in the same pass, so the nth `?` always
    // lines up with the nth column. Column names go into the SQL text as they are; only the values
    // are bound.
    for (const auto& [c, v] : f) {
        columnas << c;
        marcas << QStringLiteral("?");
        params.emplace_back(v);
    }
    // An empty row would produce empty column and value lists.
    if (db.exec(QStringLiteral("INSERT INTO IMPNOMI (%1) VALUES (%2)")
                    .arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                params))
        return true;
    *error = db.lastError();
    // On failure the reason is written through `error` with no null check, so callers must pass a
    // valid pointer.
    return false;
}

}  // namespace estacionada
