// The capture state: classification, totals, linked rows on removal and modification, and the
// remembered keys read from the lines.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "cfdi/CfdiValores.h"
#include "payroll/CapturaNomina.h"

using payroll::CapturaNomina;
using payroll::Decimal;

namespace {

// Parses decimal text into a Decimal so that every amount and expectation in these tests is
// compared as an exact decimal value, not as a float.
Decimal d(const char* t) { return Decimal::fromText(QString::fromLatin1(t)); }

// The numeric type is the key trimmed and parsed, so " 039" gives 39. The key text itself goes in
// untrimmed, which lets the capture's own trimming be tested. The return value of AgregaPercepcion
// is used later as the line's id, for example by ModificaPercepcion and IndicePercepcion. The
// exempt amount defaults to zero.
int percepcion(CapturaNomina& c, const char* clave, const char* gravado, const char* exento = "0") {
    return c.AgregaPercepcion(CapturaNomina::NuevaPercepcion(
        QString::fromLatin1(clave).trimmed().toLongLong(), QString::fromLatin1(clave),
        QStringLiteral("Concepto"), d(gravado), d(exento)));
}

// Days, type and hours are fixed and only the paid amount varies, because the capture links the
// row to a 019 line by that amount. Returns the refusal, or nothing when the row was added.
std::optional<payroll::Rechazo> horas(CapturaNomina& c, const char* importe) {
    payroll::PartidaHorasExtra h;
    h.DIAS = 1;
    h.TIPOHORAS = QStringLiteral("01");
    h.HORASEXTRA = 2;
    h.IMPORTEPAGADO = d(importe);
    return c.AgregaHorasExtra(h);
}

std::vector<int> padres(const CapturaNomina& c) {
    std::vector<int> r;
    for (const auto& h : c.ArregloHorasExtra) r.push_back(h.PARTIDAPADRE.value_or(0));
    return r;
}

// Acts like the shares dialog. It keeps the current rows as the "before" list, appends one row per
// value with a fresh id from NuevoIdAccion and a price of 1, then hands both lists to
// AplicaAcciones so the capture can tell which rows are new.
void acciones(CapturaNomina& c, std::initializer_list<const char*> valores) {
    std::vector<payroll::PartidaAccionTitulo> nuevas = c.ArregloAccionesTitulos;
    const auto antes = nuevas;
    for (const char* v : valores) {
        payroll::PartidaAccionTitulo a;
        a.id = c.NuevoIdAccion();
        a.VALORMERCADO = d(v);
        a.PRECIOALOTORGARSE = d("1");
        nuevas.push_back(a);
    }
    c.AplicaAcciones(antes, nuevas);
}

// Returns the market values in row order, so a test can see which share rows survived a change.
std::vector<QString> valoresAcciones(const CapturaNomina& c) {
    std::vector<QString> r;
    for (const auto& a : c.ArregloAccionesTitulos) r.push_back(a.VALORMERCADO.toString());
    return r;
}

}  // namespace

// Gravado 100 plus exento 50 makes 150, and the whole 150 must land in exactly one bucket chosen
// by the trimmed key. 045, 019 and 001 go to wages, 022, 023 and 025 to separation, and 039 and
// 044 to retirement. Padded keys such as "022 " and " 039" classify like their trimmed form, and
// CLAVE is stored trimmed.
TEST(CapturaNomina, ClasificaCadaPercepcionYDeduccionPorSuClaveRecortada) {
    struct Caso {
        const char* clave;
        const char* sueldos;
        const char* separacion;
        const char* jubilacion;
    };
    const Caso casos[] = {
        {"045", "150", "0", "0"}, {"019", "150", "0", "0"},  {"001", "150", "0", "0"},
        {"022", "0", "150", "0"}, {"022 ", "0", "150", "0"}, {"023", "0", "150", "0"},
        {"025", "0", "150", "0"}, {" 039", "0", "0", "150"}, {"044", "0", "0", "150"}};
    for (const Caso& caso : casos) {
        const auto p = CapturaNomina::NuevaPercepcion(1, QString::fromLatin1(caso.clave),
                                                      QStringLiteral("x"), d("100"), d("50"));
        EXPECT_EQ(p.TOTALSUELDOS, d(caso.sueldos)) << caso.clave;
        EXPECT_EQ(p.TOTALSEPARACIONINDEMNIZACION, d(caso.separacion)) << caso.clave;
        EXPECT_EQ(p.TOTALJUBILACIONPENSIONRETIRO, d(caso.jubilacion)) << caso.clave;
        EXPECT_EQ(p.CLAVE, QString::fromLatin1(caso.clave).trimmed());
    }
    // Only a key that trims to exactly "002" counts as taxes withheld. "0020" is not shortened to
    // 002, so it and "001" fall into other deductions.
    const std::tuple<const char*, const char*, const char*> deducciones[] = {
        {"002", "0", "350"}, {" 002", "0", "350"}, {"001", "350", "0"}, {"0020", "350", "0"}};
    for (const auto& [clave, otras, impuestos] : deducciones) {
        const auto ded = CapturaNomina::NuevaDeduccion(2, QString::fromLatin1(clave),
                                                       QStringLiteral("x"), d("350"));
        EXPECT_EQ(ded.TOTALOTRASDEDUCCIONES, d(otras)) << clave;
        EXPECT_EQ(ded.TOTALIMPUESTOSRETENIDOS, d(impuestos)) << clave;
    }
}

