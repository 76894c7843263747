// The PAC directory refresh against a local directory service: the list, the addresses and the
// accounts it answers rewrite their tables whole, and the dispatcher follows them.
#include <QJsonArray>
#include <QRegularExpression>

#include "TimbradoPrueba.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;

// Fixture that adds two helpers to BaseTimbrado: a snapshot of the three tables a directory
// refresh writes, and the refresh itself.
class DirectorioTest : public BaseTimbrado {
protected:
    // Every row of the three tables, passwords decrypted.
    QStringList tablas() {
        // One string per row across the three queries, in query order, so two snapshots compare as
        // ordered lists and a single row can be looked for with contains or filter.
        QStringList filas;
        // The fixed ORDER BY clauses keep snapshots stable: TOLVEX_MULTIPAC and PACS by ID,
        // USUARIOSPACS by PAC, so ATEB's account comes before DFACTURE's.
        for (const char* sql : {"SELECT ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION FROM "
                                "TOLVEX_MULTIPAC ORDER BY ID",
                                "SELECT ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPCAN, "
                                "URLPOSTCAN, URLSOAPRET, "
                                "URLPOSTRET, URLSOAPRETCAN, URLPOSTRETCAN, USUARIOPAC, PASSWORDPAC "
                                "FROM PACS ORDER BY ID",
                                "SELECT RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO FROM "
                                "USUARIOSPACS ORDER BY PAC"}) {
            auto c = db.query(sql);
            while (c.next()) {
                QStringList v;
                for (int i = 0; i < c.columnCount(); ++i) {
                    const QString t = c.text(i);
                    // A non-empty PASSWORDPAC is decrypted so expected rows can name the clear
                    // password. A value that does not decrypt shows as "<en claro>" instead of its
                    // text. An empty password is left empty.
                    v << (c.columnName(i).compare("PASSWORDPAC", Qt::CaseInsensitive) == 0 &&
                                  !t.isEmpty()
                              ? platform::secrets::decrypt(t).value_or("<en claro>")
                              : t);
                }
                // Columns are joined with '|', so the list record for DFACTURE becomes
                // "1|DFACTURE|1|1|10" in the snapshot.
                filas << v.join('|');
            }
        }
        return filas;
    }
    // Runs the three steps as the program does: the list, then the addresses, then the accounts.
    // The malformed-answer test expects two requests when the list is bad, so the address step
    // depends on the list step having succeeded.
    void refresca() {
        stamping::ActualizaMultipac(db);
        stamping::ActualizaURLMultipac(db);
        // Accounts are asked for this one RFC, which is the "rfc" each directory service below
        // expects in its requests.
        stamping::ActualizaUsuariosPacs(db, "EKU9003173C9");
    }
};

// A list answer: a leading "||", then records of '|'-separated fields, each closed by "||||". The
// expected rows show how they are stored: "002" becomes ID 2, '-' in the active and main fields
// becomes 0, the last field lands in HORAACTUALIZACION, and "ateb" keeps its case. The fifth and
// sixth fields are not among the checked columns.
const QString kLista =
    "||1|DFACTURE|1|1|x|y|10||||002|ateb|1|2|x|y|11||||007|PRODIGIA|-|-|x|y|12||||";
// Two account records for the RFC. The apostrophes in "pa'ss" and "C'2" must reach the tables
// exactly as written.
const QString kUsuarios =
    "|EKU9003173C9|DFACTURE|usr1|pa'ss|C-1||||EKU9003173C9|ATEB|usr2|p2|C'2||||";

