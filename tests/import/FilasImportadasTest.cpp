// The rows a staged receipt becomes: each column of IMPNOMI mapped onto the document's tables,
// and a receipt that cannot be saved whole saved not at all.
#include <gtest/gtest.h>

#include "CorridaPrueba.h"
#include "import/FilasImportadas.h"
#include "shell/IniciaProyectoImporte.h"

namespace {

using namespace pruebaimportacion;
using platform::Decimal;

// Fixture for turning a staged receipt into document rows. It adds two helpers: guarda saves one
// folio as the run would, and filas reads one document table back as comparable strings.
// Everything else used below (db, estaciona, ejecuta, cuenta, uno, fila, revisaTotales) comes from
// BaseCorrida.
class FilasImportadasTest : public BaseCorrida {
protected:
    // Saves the staged document `folio` as the run does, in one transaction; the failure's reason.
    QString guarda(long long folio) {
        // The save runs inside this transaction and is committed only when
        // InsertaDocumentoImportado reports no error. The last test relies on an uncommitted save
        // leaving no row of the folio in any of the document's tables.
        platform::db::Transaction tx(db);
        // The series is fixed at "NOM", the same one filas filters on. The user and station passed
        // here reappear as QUIEN and DONDE in the document's line, which the header test checks.
        const QString error = importacion::InsertaDocumentoImportado(
            db, QStringLiteral("NOM"), folio,
            {QDateTime(QDate(2024, 3, 15), QTime(10, 5)), QStringLiteral("PRUEBAS"),
             QStringLiteral("EQUIPO1")});
        // A failed commit is recorded with EXPECT rather than ASSERT, so the error string is still
        // returned and the caller's own assertion reports it.
        if (error.isEmpty()) {
            EXPECT_TRUE(tx.commit());
        }
        // An empty string means the receipt was saved. Every caller either compares against "" or
        // searches the text for the expected cause.
        return error;
    }
    // The rows of a table of the document, each as its columns joined by "|", in PARTIDA order.
    QStringList filas(const QString& tabla, const QString& columnas, long long folio) {
        // One string per row, so a whole table can be compared with a QStringList in a single
        // EXPECT_EQ.
        QStringList r;
        // Table and column names are pasted into the SQL text and only the folio is bound. The
        // names come from the test cases themselves, never from staged data.
        auto c = db.query(
            QStringLiteral("SELECT %1 FROM %2 WHERE SERIE = 'NOM' AND FOLIO = ? ORDER BY PARTIDA")
                .arg(columnas, tabla),
            {folio});
        // Reporting the engine's error here makes a misspelt column visible; the loop below then
        // yields no rows and the comparison fails as well.
        EXPECT_TRUE(c.ok()) << c.error().toStdString();
        while (c.next()) {
            QStringList v;
            for (int i = 0; i < c.columnCount(); ++i) {
                const QString t = c.text(i);
                // Text that is not a number gives an empty result here and is kept exactly as the
                // engine returned it.
                const auto d = Decimal::parse(t);
                // Amounts compared by value, whatever text the engine gives back.
                const bool codigo = t.size() > 1 && t[0] == QLatin1Char('0') && t[1].isDigit();
                // So "350.00" from the engine and "350" in a case both end up as the same
                // canonical text.
                v << (d && !codigo ? d->toString() : t);
            }
            r << v.join(QLatin1Char('|'));
        }
        return r;
    }
};

// Each case stages one receipt under its own folio, saves it and compares three things: the
// perception rows, the rows of the table that hangs on them, and the consecutive numbering of the
// perceptions.
TEST_F(FilasImportadasTest, PerceptionColumnsBecomeTheirRowsAndTheRowsThatHangOnThem) {
    struct Caso {
        const char* nombre;
        // Staged columns by name, with the value the workbook would hold; both text and numbers
        // are used.
        Fila estacionado;
        QStringList
            percepciones;  // CLAVE|IMPORTEGRAVADO|IMPORTEEXENTO|sueldos|separación|jubilación
        QString tabla, columnas;  // the hanging table and what is compared of its rows
        // Expected rows of tabla in PARTIDA order; an empty list means that table must get no row
        // for the folio.
        QStringList colgados;
    };
    // First case traced: P019G 300 and P019E 50 make one 019 row with TOTALSUELDOS 350. It is the
    // second perception after 001, so its overtime row has PARTIDAPADRE 2, TIPOHORAS 02, and 2.5
    // hours stored as 2. HORASDOBLES and H2TOT are staged without DIASHE and produce no row. In
    // the 014 case each incapacity amount gets its own exempt 014 row. The 022/025 and 039/044
    // cases put their sums in the severance and retirement totals instead of TOTALSUELDOS.
    const Caso casos[] = {
        {"019 with triple-time days only: one triple-time row, hours rounded half to even",
         {{"P001G", "100"},
          {"P019G", "300"},
          {"P019E", "50"},
          {"DIASHETRIPLES", 2},
          {"HORASTRIPLES", "2.5"},
          {"H3TOT", "350"},
          {"HORASDOBLES", 9},
          {"H2TOT", "999"}},
         {"001|100|0|100|0|0", "019|300|50|350|0|0"},
         "DETNOMINAHORASEXTRA",
         "DIAS, TIPOHORAS, HORASEXTRA, IMPORTEPAGADO, PARTIDAPADRE",
         {"2|02|2|350|2"}},
        {"019 with all three kinds: 3.5 hours round to 4",
         {{"P019G", "60"},
          {"DIASHE", 1},
          {"HORASDOBLES", 3},
          {"H2TOT", "20"},
          {"DIASHETRIPLES", 1},
          {"HORASTRIPLES", "3.5"},
          {"H3TOT", "30"},
          {"DIASHESIMPLES", 1},
          {"HORASSIMPLES", "1.5"},
          {"HSTOT", "10"}},
         {"019|60|0|60|0|0"},
         "DETNOMINAHORASEXTRA",
         "DIAS, TIPOHORAS, HORASEXTRA, IMPORTEPAGADO, PARTIDAPADRE",
         {"1|01|3|20|1", "1|02|4|30|1", "1|03|2|10|1"}},
        {"014 by incapacity kind, each with its days",
         {{"P014I", "300"},
          {"P014R", "100"},
          {"P014M", "200"},
          {"P014C", "50"},
          {"P014DINCAI", 3},
          {"P014DINCAR", 1},
          {"P014DINCAM", 2},
          {"P014DINCAC", 4}},
         {"014|0|300|300|0|0", "014|0|100|100|0|0", "014|0|200|200|0|0", "014|0|50|50|0|0"},
         "DETNOMINAINCAPACIDAD",
         "DIASINCAPACIDAD, TIPOINCAPACIDAD, DESCUENTO",
         {"3|02|300", "1|01|100", "2|03|200", "4|04|50"}},
        {"022 with 025: two severance rows of the staged values",
         {{"P022G", "800"},
          {"P025E", "200"},
          {"SI_TPAGADO", "1000"},
          {"SI_ASERVICIO", 8},
          {"SI_USUELDO", "900"},
          {"SI_IACUM", "900"},
          {"SI_INOACUM", "100"}},
         {"022|800|0|0|800|0", "025|0|200|0|200|0"},
         "DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION",
         "TOTALPAGADO, NUMANIOSSERVICIO, ULTIMOSUELDOMENSORD, INGRESOACUMULABLE, "
         "INGRESONOACUMULABLE",
         {"1000|8|900|900|100", "1000|8|900|900|100"}},
        {"039 and 044: two retirement rows",
         {{"P039E", "100"},
          {"P044E", "50"},
          {"JB_TEXHIBICION", "0"},
          {"JB_TPARCIAL", "150"},
          {"JB_MDIARIO", "5"},
          {"JB_IACUM", "100"},
          {"JB_INOACUM", "50"}},
         {"039|0|100|0|0|100", "044|0|50|0|0|50"},
         "DETNOMINAPERCEPCIONESJUBILACION",
         "TOTALUNAEXHIBICION, TOTALPARCIALIDAD, MONTODIARIO, INGRESOACUMULABLE, "
         "INGRESONOACUMULABLE",
         {"0|150|5|100|50", "0|150|5|100|50"}},
        {"045 with its parent row",
         {{"P001G", "10"},
          {"P002E", "5"},
          {"P045E", "75"},
          {"AT_VMERCADO", "70"},
          {"AT_POTORGARSE", "60"}},
         {"001|10|0|10|0|0", "002|0|5|5|0|0", "045|0|75|75|0|0"},
         "DETNOMINAACCIONESOTITULOS",
         "VALORMERCADO, PRECIOALOTORGARSE, PARTIDAPADRE",
         {"70|60|3"}},
        {"006 passes its taxed and its exempt amount; zeros write nothing",
         {{"P006G", "40"}, {"P006E", "60"}, {"P010G", "0"}},
         {"006|40|60|100|0|0"},
         "DETNOMINAHORASEXTRA",
         "DIAS",
         {}},
        {"two-amount keys with one side zero; 053 without 050",
         {{"P002E", "150"}, {"P053G", "10"}, {"P053E", "5"}},
         {"002|0|150|150|0|0", "053|10|5|15|0|0"},
         "DETNOMINAHORASEXTRA",
         "DIAS",
         {}},
    };
    // 053 is added to the catalogue the schema seeds, as the SAT's catalogue import would.
    ejecuta(
        "INSERT INTO TIPOPERCEPCION (TIPO, CLAVE, CONCEPTO) VALUES ('053', '053', ?)",
        {QStringLiteral("Pagos (que se realicen a los trabajadores) (con cargo a la empresa)")});
    // Folios start at 101 and rise by one per case, so no case reads another case's rows.
    long long folio = 100;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        estaciona(++folio, caso.estacionado);
        // ASSERT_EQ returns from the whole test body, so a case that fails to save also stops
        // every case after it.
        ASSERT_EQ(guarda(folio), "");
        EXPECT_EQ(filas("DETNOMINAPERCEPCIONES",
                        "CLAVE, IMPORTEGRAVADO, IMPORTEEXENTO, TOTALSUELDOS, "
                        "TOTALSEPARACIONINDEMNIZACION, TOTALJUBILACIONPENSIONRETIRO",
                        folio),
                  caso.percepciones);
        // The 006 and 053 cases point this at DETNOMINAHORASEXTRA with only the DIAS column, just
        // to check that no overtime row is written for them.
        EXPECT_EQ(filas(caso.tabla, caso.columnas, folio), caso.colgados);
        QStringList partidas;
        // Expected PARTIDA values run from 1 to n with no gap, n being the number of expected
        // perception rows. In the 045 case, 001, 002 and 045 take 1, 2 and 3, and 3 is the parent
        // of its shares row.
        for (int i = 1; i <= caso.percepciones.size(); ++i) partidas << QString::number(i);
        EXPECT_EQ(filas("DETNOMINAPERCEPCIONES", "PARTIDA", folio), partidas);
        // TIPO and CLAVE are both the key; the concept is the catalogue's, cleaned.
        EXPECT_EQ(
            cuenta("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE FOLIO = ? AND TIPO <> CLAVE",
                   {folio}),
            0);
        // The 053 concept inserted above contains parentheses, so a zero count here shows the
        // stored concept has them removed rather than copied verbatim.
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DETNOMINAPERCEPCIONES WHERE FOLIO = ? AND CONCEPTO "
                         "LIKE '%(%'",
                         {folio}),
                  0);
    }
}