// The bucket totals keep full precision: wages are 100.1234 + 200 + 0.005 = 300.1284. The grid
// totals round to two places: gravado 1600.1234 becomes 1600.12 and exento 0.005 becomes 0.01.
TEST(CapturaNomina, TotalesGuardanCadaDecimalYLosDelGridDosDecimales) {
    CapturaNomina c;
    percepcion(c, "001", "100.1234");
    percepcion(c, "045", "200", "0.005");
    percepcion(c, "022", "1000");
    percepcion(c, "044", "300");
    c.AgregaDeduccion(
        CapturaNomina::NuevaDeduccion(2, QStringLiteral("002"), QStringLiteral("ISR"), d("50.5")));
    c.AgregaDeduccion(
        CapturaNomina::NuevaDeduccion(4, QStringLiteral("004"), QStringLiteral("Otra"), d("10")));
    EXPECT_EQ(c.TotSueld(), d("300.1284"));
    EXPECT_EQ(c.TotSepIndem(), d("1000"));
    EXPECT_EQ(c.TotJubPenRet(), d("300"));
    EXPECT_EQ(c.TotalGravadoPercepciones(), d("1600.12"));
    EXPECT_EQ(c.TotalExentoPercepciones(), d("0.01"));
    EXPECT_EQ(c.TotImpRetenidos(), d("50.5"));
    EXPECT_EQ(c.TotOtDeducciones(), d("10"));
    // The amount to pay comes from the unrounded buckets, not the grid totals: 300.1284 + 1000 +
    // 300 − 50.5 − 10 = 1539.6284.
    EXPECT_EQ(c.TotalAPagar(), d("1539.6284"));
    // Grid amounts get a dollar sign, comma thousands and two decimals. A negative amount gets a
    // leading space with the minus before the sign.
    EXPECT_EQ(payroll::FormatoImporteGrid(d("1234.5")), QStringLiteral("$1,234.50"));
    EXPECT_EQ(payroll::FormatoImporteGrid(d("-1234.5")), QStringLiteral(" -$1,234.50"));
    EXPECT_EQ(payroll::FormatoImporteGrid(d("0")), QStringLiteral("$0.00"));
    // Type numbers are zero-padded to three digits, and a four-digit number is kept whole.
    EXPECT_EQ(payroll::FormatoTipo(0), QStringLiteral("000"));
    EXPECT_EQ(payroll::FormatoTipo(1000), QStringLiteral("1000"));
}

TEST(CapturaNomina, HorasExtraSeLiganALaPrimera019LibreDeSuImporteYSiguenASuPercepcion) {
    CapturaNomina c;
    percepcion(c, "001", "500");
    percepcion(c, "019", "100", "50");
    percepcion(c, "001", "20");
    percepcion(c, "019", "200");
    EXPECT_FALSE(horas(c, "150"));
    EXPECT_FALSE(horas(c, "200"));
    EXPECT_EQ(padres(c), (std::vector<int>{2, 4}));
    // No 019 line of that amount, or every one already has its row: refused, nothing added.
    for (const char* importe : {"999", "150", "60"}) {
        // 999 matches no 019 line, 150 matches a line that already has its row, and 60 matches
        // nothing. Each refusal points at the overtime amount box.
        const auto rechazo = horas(c, importe);
        ASSERT_TRUE(rechazo) << importe;
        EXPECT_TRUE(rechazo->mensaje.contains("percepción 019")) << rechazo->mensaje.toStdString();
        EXPECT_EQ(rechazo->caja, QStringLiteral("TDBImportePagadoHorasExtras"));
    }
    EXPECT_EQ(padres(c), (std::vector<int>{2, 4}));
    // Empty, because every row's parent is an existing 019 line.
    EXPECT_TRUE(c.HorasExtraSinPercepcion().empty());
    // Removing a line above renumbers every parent below it, without matching amounts.
    c.BorraPercepcion(0);
    EXPECT_EQ(padres(c), (std::vector<int>{1, 3}));
    // Removing a 019 line takes only its own rows.
    c.BorraPercepcion(0);
    EXPECT_EQ(padres(c), (std::vector<int>{2}));
    // Modifying a 019 line into another key removes its rows and renumbers nothing.
    percepcion(c, "019", "7");
    EXPECT_FALSE(horas(c, "7"));
    EXPECT_EQ(padres(c), (std::vector<int>{2, 3}));
    const int id = c.ArregloPercepciones[1].id;
    c.ModificaPercepcion(id, CapturaNomina::NuevaPercepcion(1, QStringLiteral("001"),
                                                            QStringLiteral("x"), d("200"), d("0")));
    EXPECT_EQ(padres(c), (std::vector<int>{3}));
    // An 014 line names no incapacity row: none goes with it.
    percepcion(c, "014", "10");
    c.AgregaIncapacidad({3, QStringLiteral("02"), d("10")});
    c.BorraPercepcion(c.partidaPercepciones() - 1);
    EXPECT_EQ(c.partidaIncapacidad(), 1);
}

// Two 019 lines of equal amount each take one row, the first free one first. A third row of the
// same amount is refused.
TEST(CapturaNomina, UnaPartidaDivididaSonDos019ConUnaFilaCadaUna) {
    CapturaNomina c;
    percepcion(c, "019", "100");
    percepcion(c, "019", "100");
    EXPECT_FALSE(horas(c, "100"));
    EXPECT_FALSE(horas(c, "100"));
    EXPECT_EQ(padres(c), (std::vector<int>{1, 2}));
    EXPECT_TRUE(horas(c, "100"));
    // A row whose line is no 019 (a receipt reloaded from before rows were refused) is named.
    payroll::PartidaHorasExtra suelta;
    suelta.IMPORTEPAGADO = d("60");
    c.ArregloHorasExtra.push_back(suelta);
    suelta.PARTIDAPADRE = 5;
    c.ArregloHorasExtra.push_back(suelta);
    EXPECT_EQ(c.HorasExtraSinPercepcion(), (std::vector<int>{3, 4}));
}

