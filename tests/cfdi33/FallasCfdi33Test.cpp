// A CFDI 3.3 document that cannot be had as it was sealed is never written: each failure says
// why, writes nothing and leaves a file already there as it was; the string is stored once and
// only whole.
#include <functional>

#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraArchivoXML33.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "shell/Session.h"
#include "support/QuienDonde.h"

namespace {

using namespace cfdi33prueba;

// Adds nothing to BaseCfdi33, so each test starts from its issuer name with signs and double
// blanks and its postal code with surrounding blanks.
class FallasCfdi33Test : public BaseCfdi33 {};

// A receipt that is sealed but has no UUID stored is rewritten as the sealed document alone, and
// that document still passes the schema check.
TEST_F(FallasCfdi33Test, RewriteWithoutUuidEndsAfterTheConcepts) {
    const Recibo r = rico33("NOM", 1);
    sella(r);
    const auto escrito = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio);
    ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    const Documento d(rutaXml(r));
    ASSERT_TRUE(d.raiz());
    // The root's last child is the concepts, which shows nothing was added after them for a stamp
    // that does not exist.
    EXPECT_STREQ(d.raiz().last_child().name(), "cfdi:Conceptos");
    EXPECT_FALSE(d.raiz().child("cfdi:Complemento"));
    const auto validacion = satprueba::valida(rutaXml(r));
    EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
}

