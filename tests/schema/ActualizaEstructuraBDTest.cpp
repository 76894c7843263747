// The schema upgrade on a new company database, on a second run, on older receipts, and
// when a step's statement fails.
#include <functional>

#include "UpgradeDatabase.h"
#include "schema/PayrollTables.h"
#include "support/FallaPrueba.h"

namespace {

using test::UpgradeDatabase;

class ActualizaEstructuraBDTest : public UpgradeDatabase {};

// Zero-pads to three digits: key(7) gives "007", key(101) gives "101".
QString key(int number) { return QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')); }

// Checks the seeded catalogues after one upgrade of a fresh company database.
TEST_F(ActualizaEstructuraBDTest, NewCompanyDatabaseGetsTheFinalCataloguesSilently) {
    upgradeQuietly();

    EXPECT_EQ(rows("SELECT ID, CLAVE, DESCRIPCION FROM REGIMENDECONTRATACION ORDER BY ID"),
              QStringList({"5|02|Sueldos", "6|03|Jubilados", "7|04|Pensionados",
                           "8|05|Asimilados Miembros Sociedades Cooperativas Produccion",
                           "9|06|Asimilados Integrantes Sociedades Asociaciones Civiles",
                           "10|07|Asimilados Miembros consejos", "11|08|Asimilados comisionistas",
                           "12|09|Asimilados Honorarios", "13|10|Asimilados acciones",
                           "14|11|Asimilados otros", "15|99|Otro Regimen"}));

    // Checks 92 banks: the first, the 89th (index 88) and the last rows are fixed, and the IDs run
    // from 1 to 92.
    const QStringList banks = rows("SELECT ID, CLAVE, NOMBRECORTO, NOMBRE FROM BANCOS ORDER BY ID");
    ASSERT_EQ(banks.size(), 92);
    EXPECT_EQ(banks.first(),
              "1|002|BANAMEX|Banco Nacional de México, S.A., Institución de Banca "
              "Múltiple, Grupo Financiero Banamex");
    EXPECT_EQ(banks[88],
              "89|659|OPCIONES EMPRESARIALES DEL NOROESTE|OPCIONES EMPRESARIALES DEL "
              "NORESTE, S.A. DE C.V., S.F.P.");
    EXPECT_EQ(banks.last(), "92|670|LIBERTAD|Libertad Servicios Financieros, S.A. De C.V.");
    // Every key is distinct and every bank has a non-empty name, so the "92|1|92|0" result leaves
    // no gaps or blanks.
    EXPECT_EQ(one("SELECT COUNT(DISTINCT CLAVE), MIN(ID), MAX(ID), SUM(CASE WHEN NOMBRE = '' THEN "
                  "1 ELSE 0 END) FROM BANCOS"),
              "92|1|92|0");
    // The query counts neighbouring IDs whose key goes down. Exactly one such pair is allowed.
    EXPECT_EQ(one("SELECT COUNT(*) FROM BANCOS a JOIN BANCOS b ON b.ID = a.ID + 1 "
                  "WHERE b.CLAVE < a.CLAVE"),
              "1")
        << "ordered by key except 670, which follows 902";

    // The third field shows how CLAVE is stored. Risk keys here are integers, while the incapacity
    // keys below are text.
    EXPECT_EQ(rows("SELECT ID, CLAVE, " + test::claseGuardada("CLAVE") +
                   ", DESCRIPCION FROM RIESGOPUESTO ORDER BY ID"),
              QStringList({"1|1|integer|Clase I", "2|2|integer|Clase II", "3|3|integer|Clase III",
                           "4|4|integer|Clase IV", "5|5|integer|Clase V"}));

    // The perceptions that left the catalogue keep no row; 044 to 049 follow the seed's 39.
    QStringList perceptions;
    // Keys 001–039 keep ID equal to key, except 007, 008 and 016–018. Keys 044–050 take IDs 40–46,
    // for example 050 becomes 46.
    for (int k = 1; k <= 39; ++k)
        if (k != 7 && k != 8 && (k < 16 || k > 18))
            perceptions << QStringLiteral("%1|%2").arg(k).arg(key(k));
    for (int k = 44; k <= 50; ++k) perceptions << QStringLiteral("%1|%2").arg(k - 4).arg(key(k));
    EXPECT_EQ(rows("SELECT ID, CLAVE FROM TIPOPERCEPCION ORDER BY ID"), perceptions);
    EXPECT_EQ(one("SELECT CONCEPTO FROM TIPOPERCEPCION WHERE CLAVE = '009'"),
              "Contribuciones a Cargo del Trabajdor Pagadas por el Patrón");
    EXPECT_EQ(one("SELECT CONCEPTO FROM TIPOPERCEPCION WHERE CLAVE = '050'"), "Viáticos");

    QStringList deductions;
    // All 101 deduction keys are present, each with ID equal to its number.
    for (int k = 1; k <= 101; ++k) deductions << QStringLiteral("%1|%2").arg(k).arg(key(k));
    EXPECT_EQ(rows("SELECT ID, CLAVE FROM TIPODEDUCCION ORDER BY ID"), deductions);
    EXPECT_EQ(one("SELECT CONCEPTO FROM TIPODEDUCCION WHERE CLAVE = '023'"),
              "Aportaciones voluntarias");
    EXPECT_EQ(one("SELECT CONCEPTO FROM TIPODEDUCCION WHERE CLAVE = '101'"),
              "ISR Retenido de ejercicio anterior");
    // TIPO must equal CLAVE in every row of both tables.
    EXPECT_EQ(one("SELECT (SELECT COUNT(*) FROM TIPOPERCEPCION WHERE TIPO <> CLAVE) + "
                  "(SELECT COUNT(*) FROM TIPODEDUCCION WHERE TIPO <> CLAVE)"),
              "0");

    EXPECT_EQ(rows("SELECT ID, CLAVE, " + test::claseGuardada("CLAVE") +
                   ", DESCRIPCION FROM TIPOINCAPACIDAD ORDER BY ID"),
              QStringList({"1|01|text|Riesgo de trabajo", "2|02|text|Enfermedad en general",
                           "3|03|text|Maternidad"}));

    // Here ID order is not key order: 999 has ID 5 and 005 has ID 6.
    EXPECT_EQ(
        rows("SELECT ID, CLAVE, DESCRIPCION FROM TIPOOTROPAGO ORDER BY ID"),
        QStringList({"1|001|Reintegro de ISR pagado en exceso", "2|002|Subsidio para el empleo",
                     "3|003|Viáticos", "4|004|Aplicación de saldo a favor por compensación anual",
                     "5|999|Pagos distintos a los listados y que no deben considerarse como "
                     "ingreso por sueldos, salarios o ingresos asimilados",
                     "6|005|Reintegro de ISR retenido en exceso de ejercicio anterior"}));
}

// Checks each column added by the upgrade steps, by type and length, and the order of the new
// NOMINAS columns.
TEST_F(ActualizaEstructuraBDTest, NewCompanyDatabaseGetsTheColumnsOfEveryStep) {
    upgradeQuietly();
    const struct {
        const char* table;
        const char* column;
        const char* probe;  // type and length as the probes read them
    } expected[] = {
        {"DETFAC", "CANTIDAD", "decimal 9"},
        {"DETNCARGO", "CANTIDAD", "decimal 9"},
        {"SUCURSALES", "REGIMEN", "varchar 100"},
        {"FACTURAS", "METODOPAGO", "varchar 200"},
        {"NOTASDESC", "NUMCTAPAG", "varchar 100"},
        {"NOTASCRED", "LUGAREXPEDICION", "varchar 200"},
        {"DATOSELECTRONICA", "ACUSECANCELACION", "varchar 8000"},
        {"DATOSELECTRONICA", "CODIGOCANCELACION", "varchar 20"},
        {"DATOSELECTRONICA", "SELLOSAT", "varchar 8000"},
        {"DATOSELECTRONICA", "CERTIFICADO", "varchar 8000"},
        {"CLIENTES", "NUMCTAPAG", "varchar 100"},
        {"ARTICULOS", "GRAVADO", "tinyint 1"},
        {"ARTICULOS", "PDESCUENTO", "money 8"},
        {"TRABAJADORES", "TIPOREGIMEN", "varchar 200"},
        {"TRABAJADORES", "TIPOJORNADA", "varchar 200"},
        {"TRABAJADORES", "RFCLABORA", "varchar 13"},
        {"DETNOMINAPERCEPCIONES", "TOTALJUBILACIONPENSIONRETIRO", "decimal 9"},
        {"DETNOMINADEDUCCIONES", "TOTALIMPUESTOSRETENIDOS", "decimal 9"},
        {"NOMINAS", "NUMDIASPAGADOS", "decimal 9"},
        {"NOMINAS", "TIPOCONTRATO", "varchar 150"},
        {"DETNOMINAHORASEXTRA", "PARTIDAPADRE", "int 4"},
        {"DETNOMINAACCIONESOTITULOS", "PARTIDAPADRE", "int 4"},
        {"TIPOINCAPACIDAD", "CLAVE", "varchar 100"},
        {"VARSIS", "SSL", "bit 1"},
        {"VARSIS", "ASUNTOCORREO", "varchar 3000"},
        {"VARSIS", "MENSAJECORREO", "varchar 8000"},
    };
    // ASSERT stops the loop at the first missing column. A present column must match its "type
    // length" probe text.
    for (const auto& e : expected) {
        const auto info = db.columnInfo(e.table, e.column);
        ASSERT_TRUE(info) << e.table << "." << e.column;
        EXPECT_EQ(QStringLiteral("%1 %2").arg(info->dataType).arg(info->length), e.probe)
            << e.table << "." << e.column;
    }
    // The positional insert of a document's electronic data relies on these places.
    EXPECT_EQ(db.columnInfo("DATOSELECTRONICA", "ACUSECANCELACION")->position, 24);
    EXPECT_EQ(db.columnInfo("DATOSELECTRONICA", "CODIGOCANCELACION")->position, 25);

    // Names from index 66 on must be exactly these 20, in this order. The receipt columns added by
    // the upgrade therefore sit at the end of the table.
    QStringList nominas;
    for (const auto& c : db.columns("NOMINAS")) nominas << c.name;
    EXPECT_EQ(nominas.mid(66), QStringList({"DONDE",
                                            "TIPONOMINA",
                                            "SINDICALIZADO",
                                            "CLAVEENTFED",
                                            "RFCLABORA",
                                            "PORCENTAJETIEMPO",
                                            "TOTALPERCEPCIONES",
                                            "TOTALDEDUCCIONES",
                                            "TOTALOTROSPAGOS",
                                            "TOTALSUELDOS",
                                            "TOTALSEPARACIONINDEM",
                                            "TOTALJUBILACIONRET",
                                            "TOTALOTRASDEDUCCIONES",
                                            "TOTALIMPRETENIDOS",
                                            "CURPEMI",
                                            "RFCPORIEMI",
                                            "ORIRECEMI",
                                            "MOREPREMI",
                                            "USOCFDI",
                                            "COMP_RELACIONADOS"}));
    QStringList perceptionColumns;
    for (const auto& c : db.columns("TIPOPERCEPCION")) perceptionColumns << c.name;
    // TIPOPERCEPCION must hold exactly these four columns and nothing more.
    EXPECT_EQ(perceptionColumns, QStringList({"ID", "TIPO", "CLAVE", "CONCEPTO"}));
}

// The VARSIS and CLIENTES rows give the fill updates something to touch. The receipt with decimal
// amounts is inserted after the first upgrade, so its columns already exist.
TEST_F(ActualizaEstructuraBDTest, SecondRunChangesNothingAndShowsNothing) {
    exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Empresa')");
    exec("INSERT INTO CLIENTES (CONTRIBUYENTE) VALUES ('Cliente')");
    upgradeQuietly();
    exec(
        "INSERT INTO NOMINAS (SUCURSAL, FOLIO, SERIE, TOTAL, NUMDIASPAGADOS) "
        "VALUES ('1', 7, 'N', ?, ?)",
        {platform::Decimal::parse("1500.25").value(), platform::Decimal::parse("15").value()});
    const QStringList before = dump();
    // More than 300 lines makes sure the dump actually covers the schema and data before it is
    // compared.
    ASSERT_GT(before.size(), 300);

    upgradeQuietly();
    // The dumps are compared as single strings, so a mismatch prints both texts in full.
    EXPECT_EQ(dump().join('\n').toStdString(), before.join('\n').toStdString());
}

TEST_F(ActualizaEstructuraBDTest, StoredRowsReceiveTheFillValuesAndKeepTheirAmounts) {
    exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Empresa')");
    exec("INSERT INTO CLIENTES (CONTRIBUYENTE) VALUES ('Cliente')");
    exec("INSERT INTO ARTICULOS (ARTICULO) VALUES ('A1')");
    upgradeQuietly();
    // NULL prints as "<null>", so empty fields mean empty strings. The new client columns are
    // filled with '' rather than left NULL, and METODOPAGO is stored as text.
    EXPECT_EQ(one("SELECT METODOPAGO, NUMCTAPAG, " + test::claseGuardada("METODOPAGO") +
                  " FROM CLIENTES"),
              "||text");
    EXPECT_EQ(one("SELECT GRAVADO, PGRAVADO, DESCRIPDESCUENTO, PDESCUENTO FROM ARTICULOS"),
              "0|0|DESCUENTO|0");
    EXPECT_EQ(one("SELECT SSL, PROVEEDORCORREO, ASUNTOCORREO, MENSAJECORREO, " +
                  test::claseGuardada("MENSAJECORREO") + " FROM VARSIS"),
              "0|Otro|Envío de Recibo Electrónico CFDI:||text");

    // An older receipt table, as the payroll tables were first created.
    exec("DROP TABLE NOMINAS");
    exec(schema::createStatement(schema::payrollDocumentTables().front()));
    // Amounts with two and four decimals and a fractional day count must come through the upgrade
    // unchanged.
    for (const auto& [folio, total, days] :
         {std::tuple{1, "1234.56", "15"}, {2, "98765.4321", "7.5"}})
        exec(
            "INSERT INTO NOMINAS (SUCURSAL, FOLIO, SERIE, TOTAL, NUMDIASPAGADOS, TIPOREGIMEN) "
            "VALUES ('1', ?, 'A', ?, ?, '02')",
            {folio, platform::Decimal::parse(total).value(),
             platform::Decimal::parse(days).value()});
    upgradeQuietly();

    EXPECT_EQ(rows("SELECT FOLIO, TOTAL, NUMDIASPAGADOS, TIPOREGIMEN FROM NOMINAS ORDER BY FOLIO"),
              QStringList({"1|1234.56|15|02", "2|98765.4321|7.5|02"}));
    const QString filled =
        "SELECT TIPONOMINA, SINDICALIZADO, CLAVEENTFED, RFCLABORA, PORCENTAJETIEMPO, "
        "TOTALPERCEPCIONES, TOTALDEDUCCIONES, TOTALOTROSPAGOS, TOTALSUELDOS, TOTALSEPARACIONINDEM, "
        "TOTALJUBILACIONRET, TOTALOTRASDEDUCCIONES, TOTALIMPRETENIDOS, CURPEMI, RFCPORIEMI, "
        "ORIRECEMI, MOREPREMI, USOCFDI, COMP_RELACIONADOS FROM NOMINAS ORDER BY FOLIO";
    // The 19 columns in order: four empty texts, nine zeros, three empty texts, MOREPREMI 0, empty
    // USOCFDI, and COMP_RELACIONADOS 0.
    const QString receipt = "||||0|0|0|0|0|0|0|0|0||||0||0";
    EXPECT_EQ(rows(filled), QStringList({receipt, receipt}));
    EXPECT_EQ(one("SELECT COUNT(*) FROM NOMINAS WHERE TIPONOMINA IS NULL OR USOCFDI IS NULL OR "
                  "MOREPREMI IS NULL OR COMP_RELACIONADOS IS NULL"),
              "0");
    // Only the first two words of the column description, type and length, are compared.
    EXPECT_EQ(column("NOMINAS", "TIPOREGIMEN").section(' ', 0, 1), "varchar 150");
}

// A step without a check of its own leaves its failure to the next check of the upgrade,
// which shows it once with its own text and title. The failing step leaves nothing behind.
TEST_F(ActualizaEstructuraBDTest, FailureOfAStepWithoutCheckIsShownOnceByTheNextCheck) {
    // Each case breaks one part of an upgraded database, then names the single error box expected
    // and a check of what the failed step left.
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        QString text;  // the box's text, or its beginning when the description follows
        QString title;
        QString descriptionHas;  // empty: a fixed text
        std::function<void()> verify;
    };
    // Drops the column from one detail table and drops the other table entirely, so the step
    // adding PARTIDAPADRE to both fails.
    const auto noParentRows = [this] {
        ASSERT_TRUE(db.dropColumn("DETNOMINAHORASEXTRA", "PARTIDAPADRE"));
        exec("DROP TABLE DETNOMINAACCIONESOTITULOS");
    };
    const auto parentRowsStillMissing = [this] {
        EXPECT_FALSE(db.columnExists("DETNOMINAHORASEXTRA", "PARTIDAPADRE"));
    };
    const std::vector<Case> cases = {
        {"cancellation columns, by the next step's probe check",
         [this] { exec("DROP TABLE DATOSELECTRONICA"); },
         "Ha ocurrio un Error al procesar la conexion a DATOSELECTRONICA para el Alter Table",
         "TOLVEXFAM", "", [] {}},
        {"deduction line totals, by the contract-regime keys' check",
         [this] { exec("DROP TABLE DETNOMINADEDUCCIONES"); },
         "Ha ocurrio un Error al procesar los updates: ", "VELSARIO", "DETNOMINADEDUCCIONES",
         [] {}},
        {"parent-row columns, by perception type 050's check", noParentRows,
         "Ha ocurrio un Error al procesar las modificaciones: ", "VELSARIO",
         "DETNOMINAACCIONESOTITULOS", parentRowsStillMissing},
        {"parent-row columns, by the create check of a periods table created now",
         [&] {
             noParentRows();
             exec("DROP TABLE PERIODOS");
         },
         "Ha ocurrio un Error al procesar el Create Table: PERIODOS ", "TOLVEXFACF",
         "DETNOMINAACCIONESOTITULOS",
         [&] {
             parentRowsStillMissing();
             EXPECT_TRUE(db.tableExists("PERIODOS"));
         }},
        {"receipt CFDI use, by deduction type 101's check",
         [this] {
             ASSERT_TRUE(db.dropColumn("NOMINAS", "USOCFDI"));
             exec("INSERT INTO NOMINAS (SUCURSAL, FOLIO, SERIE) VALUES ('1', 1, 'A')");
             ASSERT_TRUE(test::creaFalla(db, "sin_cambios", "UPDATE", "NOMINAS", "sin cambios"))
                 << db.lastError().toStdString();
         },
         "Ha ocurrio un Error al procesar las modificaciones: ", "VELSARIO", "sin cambios",
         [this] { EXPECT_FALSE(db.columnExists("NOMINAS", "USOCFDI")); }},
    };
    // Each case starts from a fresh, fully upgraded database named EMPRESA1, EMPRESA2 and so on,
    // so one case's damage never reaches the next.
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newCompanyDatabase(QStringLiteral("EMPRESA%1").arg(++number));
        upgradeQuietly();
        c.breakIt();

        test::ScriptedPrompt prompt;
        // A second answer is queued for a second box. The size check below then reports all shown
        // messages.
        prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
        schema::ActualizaEstructuraBD(db);
        ASSERT_EQ(prompt.shown().size(), 1u) << prompt.messages().join('\n').toStdString();
        const auto box = prompt.shown().front();
        // With no description expected, the text must match exactly. Otherwise it must start with
        // the fixed text, contain the description after it, and end with a space.
        if (c.descriptionHas.isEmpty()) {
            EXPECT_EQ(box.text, c.text);
        } else {
            EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
            // The server folds unquoted names to lower case in its words.
            EXPECT_TRUE(box.text.mid(c.text.size()).contains(c.descriptionHas, Qt::CaseInsensitive))
                << box.text.toStdString();
            EXPECT_TRUE(box.text.endsWith(' '));
        }
        EXPECT_EQ(box.title, c.title);
        EXPECT_EQ(box.icon, platform::Icon::Critical);
        c.verify();
        // Clears the recorded boxes so the second run's count starts at zero.
        prompt.clear();
        // Nothing stayed pending or half-done: another run shows one box again.
        schema::ActualizaEstructuraBD(db);
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
}

// Checks that a step whose update fails halfway is rolled back, and that a later run completes it.
TEST_F(ActualizaEstructuraBDTest, AStepThatFailsHalfWayIsUndoneAndCompletedByTheNextRun) {
    exec("INSERT INTO VARSIS (EMPRESA) VALUES ('Empresa')");
    // From here on, updates of VARSIS fail with the text "sin cambios", so the step that adds and
    // fills the mail columns fails after altering the table.
    ASSERT_TRUE(test::creaFalla(db, "sin_cambios", "UPDATE", "VARSIS", "sin cambios"))
        << db.lastError().toStdString();
    {
        test::ScriptedPrompt prompt;
        prompt.answer(platform::Answer::Ok);
        schema::ActualizaEstructuraBD(db);
        // Exactly one message is shown, the Alter Table error under the title TOLVEXFAC.
        EXPECT_EQ(prompt.messages(), QStringList{"Ha ocurrio un Error al procesar el Alter Table"});
        EXPECT_EQ(prompt.last().title, "TOLVEXFAC");
    }
    // SSL is absent, so the column added before the failing update was undone along with it.
    EXPECT_FALSE(db.columnExists("VARSIS", "SSL")) << "the step left nothing half-done";

    // Once the failure is removed, the next upgrade adds the columns and fills the defaults.
    // MENSAJECORREO stays an empty string.
    ASSERT_TRUE(test::quitaFalla(db, "sin_cambios", "VARSIS")) << db.lastError().toStdString();
    upgradeQuietly();
    EXPECT_EQ(one("SELECT SSL, PROVEEDORCORREO, ASUNTOCORREO, MENSAJECORREO FROM VARSIS"),
              "0|Otro|Envío de Recibo Electrónico CFDI:|");
}

}  // namespace
