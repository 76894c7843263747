// The rules by which a saved receipt's rows become the fields of its original string (and, from
// the same loaded document, the attributes of its XML): presence conditions, keys and number forms.
#include <functional>

#include "NominaPrueba.h"
#include "cfdi/CargaComprobanteNomina.h"
#include "cfdi/GeneraCadenaComplementoNomina.h"
#include "seal/CadenaOriginal.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "support/QuienDonde.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace nominaprueba;

// The complement's part of the minimal receipt as the rules give it.
const QString kComplementoMinimo = QStringLiteral(
    "|1.2|O|2024-03-15|2024-03-01|2024-03-15|15.000|5000.00|0.00"
    "|B5510768108"
    "|PEAA800101MDFRNN09|12345678901|2015-06-01|P458W|01|No|01|02|0042|1|04"
    "|002180700123456788|350.50|365.12|DIF"
    "|5000.00|5000.00|0.00|001|001|Sueldo|5000.00|0.00"
    "|002|002|Subsidio para el empleo|0.00|0.00");

class CadenaOriginalTest : public BaseNomina {
protected:
    // Every test here works on series "A", registered before each test.
    void SetUp() override {
        BaseNomina::SetUp();
        registraSerie("A");
    }
    // The complement part is built with kind "NOMINA" and its error text is expected empty. The
    // text is returned even when an error is reported.
    QString complemento(const Recibo& r) {
        QString error;
        const QString texto =
            cfdi::GeneraCadenaComplementoNomina(db, r.serie, r.folio, "NOMINA", &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return texto;
    }
    // The document is loaded and the string built from it. When loading fails, the loader's
    // message is printed and an empty string returned, so the comparison fails too.
    QString cadena(const Recibo& r) {
        QString error;
        const auto c = cfdi::CargaComprobanteNomina(db, r.serie, r.folio, &error);
        EXPECT_TRUE(c) << error.toStdString();
        return c ? seal::CadenaOriginal(*c) : QString();
    }
};

// Replacements apply in order, each to the result of the previous one, and QString::replace
// changes every occurrence. Each search text must be present, so an expectation that no longer
// matches fails here.
QString cambia(QString texto, const std::vector<std::pair<QString, QString>>& cambios) {
    for (const auto& [de, a] : cambios) {
        EXPECT_TRUE(texto.contains(de)) << de.toStdString();
        texto.replace(de, a);
    }
    return texto;
}

TEST_F(CadenaOriginalTest, ComplementFieldsFollowTheirRules) {
    using Cambio = std::function<void(Recibo&)>;
    // This builds a Cambio that sets the given columns of the receipt's nomina row.
    auto nomina = [](std::vector<std::pair<QString, QVariant>> valores) -> Cambio {
        return [valores](Recibo& r) {
            for (const auto& [c, v] : valores) pon(r.nomina, c, v);
        };
    };
    // This builds a perception line of 10 taxed and 0 exempt with the given line number, type and
    // key.
    auto perc = [](int partida, const char* tipo, const char* clave) {
        return Fila{{"PARTIDA", partida},  {"TIPO", tipo},           {"CLAVE", clave},
                    {"CONCEPTO", "Extra"}, {"IMPORTEGRAVADO", "10"}, {"IMPORTEEXENTO", "0"}};
    };
    // This builds an overtime row under line `padre`: 1 day, type 01, 3 hours, 10 paid.
    auto horas = [](int partida, int padre) {
        return Fila{{"PARTIDA", partida}, {"PARTIDAPADRE", padre}, {"DIAS", 1},
                    {"TIPOHORAS", "01"},  {"HORASEXTRA", 3},       {"IMPORTEPAGADO", "10"}};
    };
    // Each case changes the minimal receipt, and its esperado edits kComplementoMinimo through
    // cambia.
    const struct {
        const char* caso;
        Cambio cambio;
        std::vector<std::pair<QString, QString>> esperado;  // changes to the minimal receipt's part
    } casos[] = {
        {"the minimal receipt", [](Recibo&) {}, {}},
        {"a contract without labour relation drops the labour-only fields",
         nomina({{"TIPOCONTRATO", "10 Jubilación, pensión, retiro."}}),
         {{"|B5510768108|PEAA800101MDFRNN09|12345678901|2015-06-01|P458W|01|",
           "|PEAA800101MDFRNN09|10|"},
          {"|0042|1|04|", "|0042|04|"},
          {"|350.50|365.12|", "|350.50|"}}},
        {"an account of 10 characters carries its bank",
         nomina({{"CLABE", "1234567890"}}),
         {{"|002180700123456788|", "|002|1234567890|"}}},
        {"a card stored with a trailing blank carries its bank",
         nomina({{"CLABE", "4152313812345678 "}}),
         {{"|002180700123456788|", "|002|4152313812345678|"}}},
        {"an account of 12 characters is left out with its bank",
         nomina({{"CLABE", "123456789012"}}),
         {{"|002180700123456788|", "|"}}},
        {"an own-resources origin carries its amount as a plain number",
         nomina({{"ORIRECEMI", "IM"}, {"MOREPREMI", "1500.00"}}),
         {{"|B5510768108|", "|B5510768108|IM|1500|"}}},
        {"another origin comes alone",
         nomina({{"ORIRECEMI", "IP"}, {"MOREPREMI", "1500"}}),
         {{"|B5510768108|", "|B5510768108|IP|"}}},
        {"a regime other than wages does not force the other-payments total",
         [](Recibo& r) {
             // The key is taken from the regime's leading number: "09 Asimilados Honorarios" gives
             // |09| in place of |02|. The other-payments and subsidy rows are removed.
             pon(r.nomina, "TIPOREGIMEN", "09 Asimilados Honorarios");
             std::erase_if(r.detalles, [](const auto& d) {
                 return d.first == "DETNOMINAPERCEPCIONESOTROSPAGOS" ||
                        d.first == "DETNOMINASUBSIDIOALEMPLEO";
             });
         },
         {{"|15.000|5000.00|0.00|", "|15.000|5000.00|"},
          {"|No|01|02|0042|", "|No|01|09|0042|"},
          {"|0.00|002|002|Subsidio para el empleo|0.00|0.00", "|0.00"}}},
        {"wages worded as the SAT's catalogue words them keep key 02 and the other-payments total",
         [](Recibo& r) {
             pon(r.nomina, "TIPOREGIMEN",
                 "02 Sueldos (Incluye ingresos señalados en la fracción I del artículo 94 de "
                 "LISR) ");
             // Even with the long catalogue wording and a trailing blank, the key stays 02 and the
             // other-payments total stays.
             std::erase_if(r.detalles, [](const auto& d) {
                 return d.first == "DETNOMINAPERCEPCIONESOTROSPAGOS" ||
                        d.first == "DETNOMINASUBSIDIOALEMPLEO";
             });
         },
         {{"|0.00|002|002|Subsidio para el empleo|0.00|0.00", "|0.00"}}},
        {"days and amounts round half away from zero to the schema's decimals; totals follow the "
         "written lines",
         [](Recibo& r) {
             // Worked values: 15.0625 days give 15.063 with three decimals, 350.125 gives 350.13,
             // and the line's 1234.125 gives 1234.13. That rounded line, not the stored total
             // 1234.12, becomes the perceptions total.
             for (const auto& [c, v] : Fila{{"NUMDIASPAGADOS", "15.0625"},
                                            {"TOTALPERCEPCIONES", "1234.12"},
                                            {"SALARIOBASECOTAPOR", "350.125"}})
                 pon(r.nomina, c, v);
             pon(r.detalles.front().second, "IMPORTEGRAVADO", "1234.125");
         },
         {{"|15.000|5000.00|", "|15.063|1234.13|"},
          {"|350.50|", "|350.13|"},
          {"|DIF|5000.00|5000.00|0.00|001|001|Sueldo|5000.00|",
           "|DIF|1234.13|1234.13|0.00|001|001|Sueldo|1234.13|"}}},
        {"subcontracting follows the federal entity",
         nomina({{"RFCLABORA", "AAA010101AAA"}, {"PORCENTAJETIEMPO", "50"}}),
         {{"|DIF|", "|DIF|AAA010101AAA|50.00|"}}},
        {"NULL text columns read as empty: optional fields left out",
         nomina({{"DEPARTAMENTO", QVariant()},
                 {"PUESTO", QVariant()},
                 {"TIPOJORNADA", QVariant()},
                 {"SINDICALIZADO", QVariant()},
                 {"CURPEMI", QVariant()},
                 {"RFCLABORA", QVariant()},
                 {"ORIRECEMI", QVariant()}}),
         {{"|01|No|01|02|", "|01|02|"}}},
        {"overtime hangs from the SAT type 019, whatever the employer's key",
         [&](Recibo& r) {
             r.detalles.push_back({"DETNOMINAPERCEPCIONES", perc(2, "019", "HEX")});
             r.detalles.push_back({"DETNOMINAHORASEXTRA", horas(1, 2)});
             r.detalles.push_back({"DETNOMINAHORASEXTRA", horas(2, 2)});
         },
         {{"|15.000|5000.00|", "|15.000|5010.00|"},
          {"|DIF|5000.00|5000.00|", "|DIF|5010.00|5010.00|"},
          {"|Sueldo|5000.00|0.00",
           "|Sueldo|5000.00|0.00|019|HEX|Extra|10.00|0.00|1|01|3|10.00|1|01|3|10.00"}}},
        {"a line of another type keeps no overtime even with the key 019",
         [&](Recibo& r) {
             // Type 001 with key 019 keeps no overtime row, so the hours row is left out.
             r.detalles.push_back({"DETNOMINAPERCEPCIONES", perc(2, "001", "019")});
             r.detalles.push_back({"DETNOMINAHORASEXTRA", horas(1, 2)});
         },
         {{"|15.000|5000.00|", "|15.000|5010.00|"},
          {"|DIF|5000.00|5000.00|", "|DIF|5010.00|5010.00|"},
          {"|Sueldo|5000.00|0.00", "|Sueldo|5000.00|0.00|001|019|Extra|10.00|0.00"}}},
        {"overtime rows of another line stay with that line",
         [&](Recibo& r) {
             r.detalles.push_back({"DETNOMINAPERCEPCIONES", perc(2, "019", "019")});
             r.detalles.push_back({"DETNOMINAHORASEXTRA", horas(1, 1)});
         },
         {{"|15.000|5000.00|", "|15.000|5010.00|"},
          {"|DIF|5000.00|5000.00|", "|DIF|5010.00|5010.00|"},
          {"|Sueldo|5000.00|0.00", "|Sueldo|5000.00|0.00|019|019|Extra|10.00|0.00"}}},
    };
    // A new folio per case means each case saves its own receipt.
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        Recibo r = reciboMinimo("A", ++folio);
        caso.cambio(r);
        guarda(r);
        EXPECT_EQ(complemento(r), cambia(kComplementoMinimo, caso.esperado));
    }
}

