// The dispatcher's list of active PACs and the order of its attempts, and the status window
// shown while a PAC is asked.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QTimer>
#include <thread>

#include "TimbradoPrueba.h"
#include "payroll/GeneraArchivoXML40.h"
#include "platform/Clock.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/DirectorioPacs.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/RegistraConsumoTimbrado.h"
#include "stamping/TimbraDfacture.h"
#include "stamping/forms/ClsOnReadyStateHttp.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;

// Adds nothing to BaseTimbrado; the name groups the dispatcher's tests.
class DespachoTest : public BaseTimbrado {};

// CargaPacsActivos reads TOLVEX_MULTIPAC into ListaPacsActivos and NumPacsActivos. Only ACTIVO = 1
// rows with a known PAC name count. Names are upper-cased, and rows are ordered by PRINCIPAL with
// a Null first. For example, PRODIGIA/2 and ATEB/1 give ATEB, PRODIGIA with 2 used. When nothing
// qualifies, the list falls back to DFACTURE, ATEB, PRODIGIA with only one PAC used.
TEST_F(DespachoTest, ActivePacsInTheirOrderWithTheFallback) {
    // The directory's list counts only with a directory service configured.
    platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjusteDirectorio,
                                 "https://directorio.invalid");
    using Fila = std::tuple<const char*, int, QVariant>;  // PAC, ACTIVO, PRINCIPAL
    const struct {
        const char* caso;
        std::vector<Fila> filas;
        QStringList lista;
        int usados;
    } casos[] = {
        {"one", {{"ATEB", 1, 1}}, {"ATEB"}, 1},
        {"two by PRINCIPAL", {{"PRODIGIA", 1, 2}, {"ATEB", 1, 1}}, {"ATEB", "PRODIGIA"}, 2},
        {"three, a name in small letters",
         {{"prodigia", 1, 1}, {"DFACTURE", 1, 3}, {"ATEB", 1, 2}},
         {"PRODIGIA", "ATEB", "DFACTURE"},
         3},
        {"five rows, unknown names and inactive ones left out",
         {{"ATEB", 1, 1},
          {"OTRO", 1, 2},
          {"DFACTURE", 0, 3},
          {"PRODIGIA", 2, 4},
          {"DFACTURE", 1, 5}},
         {"ATEB", "DFACTURE"},
         2},
        {"a Null PRINCIPAL first",
         {{"ATEB", 1, 1}, {"DFACTURE", 1, QVariant()}},
         {"DFACTURE", "ATEB"},
         2},
        {"none known: DFACTURE alone", {{"OTRO", 1, 1}}, {"DFACTURE", "ATEB", "PRODIGIA"}, 1},
        {"empty directory", {}, {"DFACTURE", "ATEB", "PRODIGIA"}, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // The table is emptied per case so rows of earlier cases do not mix in.
        ejecuta("DELETE FROM TOLVEX_MULTIPAC");
        int id = 0;
        // IDs run 1..n in row order, so in the case "three" the order PRODIGIA, ATEB, DFACTURE can
        // only come from PRINCIPAL (1, 2, 3), not from insertion (IDs give PRODIGIA, DFACTURE,
        // ATEB).
        for (const auto& [pac, activo, principal] : caso.filas)
            ejecuta("INSERT INTO TOLVEX_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL) VALUES (?, ?, ?, ?)",
                    {++id, pac, activo, principal});
        // Reloads both globals from the table just written.
        stamping::CargaPacsActivos(db);
        EXPECT_EQ(stamping::ListaPacsActivos, caso.lista);
        EXPECT_EQ(stamping::NumPacsActivos, caso.usados);
    }
    // A directory that cannot be read gives the fallback, once.
    ejecuta("DROP TABLE TOLVEX_MULTIPAC");
    stamping::CargaPacsActivos(db);
    EXPECT_EQ(stamping::ListaPacsActivos, (QStringList{"DFACTURE", "ATEB", "PRODIGIA"}));
    EXPECT_EQ(stamping::NumPacsActivos, 1);
}

