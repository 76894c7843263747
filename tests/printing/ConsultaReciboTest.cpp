// The receipt's statement and the catalogue lookups, run on the payroll tests' company database.
#include <gtest/gtest.h>

#include "NominaPrueba.h"
#include "platform/Report.h"
#include "printing/ArmaConsultaRecibo.h"
#include "printing/ObtenDescripcionCatalogo.h"

using namespace nominaprueba;

namespace {

// Expected result columns of the receipt statement, in order. The stamped-receipt test compares
// them with the returned names, joined and upper-cased. A column added, dropped or moved in the
// statement must be changed here too, and in the count that test checks.
const char* const kColumnas =
    "SUCURSAL,FOLIO,SERIE,FECHA,TIPOCAMBIO,TIPOCOMPROBANTE,COLONIA,CIUDAD,ESTADO,CP,RFC,NOMBRE,"
    "DIRECCION,PAIS,SUBTOTAL,TOTALIMPUESTO,MONEDA,PORCENTAJEIVA,DELEGACION,OBSERVACIONES,ADDENDA,"
    "TOTALSUELDOS,TOTALSEPARACIONINDEM,TOTALJUBILACIONRET,TOTALGRAVADOPERCEPCIONES,"
    "TOTALEXENTOPERCEPCIONES,TOTALGRAVADODEDUCCIONES,TOTALEXENTODEDUCCIONES,CONCEPTORETISR,"
    "MOTIVODESCUENTO,DESCUENTO,IMPORTERETISR,TOTALCONLETRA,METODOPAGO,LUGAREXPEDICION,REGIMEN,"
    "NUMCTAPAG,REGISTROPATRONAL,NUMEMPLEADO,CURP,TIPOREGIMEN,NUMSEGURIDADSOCIAL,TIPONOMINA,"
    "FECHAPAGO,FECHAINICIALPAGO,FECHAFINALPAGO,NUMDIASPAGADOS,TOTALPERCEPCIONES,TOTALDEDUCCIONES,"
    "TOTALOTROSPAGOS,CURPEMI,RFCPORIEMI,ORIRECEMI,MOREPREMI,TOTALOTRASDEDUCCIONES,"
    "TOTALIMPRETENIDOS,DEPARTAMENTO,CLABE,BANCO,FECHAINICIORELLABORAL,ANTIGUEDAD,PUESTO,"
    "TIPOCONTRATO,SINDICALIZADO,TIPOJORNADA,PERIODICIDADPAGO,SALARIOBASECOTAPOR,RIESGOPUESTO,"
    "SALARIODIARIOINTEGRADO,CLAVEENTFED,RFCLABORA,PORCENTAJETIEMPO,USOCFDI,COMP_RELACIONADOS,"
    "IMGCBBPAC,SELLOSAT,UUID,FECHATIMBRADO,ANIOAPROB,NOAPROB,ANIONO,SELLO,CERTI,CERTIFICADOSAT,"
    "CERTIFICADO,CADENATIMBRE,CADENAORIG,CANTIDAD,ARTICULO,DESCRIPCION,PRECIO,IMPUESTO,IMPORTE,"
    "TOTAL,UNIDAD,DESCUENTOART,EXPORTACION,REGIMENFISCALRECEPTOR,OBJETOIMP,VERSIONCFDI,CANCELADA";

// Fixture over BaseNomina's company database. Each test adds the receipts and electronic rows it
// needs.
class ConsultaReciboTest : public BaseNomina {
protected:
    void SetUp() override {
        BaseNomina::SetUp();
        // The branch row the statement joins to. Without it the receipt gives no row, as the last
        // step of the provider test shows.
        inserta("SUCURSALES",
                {{"SUCURSAL", kSucursal}, {"CIUDAD", "TOLUCA"}, {"ESTADO", "MEXICO"}});
    }