// One receipt with six deductions of three keys. Rows come out in key order, so D003, staged
// first, ends up third; zero amounts such as D006I and D107 write no row.
TEST_F(FilasImportadasTest, DeductionColumnsSplitTaxFromOtherDeductionsAndCarryTheirIncapacity) {
    estaciona(1, {{"D003", "20"},
                  {"D001", "300"},
                  {"D002", "500"},
                  {"D006R", "100"},
                  {"D006M", "200"},
                  {"D006C", "250"},
                  {"D006I", "0"},
                  {"D107", "0"},
                  {"DINCAPACIDADR", 1},
                  {"DINCAPACIDADM", 2},
                  {"DINCAPACIDADC", 3},
                  {"DINCAPACIDADI", 9}});
    ASSERT_EQ(guarda(1), "");
    // Only 002 goes to TOTALIMPUESTOSRETENIDOS; the other keys put their amount in
    // TOTALOTRASDEDUCCIONES, and IMPORTEEXENTO stays 0 throughout.
    EXPECT_EQ(
        filas("DETNOMINADEDUCCIONES",
              "PARTIDA, TIPO, CLAVE, IMPORTEGRAVADO, IMPORTEEXENTO, TOTALOTRASDEDUCCIONES, "
              "TOTALIMPUESTOSRETENIDOS",
              1),
        (QStringList{"1|001|001|300|0|300|0", "2|002|002|500|0|0|500", "3|003|003|20|0|20|0",
                     "4|006|006|100|0|100|0", "5|006|006|200|0|200|0", "6|006|006|250|0|250|0"}));
    // Incapacity rows follow the 006 rows that have an amount. R, M and C give types 01, 03 and
    // 04, with their staged days and the amount as DESCUENTO; DINCAPACIDADI 9 writes nothing
    // because D006I is zero.
    EXPECT_EQ(filas("DETNOMINAINCAPACIDAD", "DIASINCAPACIDAD, TIPOINCAPACIDAD, DESCUENTO", 1),
              (QStringList{"1|01|100", "2|03|200", "3|04|250"}));
    // The deduction's concept keeps one blank after the catalogue's text.
    EXPECT_EQ(uno("SELECT CONCEPTO FROM DETNOMINADEDUCCIONES WHERE FOLIO = 1 AND PARTIDA = 2"),
              uno("SELECT TRIM(CONCEPTO) FROM TIPODEDUCCION WHERE CLAVE = '002'") + " ");
}

