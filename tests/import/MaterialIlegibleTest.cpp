// A bulk run whose series' password, or whose PAC's, this session cannot open (the folder key it
// cannot read, values sealed under a key the company does not have): the place's fault is told
// in words and never paid for with the receipts, their folios or the staged rows.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

#include "CorridaPrueba.h"
#include "import/FilasImportadas.h"
#include "platform/Clock.h"
#include "platform/Settings.h"
#include "schema/StagingTablesLock.h"
#include "seal/ClaveLlave.h"
#include "seal/SecretosFueraDeAlcance.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraProdigia.h"
#include "support/TuboVigilado.h"

namespace {

using namespace pruebaimportacion;
using test::Alcance;

const QString kSerie = QStringLiteral("NOM");
const QString kClaveAteb = QStringLiteral("Clave'Ateb&1");
const QString kClaveDfacture = QStringLiteral("Secreta'1&<");
const QString kClaveProdigia = QStringLiteral("Prodigia'2&<");

// A PAC whose stored password this session may not open: where it is kept, and what its words
// must name.
struct PacCaso {
    const char* nombre;
    QStringList dice;
};
const PacCaso kPacs[] = {
    {"DFACTURE",
     {"La contraseña del PAC DFACTURE no se puede leer desde esta sesión", "DfacturePassword",
      "no abre con su clave", "Escríbala de nuevo"}},
    {"PRODIGIA",
     {"La contraseña del PAC PRODIGIA no se puede leer desde esta sesión", "ProdigiaPassword",
      "no abre con su clave", "Escríbala de nuevo"}},
    {"ATEB",
     {"La contraseña de timbrado de la empresa no se puede leer", "PAC ATEB",
      "otro usuario del sistema",
      "vuelva a capturarla en \"Datos de Contribuyente\" ▸ \"Variables del Sistema\""}},
};

struct Caso {
    const char* nombre;
    Alcance alcance;
};
const Caso kCasos[] = {{"the folder key unreadable", Alcance::CarpetaIlegible},
                       {"sealed under another folder's key", Alcance::OtraClave}};

class MaterialIlegibleTest : public BaseCorrida {
protected:
    void TearDown() override {
        platform::secrets::forgetSharedKeys();
        BaseCorrida::TearDown();
    }
    bool omite(const Caso& c) const {
        return c.alcance == Alcance::CarpetaIlegible && db.isServer();
    }
    // What says why, for each case: the key file that cannot be read, or the other key.
    void revisaMotivo(const QString& texto, const Caso& c, const test::SecretosFueraDeAlcance& s,
                      const QString& que) {
        EXPECT_TRUE(texto.contains(que)) << texto.toStdString();
        if (c.alcance == Alcance::CarpetaIlegible) {
            EXPECT_TRUE(texto.contains(s.archivoClave())) << texto.toStdString();
            EXPECT_TRUE(texto.contains("a quien administra la carpeta de datos"))
                << texto.toStdString();
        } else {
            EXPECT_TRUE(texto.contains("otra carpeta de datos")) << texto.toStdString();
        }
    }
    QStringList corrida() { return filas("SELECT FOLIO, ESTADO FROM IMPCORRIDA ORDER BY ORDEN"); }
    // The PAC's stand-in, stamping, with its settings pointed at it; its account as typed here.
    std::unique_ptr<pruebapac::ServidorPac> servidor(const QString& pac) {
        using namespace stamping;
        std::unique_ptr<pruebapac::ServidorPac> s;
        if (pac == "DFACTURE") {
            s = std::make_unique<pruebapac::ServidorPac>(
                pac, esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}}, pruebapac::carpetaCa());
            configuraDfacture(s->direccion("/WSTimbradoSOAP.svc"));
        } else if (pac == "PRODIGIA") {
            s = std::make_unique<pruebapac::ServidorPac>(
                pac,
                QJsonObject{{"espacio", "urn:pruebas:timbrado.prodigia"},
                            {"contrato", "a7e03b94-6c1f-4e27-9b85-3d0c2f6a81e4"},
                            {"usuario", "VELSARIOPAC1"},
                            {"passwd", kClaveProdigia}},
                QJsonArray{QJsonObject{{"tipo", "true"}}}, pruebapac::carpetaCa());
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaDireccion,
                                         s->direccion("/servicio/Timbrado4.0"));
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaEspacio,
                                         "urn:pruebas:timbrado.prodigia");
            platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaUsuario, "VELSARIOPAC1");
            EXPECT_TRUE(GuardaAjusteSecreto(kAjusteProdigiaPassword, kClaveProdigia));
        } else {
            s = std::make_unique<pruebapac::ServidorPac>(
                pac,
                QJsonObject{{"soapAction", "https://ateb.pruebas/timbradov2/GeneraTimbre"},
                            {"espacio", "https://ateb.pruebas/timbradov2"},
                            {"usuario", "EKU9003173C9"},
                            {"password", kClaveAteb}},
                QJsonArray{QJsonObject{{"tipo", "texto"}}}, pruebapac::carpetaCa());
            configuraAteb(s->direccion(""));
        }
        platform::Settings::sync();
        return s;
    }
    // The PAC's password as another OS user's settings or data left it: sealed under that
    // user's own key, which this session does not have.
    void ajena(const QString& pac) {
        platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave-de-otro")));
        const QString sellada = platform::secrets::encrypt(QStringLiteral("Otra&Clave<1"));
        platform::secrets::setKeyFile(dir.filePath(QStringLiteral("clave")));
        if (pac == "ATEB")
            ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {sellada});
        else
            platform::Settings::setValue(stamping::kSeccionAjustes,
                                         pac == "DFACTURE" ? stamping::kAjusteDfacturePassword
                                                           : stamping::kAjusteProdigiaPassword,
                                         sellada);
        platform::Settings::sync();
    }
    // Typed again in this session.
    void tecleada(const QString& pac) {
        if (pac == "ATEB")
            ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {platform::secrets::encrypt(kClaveAteb)});
        else if (pac == "DFACTURE")
            ASSERT_TRUE(
                stamping::GuardaAjusteSecreto(stamping::kAjusteDfacturePassword, kClaveDfacture));
        else
            ASSERT_TRUE(
                stamping::GuardaAjusteSecreto(stamping::kAjusteProdigiaPassword, kClaveProdigia));
    }
    // A stopped run of three: two saved, one not.
    void detenida(long long base) {
        ejecuta(
            "INSERT INTO IMPCORRIDA (ORDEN, SERIE, FOLIO, ESTADO) "
            "SELECT FOLIO, SERIE, FOLIO, 'N' FROM IMPNOMI");
        for (long long f = base + 1; f <= base + 2; ++f) {
            platform::db::Transaction tx(db);
            ASSERT_EQ(importacion::InsertaDocumentoImportado(
                          db, kSerie, f, {platform::Clock::now(), "PRUEBAS", "EQUIPO1"}),
                      "");
            ASSERT_TRUE(db.exec("UPDATE IMPCORRIDA SET ESTADO = 'S' WHERE FOLIO = ?", {f}));
            ASSERT_TRUE(tx.commit());
        }
    }
    // Everything a run stopped before its receipts keeps, and its words.
    void revisaDetenida(const importacion::ResultadoCorrida& r, const QStringList& dice,
                        const QStringList& guardados, const QStringList& registro, long long base) {
        EXPECT_FALSE(r.ok);
        for (const QString& d : dice) EXPECT_TRUE(r.error.contains(d)) << r.error.toStdString();
        EXPECT_FALSE(r.error.contains("no está configurado")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("queda sin terminar")) << r.error.toStdString();
        // What it keeps, as it is: a new run has no receipt saved yet.
        const auto enRegistro = registro.filter(QRegularExpression("\\|S$")).size();
        EXPECT_TRUE(r.error.contains(
            enRegistro == 0 ? QStringLiteral("antes de guardar ningún recibo y queda sin "
                                             "terminar, con sus folios apartados y los renglones "
                                             "importados")
                            : QStringLiteral("con los %1 recibos ya guardados, los folios y los "
                                             "renglones importados")
                                  .arg(enRegistro)))
            << r.error.toStdString();
        EXPECT_EQ(r.error.count("queda sin terminar"), 1) << r.error.toStdString();
        // The count after it names the documents left to finish.
        EXPECT_EQ(r.porTerminar, 3);
        EXPECT_EQ(importacion::ConteoCorrida(r, 0),
                  "0 timbrados, 0 rechazados, 0 pendientes, 0 no guardados, 0 con errores en el "
                  "libro, 3 por terminar desde la importación");
        EXPECT_EQ(recibos(), guardados) << "nothing saved, generated or deleted";
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI WHERE FOLIO > ?", {base}), 3);
        EXPECT_EQ(corrida(), registro);
        EXPECT_TRUE(importacion::HayCorridaPendiente(db));
        EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE FOLIO > ?", {base}), 0);
    }
    // Each receipt of the finished run stamped once, by `pac`, whose stand-in saw only requests
    // it had nothing against.
    void revisaTimbradosPor(const pruebapac::ServidorPac& s, const QString& pac, long long base) {
        for (long long f = base + 1; f <= base + 3; ++f) {
            revisaTimbrado(f);
            EXPECT_EQ(fila("SELECT PROVEEDORTIMBRADO FROM DATOS_RESPONSE WHERE FOLIO = ?", {f}),
                      pac);
        }
        EXPECT_EQ(s.emitidos(), 3);
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(';').toStdString();
    }
    QStringList recibos() {
        return filas(
            "SELECT n.FOLIO, n.GENNOMINA, COALESCE(d.UUID, '') FROM NOMINAS n LEFT JOIN "
            "DATOSELECTRONICA d ON d.SERIE = n.SERIE AND d.FOLIO = n.FOLIO ORDER BY n.FOLIO");
    }
};

