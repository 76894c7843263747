// The PAC list of the settings when no directory service is configured, and the pending mark:
// written to the disk before each request, cleared only when no PAC can hold a stamp, and a
// pending document sent to its PAC alone.
#include <QJsonArray>
#include <deque>

#include "TimbradoPrueba.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraProdigia.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;
using platform::net::Reach;

// Fixture over BaseTimbrado that adds helpers to give a PAC its settings, to take them away, and
// to set or remove the active-PAC order.
class PendienteTest : public BaseTimbrado {
protected:
    // Only the three known names write anything; any other name leaves the settings untouched.
    // PRODIGIA gets its address, namespace and user name written directly, while the other two go
    // through the base fixture's helpers.
    void configura(const QString& pac) {
        using namespace stamping;
        // The .invalid host is never contacted here; these settings only make the PAC count as
        // configured for CargaPacsActivos.
        if (pac == "DFACTURE") configuraDfacture("https://dfacture.invalid/WSTimbradoSOAP.svc");
        if (pac == "ATEB") configuraAteb("https://ateb.invalid");
        if (pac == "PRODIGIA") {
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaDireccion,
                                         "https://prodigia.invalid/servicio/Timbrado4.0");
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaEspacio, "urn:prodigia");
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaUsuario, "VELSARIOPAC1");
        }
    }
    // Removes one key per PAC so that each case starts from the same state, before configura adds
    // only the case's configured PACs back. The ATEB key is removed by its literal name.
    void sinConfigurar() {
        using namespace stamping;
        for (const QString& clave :
             {kAjusteDfactureDireccion, QStringLiteral("AtebEspacio"), kAjusteProdigiaUsuario})
            platform::Settings::remove(kSeccionAjustes, clave);
    }
    // A null string removes PacsActivos altogether, which differs from storing an empty value. The
    // case table relies on this: a default-constructed QString there means the setting is absent.
    void orden(const QString& pacs) {
        if (pacs.isNull())
            platform::Settings::remove(stamping::kSeccionAjustes, stamping::kAjustePacsActivos);
        else
            platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjustePacsActivos,
                                         pacs);
    }
};

// Traced cases: " prodigia,DFACTURE " yields PRODIGIA then DFACTURE, so the value is trimmed,
// names match in any case and the setting's order wins, leaving the configured ATEB out.
// "ATEB,OTRO,ATEB,DFACTURE" yields ATEB, DFACTURE, so a repeat counts once and an unknown name is
// dropped. "OTRO" alone falls back to the default order of the configured PACs. A listed but
// unconfigured PAC still appears.
TEST_F(PendienteTest, WithoutTheDirectoryTheConfiguredPacsInTheSettingsOrder) {
    const struct {
        const char* caso;
        QStringList configurados;
        // A null value removes the setting; see orden.
        QString orden;  // PacsActivos; null: absent
        QStringList lista;
    } casos[] = {
        {"none configured: all of the order, each to be named",
         {},
         {},
         {"DFACTURE", "ATEB", "PRODIGIA"}},
        {"ATEB alone, as the README sets it", {"ATEB"}, {}, {"ATEB"}},
        {"two, in the default order", {"PRODIGIA", "ATEB"}, {}, {"ATEB", "PRODIGIA"}},
        {"the setting's order, names in any case",
         {"DFACTURE", "ATEB", "PRODIGIA"},
         " prodigia,DFACTURE ",
         {"PRODIGIA", "DFACTURE"}},
        {"a name twice and an unknown one",
         {"DFACTURE", "ATEB", "PRODIGIA"},
         "ATEB,OTRO,ATEB,DFACTURE",
         {"ATEB", "DFACTURE"}},
        {"no known name: the default order", {"DFACTURE"}, "OTRO", {"DFACTURE"}},
        {"listed but not configured", {"DFACTURE"}, "ATEB,PRODIGIA", {"ATEB", "PRODIGIA"}},
    };
    // The directory's table does not count without the directory.
    ejecuta("DELETE FROM TOLVEX_MULTIPAC");
    // PRODIGIA is the active principal row here, yet the "ATEB alone" case expects only ATEB. That
    // expectation is what proves the table is not read without the directory.
    ejecuta(
        "INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (1, 'PRODIGIA', 1, 1)");
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Clears the previous case's settings first, so configured PACs do not carry over between
        // cases.
        sinConfigurar();
        for (const QString& pac : caso.configurados) configura(pac);
        orden(caso.orden);
        // Fills the globals ListaPacsActivos and NumPacsActivos, which are checked right after.
        // The count must match the list's size.
        stamping::CargaPacsActivos(db);
        EXPECT_EQ(stamping::ListaPacsActivos, caso.lista);
        EXPECT_EQ(stamping::NumPacsActivos, caso.lista.size());
    }
}