// Each case saves one receipt and compares the other-payment rows with the subsidy and
// compensation rows that hang on them through PARTIDAPADRE.
TEST_F(FilasImportadasTest, OtherPaymentsFollowTheSubsidyRuleAndLinkTheirRows) {
    // 007 and 008 as the SAT's catalogue import adds them.
    ejecuta(
        "INSERT INTO TIPOOTROPAGO (CLAVE, DESCRIPCION) VALUES ('007', 'ISR ajustado por "
        "subsidio'), "
        "('008', 'Subsidio efectivamente entregado que no correspondía')");
    struct Caso {
        const char* nombre;
        Fila estacionado;
        QStringList otrosPagos;      // PARTIDA|CLAVE|IMPORTE
        QStringList subsidios;       // PARTIDA|PARTIDAPADRE|SUBSIDIOCAUSADO
        QStringList compensaciones;  // PARTIDA|PARTIDAPADRE|SALDOAFAVOR|ANIO|REMANENTESALFAV
    };
    // The first case stages nothing and still expects a 002 row at 0 with its subsidy row, as the
    // other salaried cases do, while the 09 regime gets no 002 at all. With both 007 and 008 paid,
    // 002 is dropped along with its subsidy. In the last case the 002 at 0 takes PARTIDA 2 between
    // 001 and 004, so the subsidy hangs on 2 and the compensation on 3.
    const Caso casos[] = {
        {"salaried, 002 at 0, no subsidy caused: the row at 0", {}, {"1|002|0"}, {"1|1|0"}, {}},
        // The workbook's column holds the SAT's key alone; the regime is known by its key.
        {"salaried by the bare key 02", {{"TIPOREGIMEN", "02"}}, {"1|002|0"}, {"1|1|0"}, {}},
        {"salaried by the key and another description",
         {{"TIPOREGIMEN", "02 Sueldos y salarios"}},
         {"1|002|0"},
         {"1|1|0"},
         {}},
        {"salaried, 002 at 0, subsidy caused staged",
         {{"SE_SCAUSADO", "120.5"}},
         {"1|002|0"},
         {"1|1|120.5"},
         {}},
        {"002 above zero with a subsidy caused: the staged one",
         {{"OP002", "50"}, {"SE_SCAUSADO", "80"}},
         {"1|002|50"},
         {"1|1|80"},
         {}},
        {"another regime without 002: nothing",
         {{"TIPOREGIMEN", "09 Asimilados Honorarios"}},
         {},
         {},
         {}},
        {"002 with both 007 and 008 paid: no 002",
         {{"OP002", "150"}, {"OP007", "10"}, {"OP008", "20"}},
         {"1|007|10", "2|008|20"},
         {},
         {}},
        {"002 with 007 alone",
         {{"OP002", "150"}, {"OP007", "10"}},
         {"1|002|150", "2|007|10"},
         {"1|1|150"},
         {}},
        {"001, 002 and 004 linked to their rows",
         {{"OP001", "10"},
          {"OP004", "20"},
          {"CSF_SALFAV", "500"},
          {"CSF_ANIO", 2023},
          {"CSF_RSFAV", "480"}},
         {"1|001|10", "2|002|0", "3|004|20"},
         {"1|2|0"},
         {"1|3|500|2023|480"}},
    };
    // Folios 201 onward, one per case.
    long long folio = 200;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        estaciona(++folio, caso.estacionado);
        ASSERT_EQ(guarda(folio), "");
        EXPECT_EQ(filas("DETNOMINAPERCEPCIONESOTROSPAGOS", "PARTIDA, CLAVE, IMPORTE", folio),
                  caso.otrosPagos);
        EXPECT_EQ(
            filas("DETNOMINASUBSIDIOALEMPLEO", "PARTIDA, PARTIDAPADRE, SUBSIDIOCAUSADO", folio),
            caso.subsidios);
        EXPECT_EQ(filas("DETNOMINACOMPENSACIONES",
                        "PARTIDA, PARTIDAPADRE, SALDOAFAVOR, ANIO, REMANENTESALFAV", folio),
                  caso.compensaciones);
        // Whatever the case, subsidy rows only ever hang on a 002 row.
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DETNOMINASUBSIDIOALEMPLEO WHERE FOLIO = ? AND "
                         "TIPOOTROPAGO <> '002'",
                         {folio}),
                  0);
    }
}