TEST(CapturaNomina, LaAccionDeUna045EsLaDeSuPosicionEntreLas045) {
    struct Caso {
        const char* nombre;
        const char* segundoGravado;
        bool borrar;  // remove the line; otherwise change its key
        int linea;    // 0 first 045, 1 second
        std::vector<QString> quedan;
    };
    const Caso casos[] = {
        {"borrar la segunda de importes distintos", "300", true, 1, {QStringLiteral("10")}},
        {"borrar la segunda de importes iguales", "100", true, 1, {QStringLiteral("10")}},
        {"borrar la primera de importes iguales", "100", true, 0, {QStringLiteral("20")}},
        {"cambiar la clave de la segunda", "100", false, 1, {QStringLiteral("10")}},
        {"cambiar la clave de la primera", "300", false, 0, {QStringLiteral("20")}},
    };
    for (const Caso& caso : casos) {
        CapturaNomina c;
        percepcion(c, "001", "1");
        percepcion(c, "045", "100");
        percepcion(c, "045", caso.segundoGravado);
        acciones(c, {"10", "20"});
        const int indice = 1 + caso.linea;
        // Index 1 is the first 045 and index 2 the second, so the rank among equal keys is 1 or 2.
        EXPECT_EQ(c.PosicionEntreIguales(indice), caso.linea + 1) << caso.nombre;
        payroll::EfectoPercepcion e;
        if (caso.borrar) {
            e = c.BorraPercepcion(indice);
        } else {
            // ModificaPercepcion returns an optional effect. It is expected to be present here
            // because the id belongs to an existing line.
            e = *c.ModificaPercepcion(
                c.ArregloPercepciones[size_t(indice)].id,
                CapturaNomina::NuevaPercepcion(1, QStringLiteral("001"), QStringLiteral("x"),
                                               d("1"), d("0")));
        }
        EXPECT_EQ(e.accionesBorradas, 1) << caso.nombre;
        EXPECT_EQ(valoresAcciones(c), caso.quedan) << caso.nombre;
    }
}

// Each val* accessor answers with the key of a line currently present. An empty capture gives an
// empty string.
TEST(CapturaNomina, LasClavesRecordadasSalenDeLasLineas) {
    CapturaNomina c;
    EXPECT_EQ(c.valhrs(), QString());
    const int horasExtra = percepcion(c, "019", "1");
    const int indem = percepcion(c, "022", "1");
    percepcion(c, "014", "1");
    percepcion(c, "044", "1");
    EXPECT_EQ(c.valhrs(), QStringLiteral("019"));
    EXPECT_EQ(c.valindem(), QStringLiteral("022"));
    EXPECT_EQ(c.valinca(), QStringLiteral("014"));
    EXPECT_EQ(c.valjubila(), QStringLiteral("044"));
    // 022 -> 023 still asks for the severance data, and the boxes are cleared.
    auto e = c.ModificaPercepcion(
        indem, CapturaNomina::NuevaPercepcion(23, QStringLiteral("023"), QStringLiteral("x"),
                                              d("1"), d("0")));
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->limpiaIndemnizacion);
    EXPECT_EQ(c.valindem(), QStringLiteral("023"));
    // Keeping the key keeps the data, with its notice.
    e = c.ModificaPercepcion(
        horasExtra, CapturaNomina::NuevaPercepcion(19, QStringLiteral("019"), QStringLiteral("x"),
                                                   d("2"), d("0")));
    // The notice appears only when the key stays the same, and it tells the operator to update the
    // amount.
    EXPECT_EQ(e->aviso, QStringLiteral("Cambio realizado, proceda a cambiar el importe"));
    // A line changed into 019 asks for overtime; removed, it asks no more.
    c.ModificaPercepcion(
        horasExtra, CapturaNomina::NuevaPercepcion(1, QStringLiteral("001"), QStringLiteral("x"),
                                                   d("2"), d("0")));
    EXPECT_EQ(c.valhrs(), QString());
    c.ModificaPercepcion(
        horasExtra, CapturaNomina::NuevaPercepcion(19, QStringLiteral("019"), QStringLiteral("x"),
                                                   d("2"), d("0")));
    EXPECT_EQ(c.valhrs(), QStringLiteral("019"));
    // IndicePercepcion turns the id kept since the line was added into the current index, because
    // the line's position may have changed.
    c.BorraPercepcion(c.IndicePercepcion(horasExtra));
    EXPECT_EQ(c.valhrs(), QString());
    // Other payments give the subsidy and compensation keys.
    c.ArregloOtrosPagos.push_back(
        {0, QStringLiteral("002"), QStringLiteral(" 002"), QStringLiteral("x"), d("1")});
    EXPECT_EQ(c.valorSub(), QStringLiteral("002"));
    EXPECT_EQ(c.valorCSF(), QString());
    // A line removed meanwhile cannot be modified.
    EXPECT_FALSE(c.ModificaPercepcion(
        horasExtra, CapturaNomina::NuevaPercepcion(1, QStringLiteral("001"), QStringLiteral("x"),
                                                   d("1"), d("0"))));
}