// A new run and the finish of a stopped one of three (two saved, one not): the series' password
// stops either before a receipt is saved or generated, in words, and the run stays to finish with
// its receipts, folios, record and staged rows. Once the password is typed again, the finish
// stamps all three.
TEST_F(MaterialIlegibleTest, ASeriesPasswordThisSessionCannotOpenLeavesTheRunToFinish) {
    long long base = 0;
    for (const Caso& c : kCasos) {
        for (const bool terminar : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (terminar ? ", finishing" : ", new run"));
            if (omite(c)) continue;
            pruebapac::ServidorPac pac("DFACTURE", esperado(),
                                       QJsonArray{QJsonObject{{"tipo", "100"}}},
                                       pruebapac::carpetaCa());
            apunta(pac.direccion(""));
            for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
            if (terminar) {
                ASSERT_NO_FATAL_FAILURE(detenida(base));
            }
            ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
            test::SecretosFueraDeAlcance fuera(db, c.alcance);
            ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?",
                    {fuera.sella(nominaprueba::kPassword), kSerie});
            fuera.aplica();
            const QStringList guardados = recibos();
            const QStringList registro = corrida();

            const auto r = terminar ? importacion::TerminaCorridaPendiente(db, servicios())
                                    : importacion::GeneraNominasImportadas(db, servicios());
            EXPECT_FALSE(r.ok);
            revisaMotivo(r.error, c, fuera,
                         "la contraseña de su archivo key no se puede leer desde esta sesión");
            EXPECT_TRUE(r.error.contains("queda sin terminar")) << r.error.toStdString();
            EXPECT_EQ(recibos(), guardados) << "nothing saved, generated or deleted";
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 3);
            if (terminar)
                EXPECT_EQ(corrida(), registro);
            else
                EXPECT_EQ(corrida(), (QStringList{QStringLiteral("%1|N").arg(base + 1),
                                                  QStringLiteral("%1|N").arg(base + 2),
                                                  QStringLiteral("%1|N").arg(base + 3)}));
            EXPECT_TRUE(importacion::HayCorridaPendiente(db));
            EXPECT_TRUE(pac.peticiones().empty());
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE FOLIO > ?", {base}), 0);

            // Typed again where the company's key opens it: the finish stamps each receipt once.
            fuera.deshace();
            ejecuta("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?",
                    {seal::GuardaClaveLlave(nominaprueba::kPassword), kSerie});
            const auto fin = importacion::TerminaCorridaPendiente(db, servicios());
            ASSERT_TRUE(fin.ok) << fin.error.toStdString();
            for (long long f = base + 1; f <= base + 3; ++f) revisaTimbrado(f);
            EXPECT_EQ(pac.emitidos(), 3);
            EXPECT_FALSE(importacion::HayCorridaPendiente(db));
            base += 10;
        }
    }
}