// Attempts that never reach their PAC go round the list; each PAC gets its own address, and the
// PACS row's address and SOAP action come before the settings.
TEST_F(DespachoTest, UnreachablePacsAreTriedInTurnEachAtItsOwnAddress) {
    // The receipt is sealed and its XML 4.0 file is generated, so TimbraMultiPac has a file to
    // send.
    const Recibo r = sellado("NOM", 1);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
    // The PACS row gives DFACTURE a SOAP action and a post address on a closed port. The real
    // TimbraDfacture call therefore cannot connect, and the attempt counts as never reaching its
    // PAC.
    ejecuta(
        "INSERT INTO PACS (PAC, URLSOAP, URLPOST) VALUES ('DFACTURE', 'urn:accion', "
        "'https://127.0.0.1:' || ? || '/dfacture')",
        {puertoCerrado()});
    // The settings point elsewhere (port 9) so the test can tell that the PACS row address wins
    // over the settings.
    configuraDfacture("https://127.0.0.1:9/de-ajustes");
    std::vector<std::pair<QString, QString>> intentos;  // PAC, address
    // Builds a Pac from an account function and a send function. The account function takes the
    // given address, or a per-PAC .invalid address when it is empty. The send function records
    // (PAC, address), calls the real TimbraDfacture for DFACTURE, and gives every other PAC a
    // message-only attempt that reports no connection.
    const auto cliente = [&](const QString& pac) {
        return stamping::Pac{
            [pac](platform::db::Connection&, const QString& soap, const QString& direccion,
                  QString*) {
                stamping::CuentaPac c;
                c.pac = pac;
                c.soapAction = soap;
                c.direccion =
                    direccion.isEmpty() ? "https://" + pac.toLower() + ".invalid/" : direccion;
                return std::optional(c);
            },
            [&intentos](platform::db::Connection& db, const QString& ruta, const QString& serie,
                        long long folio, const stamping::CuentaPac& c) {
                intentos.emplace_back(c.pac, c.direccion);
                if (c.pac == "DFACTURE") {
                    EXPECT_EQ(c.soapAction, "urn:accion");
                    return stamping::TimbraDfacture(db, ruta, serie, folio, c);
                }
                stamping::IntentoPac intento;
                intento.mensaje = "sin conexión con " + c.pac;
                return intento;
            }};
    };
    auto& clientes = stamping::ClientesPac();
    // The registry is global; it is copied here and restored at the end so other tests see the
    // real clients.
    const auto antes = clientes;
    const auto dfacture = clientes.at("DFACTURE");
    clientes["ATEB"] = cliente("ATEB");
    clientes["PRODIGIA"] = cliente("PRODIGIA");
    // DFACTURE keeps its real account function, which reads the PACS row, and only its sending is
    // replaced by the recording one.
    clientes["DFACTURE"] = {dfacture.cuenta, cliente("DFACTURE").cliente};

    const struct {
        QStringList activos;
        QStringList orden;
    } casos[] = {
        {{"DFACTURE"}, {"DFACTURE", "DFACTURE", "DFACTURE", "DFACTURE"}},
        {{"ATEB", "DFACTURE"}, {"ATEB", "DFACTURE", "ATEB", "DFACTURE"}},
        {{"ATEB", "DFACTURE", "PRODIGIA"}, {"ATEB", "DFACTURE", "PRODIGIA", "ATEB"}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.activos.join(",").toStdString());
        activa(caso.activos);
        intentos.clear();
        const auto resultado =
            stamping::TimbraMultiPac(db, rutaXml(r), r.serie, r.folio, test::kEstacion);
        // Every attempt failed to connect, so nothing was sent and the document is not left
        // pending.
        EXPECT_EQ(resultado.estado, stamping::ResultadoTimbrado::Estado::NoEnviado);
        QStringList orden;
        // DFACTURE's recorded address must equal the PACS row's URLPOST; the others must have the
        // fallback address from the account function.
        for (const auto& [pac, direccion] : intentos) {
            orden << pac;
            EXPECT_EQ(direccion, pac == "DFACTURE"
                                     ? uno("SELECT URLPOST FROM PACS WHERE PAC = 'DFACTURE'")
                                     : "https://" + pac.toLower() + ".invalid/");
        }
        EXPECT_EQ(orden, caso.orden);
        // The stored response names the last PAC tried and the message that was returned.
        EXPECT_EQ(respuesta(r).value(0), caso.orden.last());
        EXPECT_EQ(respuesta(r).value(1), resultado.mensaje);
    }
    clientes = antes;
}