    // Saves a minimal receipt plus an electronic row whose TIMBRADO holds a stamp element carrying
    // only the version and the provider's RFC. The RFC is HTML-escaped so a double quote, < or &
    // in it cannot break the attribute.
    void guardaTimbrado(const QString& serie, long long folio, const QString& rfcPac) {
        guarda(reciboMinimo(serie, folio));
        inserta(
            "DATOSELECTRONICA",
            {{"FOLIO", folio},
             {"SERIE", serie},
             {"SELLO", "SELLOxyz=="},
             {"NOCERTIFICADO", "30001000000500003416"},
             {"CERTIFICADOSAT", "00001000000509846663"},
             {"UUID", "6F2E1C3A-1111-4A2B-9C3D-00000000AB12"},
             {"FECHATIMBRADO", "2024-01-31T10:20:30"},
             {"ANIOAPROB", 2024},
             {"NOAPROB", "77"},
             {"TIMBRADO", QStringLiteral("<tfd:TimbreFiscalDigital "
                                         "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                                         "Version=\"1.1\" RfcProvCertif=\"%1\"/>")
                              .arg(rfcPac.toHtmlEscaped())}});
    }

    platform::report::Rows corre(const QString& serie, long long folio) {
        // Builds the statement for one receipt, runs it with its bound values and returns the
        // rows. A failed query is reported but still converted, so callers get whatever rows the
        // cursor holds.
        const auto consulta = printing::ArmaConsultaRecibo(db, serie, folio);
        auto cursor = db.query(consulta.texto, consulta.valores);
        EXPECT_TRUE(cursor.ok()) << cursor.error().toStdString();
        return platform::report::Rows::fromCursor(cursor);
    }
};

TEST_F(ConsultaReciboTest, StatementBindsTheSeriesAsGivenAndTheFolio) {
    // The series goes in as given, trailing spaces included: "A  " is bound as "A  ", not trimmed.
    for (const QString serie : {QStringLiteral("A"), QStringLiteral("A  ")}) {
        const auto c = printing::ArmaConsultaRecibo(db, serie, 7);
        // Bound values follow the placeholders in order: the provider's RFC first, then the folio
        // and the series of the WHERE clause.
        EXPECT_TRUE(c.texto.endsWith(" WHERE A.FOLIO=? AND A.SERIE=? ORDER BY C.PARTIDA"));
        ASSERT_EQ(c.valores.size(), 3u);
        EXPECT_EQ(c.valores[0].value().toString(), "");  // no stamp: no provider
        EXPECT_EQ(c.valores[1].value().toLongLong(), 7);
        EXPECT_EQ(c.valores[2].value().toString(), serie);
    }
    // A table name that is not a plain identifier gives empty statement text, so there is nothing
    // to run.
    EXPECT_TRUE(
        printing::ArmaConsultaRecibo(db, "A", 7, "NOMINAS; DROP", "DETNOMINA").texto.isEmpty());
}

TEST_F(ConsultaReciboTest, StampedReceiptGivesItsColumnsAndTheStampString) {
    registraSerie("A");
    guardaTimbrado("A", 7, "XYZ010101AB1");
    const auto filas = corre("A", 7);
    // Unquoted names: the server gives them in lower case; the report reads them case-blind.
    EXPECT_EQ(filas.columns.join(',').toUpper(), QString::fromLatin1(kColumnas));
    EXPECT_EQ(filas.columns.size(), 101);
    ASSERT_EQ(filas.rows.size(), 1u);
    const auto valor = [&](const char* c) {
        return filas.rows[0].value(filas.indexOf(c)).toString();
    };
    // The stamp string joins TIMBRADO's version and provider RFC with the row's UUID, stamp date,
    // seal and SAT certificate, between "||" and "|" separators.
    EXPECT_EQ(
        valor("CADENATIMBRE"),
        "||1.1|6F2E1C3A-1111-4A2B-9C3D-00000000AB12|2024-01-31T10:20:30|XYZ010101AB1|SELLOxyz==|"
        "00001000000509846663||");
    EXPECT_EQ(valor("TIPOCOMPROBANTE"), "N");
    EXPECT_EQ(valor("ADDENDA"), "ADDENDA");
    // ANIONO joins ANIOAPROB and NOAPROB with a slash: 2024 and "77" give "2024/77".
    EXPECT_EQ(valor("ANIONO"), "2024/77");
    // CERTIFICADO is the row's NOCERTIFICADO.
    EXPECT_EQ(valor("CERTIFICADO"), "30001000000500003416");
}

TEST_F(ConsultaReciboTest, ProviderRfcIsBoundAndMissingRowsGiveNothing) {
    // An apostrophe in the provider RFC reaches the stamp string unchanged, since the RFC travels
    // as a bound value and not as statement text.
    guardaTimbrado("B", 8, "O'X010101AB1");
    EXPECT_TRUE(corre("B", 8)
                    .rows[0]
                    .value(corre("B", 8).indexOf("CADENATIMBRE"))
                    .toString()
                    .contains("|O'X010101AB1|"));
    // Unstamped: no stamp string.
    guarda(reciboMinimo("C", 9));
    // A seal but no TIMBRADO: the row is not stamped.
    inserta("DATOSELECTRONICA", {{"FOLIO", 9}, {"SERIE", "C"}, {"SELLO", "S"}});
    const auto sinTimbre = corre("C", 9);
    ASSERT_EQ(sinTimbre.rows.size(), 1u);
    EXPECT_TRUE(sinTimbre.rows[0].value(sinTimbre.indexOf("CADENATIMBRE")).isNull());
    // The DELEGACION column: empty stays empty, text gets its prefix.
    ejecuta("UPDATE NOMINAS SET DELEGACION = '   ' WHERE SERIE = 'C'");
    // Column positions are the same on every run of the statement, so the index taken from the
    // earlier result is reused.
    EXPECT_EQ(corre("C", 9).rows[0].value(sinTimbre.indexOf("DELEGACION")).toString(), "");
    ejecuta("UPDATE NOMINAS SET DELEGACION = 'COYOACAN' WHERE SERIE = 'C'");
    // Non-blank text gets "DELEG. " in front: "COYOACAN" prints as "DELEG. COYOACAN".
    EXPECT_EQ(corre("C", 9).rows[0].value(sinTimbre.indexOf("DELEGACION")).toString(),
              "DELEG. COYOACAN");
    // A branch missing from SUCURSALES gives no row.
    ejecuta("DELETE FROM SUCURSALES");
    EXPECT_TRUE(corre("B", 8).rows.empty());
}

// Each case looks up one value in one catalogue and expects "key - text". Surrounding spaces are
// trimmed, and the lookup works by key or by text. An unknown value, or one carrying quotes, gives
// an empty string. A row without text gives "PUE - ", and an empty catalogue gives "".
TEST_F(ConsultaReciboTest, CatalogueDescriptions) {
    inserta("CAT_CLAVEUNIDAD", {{"C_CLAVEUNIDAD", "H87"}, {"NOMBRE", "Pieza"}});
    inserta("CAT_USOCFDI",
            {{"C_USOCFDI", "CN01"}, {"DESCRIPCION", "Nómina"}, {"C_RegimenFiscalReceptor", "605"}});
    inserta("CAT_METODOPAGO", {{"C_METODOPAGO", "PUE"}});
    struct Caso {
        const char* tabla;
        const char* columna;
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"CAT_CLAVEUNIDAD", "Clave", " H87 ", "H87 - Pieza"},
        {"CAT_CLAVEUNIDAD", "Clave", "H87", "H87 - Pieza"},
        {"CAT_CLAVEUNIDAD", "Descripcion", "Pieza", "H87 - Pieza"},
        {"CAT_CLAVEUNIDAD", "Clave", "XYZ", ""},
        {"CAT_CLAVEUNIDAD", "Clave", "H87' OR '1'='1", ""},
        {"CAT_USOCFDI", "Clave", "CN01", "CN01 - Nómina"},
        {"CAT_METODOPAGO", "Clave", "PUE", "PUE - "},
        {"CAT_MONEDA", "Clave", "MXN", ""},
    };
    for (const Caso& c : casos) {
        QString error;
        const auto r = printing::ObtenDescripcionCatalogo(db, c.tabla, c.columna,
                                                          QString::fromUtf8(c.valor), &error);
        // Success is required even when nothing is found; only the returned text differs.
        ASSERT_TRUE(r) << c.tabla << ": " << error.toStdString();
        EXPECT_EQ(*r, QString::fromUtf8(c.esperado)) << c.tabla << " " << c.valor;
    }
    // VARSIS is not a catalogue, so the lookup gives no result at all, not an empty text.
    EXPECT_FALSE(printing::ObtenDescripcionCatalogo(db, "VARSIS", "Clave", "x"));
}

}  // namespace