// The same receipt is built twice: with the fixture's 12-character issuer RFC the employer CURP is
// left out, and after switching to a 13-character RFC it appears before the employer registration.
TEST_F(CadenaOriginalTest, EmployerCurpOnlyForANaturalPersonIssuer) {
    Recibo r = reciboMinimo("A", 1);
    pon(r.nomina, "CURPEMI", "AAAA800101HDFXXX01");
    guarda(r);
    EXPECT_EQ(complemento(r), kComplementoMinimo) << "a 12-character company RFC";
    ejecuta("UPDATE VARSIS SET RFC = 'AAAA800101AB1'");
    EXPECT_EQ(complemento(r),
              cambia(kComplementoMinimo, {{"|B5510768108|", "|AAAA800101HDFXXX01|B5510768108|"}}));
}

TEST_F(CadenaOriginalTest, OnlyThePayrollKindGivesTheComplement) {
    guarda(reciboMinimo("A", 1));
    // The kind is compared case-sensitively: "nomina" gives an empty string.
    EXPECT_EQ(cfdi::GeneraCadenaComplementoNomina(db, "A", 1, "nomina"), QString());
    EXPECT_EQ(cfdi::GeneraCadenaComplementoNomina(db, "A", 1, "NOMINA"), kComplementoMinimo);
}