// A pipe put at the name of the series' certificate or key copy in the data folder is never waited
// on: the run's check answers at once in words naming it, before a receipt is saved or generated,
// and the run stays to finish; with the copy back, the finish stamps each receipt once.
TEST_F(MaterialIlegibleTest, APipeAtASeriesCopyIsToldAtOnceAndLeavesTheRunToFinish) {
    pruebapac::ServidorPac pac("DFACTURE", esperado(), QJsonArray{QJsonObject{{"tipo", "100"}}},
                               pruebapac::carpetaCa());
    apunta(pac.direccion(""));
    for (long long f = 1; f <= 3; ++f) estacionaValido(f);
    ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
    const QStringList copias =
        fila("SELECT ARCHIVOCER, ARCHIVO FROM CLAFIEL WHERE SERIE = ?", {kSerie})
            .split(QLatin1Char('|'));
    ASSERT_EQ(copias.size(), 2);
    bool primera = true;
    for (const QString& copia : copias) {
        SCOPED_TRACE(copia.toStdString());
        const QString ruta = QDir(datos).filePath(copia.trimmed());
        ASSERT_TRUE(QFile::rename(ruta, ruta + ".aparte"));
        {
            const test::TuboVigilado tubo(ruta);
            ASSERT_TRUE(tubo.plantado());
            QElapsedTimer reloj;
            reloj.start();
            const auto r = primera ? importacion::GeneraNominasImportadas(db, servicios())
                                   : importacion::TerminaCorridaPendiente(db, servicios());
            EXPECT_LT(reloj.elapsed(), 5000) << "nothing waits";
            EXPECT_FALSE(tubo.soltado());
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.error.contains(ruta)) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("tubería con nombre")) << r.error.toStdString();
            EXPECT_TRUE(r.error.contains("queda sin terminar")) << r.error.toStdString();
            EXPECT_TRUE(recibos().isEmpty()) << "nothing saved, generated or deleted";
            EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI"), 3);
            EXPECT_TRUE(importacion::HayCorridaPendiente(db));
            EXPECT_TRUE(pac.peticiones().empty());
        }
        ASSERT_TRUE(QFile::rename(ruta + ".aparte", ruta));
        primera = false;
    }
    const auto fin = importacion::TerminaCorridaPendiente(db, servicios());
    ASSERT_TRUE(fin.ok) << fin.error.toStdString();
    for (long long f = 1; f <= 3; ++f) revisaTimbrado(f);
    EXPECT_EQ(pac.emitidos(), 3);
}