// A settings file written by hand as the README shows it: the PACs in the order typed, with
// commas and no quotes, and DFACTURE's password typed in the clear with a comma in it.
TEST_F(DespachoTest, AHandWrittenSettingsFileIsHonoured) {
    // BaseTimbrado's settings store is expected to write to this ajustes.ini file, which the test
    // edits by hand.
    const QString ajustes = dir.filePath(QStringLiteral("ajustes.ini"));
    const QString clara = QStringLiteral("Secreta,1");
    const struct {
        const char* pacs;  // PacsActivos as typed
        bool clara;        // DFACTURE's password typed in the clear, else stored by the program
        QString primero;   // the PAC asked first, which stamps
    } casos[] = {
        {"ATEB,DFACTURE", false, "ATEB"},
        {"ATEB, DFACTURE", false, "ATEB"},
        {"ATEB,DFACTURE", true, "ATEB"},
        {"DFACTURE,ATEB", true, "DFACTURE"},
    };
    // Each case stamps a new folio, starting at 1.
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.pacs) + (caso.clara ? ", password in the clear" : ""));
        const Recibo r = sellado("NOM", ++folio);
        QJsonObject conClara = esperadoDfacture(r);
        if (caso.clara) conClara["password"] = clara;
        ServidorPac ateb("ATEB", esperadoAteb(r), QJsonArray{QJsonObject{{"tipo", "texto"}}},
                         carpetaCa());
        ServidorPac dfacture("DFACTURE", conClara, QJsonArray{QJsonObject{{"tipo", "100"}}},
                             carpetaCa());
        configuraAteb(ateb.direccion(""));
        configuraDfacture(dfacture.direccion("/WSTimbradoSOAP.svc"));
        // PacsActivos (and, when typed in the clear, the DFACTURE password) are removed before
        // syncing. The typed lines below are then the only copies in the file.
        platform::Settings::remove(stamping::kSeccionAjustes, stamping::kAjustePacsActivos);
        if (caso.clara)
            platform::Settings::remove(stamping::kSeccionAjustes,
                                       stamping::kAjusteDfacturePassword);
        ASSERT_TRUE(platform::Settings::sync());
        // Typed into the file, and the store reads it again.
        {
            QFile f(ajustes);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            QByteArray texto = f.readAll();
            f.close();
            // The typed lines are spliced in right after this section header, so the header must
            // already be in the synced file.
            const QByteArray seccion = "[VELSARIO]\n";
            ASSERT_TRUE(texto.contains(seccion));
            QByteArray tecleado = seccion + "PacsActivos=" + caso.pacs + "\n";
            if (caso.clara) tecleado += "DfacturePassword=" + clara.toUtf8() + "\n";
            texto.replace(seccion, tecleado);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto);
        }
        // Reloads the store from the edited file, so the typed values are what the stamp uses.
        platform::Settings::useFile(ajustes);

        const auto resultado = timbra(r);
        EXPECT_EQ(resultado.estado, stamping::ResultadoTimbrado::Estado::Timbrado)
            << resultado.mensaje.toStdString();
        EXPECT_EQ(respuesta(r).value(0), caso.primero);
        // The PAC named first must have stamped on its single request with no problems, and the
        // other must never have been asked.
        const ServidorPac& primero = caso.primero == "ATEB" ? ateb : dfacture;
        const ServidorPac& segundo = caso.primero == "ATEB" ? dfacture : ateb;
        const auto peticiones = primero.peticiones();
        ASSERT_EQ(peticiones.size(), 1u);
        EXPECT_EQ(peticiones[0].problemas, QStringList());
        EXPECT_TRUE(segundo.peticiones().empty());

        // The password was used as typed and is kept encrypted from then on; the file the store
        // rewrote still gives the same order.
        QFile f(ajustes);
        // After stamping, the store has rewritten the file. The clear password must no longer
        // appear in it; it is read back encrypted and still decrypts to what was typed.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray reescrito = f.readAll();
        EXPECT_FALSE(reescrito.contains(clara.toUtf8())) << reescrito.toStdString();
        platform::Settings::useFile(ajustes);
        const QString guardada =
            platform::Settings::value(stamping::kSeccionAjustes, stamping::kAjusteDfacturePassword);
        EXPECT_TRUE(platform::secrets::isEncrypted(guardada)) << guardada.toStdString();
        EXPECT_EQ(stamping::AjusteSecreto(stamping::kAjusteDfacturePassword),
                  caso.clara ? clara : conClara["password"].toString());
        // The list read back from the rewritten file keeps the typed order and both entries,
        // including "ATEB, DFACTURE" with its space.
        stamping::CargaPacsActivos(db);
        EXPECT_EQ(stamping::ListaPacsActivos.value(0), caso.primero);
        EXPECT_EQ(stamping::ListaPacsActivos.size(), 2);
    }
}