TEST_F(FallasCfdi33Test, EachFailureSaysWhyWritesNothingAndLeavesTheFileThere) {
    // Its receipts share one made-up UUID, which the company's unique index refuses.
    ejecuta("DROP INDEX IF EXISTS UX_DATOSELECTRONICA_UUID");
    // Each case has a name for the trace, a step that spoils the receipt after its seal, and a
    // fragment that the refusal's message must contain.
    const struct {
        const char* nombre;
        std::function<void(const Recibo&)> estropea;
        const char* mensaje;
    } casos[] = {
        {"no certificate file",
         [this](const Recibo&) { QFile::remove(QDir(datos).filePath("EKU9003173C9.cer")); },
         "certificado"},
        {"no header row",
         [this](const Recibo& r) {
             // The header row is gone, while the string, the seal and the concept lines stay
             // stored.
             ejecuta("DELETE FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio});
         },
         "No existe el recibo de nómina"},
        {"no concept row",
         [this](const Recibo& r) {
             ejecuta("DELETE FROM DETNOMINA WHERE SERIE = ? AND FOLIO = ?", {r.serie, r.folio});
         },
         "concepto"},
        {"no electronic data",
         [this](const Recibo& r) {
             // Deleting this row takes away the stored original string and seal that the writer
             // rebuilds against.
             ejecuta("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                     {r.serie, r.folio});
         },
         "Cadena Original"},
        {"rows changed since the seal",
         [this](const Recibo& r) {
             // The string stays stored, but the rebuilt document now carries a different name, so
             // the two no longer match.
             ejecuta("UPDATE NOMINAS SET NOMBRE = 'Otra Persona' WHERE SERIE = ? AND FOLIO = ?",
                     {r.serie, r.folio});
         },
         "ya no son los que se sellaron"},
        {"company renamed since the seal",
         [this](const Recibo&) {
             // The issuer's name enters the document too, so a company change after the seal is
             // refused with the same words as a receipt change.
             ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = 'Otra Razon Social'");
         },
         "ya no son los que se sellaron"},
        {"retirement without any perception",
         [this](const Recibo& r) {
             // Every perception line is deleted first, so the retirement row inserted next stands
             // with no perception to go under.
             ejecuta("DELETE FROM DETNOMINAPERCEPCIONES WHERE SERIE = ? AND FOLIO = ?",
                     {r.serie, r.folio});
             inserta("DETNOMINAPERCEPCIONESJUBILACION", {{"SERIE", r.serie},
                                                         {"FOLIO", r.folio},
                                                         {"PARTIDA", 1},
                                                         {"TOTALUNAEXHIBICION", "100"},
                                                         {"INGRESOACUMULABLE", "100"},
                                                         {"INGRESONOACUMULABLE", "0"}});
         },
         "ninguna percepción"},
        {"a 4.0 string",
         [this](const Recibo& r) {
             // The stored string starts with "||3.3|", which is 6 characters, so substr from 7
             // keeps the rest: "||3.3|F|12|…" becomes "||4.0|F|12|…".
             ejecuta(
                 "UPDATE DATOSELECTRONICA SET CADENAORIG = '||4.0|' || substr(CADENAORIG, 7) "
                 "WHERE SERIE = ? AND FOLIO = ?",
                 {r.serie, r.folio});
         },
         "no es de un CFDI 3.3"},
        {"a seal that is not the string's",
         [this](const Recibo& r) {
             // This is a well-formed Base64 value that is not a signature of the stored string.
             ejecuta("UPDATE DATOSELECTRONICA SET SELLO = ? WHERE SERIE = ? AND FOLIO = ?",
                     {QStringLiteral("c2VsbG8gYWplbm8="), r.serie, r.folio});
         },
         "sello"},
        {"a foreign stamp",
         [this](const Recibo& r) {
             // This stamp is sealed over "otro sello" rather than the receipt's stored seal, so
             // its SelloCFD belongs to another document.
             ejecuta(
                 "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND "
                 "FOLIO = ?",
                 {kUuid, timbra(kUuid, "otro sello").xml, r.serie, r.folio});
         },
         "timbre"},
        {"an other payment with an amount but no key",
         [this](const Recibo& r) {
             // Leaving it out would take its amount out of the receipt's totals.
             ejecuta(
                 "INSERT INTO DETNOMINAPERCEPCIONESOTROSPAGOS (SERIE, FOLIO, PARTIDA, "
                 "TIPOOTROPAGO, CONCEPTO, IMPORTE) VALUES (?, ?, 2, '999', 'Sin clave', 12.5)",
                 {r.serie, r.folio});
         },
         "no tiene clave"},
        {"an other payment with an amount and a key of blanks",
         [this](const Recibo& r) {
             // A key made only of spaces and a tab counts as no key, the same as the NULL in the
             // case above.
             ejecuta(
                 "INSERT INTO DETNOMINAPERCEPCIONESOTROSPAGOS (SERIE, FOLIO, PARTIDA, "
                 "TIPOOTROPAGO, CLAVE, CONCEPTO, IMPORTE) VALUES (?, ?, 2, '999', ' \t ', "
                 "'Clave en blanco', 12.5)",
                 {r.serie, r.folio});
         },
         "no tiene clave"},
        {"a wage earner's only other payment with a key of blanks, rounding to nothing",
         [this](const Recibo& r) {
             // The update touches every other-payment row of the receipt; 0.004 rounds to 0.00 at
             // two decimals.
             ejecuta(
                 "UPDATE DETNOMINAPERCEPCIONESOTROSPAGOS SET CLAVE = '   ', IMPORTE = 0.004 "
                 "WHERE SERIE = ? AND FOLIO = ?",
                 {r.serie, r.folio});
         },
         "El otro pago 002 del recibo no tiene clave y sin él este recibo de régimen 02 no "
         "tendría otros pagos"},
        {"a wage earner's only other payment without a key, rounding to nothing",
         [this](const Recibo& r) {
             // Left out, the receipt would state TotalOtrosPagos with no other payment.
             ejecuta(
                 "UPDATE DETNOMINAPERCEPCIONESOTROSPAGOS SET CLAVE = NULL, IMPORTE = 0.004 "
                 "WHERE SERIE = ? AND FOLIO = ?",
                 {r.serie, r.folio});
         },
         "El otro pago 002 del recibo no tiene clave y sin él este recibo de régimen 02 no "
         "tendría otros pagos"},
        {"a stamp that is no XML",
         [this](const Recibo& r) {
             // A truncated element that no parser can read, stored under the UUID.
             ejecuta(
                 "UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND "
                 "FOLIO = ?",
                 {kUuid, QStringLiteral("<tfd:TimbreFiscalDigital UUID="), r.serie, r.folio});
         },
         "timbre"},
    };
    // The first case gets folio 11, and only that case registers and approves series F; later
    // cases reuse that series and its APROBACION row, each with a folio of its own.
    long long folio = 10;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const Recibo r = minimo33("F", ++folio);
        sella(r, folio == 11);
        // A file already there (an earlier rewrite) stays as it was.
        const QByteArray anterior = "<anterior/>";
        {
            // This placeholder stands in for an earlier file at the receipt's own path; the byte
            // comparison after the failure proves it was not overwritten.
            QFile f(rutaXml(r));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(anterior);
        }
        // The damage is done only after the seal, so the string and seal are already stored and
        // only the writer can catch it.
        caso.estropea(r);
        const auto escrito = cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio);
        EXPECT_FALSE(escrito.ok);
        // The match ignores case, so "certificado" also matches a message that spells it with a
        // capital letter.
        EXPECT_TRUE(escrito.mensaje.contains(QString::fromUtf8(caso.mensaje), Qt::CaseInsensitive))
            << escrito.mensaje.toStdString();
        bool enviado = false;
        // The second writer gets a stamping step that only records being called; a document that
        // fails must never reach it.
        const auto generado =
            cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio, {}, [&](const QString&) {
                enviado = true;
                return true;
            });
        EXPECT_FALSE(generado.ok);
        EXPECT_FALSE(enviado);
        EXPECT_EQ(lee(rutaXml(r)), anterior);
        // Only the placeholder may be in the output folder; a temporary or partial file left
        // beside it would raise the count.
        EXPECT_EQ(QDir(salida).entryList(QDir::Files).size(), 1) << "a file left beside";
        // Removing the placeholder lets the next case's file count start from zero again.
        QFile::remove(rutaXml(r));
        // The certificate comes back for the next case.
        QFile::copy(satprueba::rutaCsd("EKU9003173C9.cer"),
                    QDir(datos).filePath("EKU9003173C9.cer"));
    }
}