TEST_F(DirectorioTest, AnswersRewriteTheTablesAndTheDispatcherFollowsThem) {
    const Recibo r = sellado("NOM", 1);
    // DFACTURE's service expects the receipt's request with the SOAP action the directory
    // supplies, and answers a single "100".
    ServidorPac dfacture(
        "DFACTURE",
        [&] {
            QJsonObject e = esperadoDfacture(r);
            e["soapAction"] = "urn:dfacture#Timbrar";
            return e;
        }(),
        QJsonArray{QJsonObject{{"tipo", "100"}}}, carpetaCa());
    // The settings point DFACTURE at another address. The request is still expected at "/d'f", so
    // the address the directory wrote into PACS is the one that gets used.
    configuraDfacture("https://127.0.0.1:9/de-ajustes");
    // Two address records. DFACTURE's URLPOST is the local service under "/d'f" and ATEB's is
    // plain http. PRODIGIA has no record, so it gets no PACS row.
    const QString urls =
        "||1|DFACTURE|1|1|urn:dfacture#Timbrar|" + dfacture.direccion("/d'f") +
        "|c1|c2|r1|r2|r3|r4||||2|ATEB|2|2|urn:ateb|http://ateb.example/x|c|c|r|r|r|r||";
    // The directory answers each operation with its canned stream and checks that every request
    // carries the RFC.
    ServidorPac directorio("DIRECTORIO", {{"rfc", "EKU9003173C9"}},
                           QJsonArray{QJsonObject{{"tipo", "x"}}}, carpetaCa(), {},
                           {{"ConsultaMultipac", kLista},
                            {"ConsultaURLMultipac", urls},
                            {"ConsultaUsuariosPacs", kUsuarios}});
    // The refresh steps take the directory's address from this setting.
    platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteDirectorio,
                                 directorio.direccion(""));
    refresca();
    // One request per refresh step. No step may repeat or skip a call.
    EXPECT_EQ(directorio.peticiones().size(), 3u);
    for (const auto& p : directorio.peticiones())
        EXPECT_EQ(p.problemas, QStringList()) << p.ruta.toStdString();
    // The PACS rows also carry each PAC's user and password, copied from the accounts answer. The
    // accounts step therefore writes onto the rows the address step created.
    EXPECT_EQ(
        tablas(),
        (QStringList{"1|DFACTURE|1|1|10", "2|ateb|1|2|11", "7|PRODIGIA|0|0|12",
                     "1|DFACTURE|1|1|urn:dfacture#Timbrar|" + dfacture.direccion("/d'f") +
                         "|c1|c2|r1|r2|r3|r4|usr1|pa'ss",
                     "2|ATEB|2|2|urn:ateb|http://ateb.example/x|c|c|r|r|r|r|usr2|p2",
                     "EKU9003173C9|ATEB|usr2|p2|C'2", "EKU9003173C9|DFACTURE|usr1|pa'ss|C-1"}));
    // The password is stored encrypted even though the snapshot shows it decrypted.
    EXPECT_TRUE(platform::secrets::isEncrypted(
        uno("SELECT PASSWORDPAC FROM USUARIOSPACS WHERE PAC = 'ATEB'")));
    // The refresh leaves PASSWORDPAC 200 characters wide, which an encrypted value needs.
    EXPECT_EQ(db.columnInfo("USUARIOSPACS", "PASSWORDPAC")->charLength, 200);

    // DFACTURE first, at the directory's address with its SOAP action.
    const auto resultado = timbra(r);
    EXPECT_EQ(resultado.estado, stamping::ResultadoTimbrado::Estado::Timbrado)
        << resultado.mensaje.toStdString();
    ASSERT_EQ(dfacture.peticiones().size(), 1u);
    // The apostrophe in the path reaches the service unchanged.
    EXPECT_EQ(dfacture.peticiones()[0].ruta, "/d'f");
    EXPECT_EQ(dfacture.peticiones()[0].problemas, QStringList());

    // ATEB's address is not https: stored as it came, skipped naming it.
    activa({"ATEB"});
    // The https address in the settings is ignored. The message names the http address from PACS,
    // so the dispatcher checks the directory's address and refuses it without sending anything.
    configuraAteb("https://127.0.0.1:9");
    const Recibo otro = sellado("NOM", 2);
    const auto ateb = timbra(otro);
    EXPECT_EQ(ateb.estado, stamping::ResultadoTimbrado::Estado::NoEnviado);
    EXPECT_EQ(ateb.mensaje,
              "La dirección de timbrado del PAC ATEB no es https (http://ateb.example/x); "
              "no se le envió el documento.");
}