TEST_F(DespachoTest, StatusWindowShowsWhileThePacIsAskedAndGoesAfter) {
    activa({"DFACTURE"});
    const Recibo r = sellado("NOM", 1);
    // demora makes the service delay its answer, so the 100 ms timer can sample the window while
    // the request is open.
    ServidorPac pac("DFACTURE", esperadoDfacture(r),
                    QJsonArray{QJsonObject{{"tipo", "100"}, {"demora", 1}}}, carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    // EsperaVentana is handed to timbra as the wait hook that shows the status window around the
    // request.
    stamping::EsperaVentana ventana;
    QStringList vistos;
    QTimer mira;
    QObject::connect(&mira, &QTimer::timeout, [&] {
        const auto* v = stamping::FrmTimbrarStatus::instancia();
        // Each sample while visible records title, line and modality as one string, so a change in
        // any of them shows up as a separate entry.
        if (v->isVisible())
            vistos << v->windowTitle() + "|" + v->linea() + "|" +
                          (v->windowModality() == Qt::ApplicationModal ? "modal" : "");
    });
    mira.start(100);
    const auto resultado = timbra(
        r, [&ventana](const QString& l, const std::function<void()>& p) { ventana.espera(l, p); });
    mira.stop();
    EXPECT_EQ(resultado.estado, stamping::ResultadoTimbrado::Estado::Timbrado);
    ASSERT_FALSE(vistos.isEmpty());
    // The timer samples many times. Removing duplicates must leave exactly one state: the sending
    // caption, application-modal.
    vistos.removeDuplicates();
    EXPECT_EQ(
        vistos,
        QStringList{" Enviando a Web Service SAT... |       Enviando a Web Service SAT... |modal"});
    // Once the request has returned, the window must be hidden.
    EXPECT_FALSE(stamping::FrmTimbrarStatus::instancia()->isVisible());
}

// A worker thread never waits under the window given for the interface thread: its request runs
// in place; and the active PACs it loads are its own.
TEST(EsperaPeticionTest, AWorkerThreadsRequestRunsInPlaceWithItsOwnListOfPacs) {
    int veces = 0;
    // Counts calls and runs the request itself, so a call through the window is visible in veces.
    const stamping::Espera ventana = [&veces](const QString&,
                                              const std::function<void()>& peticion) {
        ++veces;
        peticion();
    };
    // The globals are set on this thread; the worker must not see them, and its writes must not
    // reach this thread.
    stamping::ListaPacsActivos = {"ATEB"};
    stamping::NumPacsActivos = 1;
    bool enElHilo = false, enEste = false;
    QStringList listaDelHilo;
    // On the worker, the list starts empty and its own assignment stays there. EsperaEn runs the
    // request directly without calling the window, so veces stays 0.
    std::thread hilo([&] {
        listaDelHilo = stamping::ListaPacsActivos;
        stamping::ListaPacsActivos = {"PRODIGIA", "DFACTURE"};
        stamping::EsperaEn(ventana, "Enviando", [&] { enElHilo = true; });
    });
    hilo.join();
    EXPECT_TRUE(enElHilo);
    EXPECT_EQ(veces, 0);
    EXPECT_EQ(listaDelHilo, QStringList());
    EXPECT_EQ(stamping::ListaPacsActivos, QStringList{"ATEB"});
    // On this thread, the same call goes through the window once.
    stamping::EsperaEn(ventana, "Enviando", [&] { enEste = true; });
    EXPECT_TRUE(enEste);
    EXPECT_EQ(veces, 1);
    // Without a window the request runs in place on this thread too.
    bool sinVentana = false;
    stamping::EsperaEn({}, "Enviando", [&] { sinVentana = true; });
    EXPECT_TRUE(sinVentana);
    EXPECT_EQ(veces, 1);
    // Resets the globals this test set, so later tests start from an empty list.
    stamping::ListaPacsActivos.clear();
    stamping::NumPacsActivos = 0;
}

TEST(ClsOnReadyStateHttpTest, ValuesCaptionsAndAWindowThatIsGone) {
    using stamping::ClsOnReadyStateHttp;
    // The status window is a single shared instance, so each step checks it directly.
    auto* v = stamping::FrmTimbrarStatus::instancia();
    {
        ClsOnReadyStateHttp c;
        // Before Init, setValue neither shows the window nor stores the value, and the caption
        // keeps its default.
        c.setValue(1);  // before Init: nothing
        EXPECT_FALSE(v->isVisible());
        EXPECT_EQ(c.Value(), 0);
        EXPECT_EQ(c.Caption(), "test_stamping");
        c.setCaption("");
        // After Init, value 1 shows the window with the waiting line, 2 keeps it shown with an
        // empty line, and 0 hides it.
        c.Init(v);
        c.setValue(1);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->windowTitle(), "");
        EXPECT_EQ(v->linea(), "      Timbrando Espere...   ");
        c.setValue(2);
        EXPECT_TRUE(v->isVisible());
        EXPECT_EQ(v->linea(), "");
        c.setValue(0);
        EXPECT_FALSE(v->isVisible());
        // Once hidden by 0, the controller no longer shows the window even for 1.
        c.setValue(1);  // the window is gone for this controller
        EXPECT_FALSE(v->isVisible());
    }
    // Destroying the controller leaves the window hidden.
    EXPECT_FALSE(v->isVisible());
}

}  // namespace