// ATEB the only PAC active, its password out of this session's reach: the run stops before its
// first receipt, left to finish, in words that say why; nothing goes to ATEB. Once the password
// opens, the finish stamps each receipt at ATEB. With another PAC active that answers, a receipt
// it refuses goes as built.
TEST_F(MaterialIlegibleTest, AtebAloneWithAPasswordThisSessionCannotOpenKeepsTheReceipts) {
    long long base = 0;
    for (const Caso& c : kCasos) {
        for (const bool conOtro : {false, true}) {
            SCOPED_TRACE(std::string(c.nombre) + (conOtro ? ", DFACTURE active too" : ""));
            if (omite(c)) continue;
            pruebapac::ServidorPac ateb(
                "ATEB",
                QJsonObject{{"soapAction", "https://ateb.pruebas/timbradov2/GeneraTimbre"},
                            {"espacio", "https://ateb.pruebas/timbradov2"},
                            {"usuario", "EKU9003173C9"},
                            {"password", kClaveAteb}},
                QJsonArray{QJsonObject{{"tipo", "texto"}}}, pruebapac::carpetaCa());
            pruebapac::ServidorPac dfacture(
                "DFACTURE", esperado(),
                QJsonArray{QJsonObject{{"tipo", "rechazo"},
                                       {"codigo", "301"},
                                       {"mensaje", "XML mal formado"},
                                       {"detalle", "Atributo 'Fecha' inválido"}}},
                pruebapac::carpetaCa());
            configuraAteb(ateb.direccion(""));
            configuraDfacture(dfacture.direccion("/WSTimbradoSOAP.svc"));
            activa(conOtro ? QStringList{"ATEB", "DFACTURE"} : QStringList{"ATEB"});
            const QList<long long> folios = {base + 1, base + 2, base + 3};
            for (long long f : folios) estacionaValido(f);
            test::SecretosFueraDeAlcance fuera(db, c.alcance);
            ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?", {fuera.sella(kClaveAteb)});
            fuera.aplica();

            auto s = servicios();
            s.trabajadores = 2;
            lineas.clear();
            const auto r = importacion::GeneraNominasImportadas(db, s);
            EXPECT_TRUE(ateb.peticiones().empty());
            if (!conOtro) {
                EXPECT_FALSE(r.ok);
                revisaMotivo(r.error, c, fuera,
                             "La contraseña de timbrado de la empresa no se puede leer");
                EXPECT_TRUE(r.error.contains("queda sin terminar")) << r.error.toStdString();
                EXPECT_TRUE(lineas.isEmpty()) << lineas.join('\n').toStdString();
                EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO > ?", {base}), 0);
                EXPECT_EQ(cuenta("SELECT COUNT(*) FROM IMPNOMI WHERE FOLIO > ?", {base}), 3);
                EXPECT_EQ(corrida(), (QStringList{QStringLiteral("%1|N").arg(base + 1),
                                                  QStringLiteral("%1|N").arg(base + 2),
                                                  QStringLiteral("%1|N").arg(base + 3)}));
                EXPECT_TRUE(importacion::HayCorridaPendiente(db));
                EXPECT_TRUE(dfacture.peticiones().empty());

                // Where the password opens again (the folder's key readable, or typed again):
                // the finish stamps each receipt at ATEB.
                fuera.deshace();
                ejecuta("UPDATE VARSIS SET PASSWORDPAC = ?",
                        {platform::secrets::encryptStored(kClaveAteb)});
                const auto fin = importacion::TerminaCorridaPendiente(db, s);
                ASSERT_TRUE(fin.ok) << fin.error.toStdString();
                revisaTimbradosPor(ateb, "ATEB", base);
                EXPECT_FALSE(importacion::HayCorridaPendiente(db));
                base += 10;
                continue;
            }
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            ASSERT_EQ(lineas.size(), 3) << lineas.join('\n').toStdString();
            for (int i = 0; i < 3; ++i) {
                const long long f = folios[i];
                EXPECT_TRUE(lineas[i].startsWith(importacion::LineaError(kSerie, f, {})));
                EXPECT_EQ(cuenta("SELECT COUNT(*) FROM NOMINAS WHERE FOLIO = ?", {f}), 0);
            }
            EXPECT_EQ(r.pendientes, 0);
            EXPECT_EQ(dfacture.peticiones().size(), 3u);
            base += 10;
        }
    }
}