// The amount in words comes from the total of the written lines and the currency. The header's
// fixed columns ignore whatever the workbook stages for them.
TEST_F(FilasImportadasTest, TheHeaderCarriesItsConstantsAndTheAmountInWords) {
    struct Caso {
        const char* nombre;
        Fila estacionado;
        QString letra;
    };
    // The words are those of the total the lines add up to, whatever the workbook gives.
    const Caso casos[] = {
        {"pesos in lower case with blanks",
         {{"MONEDA", " mxn "}, {"P001G", "1500.5"}, {"TOTAL", "1500.5"}},
         IniciaProyecto::ImporteConLetra(Decimal::fromText("1500.5"), "PESOS")},
        {"Canadian dollars: no words", {{"MONEDA", "CAD"}, {"P001G", "10"}, {"TOTAL", "10"}}, ""},
        {"dollars",
         {{"MONEDA", "USD"}, {"P001G", "10"}, {"TOTAL", "10"}},
         IniciaProyecto::ImporteConLetra(Decimal::fromText("10"), "DOLARES")},
        {"words given are those of the lines",
         {{"MONEDA", "MXN"}, {"P001G", "100"}, {"TOTALCONLETRA", "MIL PESOS"}},
         IniciaProyecto::ImporteConLetra(Decimal::fromText("100"), "PESOS")},
        {"a NULL too",
         {{"MONEDA", "MXN"}, {"TOTALCONLETRA", QVariant()}},
         IniciaProyecto::ImporteConLetra(Decimal(), "PESOS")},
    };
    // Folios 301 to 305. The expected words are built with ImporteConLetra itself, so the test
    // checks which amount and currency word are used, not the wording. The NULL case expects the
    // words of an empty Decimal.
    long long folio = 300;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        estaciona(++folio, caso.estacionado);
        ASSERT_EQ(guarda(folio), "");
        EXPECT_EQ(uno("SELECT TOTALCONLETRA FROM NOMINAS WHERE FOLIO = ?", {folio}), caso.letra);
    }
    // Folio 301 is the " mxn " case, so a lower-case currency padded with blanks is still read as
    // pesos.
    EXPECT_TRUE(uno("SELECT TOTALCONLETRA FROM NOMINAS WHERE FOLIO = 301").endsWith("/100 M.N.)"));
    // Whatever the workbook says, the header's fixed values.
    estaciona(310, {{"METODOPAGO", "PPD"},
                    {"USOCFDI", "G03"},
                    {"TOTALIMPUESTOSRETENIDOS", "77"},
                    {"FECHAINCIALPAGO", "2024-03-01"},
                    {"FECHAINCIORELLABORAL", "2015-06-01"},
                    {"CUENTABANCARIA", "1234567890"},
                    {"TIPODENOMINA", "E"}});
    ASSERT_EQ(guarda(310), "");
    // The columns are concatenated so that one comparison covers them all; the staged PPD and G03
    // do not appear in the result.
    EXPECT_EQ(
        uno("SELECT METODOPAGO || USOCFDI || VERSIONCFDI || REGIMENFISCALRECEPTOR || EXPORTACION "
            "|| "
            "GENNOMINA || QUE || QUIEN || DONDE || CANCELADA || COMP_RELACIONADOS || TIPONOMINA "
            "FROM NOMINAS WHERE FOLIO = 310"),
        "PUECN014.060501SAADMINEQUIPO100E");
    // The withheld tax is the one of the deduction lines (none here), not the workbook's total.
    EXPECT_EQ(fila("SELECT IMPORTERETISR, TOTALIMPRETENIDOS, FECHAINICIALPAGO, "
                   "FECHAINICIORELLABORAL, CLABE "
                   "FROM NOMINAS WHERE FOLIO = 310"),
              "0|0|2024-03-01|2015-06-01|1234567890");
    // FECHA two minutes before CUANDO.
    {
        // Read through a cursor rather than fila so that both values can be compared as
        // date-times.
        auto c = db.query("SELECT FECHA, CUANDO FROM NOMINAS WHERE FOLIO = 310");
        ASSERT_TRUE(c.next()) << c.error().toStdString();
        ASSERT_TRUE(c.dateTime("FECHA").isValid() && c.dateTime("CUANDO").isValid());
        // Rounding the gap in seconds to whole minutes lets the check pass when the two stamps are
        // a few seconds off exactly two minutes.
        EXPECT_EQ(qRound(c.dateTime("FECHA").secsTo(c.dateTime("CUANDO")) / 60.0), 2);
    }
    // The document's single line takes a fixed article and tax-object key, and takes QUIEN and
    // DONDE from the user and station passed in guarda.
    EXPECT_EQ(fila("SELECT ARTICULO, OBJETOIMP, QUIEN, DONDE FROM DETNOMINA WHERE FOLIO = 310"),
              "84111505|01|PRUEBAS|EQUIPO1");
    // A related CFDI of 36 characters; 35 or 37 write nothing.
    estaciona(311, {{"UUID_DOCREL", "6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B"}});
    estaciona(312, {{"UUID_DOCREL", "6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5"}});
    estaciona(313, {{"UUID_DOCREL", "6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5BC"}});
    // All three still save: a UUID of the wrong length is dropped, not refused.
    for (long long f : {311, 312, 313}) ASSERT_EQ(guarda(f), "");
    // The relation type is stored ahead of the UUID, so the concatenation starts with it.
    EXPECT_EQ(uno("SELECT TIPORELACION || UUID FROM COMP_RELACIONADOS WHERE FOLIO = 311"),
              "046F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B");
    // Qualified because the fixture's own filas hides every BaseCorrida overload of that name.
    EXPECT_EQ(
        BaseCorrida::filas(
            "SELECT COMP_RELACIONADOS FROM NOMINAS WHERE FOLIO IN (311, 312, 313) ORDER BY FOLIO"),
        QStringList({"1", "0", "0"}));
    EXPECT_EQ(cuenta("SELECT COUNT(*) FROM COMP_RELACIONADOS WHERE FOLIO IN (312, 313)"), 0);
}

