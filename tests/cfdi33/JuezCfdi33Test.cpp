// The SAT's own tools judge every CFDI 3.3 document the writers make: the sealed file that goes
// to stamping and the stamped rewrite, over a rich receipt, a minimal one, one whose lines were
// typed with four decimals, one with an other payment stored without a key or with a key of
// blanks, and one whose
// currency the capture stored as "MXN".
#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraArchivoXML33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "shell/Session.h"

namespace {

using namespace cfdi33prueba;

struct Caso {
    const char* nombre;
    Recibo (*recibo)(const QString&, long long);
    const char* serie;
};
void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nombre; }

// Stored totals added before the lines were rounded (803.69 where the lines give 803.72).
Recibo centavos33(const QString& serie, long long folio) {
    return como33(reciboCentavos(serie, folio));
}

// An other payment of nothing whose key was never captured: left out of the document.
Recibo otroPagoSinClave33(const QString& serie, long long folio) {
    Recibo r = minimo33(serie, folio);
    r.detalles.push_back({"DETNOMINAPERCEPCIONESOTROSPAGOS",
                          {{"PARTIDA", 2},
                           {"TIPOOTROPAGO", "999"},
                           {"CLAVE", QVariant()},
                           {"CONCEPTO", "Sin clave"},
                           {"IMPORTE", "0"}}});
    return r;
}

// The same other payment with a key of blanks, as older captures saved it: left out as well.
Recibo otroPagoClaveEnBlanco33(const QString& serie, long long folio) {
    Recibo r = otroPagoSinClave33(serie, folio);
    pon(r.detalles.back().second, "CLAVE", "   ");
    return r;
}

// Pesos as the capture stores them, with no exchange rate.
Recibo mxn33(const QString& serie, long long folio) {
    Recibo r = minimo33(serie, folio);
    pon(r.nomina, "MONEDA", "MXN");
    pon(r.nomina, "TIPOCAMBIO", "0");
    return r;
}

class JuezCfdi33Test : public BaseCfdi33, public ::testing::WithParamInterface<Caso> {};

TEST_P(JuezCfdi33Test, SealedAndStampedFilesPassTheSatChecks) {
    const Recibo r = GetParam().recibo(GetParam().serie, 3);
    sella(r);
    const QString nombre = QString::fromLatin1(GetParam().nombre);

    Timbre t;
    QString enviado;
    stamping::ResultadoTimbrado resultado;
    const auto escrito = cfdi33::GeneraArchivoXML33(
        db, datos, r.serie, r.folio, {},
        [&](const QString& ruta) {
            enviado = ruta;
            // What goes to stamping is the whole sealed document.
            juzga(ruta, r);
            EXPECT_FALSE(lee(ruta).contains("TimbreFiscalDigital"));
            const QString sellado = dir.filePath(nombre + "_sellado.xml");
            QFile::copy(ruta, sellado);
            muestra(sellado, nombre + "_sellado");
            t = guardaTimbre(r);
            stamping::ResultadoTimbrado timbrado(true);
            timbrado.uuid = kUuid;
            timbrado.mensaje = QStringLiteral("Timbrado por el PAC de prueba");
            return timbrado;
        },
        &resultado);
    ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    EXPECT_EQ(enviado, rutaXml(r));
    EXPECT_TRUE(resultado.timbrado());
    EXPECT_EQ(resultado.mensaje, QStringLiteral("Timbrado por el PAC de prueba"));

    // The stamped rewrite stands in the series' folder over the sealed file.
    juzga(rutaXml(r), r);
    juzgaTimbre(rutaXml(r), t);
    const QByteArray bytes = lee(rutaXml(r));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>"));
    EXPECT_EQ(bytes.count("<tfd:TimbreFiscalDigital"), 1);
    muestra(rutaXml(r), nombre + "_timbrado");

    // The browser's duplicate of the stored receipt, into a file of the operator's choosing.
    const QString copia = dir.filePath("copia de " + nombre + ".xml");
    const auto duplicado = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio, copia);
    ASSERT_TRUE(duplicado.ok) << duplicado.mensaje.toStdString();
    juzga(copia, r);
    juzgaTimbre(copia, t);
    EXPECT_EQ(lee(copia), bytes);
}

TEST_P(JuezCfdi33Test, TheStoredStringIsTheSatTransformationOfTheFile) {
    const Recibo r = GetParam().recibo(GetParam().serie, 4);
    sella(r);
    const QString cadena = cadenaGuardada(r);
    EXPECT_TRUE(cadena.startsWith(r.serie.isEmpty() ? QStringLiteral("||3.3|4|")
                                                    : "||3.3|" + r.serie + "|4|"));
    EXPECT_TRUE(cadena.endsWith("||"));
    EXPECT_EQ(uno("SELECT NOCERTIFICADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                  {r.serie, r.folio}),
              numeroCertificado());
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?",
                  {r.serie, r.folio}),
              "1");
    ASSERT_TRUE(cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio).ok);
    juzga(rutaXml(r), r);
}

INSTANTIATE_TEST_SUITE_P(
    Recibos, JuezCfdi33Test,
    ::testing::Values(Caso{"Rico", &rico33, "NOM"}, Caso{"Minimo", &minimo33, "A"},
                      Caso{"MinimoSinSerie", &minimo33, ""}, Caso{"Centavos", &centavos33, "CEN"},
                      Caso{"OtroPagoSinClave", &otroPagoSinClave33, "S"},
                      Caso{"OtroPagoClaveEnBlanco", &otroPagoClaveEnBlanco33, "B"},
                      Caso{"MonedaMXN", &mxn33, "M"}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