// DFACTURE, PRODIGIA or ATEB the only PAC active, its stored password sealed under another OS
// user's key: a new run of three and the finish of a stopped one stop before any receipt is
// saved or generated, left to finish with the receipts, folios, record and staged rows, in words
// that name the PAC, the password, why and what to do; nothing reaches the PAC. Typed again, the
// finish stamps each receipt once. Both engines.
TEST_F(MaterialIlegibleTest, APacPasswordThisSessionCannotOpenLeavesTheRunToFinish) {
    long long base = 100;
    for (const PacCaso& c : kPacs) {
        for (const bool terminar : {false, true}) {
            const QString pac = QString::fromUtf8(c.nombre);
            SCOPED_TRACE(std::string(c.nombre) + (terminar ? ", finishing" : ", new run"));
            const auto s = servidor(pac);
            activa({pac});
            for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
            if (terminar) {
                ASSERT_NO_FATAL_FAILURE(detenida(base));
            }
            ASSERT_TRUE(schema::StagingTablesLock::ensureRunTable(db));
            ajena(pac);
            const QStringList guardados = recibos();
            const QStringList registro = terminar
                                             ? corrida()
                                             : QStringList{QStringLiteral("%1|N").arg(base + 1),
                                                           QStringLiteral("%1|N").arg(base + 2),
                                                           QStringLiteral("%1|N").arg(base + 3)};

            auto serv = servicios();
            serv.trabajadores = 2;
            const auto r = terminar ? importacion::TerminaCorridaPendiente(db, serv)
                                    : importacion::GeneraNominasImportadas(db, serv);
            revisaDetenida(r, c.dice, guardados, registro, base);
            EXPECT_TRUE(s->peticiones().empty());
            if (pac != "ATEB")
                EXPECT_TRUE(r.error.contains(
                    QStringLiteral("(%1, sección [VELSARIO])").arg(platform::Settings::fileName())))
                    << r.error.toStdString();

            tecleada(pac);
            const auto fin = importacion::TerminaCorridaPendiente(db, serv);
            ASSERT_TRUE(fin.ok) << fin.error.toStdString();
            revisaTimbradosPor(*s, pac, base);
            EXPECT_FALSE(importacion::HayCorridaPendiente(db));
            base += 10;
        }
    }
}