namespace {

// Adds an other payment whose type is the parsed key, and returns the new line's id.
int otroPago(CapturaNomina& c, const char* clave, const char* importe) {
    return c.AgregaOtroPago(CapturaNomina::NuevoOtroPago(QString::fromLatin1(clave).toLongLong(),
                                                         QString::fromLatin1(clave),
                                                         QStringLiteral("x"), d(importe)));
}

// Returns the first 30 characters of a refusal, or an empty string when accepted, so the tables
// only need to hold the start of each message.
QString mensaje(const std::optional<payroll::Rechazo>& r) {
    return r ? r->mensaje.left(30) : QString();
}

}  // namespace

// The key is the first word after any leading spaces. Text with no space is returned whole, an
// empty text gives an empty key, and later digits such as "94" never count.
TEST(CapturaNomina, LaClaveDeUnTextoDeCatalogoEsLaDeSuPrimeraPalabra) {
    const std::pair<const char*, const char*> casos[] = {
        {"02 Sueldos", "02"},
        {"02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)", "02"},
        {"10 Jubilación, pensión, retiro.", "10"},
        {"  01 Contrato de trabajo por tiempo indeterminado", "01"},
        {"1 Clase I", "1"},
        {"Sueldos", "Sueldos"},
        {"", ""},
    };
    for (const auto& [texto, clave] : casos)
        EXPECT_EQ(cfdi::values::key(QString::fromUtf8(texto)).toStdString(), clave) << texto;
}

// Under regime 02, an existing 007 blocks adding a 002 and an existing 002 blocks adding an 008.
// Regime 09 refuses 002 but accepts 001. With a subsidy row of 1000 captured and no 002 line yet,
// a new 002 of 1000 passes and one of 1000.01 is refused. The regime is read only through its key,
// so the long catalogue wording behaves like "02 Sueldos".
TEST(CapturaNomina, ReglasDeOtrosPagosPorRegimenYClaves) {
    const QString sueldos = QStringLiteral("02 Sueldos");
    struct Caso {
        QString regimen;
        std::vector<const char*> existentes;
        const char* clave;
        const char* importe;
        const char* subsidio;  // last subsidy row, "" for none
        const char* mensaje;   // start of the refusal, "" when accepted
    };
    const Caso casos[] = {
        {sueldos, {"007"}, "002", "1", "", "No se puede agregar una Clave 002, cuando"},
        {sueldos, {"002"}, "008", "1", "", "No se puede agregar una Clave 007 O 008"},
        {sueldos, {"001"}, "002", "0", "", ""},
        {QStringLiteral("09 Asimilados"),
         {},
         "002",
         "1",
         "",
         "No se puede agregar una Clave 002, 007 o 008"},
        {QStringLiteral("09 Asimilados"), {}, "001", "1", "", ""},
        {sueldos, {}, "002", "1000", "1000", ""},
        {sueldos, {}, "002", "1000.01", "1000", "El Importe de la Clave 002 debe ser"},
        {sueldos, {}, "004", "5", "", ""},
        // The regime as the SAT's catalogue words it, digits of its own included.
        {QStringLiteral(
             "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)"),
         {"007"},
         "002",
         "1",
         "",
         "No se puede agregar una Clave 002, cuando"},
        {QStringLiteral(
             "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de LISR)"),
         {"001"},
         "002",
         "0",
         "",
         ""},
    };
    for (const Caso& caso : casos) {
        CapturaNomina c;
        // Each existing line gets an amount of 1. The subsidy row is captured only when the table
        // gives one, and its days box is left empty.
        for (const char* k : caso.existentes) otroPago(c, k, "1");
        if (*caso.subsidio) c.AgregaSubsidio(d(caso.subsidio), std::nullopt);
        const auto p = CapturaNomina::NuevoOtroPago(1, QString::fromLatin1(caso.clave),
                                                    QStringLiteral("x"), d(caso.importe));
        EXPECT_EQ(
            c.ReglasOtroPago(caso.regimen, p).value_or(QString()).left(int(strlen(caso.mensaje))),
            QString::fromUtf8(caso.mensaje))
            << caso.clave << " " << caso.importe;
    }
    // The line being modified is left out: the only 002 may become 007.
    CapturaNomina c;
    const int id = otroPago(c, "002", "1");
    const auto a007 =
        CapturaNomina::NuevoOtroPago(7, QStringLiteral("007"), QStringLiteral("x"), d("1"));
    // Passing the line's id leaves that line out of the checks, so the only 002 may become 007.
    // Checked as a new line, the same 007 is refused because a 002 exists.
    EXPECT_FALSE(c.ReglasOtroPago(sueldos, a007, id));
    EXPECT_TRUE(c.ReglasOtroPago(sueldos, a007));
}

