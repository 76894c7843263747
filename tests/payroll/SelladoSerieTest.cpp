// Sealing one series' receipts with one context: one load of each receipt, the key and the
// certificate read once for the run, the same documents as the separate steps make, and lookups
// by series and folio that the engine answers from an index.
#include <sys/inotify.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <iostream>
#include <thread>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "payroll/GeneraArchivoXML40.h"
#include "schema/IndicesSerieFolio.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ContextoSello.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/ModEstandarBorraNomina.h"
#include "support/Lectores.h"
#include "support/MotorPrueba.h"
#include "support/QuienDonde.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace nominaprueba;

// Gathers the text of each box in order, so a test can compare the messages shown with a plain
// list.
QStringList textos(const platform::Cajas& cajas) {
    QStringList t;
    for (const auto& c : cajas) t << c.texto;
    return t;
}

// Counts the times files are opened, as the kernel sees it.
class Aperturas {
public:
    // The descriptor is non-blocking so that the reading loop in cuenta ends when the queue is
    // empty instead of waiting. Watches exist only from construction on, so opens made earlier are
    // not counted.
    explicit Aperturas(const QStringList& rutas) : fd_(inotify_init1(IN_NONBLOCK)) {
        for (const QString& ruta : rutas)
            watches_.push_back(
                inotify_add_watch(fd_, QFile::encodeName(ruta).constData(), IN_OPEN));
    }
    // Closing the inotify descriptor also drops every watch added to it.
    ~Aperturas() { close(fd_); }
    // Opens of each file, in the order given.
    std::vector<int> cuenta() {
        // One counter per watch, in the same order as the paths given to the constructor.
        std::vector<int> n(watches_.size(), 0);
        // The alignment lets the start of the buffer be read as an inotify_event. One read may
        // return many events, and the outer loop keeps reading until read returns nothing more.
        alignas(inotify_event) char buffer[4096];
        ssize_t leidos;
        while ((leidos = read(fd_, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + leidos;) {
                // Events lie back to back in the buffer. Each one is a fixed header followed by
                // e->len bytes of name.
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                for (size_t i = 0; i < watches_.size(); ++i)
                    if (e->wd == watches_[i] && (e->mask & IN_OPEN)) ++n[i];
                // Steps over the header and the name to reach the next event. A watch on a plain
                // file carries no name, so p advances by the header size alone.
                p += sizeof(inotify_event) + e->len;
            }
        return n;
    }

private:
    int fd_;
    std::vector<int> watches_;
};

class SelladoSerieTest : public BaseNomina {
protected:
    // The column name is pasted into the SQL while series and folio are bound, so c must be one of
    // the fixed names the tests pass.
    QString columna(const QString& c, const Recibo& r) {
        return uno("SELECT " + c + " FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                   {r.serie, r.folio});
    }
    // Three checks per receipt: the SAT schemas accept the file, the SAT transformation gives the
    // string stored in CADENAORIG, and the seal verifies. The file is kept as a sample only when
    // all three pass.
    void juzga(const Recibo& r) {
        const QString xml = rutaXml(r);
        SCOPED_TRACE(xml.toStdString());
        const auto validacion = satprueba::valida(xml);
        EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
        // Only standard output is compared, because cadena keeps error text out of it.
        const bool cadena = satprueba::cadena(xml) == columna("CADENAORIG", r);
        EXPECT_TRUE(cadena);
        const bool sello = satprueba::verificaSello(xml).codigo == 0;
        EXPECT_TRUE(sello);
        if (validacion.codigo == 0 && cadena && sello)
            lectores::copiaMuestra(xml, {}, "serie-" + QFileInfo(xml).fileName());
    }
    // Gives an empty array when the file cannot be opened, which callers detect with ASSERT_FALSE
    // or a byte comparison.
    static QByteArray bytes(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Folios 1 to 4 alternate: odd folios get rich receipts (1 and 3), even folios minimal ones (2 and
// 4).
TEST_F(SelladoSerieTest, ARunOfASeriesReadsItsKeyAndCertificateOnce) {
    registraSerie("NOM");
    std::vector<Recibo> recibos;
    for (long long folio = 1; folio <= 4; ++folio)
        recibos.push_back(folio % 2 ? reciboRico("NOM", folio) : reciboMinimo("NOM", folio));
    for (const Recibo& r : recibos) guarda(r);

    // The watches start after the receipts are saved and before the context exists, so only opens
    // made by the sealing run are counted.
    Aperturas aperturas(
        {QDir(datos).filePath("EKU9003173C9.key"), QDir(datos).filePath("EKU9003173C9.cer")});
    {
        seal::ContextoSello contexto(db, datos, "NOM", test::kAutoria);
        for (const Recibo& r : recibos) {
            // Every receipt goes through the same context, which is what lets the key and
            // certificate be read once for the whole run.
            const auto hecho = payroll::GeneraReciboSellado(contexto, r.folio);
            EXPECT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        }
    }
    // {1, 1} means one open of the key and one of the certificate for all four receipts together.
    EXPECT_EQ(aperturas.cuenta(), (std::vector<int>{1, 1}));
    for (const Recibo& r : recibos) juzga(r);
}

// Workers' copies of a series' context share the key opened once and seal at the same time,
// each seal its own string's.
TEST_F(SelladoSerieTest, WorkersCopiesSealAtOnceWithTheKeyOpenedOnce) {
    registraSerie("NOM");
    // The base context loads the key before the watches start, so the expected {0, 0} counts only
    // what the copies do.
    seal::ContextoSello base(db, datos, "NOM", test::kAutoria);
    ASSERT_TRUE(base.preparaLlave());
    Aperturas aperturas(
        {QDir(datos).filePath("EKU9003173C9.key"), QDir(datos).filePath("EKU9003173C9.cer")});
    // 150 seals per thread, 300 in all, enough for the two threads to overlap.
    constexpr int kPorHilo = 150;
    // Each thread writes only its own list, so the threads need no lock between them.
    std::vector<QStringList> fallas(2);
    std::vector<std::thread> hilos;
    for (int h = 0; h < 2; ++h)
        hilos.emplace_back([&, h] {
            // Each thread builds its own copy from the shared base.
            seal::ContextoSello copia(base, db);
            for (int i = 0; i < kPorHilo; ++i) {
                // Each string is distinct per thread and index, for example "||4.0|NOM|7|hilo
                // 1||", so a seal swapped between threads would fail verification.
                const QString cadena = QStringLiteral("||4.0|NOM|%1|hilo %2||").arg(i).arg(h);
                const auto sello = copia.sella(cadena);
                // A string counts as a failure if sealing gives nothing, if the seal does not
                // verify, or if the digest differs from the lowercase hex SHA-256 of the UTF-8
                // string. toLower is needed because toHex yields lowercase.
                if (!sello || !copia.verifica(cadena, sello->sello) ||
                    sello->digesto.toLower() !=
                        QString::fromLatin1(
                            QCryptographicHash::hash(cadena.toUtf8(), QCryptographicHash::Sha256)
                                .toHex()))
                    fallas[h] << cadena;
            }
        });
    // The threads are joined before their lists are read.
    for (std::thread& h : hilos) h.join();
    EXPECT_EQ(fallas[0], QStringList());
    EXPECT_EQ(fallas[1], QStringList());
    EXPECT_EQ(aperturas.cuenta(), (std::vector<int>{0, 0}))
        << "no copy opens the key or the certificate again";
}

// Whatever the separate steps had done before, one load gives the same stored string and seal
// and the same file.
TEST_F(SelladoSerieTest, OneLoadMakesWhatTheSeparateStepsMake) {
    // Folio 5 with the rich receipt; the separate steps below record the reference output.
    const Recibo r = reciboRico("NOM", 5);
    registraSerie(r.serie);
    guarda(r);
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
    // digesto holds the CERTIFICADO column, and all three values are the references each case must
    // reproduce.
    const QString cadena = columna("CADENAORIG", r), sello = columna("SELLO", r),
                  digesto = columna("CERTIFICADO", r);
    const QByteArray xml = bytes(rutaXml(r));
    ASSERT_FALSE(xml.isEmpty());

    // Each case sets up what is stored before a single load: nothing, only the string, or string
    // and seal.
    const struct {
        const char* antes;
        std::function<void()> prepara;
    } casos[] = {
        {"nothing stored",
         [&] {
             // Both tables are cleared, so the load must create the string, the seal and the
             // response row.
             ejecuta("DELETE FROM DATOSELECTRONICA");
             ejecuta("DELETE FROM DATOS_RESPONSE");
         }},
        {"the string without its seal",
         [&] {
             ejecuta("DELETE FROM DATOSELECTRONICA");
             // Only the string is regenerated, leaving the load to add the seal.
             ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
         }},
        {"string and seal", [] {}},
    };
    // The cases run in order, and stored state carries over. The last case therefore starts from
    // the string and seal that the second case's load stored.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.antes);
        caso.prepara();
        // The file is removed first, so the byte comparison is against a file this load wrote. The
        // assertion also requires that the previous file existed.
        ASSERT_TRUE(QFile::remove(rutaXml(r)));
        seal::ContextoSello contexto(db, datos, r.serie, test::kAutoria);
        const auto hecho = payroll::GeneraReciboSellado(contexto, r.folio);
        ASSERT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        EXPECT_EQ(columna("CADENAORIG", r), cadena);
        EXPECT_EQ(columna("SELLO", r), sello);
        EXPECT_EQ(columna("CERTIFICADO", r), digesto);
        // Exactly one response row after each load, whatever was stored before.
        EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE"), "1");
        EXPECT_EQ(bytes(rutaXml(r)), xml);
    }
    // After the three loads no ".part" file is left beside the document.
    EXPECT_FALSE(QFile::exists(rutaXml(r) + ".part"));
}

TEST_F(SelladoSerieTest, AKeyThatDoesNotOpenIsToldOnceAndNothingIsStored) {
    registraSerie("NOM");
    // The stored password is replaced by "otra", encoded without padding, so the key cannot be
    // opened.
    ejecuta("UPDATE CLAFIEL SET clave = ?", {seal::CodificaBase64SinRelleno("otra")});
    test::ScriptedPrompt prompt;  // nothing shown: the boxes stay in the context
    seal::ContextoSello contexto(db, datos, "NOM", test::kAutoria);
    // Three receipts fail, yet the boxes hold two messages, so the failure is told once for the
    // run rather than once per receipt.
    for (long long folio = 1; folio <= 3; ++folio) {
        const Recibo r = reciboMinimo("NOM", folio);
        guarda(r);
        const auto hecho = payroll::GeneraReciboSellado(contexto, folio);
        EXPECT_FALSE(hecho.ok);
        EXPECT_FALSE(QFile::exists(rutaXml(r)));
    }
    EXPECT_EQ(textos(contexto.tomaCajas()),
              (QStringList{"La contraseña no corresponde al archivo key",
                           "A ocurrido un error en su certificado, archivo key o contraseña"}));
    // Nothing is stored for any of the three folios.
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA"), "0");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE"), "0");
}

// Every statement that sealing, writing and deleting a document run is planned by the engine
// without a full scan of a document table.
TEST_F(SelladoSerieTest, LookupsBySeriesAndFolioUseAnIndex) {
    registraSerie("NOM");
    // Three rich receipts give the lookups more than one row per table.
    for (long long folio = 1; folio <= 3; ++folio) guarda(reciboRico("NOM", folio));

    struct Sentencia {
        QString sql;
        platform::db::Params params;
    };
    std::vector<Sentencia> sentencias;
    // Records every statement and its parameters during sealing, writing and deleting, so that
    // each can be planned again later.
    db.setStatementObserver([&](const QString& sql, const platform::db::Params& params) {
        sentencias.push_back({sql, params});
    });
    {
        seal::ContextoSello contexto(db, datos, "NOM", test::kAutoria);
        ASSERT_TRUE(payroll::GeneraReciboSellado(contexto, 2).ok);
        ASSERT_TRUE(payroll::GeneraArchivoXML40(contexto, 2).ok);
    }
    QString error;
    // The folio goes to BorraNomina as the string "2".
    ASSERT_TRUE(ModEstandar::BorraNomina(db, "NOM", "2", &error)) << error.toStdString();
    // The observer is cleared before the plans are asked for. Otherwise the EXPLAIN queries would
    // be appended to sentencias while it is being iterated.
    db.setStatementObserver({});
    // More than 20 recorded statements shows the observer saw the whole run.
    ASSERT_GT(sentencias.size(), 20u);

    if (test::enServidor()) {
        // The server's planner scans tables this small whatever their indexes; its catalogue
        // says whether each table has the one by series and folio.
        const auto sinIndice = [&] {
            QStringList r;
            for (const QString& tabla : schema::TablasSerieFolio()) {
                // Tables the schema does not have are skipped, not reported.
                if (!db.tableExists(tabla)) continue;
                bool hay = false;
                for (const auto& ix : db.indexes(tabla))
                    hay = hay || ix.columns.mid(0, 2) == QStringList{"SERIE", "FOLIO"};
                if (!hay) r << tabla;
            }
            return r;
        };
        EXPECT_EQ(sinIndice(), QStringList());
        // After the drop, CreaIndicesSerieFolio runs twice: the second run must succeed on indexes
        // that already exist.
        for (const QString& tabla : schema::TablasSerieFolio())
            ejecuta("DROP INDEX IF EXISTS IX_" + tabla + "_SERIE_FOLIO");
        EXPECT_TRUE(sinIndice().contains("NOMINAS"));
        ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
        ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
        EXPECT_EQ(sinIndice(), QStringList());
        // The server branch ends here, skipping the SQLite plan checks.
        return;
    }

    // The full scans the engine plans for those statements.
    const auto recorridos = [&] {
        QStringList r;
        for (const auto& s : sentencias) {
            // Each statement is planned with the parameters it actually ran with.
            auto plan = db.query("EXPLAIN QUERY PLAN " + s.sql, s.params);
            EXPECT_TRUE(plan.ok()) << s.sql.toStdString() << ": " << plan.error().toStdString();
            while (plan.next())
                for (const QString& tabla : schema::TablasSerieFolio())
                    if (plan.text("detail").startsWith("SCAN " + tabla + " ") ||
                        plan.text("detail") == "SCAN " + tabla)
                        r << tabla + ": " + s.sql;
        }
        return r;
    };
    EXPECT_EQ(recorridos(), QStringList());

    // Without the indexes the same statements scan; the schema step brings them back, and
    // running it again changes nothing.
    const QString esquema =
        "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)";
    // The SQL of every schema object, ordered by name, is saved so the recreated indexes can be
    // compared text for text.
    const QString conIndices = uno(esquema);
    for (const QString& tabla : schema::TablasSerieFolio())
        ejecuta("DROP INDEX IF EXISTS IX_" + tabla + "_SERIE_FOLIO");
    // At least one SELECT on NOMINAS must scan once the indexes are gone, which shows the check
    // can fail.
    EXPECT_TRUE(recorridos().join('\n').contains("NOMINAS: SELECT"));
    ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
    ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
    // The schema text after two creation runs equals the original: the same definitions are back
    // and nothing is duplicated.
    EXPECT_EQ(uno(esquema), conIndices);
    EXPECT_EQ(recorridos(), QStringList());
}

}  // namespace

namespace {

using namespace nominaprueba;

// The documents made from stored rows, byte for byte as they have always been made: any change
// in how a receipt is read shows here. The digests are of the XML files (which carry string and
// seal); set VELSARIO_MUESTRA_DIGESTOS to print the current ones. The totals are the sums of the
// lines as written, whatever total columns were stored beside them.
class DocumentosFijosTest : public BaseNomina {};

// Each case seals one receipt and compares the SHA-256 of the whole XML file with a fixed digest.
TEST_F(DocumentosFijosTest, ReceiptsOfEveryKindGiveTheSameBytes) {
    struct Caso {
        const char* nombre;
        Recibo recibo;
        const char* digesto;
    };
    // Folio 4 in series B, with the payroll row overwritten column by column below.
    Recibo sinRelacion = reciboMinimo("B", 4);
    // TIPOJORNADA is set empty while the other columns get values.
    for (const auto& [c, v] : Fila{
             {"TIPOCONTRATO", "09 Modalidades de contratación donde no existe relación de trabajo"},
             {"TIPOREGIMEN", "09 Asimilados honorarios"},
             {"MONEDA", "USD"},
             {"TIPOCAMBIO", "17.5"},
             {"CLABE", "4152313412341234"},
             {"BANCO", "012"},
             {"SINDICALIZADO", "Sí"},
             {"RFCLABORA", "AAA010101AAA"},
             {"PORCENTAJETIEMPO", "50.5"},
             {"ORIRECEMI", "IM"},
             {"MOREPREMI", "1234.5"},
             {"RFCPORIEMI", "AAA010101AAA"},
             {"TIPOJORNADA", ""},
             {"DESCUENTO", "100"},
             {"TOTAL", "4900"}})
        pon(sinRelacion.nomina, c, v);
    // Child rows whose line is of another type, and a line of overtime without its hours.
    Recibo huerfanos = reciboMinimo("C", 5);
    // These rows point at PARTIDAPADRE 1, which is not an overtime, shares or compensation line in
    // this receipt. The perception at PARTIDA 2 is of type 019 but has no overtime row.
    huerfanos.detalles.push_back({"DETNOMINAHORASEXTRA",
                                  {{"PARTIDA", 1},
                                   {"PARTIDAPADRE", 1},
                                   {"DIAS", 1},
                                   {"TIPOHORAS", "01"},
                                   {"HORASEXTRA", 2},
                                   {"IMPORTEPAGADO", "50"}}});
    huerfanos.detalles.push_back(
        {"DETNOMINAACCIONESOTITULOS",
         {{"PARTIDA", 1}, {"PARTIDAPADRE", 1}, {"VALORMERCADO", "1"}, {"PRECIOALOTORGARSE", "1"}}});
    huerfanos.detalles.push_back({"DETNOMINACOMPENSACIONES",
                                  {{"PARTIDA", 1},
                                   {"PARTIDAPADRE", 1},
                                   {"TIPOOTROPAGO", "004"},
                                   {"SALDOAFAVOR", "1"},
                                   {"ANIO", 2023},
                                   {"REMANENTESALFAV", "1"}}});
    huerfanos.detalles.push_back({"DETNOMINAPERCEPCIONES",
                                  {{"PARTIDA", 2},
                                   {"TIPO", "019"},
                                   {"CLAVE", "019"},
                                   {"CONCEPTO", "Horas"},
                                   {"IMPORTEGRAVADO", "10"},
                                   {"IMPORTEEXENTO", "0"}}});
    // Every case uses its own series and folio, so all five live in the same database without
    // colliding.
    const Caso casos[] = {
        {"rich", reciboRico("NOM", 1),
         "0a07509915bf259430462ac05669b74757477f372cd297781e21d1ad79f87ed5"},
        {"retirement in instalments", reciboJubilacionEnParcialidades("JUB", 2),
         "141c684fb83c02335aae236118d112a1e174084cd59e7f92c99a17c89ea21a67"},
        {"minimal without series", reciboMinimo("", 3),
         "942150eaec446b1c4560b3b86669efbcc4b836548e56cc583a08fb6ec8b95037"},
        {"no labour relation, dollars, subcontracting", sinRelacion,
         "81764c8618520420c90daa5518e2825f76744a025aa0fca77ce4c6fb218765db"},
        {"rows of other lines", huerfanos,
         "4bb14bdb89aa47c8ef3a623de088fc03eeba1584a1208af98a95e2ec47eed6c0"},
    };
    // Printing the digests does not skip the comparison.
    const bool muestra = qEnvironmentVariableIsSet("VELSARIO_MUESTRA_DIGESTOS");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case registers its own series, including the empty one of the minimal receipt.
        registraSerie(caso.recibo.serie);
        guarda(caso.recibo);
        seal::ContextoSello contexto(db, datos, caso.recibo.serie, test::kAutoria);
        const auto hecho = payroll::GeneraReciboSellado(contexto, caso.recibo.folio);
        ASSERT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        QFile archivo(rutaXml(caso.recibo));
        ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
        // The digest is the lowercase hex of the whole file, compared as bytes with the expected
        // string.
        const QByteArray digesto =
            QCryptographicHash::hash(archivo.readAll(), QCryptographicHash::Sha256).toHex();
        if (muestra) std::cout << caso.nombre << ": " << digesto.constData() << '\n';
        EXPECT_EQ(digesto, QByteArray(caso.digesto));
    }
}

}  // namespace