namespace {

TEST_F(DespachoTest, DayCountTouchesTodaysRowOnly) {
    // The clock is fixed at 15 March 17:30, and rows on the 14th and 16th surround today.
    platform::Clock::set(QDateTime(QDate(2024, 3, 15), QTime(17, 30)));
    ejecuta(
        "INSERT INTO TOLVEX_CONSUMOTIMBRADO (RFC, FOLIOSCONSUMIDOS, FECHA, DONDE) VALUES "
        "('AAA010101AAA', 5, ?, 'OTRO'), ('AAA010101AAA', 7, ?, 'OTRO')",
        {QDateTime(QDate(2024, 3, 14), QTime(0, 0)), QDateTime(QDate(2024, 3, 16), QTime(0, 0))});
    // Two calls on the same day, with different RFCs and places, must land in one row dated
    // midnight of the 15th. That row shows a count of 2, the RFC EKU9003173C9 and the last call's
    // DONDE. The neighbouring rows keep 5 and 7.
    stamping::RegistraConsumoTimbrado(db, {shell::session().sRFCRegistrado, "EQUIPO1"});
    stamping::RegistraConsumoTimbrado(db, {"OTRO010101AAA", "EQUIPO2"});
    // Reset before the checks, so a failing expectation cannot leave a fixed clock for later
    // tests.
    platform::Clock::reset();
    QStringList filas;
    auto c = db.query(
        "SELECT RFC, FOLIOSCONSUMIDOS, FECHA, DONDE FROM TOLVEX_CONSUMOTIMBRADO "
        "ORDER BY FECHA");
    while (c.next()) filas << QStringList{c.text(0), c.text(1), c.text(2), c.text(3)}.join('|');
    EXPECT_EQ(filas, (QStringList{"AAA010101AAA|5|2024-03-14 00:00:00|OTRO",
                                  "EKU9003173C9|2|2024-03-15 00:00:00|EQUIPO2",
                                  "AAA010101AAA|7|2024-03-16 00:00:00|OTRO"}));
}

}  // namespace