// The subsidy ceiling depends on the days box. At 31 days 407.02 passes and 407.03 is refused; at
// 32 days 428.48 passes and 428.49 is refused. With an empty days box no ceiling applies, so 5000
// passes, but an empty subsidy is always refused.
TEST(CapturaNomina, LimitesDelSubsidioYAniosDeLaCompensacion) {
    struct Subsidio {
        const char* dias;  // "" for an empty box
        const char* subsidio;
        const char* mensaje;
    };
    const Subsidio subsidios[] = {
        {"31", "407.02", ""}, {"31", "407.03", "El valor del atributo Subsidio"},
        {"32", "428.48", ""}, {"32", "428.49", "El valor del atributo Subsidio"},
        {"", "5000", ""},     {"", "", "Debes indicar el Subsidio Caus"},
        {"15", "0", ""},
    };
    for (const Subsidio& s : subsidios) {
        CapturaNomina c;
        auto caja = [](const char* t) { return *t ? std::optional<Decimal>(d(t)) : std::nullopt; };
        EXPECT_EQ(mensaje(c.AgregaSubsidio(caja(s.subsidio), caja(s.dias))),
                  QString::fromUtf8(s.mensaje))
            << s.dias << " " << s.subsidio;
        // A row is added only when the subsidy is accepted.
        EXPECT_EQ(c.partidaSubCausado(), *s.mensaje ? 0 : 1);
    }
    // The subsidy is compared with its own 002 line of 300: 250 falls below it and is refused,
    // while 300 is accepted. The 001 line of 500 plays no part.
    CapturaNomina lineas;
    otroPago(lineas, "001", "500");
    otroPago(lineas, "002", "300");
    EXPECT_EQ(mensaje(lineas.AgregaSubsidio(d("250"), std::nullopt)),
              QStringLiteral("El Importe del Subsidio Causad"));
    EXPECT_EQ(mensaje(lineas.AgregaSubsidio(d("300"), std::nullopt)), QString());

    // A year box of −1 or empty, a remanent of 0, or an empty balance is each refused on its own
    // box. A remanent of 100 equals a balance of 100 and passes, but it exceeds a balance of 90
    // and is refused. For a June payment, 2023 is refused while 2022, 2024 and 2015 pass. For a
    // December payment, 2023 passes and 2024 is refused.
    struct Compensacion {
        QDate pago;
        std::optional<long long> anio;
        const char* saldo;
        const char* remanente;
        const char* mensaje;
        const char* caja;
    };
    const QDate junio(2023, 6, 15), diciembre(2023, 12, 15);
    const Compensacion compensaciones[] = {
        {junio, 2023, "100", "50", "El Valor del Año no es igual a", ""},
        {junio, 2022, "100", "50", "", ""},
        {junio, 2024, "100", "50", "", ""},
        {diciembre, 2023, "100", "50", "", ""},
        {diciembre, 2024, "100", "50", "El Valor del Año no es igual a", ""},
        {junio, 2015, "100", "50", "", ""},
        {junio, -1, "100", "50", "Debes indicar el Año", "TDBAnio"},
        {junio, std::nullopt, "100", "50", "Debes indicar el Año", "TDBAnio"},
        {junio, 2022, "100", "0", "Debes indicar un Remanente Sal", "TDBRemSalFav"},
        {junio, 2022, "", "50", "Debes indicar el Saldo a Favor", "TDBSalFav"},
        {junio, 2022, "100", "100", "", ""},
        {junio, 2022, "90", "100", "El Saldo a Favor que se indica", "TDBSalFav"},
    };
    for (const Compensacion& k : compensaciones) {
        CapturaNomina c;
        auto caja = [](const char* t) { return *t ? std::optional<Decimal>(d(t)) : std::nullopt; };
        const auto r = c.AgregaCompensacion(caja(k.saldo), k.anio, caja(k.remanente), k.pago);
        EXPECT_EQ(mensaje(r), QString::fromUtf8(k.mensaje))
            << k.anio.value_or(0) << " " << k.pago.month();
        EXPECT_EQ(r ? r->caja : QString(), QLatin1String(k.caja));
        // The compensation row exists only when nothing was refused.
        EXPECT_EQ(c.partidaCSF(), r ? 0 : 1);
    }
}

TEST(CapturaNomina, SubsidioYCompensacionSonDeLaLineaEnSuPosicion) {
    auto subsidios = [](const CapturaNomina& c) {
        std::vector<QString> r;
        for (const auto& s : c.ArregloSubsidioCausado) r.push_back(s.SUBSIDIOCAUSADO.toString());
        return r;
    };
    struct Caso {
        const char* nombre;
        std::function<void(CapturaNomina&, int, int)> cambia;  // with the ids of both 002 lines
        std::vector<QString> quedan;
        QString valorSub;
    };
    const Caso casos[] = {
        {"borrar la segunda de igual importe",
         [](CapturaNomina& c, int, int b) { c.BorraOtroPago(c.IndiceOtroPago(b)); },
         {QStringLiteral("100")},
         QStringLiteral("002")},
        {"borrar la primera",
         [](CapturaNomina& c, int a, int) { c.BorraOtroPago(c.IndiceOtroPago(a)); },
         {QStringLiteral("200")},
         QStringLiteral("002")},
        {"cambiar clave e importe de la primera",
         [](CapturaNomina& c, int a, int) {
             c.ModificaOtroPago(a, CapturaNomina::NuevoOtroPago(1, QStringLiteral("001"),
                                                                QStringLiteral("x"), d("70")));
         },
         {QStringLiteral("200")},
         QStringLiteral("002")},
        {"borrar ambas",
         [](CapturaNomina& c, int a, int b) {
             c.BorraOtroPago(c.IndiceOtroPago(a));
             c.BorraOtroPago(c.IndiceOtroPago(b));
         },
         {},
         QString()},
    };
    for (const Caso& caso : casos) {
        CapturaNomina c;
        otroPago(c, "001", "5");
        const int a = otroPago(c, "002", "50");
        otroPago(c, "004", "9");
        const int b = otroPago(c, "002", "50");
        c.AgregaSubsidio(d("100"), std::nullopt);
        c.AgregaSubsidio(d("200"), std::nullopt);
        // Year 2015 with a June payment, a balance of 10 and a remanent of 5 passes, as the limits
        // test shows, so the 004 line owns this row.
        c.AgregaCompensacion(d("10"), 2015, d("5"), QDate(2023, 6, 15));
        caso.cambia(c, a, b);
        EXPECT_EQ(subsidios(c), caso.quedan) << caso.nombre;
        EXPECT_EQ(c.valorSub(), caso.valorSub) << caso.nombre;
        EXPECT_EQ(c.partidaCSF(), 1) << caso.nombre;
        EXPECT_EQ(c.valorCSF(), QStringLiteral("004"));
    }
    // Keeping the key keeps the row, with its notice; a line changed into 002 asks for a subsidy.
    CapturaNomina c;
    // Keeping the key 004 keeps its compensation and returns the notice. Moving the line to 002
    // drops the compensation, so valorCSF empties while valorSub reports 002.
    const int id = otroPago(c, "004", "9");
    c.AgregaCompensacion(d("10"), 2015, d("5"), QDate(2023, 6, 15));
    EXPECT_EQ(c.ModificaOtroPago(id, CapturaNomina::NuevoOtroPago(4, QStringLiteral("004"),
                                                                  QStringLiteral("x"), d("8"))),
              QStringLiteral("Cambio realizado, proceda a cambiar el importe"));
    EXPECT_EQ(c.partidaCSF(), 1);
    c.ModificaOtroPago(
        id, CapturaNomina::NuevoOtroPago(2, QStringLiteral("002"), QStringLiteral("x"), d("8")));
    EXPECT_EQ(c.partidaCSF(), 0);
    EXPECT_EQ(c.valorSub(), QStringLiteral("002"));
    EXPECT_EQ(c.valorCSF(), QString());
}