TEST_F(CadenaOriginalTest, DocumentFieldsFollowTheirRules) {
    const QString inicio =
        QStringLiteral("||4.0|A|1|2024-03-15T10:05:00||5000.00|MXN|5000.00|N|01|PUE|42501|");
    const QString emisor = QStringLiteral(
        "EKU9003173C9|ESCUELA KEMPER URGATE & HIJOS <ÑANDÚ> \"ÁVILA\" O’NEIL|601|PEAA800101AB1|Ana "
        "Pérez|06600|605|CN01|");
    const QString concepto = QStringLiteral("84111505|1|ACT|Pago de nómina|5000.00|5000.00|01");

    Recibo r = reciboMinimo("A", 1);
    guarda(r);
    // The empty field after the date is the certificate number, since CadenaOriginal is given none
    // here.
    EXPECT_EQ(cadena(r), inicio + emisor + concepto + kComplementoMinimo + "||")
        << "the certificate number is filled when the string is stored";

    // The discount and the concept follow the lines, not the stored totals or concept row.
    Recibo d = reciboMinimo("A", 2);
    // The stored DESCUENTO of 99 is ignored. The 12.5 deduction line gives the discount 12.50 and
    // a total of 5000.00 − 12.50 = 4987.50. The rate 17.255 rounds to 17.26.
    pon(d.nomina, "DESCUENTO", "99");
    pon(d.nomina, "TOTALDEDUCCIONES", "12.5");
    pon(d.nomina, "TOTALOTRASDEDUCCIONES", "12.5");
    d.detalles.push_back({"DETNOMINADEDUCCIONES",
                          {{"PARTIDA", 1},
                           {"TIPO", "001"},
                           {"CLAVE", "001"},
                           {"CONCEPTO", "Cuota"},
                           {"IMPORTEGRAVADO", "12.5"}}});
    pon(d.nomina, "MONEDA", "USD");
    pon(d.nomina, "TIPOCAMBIO", "17.255");
    pon(d.nomina, "COMP_RELACIONADOS", 1);  // flagged, but no related rows
    // The regime key 622 is taken from the leading number of the text.
    pon(d.nomina, "REGIMEN", "622 Actividades Agrícolas, Ganaderas, Silvícolas y Pesqueras");
    // Leading, trailing and repeated blanks in the name disappear, so the name matches the minimal
    // receipt's.
    pon(d.nomina, "NOMBRE", "  Ana   Pérez  ");
    // The concept's stored price and amount are changed, yet the expected concept fields stay
    // 5000.00.
    pon(d.concepto, "PRECIO", "1500.1234");
    pon(d.concepto, "IMPORTE", "1500.5");
    guarda(d);
    EXPECT_EQ(
        cadena(d),
        cambia(inicio + emisor + concepto + kComplementoMinimo + "||",
               {{"|A|1|", "|A|2|"},
                {"|5000.00|MXN|5000.00|", "|5000.00|12.50|USD|17.26|4987.50|"},
                {"|601|", "|622|"},
                {"|5000.00|5000.00|01", "|5000.00|5000.00|12.50|01"},
                {"|15.000|5000.00|0.00|", "|15.000|5000.00|12.50|0.00|"},
                {"|Sueldo|5000.00|0.00|", "|Sueldo|5000.00|0.00|12.50|001|001|Cuota|12.50|"}}));

    // A series of blanks counts as no series, so the string goes straight from the version to the
    // folio.
    Recibo s = reciboMinimo("   ", 3);
    guarda(s);
    EXPECT_TRUE(cadena(s).startsWith("||4.0|3|2024-03-15T10:05:00|"))
        << "a blank series is left out";

    // The related UUIDs are saved but only enter the string once COMP_RELACIONADOS is set. They
    // then follow the postal code, in the order saved.
    Recibo rel = reciboMinimo("A", 4);
    rel.relacionados = {"UUID-1", "UUID-2"};
    guarda(rel);
    EXPECT_FALSE(cadena(rel).contains("UUID-1")) << "related rows count only when flagged";
    ejecuta("UPDATE NOMINAS SET COMP_RELACIONADOS = 1 WHERE SERIE = 'A' AND FOLIO = 4");
    EXPECT_TRUE(cadena(rel).contains("|42501|04|UUID-1|UUID-2|EKU9003173C9|"));
}