TEST_F(DirectorioTest, MalformedAnswersAndNoServiceLeaveTheTablesAsTheyWere) {
    // A well-formed address answer that every case except the address cases uses.
    const QString urls = "||1|DFACTURE|1|1|s|https://a/|c|c|r|r|r|r||";
    // Each case breaks exactly one answer, or leaves the directory unset, so each assertion can
    // pin which table survives.
    const struct {
        const char* caso;
        QString lista, urls, usuarios;
        bool configurado;
    } casos[] = {
        {"a short list record", "||1|DFACTURE|1|1|x|y||||2|ATEB|1|2|x|y|3", urls, kUsuarios, true},
        {"a list ID that is not a number", "||A|DFACTURE|1|1|x|y|3", urls, kUsuarios, true},
        {"an address stream without its leading fields", kLista,
         "1|DFACTURE|1|1|s|https://a/|c|c|r|r|r|r||", kUsuarios, true},
        {"an address ID that is not a number", kLista,
         "||1x|DFACTURE|1|1|s|https://a/|c|c|r|r|r|r||", kUsuarios, true},
        {"a short account record", kLista, urls, "|EKU9003173C9|DFACTURE|usr1|p1", true},
        {"no directory configured", kLista, urls, kUsuarios, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // The tables are emptied and each gets one ATEB row with ID 9, so a seeded row that
        // survives is easy to tell from anything a refresh writes.
        ejecuta("DELETE FROM TOLVEX_MULTIPAC");
        ejecuta("DELETE FROM PACS");
        ejecuta("DELETE FROM USUARIOSPACS");
        // An encrypted password needs the column the program widens before storing one.
        ASSERT_TRUE(stamping::AnchaPasswordPac(db, "USUARIOSPACS")) << db.lastError().toStdString();
        ejecuta(
            "INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (9, 'ATEB', 1, 1)");
        ejecuta("INSERT INTO PACS (ID, PAC, URLPOST) VALUES (9, 'ATEB', 'https://antes/')");
        // The password is bound already encrypted, so the snapshot shows it decrypted as "clave".
        ejecuta(
            "INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO) VALUES "
            "('EKU9003173C9', 'ATEB', 'antes', ?, 'C')",
            {platform::secrets::encrypt("clave")});
        const QStringList antes = tablas();
        ServidorPac directorio("DIRECTORIO", {{"rfc", "EKU9003173C9"}},
                               QJsonArray{QJsonObject{{"tipo", "x"}}}, carpetaCa(), {},
                               {{"ConsultaMultipac", caso.lista},
                                {"ConsultaURLMultipac", caso.urls},
                                {"ConsultaUsuariosPacs", caso.usuarios}});
        // An empty address stands for "no directory configured", which must not send any request.
        platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteDirectorio,
                                     caso.configurado ? directorio.direccion("") : QString());
        refresca();
        const QStringList despues = tablas();
        // Only the step whose answer is malformed keeps its table; a bad list skips the addresses.
        const bool listaMala = caso.lista != kLista && caso.configurado;
        // Only the first snapshot row is compared. Before a refresh it is the seeded
        // TOLVEX_MULTIPAC row, and after a good list it becomes the list's row with ID 1.
        EXPECT_EQ(despues.mid(0, 1) == antes.mid(0, 1), listaMala || !caso.configurado);
        // (the accounts step writes its user and password onto the row)
        EXPECT_EQ(
            !despues.filter(QRegularExpression("^9\\|ATEB\\|\\|\\|\\|https://antes/\\|")).isEmpty(),
            listaMala || caso.urls != urls || !caso.configurado);
        // The seeded account survives only when the accounts answer is bad or no directory is set.
        // A bad list does not stop the accounts step.
        EXPECT_EQ(despues.contains("EKU9003173C9|ATEB|antes|clave|C"),
                  caso.usuarios != kUsuarios || !caso.configurado);
        // Expected requests: none unconfigured, two when the list is bad, three otherwise. For
        // example, "a short list record" gives 2 because the address step never calls.
        EXPECT_EQ(directorio.peticiones().size(), caso.configurado ? (listaMala ? 2u : 3u) : 0u);
    }
    // A directory address that is not https is never called.
    platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteDirectorio,
                                 "http://127.0.0.1:9");
    // The snapshot left by the last case, which had no directory configured.
    const QStringList antes = tablas();
    refresca();
    // With an http directory address no step calls it and no table changes.
    EXPECT_EQ(tablas(), antes);
}

}  // namespace