namespace {

// What each line of `clave` owns, as "concept:value" ("concept:-" for a line without its row).
QString ligadas(const CapturaNomina& c, const QString& clave) {
    QStringList r;
    // For 045, AccionDe gives the index of the line's share row, or a negative value when the line
    // has none.
    if (clave == QLatin1String("045")) {
        for (const auto& p : c.ArregloPercepciones) {
            if (p.CLAVE.trimmed() != clave) continue;
            const int f = c.AccionDe(p.id);
            r << p.CONCEPTO + ":" +
                     (f < 0 ? QStringLiteral("-")
                            : c.ArregloAccionesTitulos[size_t(f)].VALORMERCADO.toString());
        }
        return r.join(' ');
    }
    for (const auto& o : c.ArregloOtrosPagos) {
        if (o.CLAVE.trimmed() != clave) continue;
        // Key 002 looks up the subsidy and any other key looks up the compensation, so callers
        // pass only 002 or 004. The result reads like "B:100 E:200".
        const int f = clave == QLatin1String("002") ? c.SubsidioDe(o.id) : c.CompensacionDe(o.id);
        QString valor = QStringLiteral("-");
        if (f >= 0)
            valor = clave == QLatin1String("002")
                        ? c.ArregloSubsidioCausado[size_t(f)].SUBSIDIOCAUSADO.toString()
                        : c.ArregloCompensaciones[size_t(f)].SALDOAFAVOR.toString();
        r << o.CONCEPTO + ":" + valor;
    }
    return r.join(' ');
}

// The concept is the line's letter, so ligadas and the RevisaLigadas messages name each line by
// that letter.
payroll::PartidaOtroPago pago(const char* clave, const char* concepto, const char* importe) {
    return CapturaNomina::NuevoOtroPago(QString::fromLatin1(clave).toLongLong(),
                                        QString::fromLatin1(clave), QString::fromLatin1(concepto),
                                        d(importe));
}

// Every perception here is 100 gravado and 0 exento, with its type parsed from the key.
payroll::PartidaPercepcion linea(const char* clave, const char* concepto) {
    return CapturaNomina::NuevaPercepcion(QString::fromLatin1(clave).toLongLong(),
                                          QString::fromLatin1(clave), QString::fromLatin1(concepto),
                                          d("100"), d("0"));
}

// The dialog's copy of the share rows with one more row of market value `valor`, less `sin`.
std::vector<payroll::PartidaAccionTitulo> conAccion(CapturaNomina& c, const char* valor,
                                                    int sin = -1) {
    // Drops the row at index `sin` when one is given, which is how a line replaces its share row,
    // then appends the new row with a fresh id.
    auto copia = c.ArregloAccionesTitulos;
    if (sin >= 0) copia.erase(copia.begin() + sin);
    payroll::PartidaAccionTitulo a;
    a.id = c.NuevoIdAccion();
    a.VALORMERCADO = d(valor);
    a.PRECIOALOTORGARSE = d("1");
    copia.push_back(a);
    return copia;
}

}  // namespace

