// Sealing a run of one series' receipts: one load of each receipt, the key and the certificate
// read once for the run, the same documents as the separate steps make, and lookups by series
// and folio that the engine answers from an index.
#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "NominaPrueba.h"
#include "SatTools.h"
#include "payroll/GeneraArchivoXML40.h"
#include "schema/IndicesSerieFolio.h"
#include "seal/Base64SinRelleno.h"
#include "seal/ContextoSello.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/ModEstandarBorraNomina.h"
#include "support/ScriptedPrompt.h"

namespace {

using namespace nominaprueba;

// Counts the times files are opened, as the kernel sees it.
class Aperturas {
public:
    explicit Aperturas(const QStringList& rutas) : fd_(inotify_init1(IN_NONBLOCK)) {
        for (const QString& ruta : rutas)
            watches_.push_back(inotify_add_watch(fd_, QFile::encodeName(ruta).constData(), IN_OPEN));
    }
    ~Aperturas() { close(fd_); }
    // Opens of each file, in the order given.
    std::vector<int> cuenta() {
        std::vector<int> n(watches_.size(), 0);
        alignas(inotify_event) char buffer[4096];
        ssize_t leidos;
        while ((leidos = read(fd_, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + leidos;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                for (size_t i = 0; i < watches_.size(); ++i)
                    if (e->wd == watches_[i] && (e->mask & IN_OPEN)) ++n[i];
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
    QString columna(const QString& c, const Recibo& r) {
        return uno("SELECT " + c + " FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                   {r.serie, r.folio});
    }
    void juzga(const Recibo& r) {
        const QString xml = rutaXml(r);
        SCOPED_TRACE(xml.toStdString());
        const auto validacion = satprueba::valida(xml);
        EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
        EXPECT_EQ(satprueba::cadena(xml), columna("CADENAORIG", r));
        EXPECT_EQ(satprueba::verificaSello(xml).codigo, 0);
    }
    static QByteArray bytes(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(SelladoSerieTest, ARunOfASeriesReadsItsKeyAndCertificateOnce) {
    registraSerie("NOM");
    std::vector<Recibo> recibos;
    for (long long folio = 1; folio <= 4; ++folio)
        recibos.push_back(folio % 2 ? reciboRico("NOM", folio) : reciboMinimo("NOM", folio));
    for (const Recibo& r : recibos) guarda(r);

    Aperturas aperturas({QDir(datos).filePath("EKU9003173C9.key"),
                         QDir(datos).filePath("EKU9003173C9.cer")});
    {
        seal::ContextoSello contexto(db, datos, "NOM");
        for (const Recibo& r : recibos) {
            const auto hecho = payroll::GeneraReciboSellado(contexto, r.folio);
            EXPECT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        }
    }
    EXPECT_EQ(aperturas.cuenta(), (std::vector<int>{1, 1}));
    for (const Recibo& r : recibos) juzga(r);
}

// Whatever the separate steps had done before, one load gives the same stored string and seal
// and the same file.
TEST_F(SelladoSerieTest, OneLoadMakesWhatTheSeparateStepsMake) {
    const Recibo r = reciboRico("NOM", 5);
    registraSerie(r.serie);
    guarda(r);
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
    const QString cadena = columna("CADENAORIG", r), sello = columna("SELLO", r),
                  digesto = columna("CERTIFICADO", r);
    const QByteArray xml = bytes(rutaXml(r));
    ASSERT_FALSE(xml.isEmpty());

    const struct {
        const char* antes;
        std::function<void()> prepara;
    } casos[] = {
        {"nothing stored",
         [&] {
             ejecuta("DELETE FROM DATOSELECTRONICA");
             ejecuta("DELETE FROM DATOS_RESPONSE");
         }},
        {"the string without its seal",
         [&] {
             ejecuta("DELETE FROM DATOSELECTRONICA");
             ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio).ok);
         }},
        {"string and seal", [] {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.antes);
        caso.prepara();
        ASSERT_TRUE(QFile::remove(rutaXml(r)));
        seal::ContextoSello contexto(db, datos, r.serie);
        const auto hecho = payroll::GeneraReciboSellado(contexto, r.folio);
        ASSERT_TRUE(hecho.ok) << hecho.mensaje.toStdString();
        EXPECT_EQ(columna("CADENAORIG", r), cadena);
        EXPECT_EQ(columna("SELLO", r), sello);
        EXPECT_EQ(columna("CERTIFICADO", r), digesto);
        EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE"), "1");
        EXPECT_EQ(bytes(rutaXml(r)), xml);
    }
    EXPECT_FALSE(QFile::exists(rutaXml(r) + ".part"));
}

TEST_F(SelladoSerieTest, AKeyThatDoesNotOpenIsToldOnceAndNothingIsStored) {
    registraSerie("NOM");
    ejecuta("UPDATE CLAFIEL SET clave = ?", {seal::CodificaBase64SinRelleno("otra")});
    test::ScriptedPrompt prompt;
    prompt.answer(platform::Answer::Ok).answer(platform::Answer::Ok);
    seal::ContextoSello contexto(db, datos, "NOM");
    for (long long folio = 1; folio <= 3; ++folio) {
        const Recibo r = reciboMinimo("NOM", folio);
        guarda(r);
        const auto hecho = payroll::GeneraReciboSellado(contexto, folio);
        EXPECT_FALSE(hecho.ok);
        EXPECT_FALSE(QFile::exists(rutaXml(r)));
    }
    EXPECT_EQ(prompt.messages(),
              (QStringList{"La contraseña no corresponde al archivo key",
                           "A ocurrido un error en su certificado, archivo key o contraseña"}));
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOSELECTRONICA"), "0");
    EXPECT_EQ(uno("SELECT COUNT(*) FROM DATOS_RESPONSE"), "0");
}

// Every statement that sealing, writing and deleting a document run is planned by the engine
// without a full scan of a document table.
TEST_F(SelladoSerieTest, LookupsBySeriesAndFolioUseAnIndex) {
    registraSerie("NOM");
    for (long long folio = 1; folio <= 3; ++folio) guarda(reciboRico("NOM", folio));

    struct Sentencia {
        QString sql;
        platform::db::Params params;
    };
    std::vector<Sentencia> sentencias;
    db.setStatementObserver([&](const QString& sql, const platform::db::Params& params) {
        sentencias.push_back({sql, params});
    });
    {
        seal::ContextoSello contexto(db, datos, "NOM");
        ASSERT_TRUE(payroll::GeneraReciboSellado(contexto, 2).ok);
        ASSERT_TRUE(payroll::GeneraArchivoXML40(contexto, 2).ok);
    }
    QString error;
    ASSERT_TRUE(ModEstandar::BorraNomina(db, "NOM", "2", &error)) << error.toStdString();
    db.setStatementObserver({});
    ASSERT_GT(sentencias.size(), 20u);

    // The full scans the engine plans for those statements.
    const auto recorridos = [&] {
        QStringList r;
        for (const auto& s : sentencias) {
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
    const QString conIndices = uno(esquema);
    for (const QString& tabla : schema::TablasSerieFolio())
        ejecuta("DROP INDEX IF EXISTS IX_" + tabla + "_SERIE_FOLIO");
    EXPECT_TRUE(recorridos().join('\n').contains("NOMINAS: SELECT"));
    ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
    ASSERT_TRUE(schema::CreaIndicesSerieFolio(db));
    EXPECT_EQ(uno(esquema), conIndices);
    EXPECT_EQ(recorridos(), QStringList());
}

}  // namespace