// Each case stages rows that cannot all be written. It expects the save to fail with a message
// containing its cause, and no row of that folio in any of the six tables checked.
TEST_F(FilasImportadasTest, AReceiptThatCannotBeSavedWholeLeavesNoRowAndSaysWhy) {
    struct Caso {
        const char* nombre;
        long long folio;
        // Several rows under one folio; two of them reproduce a header key staged twice.
        std::vector<Fila> estacionados;
        QString causa;
    };
    // Valid columns staged alongside the bad one, such as P001G and D001 next to 051, are not
    // written either. A negative amount is refused even when it sits on the second staged row, as
    // OP999 does.
    const Caso casos[] = {
        {"a perception key missing from its catalogue",
         401,
         {{{"P001G", "10"}, {"D001", "5"}, {"P051G", "3"}}},
         "La clave 051 no existe en el catálogo TIPOPERCEPCION"},
        {"a deduction key missing from its catalogue",
         402,
         {{{"P001G", "10"}, {"D105", "3"}}},
         "La clave 105 no existe en el catálogo TIPODEDUCCION"},
        {"an other-payment key missing from its catalogue",
         403,
         {{{"P001G", "10"}, {"OP009", "3"}}},
         "La clave 009 no existe en el catálogo TIPOOTROPAGO"},
        {"an amount in words beyond range",
         404,
         {{{"TOTAL", "1000000000"}}},
         "no se puede expresar con letra"},
        {"a second staged row repeating the header's key",
         405,
         {{{"P001G", "10"}}, {{"P001G", "20"}}},
         "Encabezado del recibo"},
        // The SAT's schema takes no amount below zero: refused before anything is written, the
        // column named.
        {"a negative other payment 002 of a salaried worker",
         406,
         {{{"P001G", "10"}, {"OP002", "-50"}}},
         "El importe de la columna OP002 es negativo (-50)"},
        {"a negative perception",
         407,
         {{{"P001G", "10"}, {"P003G", "-5"}}},
         "columna P003G es negativo"},
        {"a negative incapacity deduction",
         408,
         {{{"P001G", "10"}, {"D006I", "-1"}}},
         "columna D006I es negativo"},
        {"a negative subsidy caused",
         409,
         {{{"P001G", "10"}, {"SE_SCAUSADO", "-2"}}},
         "columna SE_SCAUSADO"},
        {"a negative overtime amount",
         410,
         {{{"P019G", "10"}, {"DIASHE", 1}, {"H2TOT", "-10"}}},
         "columna H2TOT"},
        {"a negative severance amount",
         411,
         {{{"P022G", "10"}, {"SI_TPAGADO", "-10"}}},
         "columna SI_TPAGADO"},
        {"a negative compensation balance",
         412,
         {{{"OP004", "10"}, {"CSF_RSFAV", "-1"}}},
         "columna CSF_RSFAV"},
        {"a negative amount on the second staged row",
         413,
         {{{"P001G", "10"}}, {{"OP999", "-1"}}},
         "columna OP999"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // All rows of the case are staged under the same folio before the single save.
        for (const Fila& f : caso.estacionados) estaciona(caso.folio, f);
        const QString error = guarda(caso.folio);
        // Only a substring of the message is checked; the full error is printed when it does not
        // match.
        EXPECT_TRUE(error.contains(caso.causa)) << error.toStdString();
        // The tables checked include the header and the line, so a partial write at any stage
        // would show up here.
        for (const char* tabla :
             {"NOMINAS", "DETNOMINA", "DETNOMINAPERCEPCIONES", "DETNOMINADEDUCCIONES",
              "DETNOMINAPERCEPCIONESOTROSPAGOS", "DETNOMINASUBSIDIOALEMPLEO"})
            EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO = ?")
                                 .arg(QLatin1String(tabla)),
                             {caso.folio}),
                      0)
                << tabla;
    }
}