// Every PAC of the settings' list is used: an unreachable first gives way to the second.
TEST_F(PendienteTest, WithoutTheDirectoryAnUnreachableFirstPacGivesWayToTheNext) {
    // DFACTURE points at a closed local port and ATEB at a live local server. The stamp must come
    // from ATEB after exactly one request to it.
    const Recibo r = sellado("NOM", 1);
    ServidorPac ateb("ATEB", esperadoAteb(r), QJsonArray{QJsonObject{{"tipo", "texto"}}},
                     carpetaCa());
    configuraDfacture(
        QStringLiteral("https://127.0.0.1:%1/WSTimbradoSOAP.svc").arg(puertoCerrado()));
    configuraAteb(ateb.direccion(""));
    const auto resultado = timbra(r);
    EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
    EXPECT_EQ(ateb.peticiones().size(), 1u);
    // The response row holds the PAC, an empty message and a pending mark of 0 once the stamp is
    // stored.
    EXPECT_EQ(respuesta(r), (QStringList{"ATEB", "", "0"}));
    juzgaTimbrado(rutaXml(r));
    copiaMuestra(rutaXml(r), "ATEB");
}

// What one attempt of a scripted client comes to.
enum class Paso { NoLlega, Duda, Rechazo, Detener, SinGuardar };