// Each subsidy, compensation and share row stays with the line it was captured for through
// adds, changes and removals around it, and Generar's check names the line left without one.
TEST(CapturaNomina, CadaFilaLigadaSigueASuLineaNoASuPosicion) {
    // Other payments A 001, B 002, C 004, D 001, E 002, F 004 and perceptions P 001, Q 045,
    // R 001, S 045, captured as an operator does: the lines first, then their rows.
    struct Ids {
        // Maps each line letter to the id returned when the line was added.
        std::map<char, int> l;
    };
    struct Caso {
        const char* nombre;
        std::function<void(CapturaNomina&, Ids&)> cambia;
        const char* subsidios;
        const char* compensaciones;
        const char* acciones;
        const char* falta;  // start of Generar's refusal, "" when none
    };
    // The baseline links: subsidies 100 and 200 belong to B and E, compensations 10 and 20 to C
    // and F, and shares 10 and 20 to Q and S.
    const char* kSub = "B:100 E:200";
    const char* kComp = "C:10 F:20";
    const char* kAcc = "Q:10 S:20";
    // Rewrites the other payment with the given letter under a new key. The amount defaults to 10,
    // and the change must be accepted.
    auto modifica = [](char n, const char* clave, const char* importe = "10") {
        return [=](CapturaNomina& c, Ids& ids) {
            const QByteArray concepto(1, n);
            ASSERT_TRUE(c.ModificaOtroPago(ids.l[n], pago(clave, concepto.constData(), importe)));
        };
    };
    auto cambiaPercepcion = [](char n, const char* clave) {
        return [=](CapturaNomina& c, Ids& ids) {
            const QByteArray concepto(1, n);
            ASSERT_TRUE(c.ModificaPercepcion(ids.l[n], linea(clave, concepto.constData())));
        };
    };
    // Letters from P onward are perceptions and the rest are other payments. Each id is turned
    // back into its current index before the removal.
    auto borra = [](char n) {
        return [=](CapturaNomina& c, Ids& ids) {
            if (n >= 'P')
                c.BorraPercepcion(c.IndicePercepcion(ids.l[n]));
            else
                c.BorraOtroPago(c.IndiceOtroPago(ids.l[n]));
        };
    };
    // In every case, rows already linked stay with their lines. A line that gains a key where the
    // others already own their rows is left without one, shown as "-". RevisaLigadas then names it
    // by its 1-based position, key and letter. When C turns from 004 into 002, it loses its
    // compensation and gains no subsidy.
    const Caso casos[] = {
        {"sin cambios", [](CapturaNomina&, Ids&) {}, kSub, kComp, kAcc, ""},
        {"una línea anterior se vuelve 002", modifica('A', "002"), "A:- B:100 E:200", kComp, kAcc,
         "La línea 1 de Otros Pagos (clave 002, «A») no tiene su propio Subsidio Causado"},
        {"una línea intermedia se vuelve 002", modifica('D', "002"), "B:100 D:- E:200", kComp, kAcc,
         "La línea 4 de Otros Pagos (clave 002, «D»)"},
        {"una línea anterior se vuelve 004", modifica('A', "004"), kSub, "A:- C:10 F:20", kAcc,
         "La línea 1 de Otros Pagos (clave 004, «A») no tiene su propia Compensación"},
        {"la primera 004 se vuelve 002", modifica('C', "002"), "B:100 C:- E:200", "F:20", kAcc,
         "La línea 3 de Otros Pagos (clave 002, «C»)"},
        {"una percepción anterior se vuelve 045", cambiaPercepcion('P', "045"), kSub, kComp,
         "P:- Q:10 S:20", "La percepción 1 (clave 045, «P») no tiene su propia fila de Acciones"},
        {"una percepción intermedia se vuelve 045", cambiaPercepcion('R', "045"), kSub, kComp,
         "Q:10 R:- S:20", "La percepción 3 (clave 045, «R»)"},
        {"la primera 002 deja de serlo", modifica('B', "001"), "E:200", kComp, kAcc, ""},
        {"la primera 004 deja de serlo", modifica('C', "001"), kSub, "F:20", kAcc, ""},
        {"la primera 045 deja de serlo", cambiaPercepcion('Q', "001"), kSub, kComp, "S:20", ""},
        {"la primera 002 cambia su importe", modifica('B', "002", "40"), kSub, kComp, kAcc, ""},
        {"borrar una línea anterior", borra('A'), kSub, kComp, kAcc, ""},
        {"borrar una percepción anterior", borra('P'), kSub, kComp, kAcc, ""},
        {"borrar la primera 002", borra('B'), "E:200", kComp, kAcc, ""},
        {"borrar la primera 004", borra('C'), kSub, "F:20", kAcc, ""},
        {"borrar la primera 045", borra('Q'), kSub, kComp, "S:20", ""},
        {"una 002 nueva al final",
         [](CapturaNomina& c, Ids&) { c.AgregaOtroPago(pago("002", "G", "1")); }, "B:100 E:200 G:-",
         kComp, kAcc, "La línea 7 de Otros Pagos (clave 002, «G»)"},
        {"el subsidio de la primera se borra y se captura otra vez",
         [](CapturaNomina& c, Ids&) {
             // This removes B's subsidy. The next subsidy captured goes to B, the 002 line that is
             // now without a row.
             c.BorraSubsidio(0);
             ASSERT_FALSE(c.AgregaSubsidio(d("150"), std::nullopt));
         },
         "B:150 E:200", kComp, kAcc, ""},
        {"la línea que se vuelve 002 recibe el subsidio que se captura después",
         [&](CapturaNomina& c, Ids& ids) {
             // Once D becomes 002, it is the only 002 line without a subsidy, so the 300 captured
             // next goes to D even though D sits between B and E.
             modifica('D', "002")(c, ids);
             ASSERT_FALSE(c.AgregaSubsidio(d("300"), std::nullopt));
         },
         "B:100 D:300 E:200", kComp, kAcc, ""},
        {"un subsidio capturado antes de su línea espera por ella",
         [](CapturaNomina& c, Ids&) {
             // No 002 line is free, yet the row is accepted. RevisaLigadas reports that row 3
             // belongs to no line until G is added, and G then takes the waiting row.
             ASSERT_FALSE(c.AgregaSubsidio(d("300"), std::nullopt));
             ASSERT_EQ(c.RevisaLigadas().value_or(QString()).left(37),
                       QStringLiteral("La fila 3 de Subsidio Causado no corr"));
             c.AgregaOtroPago(pago("002", "G", "1"));
         },
         "B:100 E:200 G:300", kComp, kAcc, ""},
        {"una 045 nueva con su acción del diálogo",
         [](CapturaNomina& c, Ids&) {
             const auto antes = c.ArregloAccionesTitulos;
             // The new 045 gets its share from the dialog's before and after lists, so T takes the
             // row of 30.
             c.AgregaPercepcion(linea("045", "T"), antes, conAccion(c, "30"));
         },
         kSub, kComp, "Q:10 S:20 T:30", ""},
        {"la segunda 045 repone su acción en el diálogo",
         [](CapturaNomina& c, Ids& ids) {
             const auto antes = c.ArregloAccionesTitulos;
             // S's own row is removed from the dialog copy and a row of 25 is appended. Q's row
             // stays at 10.
             ASSERT_TRUE(c.ModificaPercepcion(ids.l['S'], linea("045", "S"), antes,
                                              conAccion(c, "25", c.AccionDe(ids.l['S']))));
         },
         kSub, kComp, "Q:10 S:25", ""},
    };
    for (const Caso& caso : casos) {
        // The other payments go first, with B at 50 and the rest at 60. Then subsidies 100 and 200
        // are captured, each at or above its line's amount, then two compensations, then the
        // perceptions.
        CapturaNomina c;
        Ids ids;
        for (const auto& [n, clave] : {std::pair{'A', "001"},
                                       {'B', "002"},
                                       {'C', "004"},
                                       {'D', "001"},
                                       {'E', "002"},
                                       {'F', "004"}}) {
            const QByteArray concepto(1, n);
            ids.l[n] = c.AgregaOtroPago(pago(clave, concepto.constData(), n == 'B' ? "50" : "60"));
        }
        ASSERT_FALSE(c.AgregaSubsidio(d("100"), std::nullopt));
        ASSERT_FALSE(c.AgregaSubsidio(d("200"), std::nullopt));
        ASSERT_FALSE(c.AgregaCompensacion(d("10"), 2015, d("5"), QDate(2023, 6, 15)));
        ASSERT_FALSE(c.AgregaCompensacion(d("20"), 2015, d("5"), QDate(2023, 6, 15)));
        for (const auto& [n, clave] :
             {std::pair{'P', "001"}, {'Q', "045"}, {'R', "001"}, {'S', "045"}}) {
            const QByteArray concepto(1, n);
            const auto antes = c.ArregloAccionesTitulos;
            // Only a 045 gets a new share row from the dialog. Any other perception passes the
            // unchanged list as both before and after.
            const bool acciones = QByteArray(clave) == "045";
            ids.l[n] = c.AgregaPercepcion(linea(clave, concepto.constData()), antes,
                                          acciones ? conAccion(c, n == 'Q' ? "10" : "20") : antes);
        }
        caso.cambia(c, ids);
        EXPECT_EQ(ligadas(c, "002"), QString::fromUtf8(caso.subsidios)) << caso.nombre;
        EXPECT_EQ(ligadas(c, "004"), QString::fromUtf8(caso.compensaciones)) << caso.nombre;
        EXPECT_EQ(ligadas(c, "045"), QString::fromUtf8(caso.acciones)) << caso.nombre;
        const QString falta = QString::fromUtf8(caso.falta);
        // The refusal is compared by its start, and the next check ensures that a case expecting
        // none gets none.
        EXPECT_EQ(c.RevisaLigadas().value_or(QString()).left(falta.size()), falta) << caso.nombre;
        EXPECT_EQ(c.RevisaLigadas().has_value(), !falta.isEmpty()) << caso.nombre;
    }
}