TEST_F(CadenaOriginalTest, StoredOnceWithTheCertificateNumberAndTheResponseRow) {
    Recibo r = reciboMinimo("A", 1);
    pon(r.nomina, "NOMBRE", "Ana O'Neil");
    guarda(r);
    // The authorship pair is stored in QUIEN and DONDE, with QUE holding the series. The seal
    // column stays empty until a seal is made.
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, "A", 1, {"PRUEBAS", "EQUIPO1"}).ok);
    const QString guardada =
        uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1");
    const QString numero = uno("SELECT CERTIFICADO FROM CLAFIEL WHERE SERIE = 'A'");
    EXPECT_TRUE(guardada.startsWith("||4.0|A|1|2024-03-15T10:05:00|" + numero + "|5000.00|"));
    // The apostrophe must come through once, not doubled by SQL quoting.
    EXPECT_TRUE(guardada.contains("|Ana O'Neil|")) << "one apostrophe, as in the XML";
    EXPECT_EQ(
        uno("SELECT NOCERTIFICADO || '|' || QUE || '|' || QUIEN || '|' || DONDE || '|' || SELLO "
            "FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"),
        numero + "|A|PRUEBAS|EQUIPO1|");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 1"), "1");

    // A second call changes nothing, even after the receipt's data changed.
    ejecuta("UPDATE NOMINAS SET NOMBRE = 'Otro' WHERE SERIE = 'A' AND FOLIO = 1");
    // The second call still reports success, but both the stored string and the single response
    // row are left as they were.
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, "A", 1, test::kAutoria).ok);
    EXPECT_EQ(uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"),
              guardada);
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 1"), "1");
}