// Each case sets the pending state, the order and the unconfigured PACs, and gives a script of
// attempt outcomes. Scripted clients stand in for every PAC. Before answering, each client reads
// the row through a second connection, so the test checks what was committed when the request
// left. A statement observer records whether each update that sets the mark to 1 ran inside a
// durable transaction.
TEST_F(PendienteTest, TheMarkIsOnDiskBeforeEachRequestAndOnlyAPacThatCannotHoldAStampClearsIt) {
    struct Caso {
        const char* nombre;
        QString pendienteAntes;  // the PAC the document was left pending at, if any
        QString orden;           // PacsActivos
        QStringList sinCuenta;   // PACs not configured
        // The script of attempts, consumed front first. The expected PAC of each step is also what
        // llamados must record, in that order.
        std::vector<std::pair<QString, Paso>>
            pasos;  // the PAC each attempt must go to, and its end
        Estado estado;
        QString pac;  // PROVEEDORTIMBRADO at the end
        int marca;    // TIMBRADOPENDIENTE at the end
    };
    const QString A = "ATEB", D = "DFACTURE";
    // Traced cases: "unreached everywhere" makes four attempts, A, D, A, D, ends NoEnviado with D
    // recorded and the mark cleared. "a doubt keeps to its PAC" makes three more attempts, all to
    // A, after MaybeReached, and ends Pendiente with mark 1. A refusal of a document already
    // pending stays Pendiente, because an earlier request may have reached the PAC.
    const Caso casos[] = {
        {"refused after an unreached PAC",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::NoLlega}, {D, Paso::Rechazo}},
         Estado::Rechazado,
         D,
         0},
        {"unreached everywhere",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::NoLlega}, {D, Paso::NoLlega}, {A, Paso::NoLlega}, {D, Paso::NoLlega}},
         Estado::NoEnviado,
         D,
         0},
        {"the file cannot be read at once",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::Detener}},
         Estado::NoEnviado,
         A,
         0},
        {"unreached, then the file cannot be read",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::NoLlega}, {D, Paso::Detener}},
         Estado::NoEnviado,
         D,
         0},
        {"a doubt, then the file cannot be read",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::Duda}, {A, Paso::Detener}},
         Estado::Pendiente,
         A,
         1},
        {"a doubt keeps to its PAC",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::Duda}, {A, Paso::NoLlega}, {A, Paso::NoLlega}, {A, Paso::NoLlega}},
         Estado::Pendiente,
         A,
         1},
        {"a stamp that could not be stored",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::SinGuardar}},
         Estado::Pendiente,
         A,
         1},
        {"pending at a PAC out of the list, unreachable",
         D,
         "ATEB",
         {},
         {{D, Paso::NoLlega}, {D, Paso::NoLlega}, {D, Paso::NoLlega}, {D, Paso::NoLlega}},
         Estado::Pendiente,
         D,
         1},
        // An earlier request may have reached it: the refusal answers this one only.
        {"pending, refused by its PAC",
         D,
         "ATEB,DFACTURE",
         {},
         {{D, Paso::Rechazo}},
         Estado::Pendiente,
         D,
         1},
        {"a doubt, then a refusal",
         {},
         "ATEB,DFACTURE",
         {},
         {{A, Paso::Duda}, {A, Paso::Rechazo}},
         Estado::Pendiente,
         A,
         1},
        {"pending at a PAC no longer configured",
         D,
         "ATEB,DFACTURE",
         {D},
         {},
         Estado::Pendiente,
         D,
         1},
        {"pending, the file cannot be read",
         D,
         "ATEB,DFACTURE",
         {},
         {{D, Paso::Detener}},
         Estado::Pendiente,
         D,
         1},
    };

    // Another connection sees what is committed when each request leaves.
    platform::db::Connection otra{QStringLiteral("otra")};
    otra.setDataFolder(datos);
    // The second connection shares the test's data folder but not db's transaction, so its reads
    // only see committed rows.
    ASSERT_TRUE(otra.open(schema::kMasterDatabase));
    // When the script runs out, the client reports the NoLlega outcome.
    std::deque<std::pair<QString, Paso>> guion;
    // marcasVistas takes the form "PAC|mark" per request, or "-" when the other connection finds
    // no row.
    QStringList llamados, marcasVistas;
    QStringList sinCuenta;
    // Builds a Pac from two callables. The first returns the account, or nullopt with an
    // explanatory message when the name is in sinCuenta. The second performs the scripted attempt.
    const auto pac = [&](const QString& nombre) {
        return stamping::Pac{
            [nombre, &sinCuenta](platform::db::Connection&, const QString&, const QString&,
                                 QString* f) {
                // sinCuenta is captured by reference, so each case's assignment in the loop takes
                // effect in clients built once.
                if (sinCuenta.contains(nombre)) {
                    *f = "El PAC " + nombre + " no está configurado; no se le envió el documento.";
                    return std::optional<stamping::CuentaPac>();
                }
                stamping::CuentaPac c;
                c.pac = nombre;
                c.direccion = "https://" + nombre.toLower() + ".invalid/";
                return std::optional(c);
            },
            [&, nombre](platform::db::Connection&, const QString&, const QString& serie,
                        long long folio, const stamping::CuentaPac&) {
                llamados << nombre;
                // Reads through otra rather than db, so an uncommitted mark would show as the
                // previous value and fail the marcasVistas check.
                auto c = otra.query(
                    "SELECT PROVEEDORTIMBRADO, TIMBRADOPENDIENTE FROM DATOS_RESPONSE "
                    "WHERE SERIE = ? AND FOLIO = ?",
                    {serie, folio});
                marcasVistas << (c.next() ? c.text(0) + "|" + c.text(1) : "-");
                stamping::IntentoPac intento;
                const Paso paso = guion.empty() ? Paso::NoLlega : guion.front().second;
                if (!guion.empty()) guion.pop_front();
                intento.mensaje = "intento en " + nombre;
                // NoLlega leaves the attempt at its defaults. Duda marks it maybe reached. Rechazo
                // is answered with HTTP 200 but carries no stamp. Detener asks the dispatcher to
                // stop. SinGuardar is answered with a stamp that could not be stored.
                switch (paso) {
                    case Paso::NoLlega:
                        break;
                    case Paso::Duda:
                        intento.alcance = Reach::MaybeReached;
                        break;
                    case Paso::Rechazo:
                        intento.alcance = Reach::Answered;
                        intento.estatus = 200;
                        break;
                    case Paso::Detener:
                        intento.detener = true;
                        break;
                    case Paso::SinGuardar:
                        intento.alcance = Reach::Answered;
                        intento.estatus = 200;
                        intento.timbreSinGuardar = true;
                        break;
                }
                return intento;
            }};
    };
    // ClientesPac returns the registry by reference. A copy is kept in antes and restored at the
    // end, so later tests get the original clients back.
    auto& clientes = stamping::ClientesPac();
    const auto antes = clientes;
    // PRODIGIA is replaced too, so no real request can leave even though no case scripts it.
    for (const QString& nombre : {A, D, QStringLiteral("PRODIGIA")}) clientes[nombre] = pac(nombre);
    QList<bool> duraderas;
    // Only UPDATE statements that set the mark to 1 are recorded, one boolean per such statement.
    db.setStatementObserver([&](const QString& sql, const platform::db::Params&) {
        if (sql.startsWith("UPDATE") && sql.contains("TIMBRADOPENDIENTE = 1"))
            duraderas << db.inDurableTransaction();
    });

    long long folio = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A fresh folio per case keeps each case's row apart from rows left by earlier cases.
        const Recibo r = sellado("NOM", ++folio);
        // Puts the row in the pending state at the given PAC before the call, as an earlier
        // interrupted send would have left it.
        if (!caso.pendienteAntes.isEmpty())
            ejecuta(
                "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, TIMBRADOPENDIENTE = 1 WHERE "
                "SERIE = ? AND FOLIO = ?",
                {caso.pendienteAntes, r.serie, r.folio});
        platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjustePacsActivos,
                                     caso.orden);
        sinCuenta = caso.sinCuenta;
        guion.assign(caso.pasos.begin(), caso.pasos.end());
        llamados.clear();
        marcasVistas.clear();
        duraderas.clear();

        const auto resultado =
            stamping::TimbraMultiPac(db, rutaXml(r), r.serie, r.folio, test::kEstacion);
        EXPECT_EQ(resultado.estado, caso.estado) << resultado.mensaje.toStdString();
        QStringList esperados, marcas;
        // Every request must have seen its own PAC and a mark of 1 already on disk. This holds
        // even in cases that finally clear the mark to 0.
        for (const auto& [p, paso] : caso.pasos) {
            esperados << p;
            marcas << p + "|1";
        }
        EXPECT_EQ(llamados, esperados);
        // Each request left after its PAC and the mark were committed, durably.
        EXPECT_EQ(marcasVistas, marcas);
        // Exactly one durable mark update per request made; the "no longer configured" case makes
        // none and so expects none.
        EXPECT_EQ(duraderas, QList<bool>(llamados.size(), true));
        // TimbraMultiPac must leave no transaction open on db after any outcome.
        EXPECT_FALSE(db.inTransaction());
        const QStringList fila = respuesta(r);
        ASSERT_EQ(fila.size(), 3);
        EXPECT_EQ(fila[0], caso.pac);
        EXPECT_EQ(fila[2], QString::number(caso.marca));
        // Column 1 of the response row holds the same message the result carries.
        EXPECT_EQ(fila[1], resultado.mensaje);
        if (caso.estado == Estado::Pendiente)
            EXPECT_TRUE(resultado.mensaje.contains("PAC " + caso.pac))
                << resultado.mensaje.toStdString();
    }
    db.setStatementObserver(nullptr);
    // Restores the original registry after the observer is removed, so no scripted client leaks
    // into other tests.
    clientes = antes;
}

// Inside an open transaction the mark could not reach the disk before the request: nothing is
// sent, and the caller's transaction is left to it.
TEST_F(PendienteTest, NothingIsSentFromInsideATransaction) {
    const Recibo r = sellado("NOM", 1);
    ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // Opens a transaction on db before the call. The call must refuse to send, and must neither
    // commit nor roll back this transaction.
    ASSERT_TRUE(db.begin());
    const auto resultado =
        stamping::TimbraMultiPac(db, rutaXml(r), r.serie, r.folio, test::kEstacion);
    // The caller's transaction is still open after the call returns, and the test rolls it back
    // itself.
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(resultado.estado, Estado::NoEnviado);
    EXPECT_EQ(resultado.mensaje,
              "No se envió el documento NOM1 a timbrar: la conexión a la base de "
              "datos tiene una transacción abierta y no se puede asegurar el "
              "registro del envío.");
    EXPECT_TRUE(pac.peticiones().empty());
    // value(2) is empty: the mark column has no value, as no mark was ever written.
    EXPECT_EQ(respuesta(r).value(2), "");
}

}  // namespace