// A wage earner's (regime 02) receipt states its other payments: when its only one has no key
// and rounds to nothing, leaving it out would write TotalOtrosPagos without any, so it is refused
// in words before a seal, as the same payment with an amount is (a receipt sealed before its
// key was lost is refused when written: the table above); with its key it is written.
TEST_F(FallasCfdi33Test, AWageEarnersOnlyOtherPaymentWithoutAKeyIsRefusedInWords) {
    // Every other-payment line of the receipt loses its key and gets an amount that rounds to
    // nothing.
    Recibo r = minimo33("W", 1);
    for (auto& [tabla, fila] : r.detalles)
        if (tabla == "DETNOMINAPERCEPCIONESOTROSPAGOS") {
            pon(fila, "CLAVE", QVariant());
            pon(fila, "IMPORTE", "0.004");
        }
    // The receipt is saved and approved but not sealed, because sella would assert that the string
    // succeeds.
    registraSerie(r.serie);
    aprueba(r.serie);
    guarda(r);
    const QString mensaje = QStringLiteral(
        "El otro pago 002 del recibo no tiene clave y sin él este recibo de régimen 02 no tendría "
        "otros pagos, que debe declarar; capture su clave.");
    // The refusal comes while the original string is built, before any row is stored, as the count
    // that follows shows.
    const auto cadena = cfdi33::GeneraCadenaOriginal33(db, r.serie, r.folio, test::kAutoria);
    EXPECT_FALSE(cadena.ok);
    EXPECT_TRUE(cadena.mensaje.contains(mensaje)) << cadena.mensaje.toStdString();
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                  {r.serie, r.folio}),
              "0");
    // With no stored string, the file writer also refuses, never calls stamping and leaves no
    // file.
    bool enviado = false;
    const auto generado =
        cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio, {}, [&](const QString&) {
            enviado = true;
            return true;
        });
    EXPECT_FALSE(generado.ok);
    EXPECT_FALSE(enviado);
    EXPECT_FALSE(QFile::exists(rutaXml(r)));

    // Once it has a key, the same 0.004 is written as an OtroPago of 0.00, and TotalOtrosPagos is
    // 0.00 instead of being stated with no payment.
    ejecuta(
        "UPDATE DETNOMINAPERCEPCIONESOTROSPAGOS SET CLAVE = '002' WHERE SERIE = ? AND FOLIO = ?",
        {r.serie, r.folio});
    const auto conClave = cfdi33::GeneraCadenaOriginal33(db, r.serie, r.folio, test::kAutoria);
    ASSERT_TRUE(conClave.ok) << conClave.mensaje.toStdString();
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    ASSERT_TRUE(cfdi33::GeneraArchivoXML33(db, datos, r.serie, r.folio).ok);
    const QByteArray xml = lee(rutaXml(r));
    EXPECT_TRUE(xml.contains("TotalOtrosPagos=\"0.00\"")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<nomina12:OtroPago ")) << xml.toStdString();
}