// DFACTURE alone, its password in this user's settings under a key this session does not have:
// the run stops, left to finish. The settings file written again from outside the program with
// the password in the clear, the same session finishes the run: each receipt stamped once, the
// password sealed again, and a value this session set and had not yet written is kept.
TEST_F(MaterialIlegibleTest, APacPasswordWrittenAgainInTheSettingsFileOpensInTheSameSession) {
    const long long base = 400;
    const auto s = servidor("DFACTURE");
    activa({"DFACTURE"});
    for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
    ajena("DFACTURE");
    const QStringList guardados = recibos();
    auto serv = servicios();
    serv.trabajadores = 2;
    const auto r = importacion::GeneraNominasImportadas(db, serv);
    revisaDetenida(r, kPacs[0].dice, guardados,
                   {QStringLiteral("%1|N").arg(base + 1), QStringLiteral("%1|N").arg(base + 2),
                    QStringLiteral("%1|N").arg(base + 3)},
                   base);
    EXPECT_TRUE(s->peticiones().empty());

    // Set here, not yet in the file, when the file is written from outside.
    const QString archivo = platform::Settings::fileName();
    platform::Settings::setValue("VELSARIO", "SinEscribirAun", "de esta sesión");
    QFile ajustes(archivo);
    ASSERT_TRUE(ajustes.open(QIODevice::ReadOnly));
    QByteArray texto = ajustes.readAll();
    ajustes.close();
    ASSERT_FALSE(texto.contains("SinEscribirAun")) << "the value is still this session's alone";
    const QRegularExpression linea("(?m)^DfacturePassword=.*$");
    ASSERT_TRUE(linea.match(QString::fromUtf8(texto)).hasMatch()) << texto.toStdString();
    texto = QString::fromUtf8(texto)
                .replace(linea, QStringLiteral("DfacturePassword=") + kClaveDfacture)
                .toUtf8();
    ASSERT_TRUE(ajustes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(ajustes.write(texto), texto.size());
    ajustes.close();

    const auto fin = importacion::TerminaCorridaPendiente(db, serv);
    ASSERT_TRUE(fin.ok) << fin.error.toStdString();
    revisaTimbradosPor(*s, "DFACTURE", base);
    EXPECT_FALSE(importacion::HayCorridaPendiente(db));
    const QString sellada =
        platform::Settings::value(stamping::kSeccionAjustes, stamping::kAjusteDfacturePassword);
    EXPECT_TRUE(platform::secrets::isEncrypted(sellada)) << sellada.toStdString();
    EXPECT_EQ(platform::secrets::decrypt(sellada).value_or(QString()), kClaveDfacture);
    EXPECT_EQ(platform::Settings::value("VELSARIO", "SinEscribirAun"), "de esta sesión");
    ASSERT_TRUE(platform::Settings::sync());
    ASSERT_TRUE(ajustes.open(QIODevice::ReadOnly));
    texto = ajustes.readAll();
    EXPECT_TRUE(texto.contains("SinEscribirAun")) << texto.toStdString();
    EXPECT_FALSE(texto.contains(kClaveDfacture.toUtf8())) << "sealed again, never kept clear";
}

// The stop only where no receipt could be stamped: DFACTURE's password not opening with ATEB
// active and usable, every receipt is stamped at ATEB (as built); with PRODIGIA active but lacking
// its account, the run is left to finish as with DFACTURE alone.
TEST_F(MaterialIlegibleTest,
       APacPasswordThatDoesNotOpenStopsTheRunOnlyWhenNoOtherAccountCanBeUsed) {
    long long base = 200;
    for (const bool atebUsable : {true, false}) {
        SCOPED_TRACE(atebUsable ? "ATEB usable" : "PRODIGIA without its account");
        const auto dfacture = servidor("DFACTURE");
        const auto otro = servidor(atebUsable ? "ATEB" : "PRODIGIA");
        if (!atebUsable)
            platform::Settings::remove(stamping::kSeccionAjustes, stamping::kAjusteProdigiaUsuario);
        activa({"DFACTURE", atebUsable ? "ATEB" : "PRODIGIA"});
        for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
        ajena("DFACTURE");
        const QStringList guardados = recibos();

        const auto r = importacion::GeneraNominasImportadas(db, servicios());
        EXPECT_TRUE(dfacture->peticiones().empty());
        EXPECT_TRUE(otro->peticiones().empty() || atebUsable);
        if (atebUsable) {
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            revisaTimbradosPor(*otro, "ATEB", base);
        } else {
            revisaDetenida(
                r, kPacs[0].dice, guardados,
                {QStringLiteral("%1|N").arg(base + 1), QStringLiteral("%1|N").arg(base + 2),
                 QStringLiteral("%1|N").arg(base + 3)},
                base);
            EXPECT_FALSE(r.error.contains("PRODIGIA")) << "it lacks an account, said per receipt";
            QString error;
            ASSERT_TRUE(importacion::AbandonaCorridaPendiente(db, &error)) << error.toStdString();
        }
        base += 10;
    }
}

// Inside a run: each PAC alone, its password ceasing to open after the run's check. The receipt
// finds no account it can use and is kept unstamped with its folio, its line saying why; nothing
// reaches the PAC.
TEST_F(MaterialIlegibleTest, APacPasswordThatStopsOpeningDuringTheRunKeepsTheReceipts) {
    long long base = 300;
    for (const PacCaso& c : kPacs) {
        const QString pac = QString::fromUtf8(c.nombre);
        SCOPED_TRACE(c.nombre);
        const auto s = servidor(pac);
        activa({pac});
        for (long long f = base + 1; f <= base + 3; ++f) estacionaValido(f);
        auto serv = servicios();
        serv.trabajadores = 2;
        bool revisada = false;
        serv.cuentasPac = [&](platform::db::Connection& cn) {
            const QString motivo = stamping::SinCuentaLegible(cn);
            ajena(pac);
            revisada = true;
            return motivo;
        };

        const auto r = importacion::GeneraNominasImportadas(db, serv);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(revisada);
        EXPECT_TRUE(s->peticiones().empty());
        EXPECT_EQ(r.pendientes, 3);
        ASSERT_EQ(lineas.size(), 3) << lineas.join('\n').toStdString();
        for (int i = 0; i < 3; ++i) {
            const long long f = base + 1 + i;
            EXPECT_TRUE(lineas[i].startsWith(importacion::LineaError(kSerie, f, {})))
                << lineas[i].toStdString();
            EXPECT_TRUE(lineas[i].contains("se conserva sin timbrar, con su folio"))
                << lineas[i].toStdString();
            for (const QString& d : c.dice)
                EXPECT_TRUE(lineas[i].contains(d)) << lineas[i].toStdString();
            EXPECT_EQ(fila("SELECT GENNOMINA, COALESCE(UUID, '') FROM NOMINAS n JOIN "
                           "DATOSELECTRONICA d ON d.SERIE = n.SERIE AND d.FOLIO = n.FOLIO "
                           "WHERE n.SERIE = ? AND n.FOLIO = ?",
                           {kSerie, f}),
                      "S|");
            EXPECT_TRUE(QFileInfo::exists(xmlDe(f))) << xmlDe(f).toStdString();
        }
        tecleada(pac);
        base += 10;
    }
}

}  // namespace