// Every staged total disagrees with the staged lines, so any stored value that matches the lines
// proves it was recomputed from them.
TEST_F(FilasImportadasTest, TheStoredTotalsAreThoseOfTheWrittenLinesNotTheWorkbooks) {
    // The workbook's totals say 1500 and more; the lines add up to 1000 less 150 plus 25.
    estaciona(500, {{"P001G", "1000"},
                    {"D002", "150"},
                    {"OP002", "25"},
                    {"TOTALPERCEPCIONES", "1500"},
                    {"TOTALGRAVADOPERCEPCIONES", "1500"},
                    {"TOTALDEDUCCIONES", "10"},
                    {"TOTALOTROSPAGOS", "0"},
                    {"TOTALIMPUESTOSRETENIDOS", "10"},
                    {"SUBTOTAL", "1500"},
                    {"DESCUENTO", "10"},
                    {"TOTAL", "1490"},
                    {"VALORUNITARIO", "1500"},
                    {"IMPORTE", "1500"},
                    {"TOTALCONLETRA", "MIL CUATROCIENTOS NOVENTA"}});
    ASSERT_EQ(guarda(500), "");
    revisaTotales(500);
    // Reads a header column and renormalises it through Decimal, so the engine's formatting of,
    // say, 875.00 compares as "875".
    const auto guardado = [&](const char* columna) {
        return Decimal::fromText(uno(QStringLiteral("SELECT %1 FROM NOMINAS WHERE FOLIO = 500")
                                         .arg(QLatin1String(columna))))
            .toString();
    };
    // SUBTOTAL is 1000 + 25 = 1025, DESCUENTO is the 150 deduction, and TOTAL is 1025 − 150 = 875.
    EXPECT_EQ(guardado("TOTAL"), "875");
    EXPECT_EQ(guardado("SUBTOTAL"), "1025");
    EXPECT_EQ(guardado("DESCUENTO"), "150");
    // Because 002 is the tax deduction, its 150 is both the withheld tax total and the ISR
    // withheld.
    EXPECT_EQ(guardado("TOTALIMPRETENIDOS"), "150");
    EXPECT_EQ(guardado("IMPORTERETISR"), "150");
    EXPECT_EQ(guardado("TOTALGRAVADOPERCEPCIONES"), "1000");
    // The document's single line carries the recomputed subtotal, 1025, not the workbook's IMPORTE
    // of 1500.
    EXPECT_EQ(Decimal::fromText(uno("SELECT IMPORTE FROM DETNOMINA WHERE FOLIO = 500")).toString(),
              "1025");
    // The words are those of 875, not the staged text.
    EXPECT_EQ(uno("SELECT TOTALCONLETRA FROM NOMINAS WHERE FOLIO = 500"),
              IniciaProyecto::ImporteConLetra(Decimal::fromText("875"), "PESOS"));
}

// HorasEnteras rounds hours to a whole number, with halves going to the even neighbour: 2.5 gives
// 2, 3.5 gives 4 and 0.5 gives 0. Negatives mirror this, -2.5 to -2 and -3.5 to -4. Anything off
// the half goes to the nearer integer, 1.49 to 1 and 1.51 to 2.
TEST(HorasEnterasTest, HalvesGoToTheEvenHour) {
    const std::pair<const char*, long long> casos[] = {{"2.5", 2},   {"3.5", 4},  {"0.5", 0},
                                                       {"1.49", 1},  {"1.51", 2}, {"7", 7},
                                                       {"-2.5", -2}, {"-3.5", -4}};
    for (const auto& [horas, enteras] : casos)
        EXPECT_EQ(importacion::HorasEnteras(Decimal::fromText(horas)), enteras) << horas;
}

}  // namespace