// When stamping refuses the document, the writer still succeeds because the sealed file is
// written; the refusal is handed back through the result.
TEST_F(FallasCfdi33Test, StampingThatDoesNotStampKeepsTheSealedFileAndSaysWhy) {
    const Recibo r = minimo33("A", 5);
    sella(r);
    // The writer fills this through the pointer with what the stamping step returned.
    stamping::ResultadoTimbrado resultado;
    const auto escrito = cfdi33::GeneraArchivoXML33(
        db, datos, r.serie, r.folio, {},
        [](const QString&) {
            stamping::ResultadoTimbrado rechazo(false);
            rechazo.mensaje = QStringLiteral("CFDI33101 - El campo Fecha no cumple");
            return rechazo;
        },
        &resultado);
    EXPECT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    EXPECT_FALSE(resultado.timbrado());
    EXPECT_EQ(resultado.mensaje, "CFDI33101 - El campo Fecha no cumple");
    juzga(rutaXml(r), r);
    // The sealed file passed the SAT checks above and carries no stamp.
    EXPECT_FALSE(lee(rutaXml(r)).contains("TimbreFiscalDigital"));
}

TEST_F(FallasCfdi33Test, OriginalStringStopsBeforeWritingAndIsStoredOnce) {
    const Recibo r = minimo33("A", 6);
    registraSerie("A");
    guarda(r);
    // Gives both tables' counts over all receipts as "n/m", so "0/0" means nothing at all was
    // stored.
    const auto cuenta = [&] {
        return uno(
            "SELECT (SELECT COUNT(*) FROM DATOSELECTRONICA) || '/' || "
            "(SELECT COUNT(*) FROM DATOS_RESPONSE)");
    };
    // No APROBACION row: nothing written.
    const auto sinAprobacion = cfdi33::GeneraCadenaOriginal33(db, "A", 6, test::kAutoria);
    EXPECT_FALSE(sinAprobacion.ok);
    EXPECT_TRUE(sinAprobacion.mensaje.contains("APROBACION"))
        << sinAprobacion.mensaje.toStdString();
    EXPECT_EQ(cuenta(), "0/0");

    // A series wider than the electronic record's column.
    Recibo ancho = minimo33("SERIE6", 1);
    guarda(ancho);
    aprueba("SERIE6");
    const auto serieAncha = cfdi33::GeneraCadenaOriginal33(db, "SERIE6", 1, test::kAutoria);
    EXPECT_FALSE(serieAncha.ok);
    EXPECT_TRUE(serieAncha.mensaje.contains("5 caracteres")) << serieAncha.mensaje.toStdString();

    // A string wider than CADENAORIG.
    aprueba("A");
    // Perception lines each as wide as their column allows, undone afterwards.
    ASSERT_TRUE(db.begin()) << db.lastError().toStdString();
    // Twenty lines of 500 characters add 10,000 characters of concept text, well past the 8000 the
    // refusal names.
    for (int partida = 101; partida <= 120; ++partida)
        ejecuta(
            "INSERT INTO DETNOMINAPERCEPCIONES (SERIE, FOLIO, PARTIDA, TIPO, CLAVE, CONCEPTO, "
            "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES ('A', 6, ?, '038', '038', ?, 1, 0)",
            {partida, QString(500, u'x')});
    const auto larga = cfdi33::GeneraCadenaOriginal33(db, "A", 6, test::kAutoria);
    EXPECT_FALSE(larga.ok);
    EXPECT_TRUE(larga.mensaje.contains("8000")) << larga.mensaje.toStdString();
    EXPECT_EQ(cuenta(), "0/0");
    // The rollback removes the twenty lines, so the receipt is minimal again for the call that
    // stores its string.
    ASSERT_TRUE(db.rollback()) << db.lastError().toStdString();

    // Stored once, with its response row; a second call reads nothing and changes nothing.
    ASSERT_TRUE(cfdi33::GeneraCadenaOriginal33(db, "A", 6, {"PRUEBAS", "EQUIPO1"}).ok);
    EXPECT_EQ(cuenta(), "1/1");
    const QString guardada = uno("SELECT CADENAORIG FROM DATOSELECTRONICA");
    // The name changes after the string was stored; the second call still returns ok but neither
    // rebuilds nor replaces that string.
    ejecuta("UPDATE NOMINAS SET NOMBRE = 'Otra Persona'");
    EXPECT_TRUE(cfdi33::GeneraCadenaOriginal33(db, "A", 6, test::kAutoria).ok);
    EXPECT_EQ(cuenta(), "1/1");
    EXPECT_EQ(uno("SELECT CADENAORIG FROM DATOSELECTRONICA"), guardada);
    // The value ends with the first call's PRUEBAS and EQUIPO1, so the second call, made with
    // test::kAutoria, left the authorship untouched.
    EXPECT_EQ(uno("SELECT QUE || QUIEN || DONDE FROM DATOSELECTRONICA"), "APRUEBASEQUIPO1");
}

}  // namespace