TEST_F(CadenaOriginalTest, TwoWorkstationsSealingOneReceiptStoreOneRow) {
    guarda(reciboMinimo("A", 1));
    // The other workstation stores its row after this one found none and before it writes its own
    // (while this one reads the series' certificate number).
    platform::db::Connection otra(QStringLiteral("otraestacion"));
    otra.setDataFolder(datos);
    ASSERT_TRUE(otra.open(db.databaseName())) << otra.lastError().toStdString();
    int escrituras = 0;
    // The observer fires on the certificate-number query and inserts the other workstation's row
    // through a second connection. Counting the firings checks that the race was injected exactly
    // once.
    db.setStatementObserver([&](const QString& sql, const auto&) {
        if (!sql.startsWith("SELECT CERTIFICADO FROM CLAFIEL")) return;
        ++escrituras;
        ASSERT_TRUE(otra.exec(
            "INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, CADENAORIG) VALUES ('A', 1, '||ajena||')"))
            << otra.lastError().toStdString();
    });
    const auto r = seal::GeneraCadenaOriginal40(db, "A", 1, test::kAutoria);
    // The observer is cleared so that later queries through db do not insert again.
    db.setStatementObserver({});
    EXPECT_EQ(escrituras, 1);
    // As when the row is found at the start: it stays as it is.
    EXPECT_TRUE(r.ok) << r.mensaje.toStdString();
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"), "1");
    EXPECT_EQ(uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"),
              "||ajena||");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 1"), "0");
    // Storing string and seal together says why it stored nothing.
    const auto otraVez = seal::GuardaCadenaOriginal(db, "A", 1, "||otra||", "30001000000500003416",
                                                    "c2VsbG8=", "00", test::kAutoria);
    EXPECT_FALSE(otraVez.ok);
    EXPECT_EQ(otraVez.mensaje,
              "El documento A1 ya tiene su cadena original guardada (otra estación pudo "
              "sellarlo al mismo tiempo); no se guarda otra.");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"), "1");
    EXPECT_EQ(uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = 1"),
              "||ajena||");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = 'A' AND FOLIO = 1"), "0");
    otra.close();
}

TEST_F(CadenaOriginalTest, IncompleteDocumentsStopWithTheirReasonAndStoreNothing) {
    registraSerie("SINCERT");
    // With an empty certificate number, the series is registered but cannot give one.
    ejecuta("UPDATE CLAFIEL SET CERTIFICADO = '' WHERE SERIE = 'SINCERT'");
    registraSerie("LARGA6");
    Recibo sinConcepto = reciboMinimo("A", 2);
    const struct {
        const char* caso;
        QString serie;
        long long folio;
    } casos[] = {
        {"no receipt", "A", 99},
        {"no concept row", "A", 2},
        {"series not registered", "NOREG", 1},
        {"no certificate number", "SINCERT", 1},
        {"series wider than the electronic data's column", "LARGA6", 1},
    };
    // The receipts are saved before the loop. "A" 99 is never saved, which gives the "no receipt"
    // case.
    guarda(reciboMinimo("NOREG", 1));
    guarda(reciboMinimo("SINCERT", 1));
    guarda(reciboMinimo("LARGA6", 1));
    guarda(sinConcepto);
    // Deleting receipt A2's rows from DETNOMINA gives the "no concept row" case.
    ejecuta("DELETE FROM DETNOMINA WHERE SERIE = 'A' AND FOLIO = 2");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const auto resultado =
            seal::GeneraCadenaOriginal40(db, caso.serie, caso.folio, test::kAutoria);
        EXPECT_FALSE(resultado.ok);
        EXPECT_FALSE(resultado.mensaje.isEmpty());
    }
    // A total of 0 across both tables shows that no failing case left a row behind.
    EXPECT_EQ(uno("SELECT (SELECT COUNT(*) FROM DATOSELECTRONICA) + (SELECT COUNT(*) FROM "
                  "DATOS_RESPONSE)"),
              "0");
}

}  // namespace