// The subsidy's amount rules compare a row with its own line, not with the last row or every line.
TEST(CapturaNomina, ElSubsidioSeComparaConSuPropiaLinea002) {
    // The first 002 of 50 takes the subsidy of 60. The second 002 of 10 starts without a row.
    CapturaNomina c;
    otroPago(c, "002", "50");
    ASSERT_FALSE(c.AgregaSubsidio(d("60"), std::nullopt));
    const int segunda = otroPago(c, "002", "10");
    // The second line's row may be below the first line's amount.
    EXPECT_EQ(mensaje(c.AgregaSubsidio(d("9"), std::nullopt)),
              QStringLiteral("El Importe del Subsidio Causad"));
    // 9 is below the second line's 10 and is refused, while 20 passes even though it is below the
    // first line's 50. This shows each subsidy is checked against its own line.
    EXPECT_EQ(mensaje(c.AgregaSubsidio(d("20"), std::nullopt)), QString());
    EXPECT_EQ(ligadas(c, "002"), QStringLiteral("x:60 x:20"));
    // Changing the second line is checked against its own row (20), not the last nor the first.
    EXPECT_FALSE(c.ReglasOtroPago(QStringLiteral("02 Sueldos"), pago("002", "x", "20"), segunda));
    // The second line's own row is 20. An amount of 20 passes and 21 is refused, so a 002's amount
    // may not exceed its row's subsidy.
    EXPECT_EQ(c.ReglasOtroPago(QStringLiteral("02 Sueldos"), pago("002", "x", "21"), segunda)
                  .value_or(QString())
                  .left(30),
              QStringLiteral("El Importe de la Clave 002 deb"));
    // A new 002 line would have no row yet: nothing to compare with.
    EXPECT_FALSE(c.ReglasOtroPago(QStringLiteral("02 Sueldos"), pago("002", "x", "500")));
}
