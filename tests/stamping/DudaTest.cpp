// A doubt about a stamp lasts until its PAC answers for the document: a refusal clears the mark
// only when no earlier request may have reached that PAC; an answer that is neither a stamp nor
// a refusal keeps the document pending; the mark is a compare-and-set that another process's
// mark wins; a stamp is stored only over no other and never under two documents; an answer too
// large or too slow holds nothing and nobody for long.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "TimbradoPrueba.h"
#include "cfdi/ProdigiaXMLPatch.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraDocumentoElectronico.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbraProdigia.h"
#include "stamping/TimbrePac.h"
#include "support/MotorPrueba.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;
using Desenlace = payroll::ResultadoGeneracion::Desenlace;

// The PRODIGIA namespace. It goes both into the settings and into what its service expects, so the
// two must match.
const QString kEspacioProdigia = "urn:pruebas:timbrado.prodigia";

// What each PAC's service answers, by kind of answer.
enum class Tipo {
    // A "500" answer, the same for every PAC, which the table below treats as a doubt.
    Duda,
    // A refusal with code 999 and no stamp.
    Rechazo,
    Exito,
    // A refusal whose code is empty.
    SinCodigo,
    SinCodigoConTimbre,
    // A refusal whose code is the undeclared entity "&e;".
    Entidad,
    EntidadConTimbre,
    // Reached through the default branches: code 999 together with a stamp.
    CodigoConTimbre
};

// Builds each PAC's canned answer in its own shape for one kind. Duda returns early, so the
// switches never see it.
QJsonObject respuestaDe(const QString& pac, Tipo tipo) {
    if (tipo == Tipo::Duda) return {{"tipo", "500"}};
    if (pac == "DFACTURE") {
        // "con_timbre" asks the service to put a stamp into the refusal as well.
        const auto rechazo = [](const QString& codigo, bool timbre) {
            return QJsonObject{{"tipo", "rechazo"},
                               {"codigo", codigo},
                               {"mensaje", "Sin timbres"},
                               {"detalle", "La cuenta no tiene timbres"},
                               {"con_timbre", timbre}};
        };
        switch (tipo) {
            case Tipo::Rechazo:
                return rechazo("999", false);
            case Tipo::Exito:
                // The code "100" is surrounded by blanks. The test row expects Generado, so the
                // code is trimmed before it is judged.
                return {{"tipo", "100"}, {"codigo", "\n    100\n  "}};
            case Tipo::SinCodigo:
                return rechazo("", false);
            case Tipo::SinCodigoConTimbre:
                return rechazo("", true);
            case Tipo::Entidad:
                return rechazo("&e;", false);
            case Tipo::EntidadConTimbre:
                return rechazo("&e;", true);
            // Only CodigoConTimbre gets here, since Duda has already returned.
            default:
                return rechazo("999", true);
        }
    }
    if (pac == "ATEB") {
        // ATEB's error carries a list of descriptions instead of a single message.
        const auto error = [](const QString& codigo, bool timbre) {
            return QJsonObject{{"tipo", "error"},
                               {"codigo", codigo},
                               {"descripciones", QJsonArray{"Sin timbres"}},
                               {"con_timbre", timbre}};
        };
        switch (tipo) {
            case Tipo::Rechazo:
                return error("999", false);
            case Tipo::Exito:
                return {{"tipo", "texto"}};
            case Tipo::SinCodigo:
                return error("", false);
            case Tipo::SinCodigoConTimbre:
                return error("", true);
            case Tipo::Entidad:
                return error("&e;", false);
            case Tipo::EntidadConTimbre:
                return error("&e;", true);
            default:
                return error("999", true);
        }
    }
    // PRODIGIA: a stamp under a code of its own comes as a hostile answer, repeated as written.
    const auto rechazo = [](const QString& codigo) {
        return QJsonObject{{"tipo", "rechazo"},
                           {"codigo", codigo},
                           {"mensaje", "Sin timbres"},
                           {"sin_escapar", QJsonArray{"codigo"}}};
    };
    // A "true" answer whose data says timbradoOk "false" and carries a code.
    const auto conTimbre = [](const QString& codigo) {
        return QJsonObject{{"tipo", "true"},
                           {"datos", QJsonObject{{"timbradoOk", "false"}, {"codigo", codigo}}},
                           {"sin_escapar", QJsonArray{"codigo"}}};
    };
    switch (tipo) {
        case Tipo::Rechazo:
            return rechazo("999");
        case Tipo::Exito:
            // A success flag padded with blanks, which must also count as success.
            return {{"tipo", "true"}, {"ok", " true "}};
        case Tipo::SinCodigo:
            return rechazo("");
        case Tipo::SinCodigoConTimbre:
            return conTimbre("");
        case Tipo::Entidad:
            return rechazo("&e;");
        case Tipo::EntidadConTimbre:
            return conTimbre("&e;");
        default:
            return conTimbre("999");
    }
}

// Fixture that adds services configured for each PAC, the dispatcher and generation entry points,
// and stamps built from stored seals.
class DudaTest : public BaseTimbrado {
protected:
    // The PAC's service for the receipt, with the settings pointed at it.
    std::unique_ptr<ServidorPac> servicio(const QString& pac, const Recibo& r,
                                          const QJsonArray& respuestas) {
        // Each branch points the settings at the service it creates, so the last call for a PAC
        // decides where that PAC's requests go.
        if (pac == "DFACTURE") {
            auto s =
                std::make_unique<ServidorPac>(pac, esperadoDfacture(r), respuestas, carpetaCa());
            configuraDfacture(s->direccion("/WSTimbradoSOAP.svc"));
            return s;
        }
        if (pac == "ATEB") {
            auto s = std::make_unique<ServidorPac>(pac, esperadoAteb(r), respuestas, carpetaCa());
            configuraAteb(s->direccion(""));
            return s;
        }
        // PRODIGIA's service compares its request with the contents of corregido.xml, which
        // despacha writes before every dispatch.
        const QJsonObject esperado{{"espacio", kEspacioProdigia},
                                   {"contrato", "a7e03b94-6c1f-4e27-9b85-3d0c2f6a81e4"},
                                   {"usuario", "VELSARIOPAC1"},
                                   {"passwd", "R902817364#"},
                                   {"corregido", dir.filePath("corregido.xml")}};
        auto s = std::make_unique<ServidorPac>(pac, esperado, respuestas, carpetaCa());
        using namespace stamping;
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaDireccion,
                                     s->direccion("/servicio/Timbrado4.0"));
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaEspacio, kEspacioProdigia);
        platform::Settings::setValue(kSeccionAjustes, kAjusteProdigiaUsuario, "VELSARIOPAC1");
        return s;
    }
    // The dispatcher, with what PRODIGIA's service must receive written first.
    stamping::ResultadoTimbrado despacha(const QString& ruta, const QString& serie,
                                         long long folio) {
        // The corrected copy is rewritten from the file about to be sent. If that file cannot be
        // opened, no copy is written and the dispatch still runs.
        QFile origen(ruta);
        if (origen.open(QIODevice::ReadOnly)) {
            QString texto = QString::fromUtf8(origen.readAll());
            // A leading BOM is dropped before the namespaces are corrected.
            if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
            QFile f(dir.filePath("corregido.xml"));
            if (f.open(QIODevice::WriteOnly))
                f.write(cfdi::CorrigeNamespacesComplemento(texto).toUtf8());
        }
        // All three PACs go through TimbraMultiPac. Only PRODIGIA's service uses the corrected
        // copy.
        return stamping::TimbraMultiPac(db, ruta, serie, folio, test::kEstacion);
    }
    // The road "Generar" takes, without printing.
    payroll::ResultadoGeneracion genera(const Recibo& r) {
        payroll::ServiciosGeneracion s;
        // Generation stamps through despacha, so the corrected copy is written on that road too.
        s.timbra = [this](const QString& ruta, const QString& serie, long long folio) {
            return despacha(ruta, serie, folio);
        };
        return payroll::GeneraDocumentoElectronico(db, datos, r.serie, r.folio, 1, s);
    }
    // The receipt's XML written, unstamped.
    QString escrito(const Recibo& r) {
        // The write must succeed, otherwise the receipt has no file to send.
        EXPECT_TRUE(payroll::GeneraArchivoXML40(db, datos, r.serie, r.folio).ok);
        return rutaXml(r);
    }
    // Counts the answers saved in XmlErrores for the receipt and PAC, matching for example
    // "NOM1_DFACTURE_*.xml".
    int guardadas(const Recibo& r, const QString& pac) {
        return static_cast<int>(
            QDir(QDir(datos).filePath("XmlErrores"))
                .entryList({r.serie + QString::number(r.folio) + "_" + pac + "_*.xml"})
                .size());
    }
    // A stamp of the SAT's shape for the receipt's stored seal, never issued by anyone.
    stamping::TimbreFiscal timbreDe(const Recibo& r) {
        // Every call draws a fresh UUID, so two stamps of one receipt differ only in UUID and
        // text.
        stamping::TimbreFiscal t;
        t.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        t.fechaTimbrado = "2024-03-15T10:06:00";
        t.rfcProvCertif = "AAA010101AAA";
        // SelloCFD is the receipt's stored seal, as GuardaTimbre requires.
        t.selloCfd = columna(r, "SELLO");
        t.noCertificadoSat = "30001000000300023708";
        t.selloSat = QByteArray(256, 'x').toBase64();
        // The text is built from the fields, so a caller that changes a field must build it again,
        // as the stamp test below does.
        t.texto = stamping::TextoTimbre(t);
        return t;
    }
};

TEST_F(DudaTest, ARefusalClearsTheMarkOnlyWithoutAnEarlierDoubtAndOnlyARefusalIsOne) {
    struct Fila {
        const char* caso;
        bool marcaAntes;  // an earlier process left the receipt pending at the PAC
        std::vector<Tipo> respuestas;
        Desenlace desenlace;
        // Requests the PAC must receive. Unclear answers are expected four times, once per
        // attempt.
        int peticiones;
        bool guardaRespuesta;  // the answer went to XmlErrores
    };
    // A refusal removes the receipt only when no doubt came before it, whether from this dispatch
    // or an earlier process. Every answer that is neither a stamp nor a refusal leaves it pending
    // and is saved.
    const Fila filas[] = {
        {"a doubtful attempt, then a refusal",
         false,
         {Tipo::Duda, Tipo::Rechazo},
         Desenlace::Pendiente,
         2,
         false},
        {"an earlier process's mark, then a refusal",
         true,
         {Tipo::Rechazo},
         Desenlace::Pendiente,
         1,
         false},
        {"a refusal with no earlier doubt", false, {Tipo::Rechazo}, Desenlace::Eliminado, 1, false},
        {"a success code among blanks, with this document's stamp",
         false,
         {Tipo::Exito},
         Desenlace::Generado,
         1,
         false},
        {"no code", false, {Tipo::SinCodigo}, Desenlace::Pendiente, 4, true},
        {"no code, with a stamp", false, {Tipo::SinCodigoConTimbre}, Desenlace::Pendiente, 4, true},
        {"an undeclared entity for a code", false, {Tipo::Entidad}, Desenlace::Pendiente, 4, true},
        {"an undeclared entity, with a stamp",
         false,
         {Tipo::EntidadConTimbre},
         Desenlace::Pendiente,
         4,
         true},
        {"a refusal's code with a stamp",
         false,
         {Tipo::CodigoConTimbre},
         Desenlace::Pendiente,
         4,
         true},
    };
    // One folio sequence across all PACs and rows, so each case has a receipt of its own.
    long long folio = 0;
    for (const QString& pac :
         {QStringLiteral("DFACTURE"), QStringLiteral("ATEB"), QStringLiteral("PRODIGIA")}) {
        for (const Fila& fila : filas) {
            SCOPED_TRACE(pac.toStdString() + ": " + fila.caso);
            const Recibo r = sellado("NOM", ++folio);
            // Writes the pending mark an earlier process would have left at this PAC.
            if (fila.marcaAntes)
                ejecuta(
                    "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = ?, TIMBRADOPENDIENTE = 1 WHERE "
                    "SERIE = ? "
                    "AND FOLIO = ?",
                    {pac, r.serie, r.folio});
            QJsonArray respuestas;
            // Answers are served in order, one per request. For example, Duda then Rechazo gives
            // two requests.
            for (Tipo t : fila.respuestas) respuestas << respuestaDe(pac, t);
            const auto pacServicio = servicio(pac, r, respuestas);
            // Only this PAC is active, so the dispatch cannot fall through to another.
            activa({pac});

            const auto hecho = genera(r);
            EXPECT_EQ(hecho.desenlace, fila.desenlace) << hecho.mensaje.toStdString();
            EXPECT_EQ(static_cast<int>(pacServicio->peticiones().size()), fila.peticiones);
            for (const auto& p : pacServicio->peticiones()) EXPECT_EQ(p.problemas, QStringList());
            // The NOMINAS row is removed only when the outcome is Eliminado.
            const bool existe = uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?",
                                    {r.serie, r.folio}) == "1";
            EXPECT_EQ(existe, fila.desenlace != Desenlace::Eliminado);
            EXPECT_EQ(guardadas(r, pac) > 0, fila.guardaRespuesta);
            if (fila.desenlace == Desenlace::Eliminado) {
                // A refusal leaves no PAC, message or mark behind.
                EXPECT_TRUE(respuesta(r).isEmpty());
                EXPECT_TRUE(hecho.mensaje.contains("Sin timbres")) << hecho.mensaje.toStdString();
                continue;
            }
            if (fila.desenlace == Desenlace::Generado) {
                // The triple is the PAC, the message and the pending flag. A stamp leaves an empty
                // message and flag "0".
                EXPECT_EQ(respuesta(r), (QStringList{pac, "", "0"}));
                juzgaTimbrado(rutaXml(r));
                continue;
            }
            // Pending at that PAC, with its folio, the PAC's words and the code in the message.
            EXPECT_EQ(columna(r, "UUID"), "");
            // Pending means exactly this PAC, the flag "1", and the same message the caller got.
            const QStringList marca = respuesta(r);
            ASSERT_EQ(marca.size(), 3);
            EXPECT_EQ(marca[0], pac);
            EXPECT_EQ(marca[2], "1");
            EXPECT_EQ(marca[1], hecho.mensaje);
            EXPECT_TRUE(hecho.mensaje.contains("PAC " + pac)) << hecho.mensaje.toStdString();
            // A refusal that came after a doubt explains that the receipt stays pending at the
            // PAC.
            if (fila.respuestas.back() == Tipo::Rechazo) {
                EXPECT_TRUE(hecho.mensaje.contains("queda pendiente en " + pac + ":"))
                    << hecho.mensaje.toStdString();
            }
            // The refusal's code is kept in the message when a stamp came with it.
            if (fila.respuestas.back() == Tipo::CodigoConTimbre) {
                EXPECT_TRUE(hecho.mensaje.contains("999")) << hecho.mensaje.toStdString();
            }

            // Later, with another PAC first: nothing goes to it, the PAC that may hold the stamp
            // is asked.
            const QString otro = pac == "DFACTURE" ? "ATEB" : "DFACTURE";
            const auto otroServicio = servicio(otro, r, QJsonArray{respuestaDe(otro, Tipo::Exito)});
            // The same PAC gets a fresh service and the same answers, since the earlier one is
            // still bound to its old port.
            const auto mismo = servicio(pac, r, respuestas);
            activa({otro, pac});
            const auto luego = despacha(rutaXml(r), r.serie, r.folio);
            // The PAC listed first receives nothing, because a receipt pending at a PAC goes only
            // back to that PAC.
            EXPECT_TRUE(otroServicio->peticiones().empty());
            EXPECT_FALSE(mismo->peticiones().empty());
            // Still pending: even a refusal now finds the earlier mark, as the second row does.
            EXPECT_EQ(luego.estado, Estado::Pendiente) << luego.mensaje.toStdString();
            EXPECT_EQ(respuesta(r).value(2), "1");
        }
    }
}

// Another process marks the receipt for its PAC between this dispatch's read and its mark.
TEST_F(DudaTest, AnotherProcesssMarkWinsTheCompareAndSet) {
    const Recibo r = sellado("NOM", 1);
    const auto dfacture = servicio("DFACTURE", r, QJsonArray{respuestaDe("DFACTURE", Tipo::Exito)});
    // ATEB is given a closed port, so reaching it could never stamp.
    configuraAteb(QStringLiteral("https://127.0.0.1:%1").arg(puertoCerrado()));
    activa({"DFACTURE", "ATEB"});
    // A second connection on the same data folder plays the other process.
    platform::db::Connection otra{QStringLiteral("otra")};
    otra.setDataFolder(datos);
    ASSERT_TRUE(otra.open(schema::kMasterDatabase));
    int llamadas = 0;
    // The hook runs before each attempt to mark the receipt pending. Only on the first call does
    // it write ATEB's mark, between the dispatcher's read and its mark.
    stamping::AntesDeMarcarPendiente() = [&] {
        if (llamadas++ == 0) {
            EXPECT_TRUE(otra.exec(
                "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'ATEB', TIMBRADOPENDIENTE = 1 "
                "WHERE SERIE = ? AND FOLIO = ?",
                {r.serie, r.folio}));
        }
    };
    const auto resultado = despacha(escrito(r), r.serie, r.folio);
    // The hook persists past this test, so it is cleared before any assertion can return early.
    stamping::AntesDeMarcarPendiente() = nullptr;
    otra.close();
    EXPECT_GT(llamadas, 0);
    // DFACTURE, listed first, gets nothing because the other process's mark sends the receipt to
    // ATEB.
    EXPECT_TRUE(dfacture->peticiones().empty());
    EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
    EXPECT_TRUE(resultado.mensaje.contains("PAC ATEB")) << resultado.mensaje.toStdString();
    EXPECT_EQ(respuesta(r).value(0), "ATEB");
    EXPECT_EQ(respuesta(r).value(2), "1");
}

// What GuardaTimbre stores: a stamp over no other, its own again, never another's or one whose
// SelloCFD is not the stored seal; nothing changes when it refuses.
TEST_F(DudaTest, AStampIsStoredOverNoOtherAndUnderOneDocumentOnly) {
    const Recibo a = sellado("NOM", 1), b = sellado("NOM", 2);
    // Two stamps for a that differ only in UUID.
    const stamping::TimbreFiscal primero = timbreDe(a), segundo = timbreDe(a);
    // A stamp for b that reuses the first stamp's UUID, with its text rebuilt to match.
    stamping::TimbreFiscal deA = timbreDe(b);
    deA.uuid = primero.uuid;
    deA.texto = stamping::TextoTimbre(deA);
    // A stamp for b that carries a's seal, so its SelloCFD is not b's stored seal.
    stamping::TimbreFiscal selloAjeno = timbreDe(b);
    selloAjeno.selloCfd = columna(a, "SELLO");
    selloAjeno.texto = stamping::TextoTimbre(selloAjeno);
    // Order matters: the first case stores, the second repeats it and is accepted, and the third
    // is refused because the first is already stored.
    const struct {
        const char* caso;
        const Recibo* recibo;
        const stamping::TimbreFiscal* timbre;
        QString selloDado;  // what the caller says the seal is
        bool guarda;
        QString error;  // part of the reason
    } casos[] = {
        {"the first stamp", &a, &primero, columna(a, "SELLO"), true, {}},
        {"the same stamp again", &a, &primero, columna(a, "SELLO"), true, {}},
        {"another stamp of the document", &a, &segundo, columna(a, "SELLO"), false,
         "ya tiene guardado otro timbre (UUID " + primero.uuid + ")"},
        {"a UUID stored for another document", &b, &deA, columna(b, "SELLO"), false,
         "el UUID " + primero.uuid + " ya está guardado para el documento NOM1"},
        {"a seal that is not the stored one, though the caller says it is", &b, &selloAjeno,
         columna(a, "SELLO"), false, "su SelloCFD no es el sello guardado del documento"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString antes = columna(*caso.recibo, "UUID");
        QString error;
        EXPECT_EQ(stamping::GuardaTimbre(db, caso.recibo->serie, caso.recibo->folio, *caso.timbre,
                                         caso.selloDado, &error),
                  caso.guarda)
            << error.toStdString();
        // Accepted cases expect an empty reason, and containing "" always holds.
        EXPECT_TRUE(error.contains(caso.error)) << error.toStdString();
        // A refused stamp leaves the UUID exactly as it was before the call.
        EXPECT_EQ(columna(*caso.recibo, "UUID"), caso.guarda ? caso.timbre->uuid : antes);
        // Accepted or refused, no transaction is left open on the connection.
        EXPECT_FALSE(db.inTransaction());
    }
    EXPECT_EQ(columna(a, "UUID"), primero.uuid);
    EXPECT_EQ(columna(b, "UUID"), "");
}

// A PAC that answers a second receipt with the first one's UUID: nothing stored, pending.
TEST_F(DudaTest, TwoReceiptsAnsweredWithOneUuidLeaveTheSecondPending) {
    activa({"DFACTURE"});
    const Recibo a = sellado("NOM", 1);
    {
        // The scope destroys a's service before b's is created.
        const auto pac = servicio("DFACTURE", a, QJsonArray{QJsonObject{{"tipo", "100"}}});
        ASSERT_EQ(timbra(a).estado, Estado::Timbrado);
    }
    const QString uuid = columna(a, "UUID");
    const Recibo b = sellado("NOM", 2);
    // The service answers b with a's UUID.
    const auto pac =
        servicio("DFACTURE", b,
                 QJsonArray{QJsonObject{{"tipo", "100"}, {"timbre", QJsonObject{{"UUID", uuid}}}}});
    const auto resultado = timbra(b);
    EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
    EXPECT_TRUE(
        resultado.mensaje.contains("el UUID " + uuid + " ya está guardado para el documento NOM1"))
        << resultado.mensaje.toStdString();
    // One request only: a UUID that belongs to another document is not retried.
    EXPECT_EQ(pac->peticiones().size(), 1u);
    EXPECT_EQ(columna(b, "UUID"), "");
    EXPECT_EQ(columna(a, "UUID"), uuid);
    EXPECT_EQ(respuesta(b).value(2), "1");
    // The answer is saved once for b.
    EXPECT_EQ(guardadas(b, "DFACTURE"), 1);
}

// Nothing is sent for a file whose seal is not the stored one, nor for a receipt without a
// stored seal or cancelled internally.
TEST_F(DudaTest, OnlyTheStoredSealedDocumentIsSent) {
    activa({"DFACTURE"});
    // A sealed file that belongs to a receipt other than the one being dispatched.
    const QString ajeno = otroDocumento();
    const struct {
        const char* caso;
        std::function<QString(const Recibo&)> prepara;  // the file handed to the dispatcher
        QString motivo;
    } casos[] = {
        {"another receipt's sealed file", [&](const Recibo&) { return ajeno; },
         "no es el sello guardado"},
        {"no stored seal",
         [&](const Recibo& r) {
             // The file is written first and the stored seal is blanked afterwards, so a file
             // exists but no seal does.
             const QString ruta = escrito(r);
             ejecuta("UPDATE DATOSELECTRONICA SET SELLO = '' WHERE SERIE = ? AND FOLIO = ?",
                     {r.serie, r.folio});
             return ruta;
         },
         "no tiene sello guardado"},
        {"cancelled internally",
         [&](const Recibo& r) {
             const QString ruta = escrito(r);
             ejecuta("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?",
                     {r.serie, r.folio});
             return ruta;
         },
         "está cancelado internamente"},
    };
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const Recibo r = sellado("NOM", ++folio);
        // A service that would stamp, so a request would succeed if one were sent.
        const auto pac = servicio("DFACTURE", r, QJsonArray{QJsonObject{{"tipo", "100"}}});
        const auto resultado = despacha(caso.prepara(r), r.serie, r.folio);
        EXPECT_EQ(resultado.estado, Estado::NoEnviado);
        // The message starts with the document, for example "NOM1" for the first case.
        EXPECT_TRUE(
            resultado.mensaje.startsWith("No se envió el documento NOM" + QString::number(folio)))
            << resultado.mensaje.toStdString();
        EXPECT_TRUE(resultado.mensaje.contains(caso.motivo)) << resultado.mensaje.toStdString();
        EXPECT_TRUE(pac->peticiones().empty());
        // Refused before sending, so the receipt is never marked pending.
        EXPECT_NE(respuesta(r).value(2), "1");
    }
    // The road of one receipt leaves a cancelled one as it is.
    Recibo cancelado;
    cancelado.serie = "NOM";
    cancelado.folio = 3;
    const auto hecho = genera(cancelado);
    EXPECT_EQ(hecho.desenlace, Desenlace::Cancelado);
    EXPECT_EQ(hecho.mensaje, payroll::MensajeCancelado("NOM", 3));
    EXPECT_EQ(uno("SELECT COUNT(*) FROM NOMINAS WHERE SERIE = 'NOM' AND FOLIO = 3"), "1");
}

// A body over the limit is cut off: pending, and the memory stays bounded; a PAC too slow with a
// total time-out T holds the dispatch about T, whatever its retries, and no other PAC is asked.
TEST_F(DudaTest, AnAnswerTooLargeOrTooSlowHoldsNothingForLong) {
    // Reads the peak resident size, VmHWM, in kB from /proc. Returns -1 where that file or line is
    // missing.
    const auto picoKb = [] {
        QFile f("/proc/self/status");
        if (!f.open(QIODevice::ReadOnly)) return -1LL;
        for (const QByteArray& linea : f.readAll().split('\n'))
            if (linea.startsWith("VmHWM:"))
                return linea.mid(6).trimmed().split(' ').value(0).toLongLong();
        return -1LL;
    };
    // The 64 MB answer is retried up to four times within 30 s. A stalled PAC that answers after 6
    // s gets one request under a 2 s limit, and two when a fast "500" came first.
    const struct {
        const char* caso;
        QJsonArray respuestas;
        int tiempoTotal;  // RedTiempoTotal, seconds
        int peticiones;
    } casos[] = {
        {"an answer of 64 MB", {QJsonObject{{"tipo", "enorme"}, {"bytes", 64 << 20}}}, 30, 4},
        {"a PAC that never answers", {QJsonObject{{"tipo", "espera"}, {"segundos", 6}}}, 2, 1},
        {"a fast doubt, then a PAC that never answers",
         {QJsonObject{{"tipo", "500"}}, QJsonObject{{"tipo", "espera"}, {"segundos", 6}}},
         2,
         2},
    };
    long long folio = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        // The total network time the dispatcher is allowed, in seconds.
        platform::Settings::setValue(stamping::kSeccionAjustes, "RedTiempoTotal",
                                     QString::number(caso.tiempoTotal));
        const Recibo r = sellado("NOM", ++folio);
        const auto dfacture = servicio("DFACTURE", r, caso.respuestas);
        // ATEB would stamp at once, so any fall-through to it would show as a request.
        const auto ateb = servicio("ATEB", r, QJsonArray{QJsonObject{{"tipo", "texto"}}});
        activa({"DFACTURE", "ATEB"});
        // The peak is counted from here (the kernel starts it again at the current size).
        QFile limpia("/proc/self/clear_refs");
        if (limpia.open(QIODevice::WriteOnly)) limpia.write("5");
        limpia.close();
        const long long antes = picoKb();
        QElapsedTimer reloj;
        reloj.start();
        const auto resultado = timbra(r);
        const qint64 ms = reloj.elapsed();
        EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
        EXPECT_EQ(static_cast<int>(dfacture->peticiones().size()), caso.peticiones);
        EXPECT_TRUE(ateb->peticiones().empty());
        EXPECT_EQ(respuesta(r).value(0), "DFACTURE");
        EXPECT_EQ(respuesta(r).value(2), "1");
        // The limit plus 2.5 s of slack. For example, 2 s allows up to 4500 ms, well under the
        // service's 6 s stall.
        EXPECT_LT(ms, caso.tiempoTotal * 1000 + 2500);
        // The memory check runs only where /proc gave a peak.
        if (antes > 0) {
            // Peak growth must stay under 32 MB, half the 64 MB body, so the body is never held
            // whole.
            EXPECT_LT(picoKb() - antes, 32 * 1024);
        }
    }
}

// Another workstation holds the receipt's mark row and then asks for the stamp's row the
// program holds, while the program waits on the mark: a real deadlock, in which the server undoes
// the program's storing. The program stores the stamp again and tells nothing.
TEST_F(DudaTest, AStampWhoseStoringTheServerUndidForADeadlockIsStoredAgain) {
    // Only a database server has sessions that can deadlock each other.
    if (!db.isServer()) GTEST_SKIP() << "Solo en el servidor: un bloqueo mutuo entre dos sesiones";
    const Recibo r = sellado("NOM", 1);
    // The receipt pending at the PAC, as the dispatcher marks it before the request.
    if (!db.columnExists("DATOS_RESPONSE", "TIMBRADOPENDIENTE"))
        ejecuta("ALTER TABLE DATOS_RESPONSE ADD TIMBRADOPENDIENTE int");
    ejecuta(
        "UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'DFACTURE', TIMBRADOPENDIENTE = 1 WHERE "
        "SERIE = ? AND "
        "FOLIO = ?",
        {r.serie, r.folio});
    // Exactly one mark row must exist for the other session to lock.
    ASSERT_EQ(db.rowsAffected(), 1) << "the mark row the program writes second";
    const stamping::TimbreFiscal timbre = timbreDe(r);
    // The program's schema and backend pid, so the other session works on the same tables and can
    // watch this session's locks.
    const QString esquema = db.scalar("SELECT current_schema()").value_or(QVariant()).toString();
    const qint64 pid = db.scalar("SELECT pg_backend_pid()").value_or(QVariant()).toLongLong();
    ASSERT_FALSE(esquema.isEmpty());
    ASSERT_GT(pid, 0);

    // The other workstation, on a thread of its own. Its own deadlock check waits long, so the
    // program's session is the one the server undoes.
    QString fallaOtra;
    bool filaTomada = false;
    std::promise<void> marcaTomada;
    // The thread gets its own copy of the server settings and its own named connection.
    std::thread otra([&, servidor = *db.server()] {
        {
            QSqlDatabase cn = test::abrePostgres("duda-bloqueo", servidor);
            QSqlQuery q(cn);
            // Runs a statement, binding values if any are given. It keeps only the first failure's
            // text.
            const auto corre = [&](const QString& sql, const QVariantList& valores = {}) {
                bool hecho = false;
                if (valores.isEmpty()) {
                    hecho = q.exec(sql);
                } else {
                    q.prepare(sql);
                    for (const QVariant& v : valores) q.addBindValue(v);
                    hecho = q.exec();
                }
                if (hecho) return true;
                if (fallaOtra.isEmpty()) fallaOtra = sql + ": " + q.lastError().text();
                return false;
            };
            // Each step runs only if the one before succeeded. The no-op update takes the mark
            // row's lock and holds it until COMMIT.
            if (corre("SET search_path = \"" + esquema + "\", public") && corre("BEGIN") &&
                corre("SET LOCAL deadlock_timeout = '10s'") &&
                corre("UPDATE DATOS_RESPONSE SET ERRORTIMBRADO = ERRORTIMBRADO WHERE SERIE = ? AND "
                      "FOLIO = ?",
                      {r.serie, r.folio})) {
                // The main thread may now start storing, which will block on the mark row.
                marcaTomada.set_value();
                // Once the program waits for the mark row, the stamp's row it holds is asked for.
                bool espera = false;
                // Polls for up to 300 × 50 ms, about 15 s, for an ungranted lock held by the
                // program's pid.
                for (int i = 0; i < 300 && !espera; ++i) {
                    espera = corre("SELECT COUNT(*) FROM pg_locks WHERE pid = ? AND NOT granted",
                                   {pid}) &&
                             q.next() && q.value(0).toInt() > 0;
                    if (!espera) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
                if (!espera && fallaOtra.isEmpty())
                    fallaOtra = "the program never waited for the mark row";
                // Asking for the stamp's row closes the cycle. The program's session, with the
                // shorter deadlock check, is the one the server aborts.
                filaTomada =
                    espera &&
                    corre("SELECT 1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ? FOR UPDATE",
                          {r.serie, r.folio});
                corre("COMMIT");
            } else {
                // Signalled on failure too, so the main thread never waits forever.
                marcaTomada.set_value();
            }
        }
        // Called after the connection and query objects have gone out of scope, which Qt requires
        // before a connection can be removed.
        QSqlDatabase::removeDatabase("duda-bloqueo");
    });
    // Storing starts only once the other session holds the mark row.
    marcaTomada.get_future().wait();
    QString error;
    const bool guardado =
        stamping::GuardaTimbre(db, r.serie, r.folio, timbre, columna(r, "SELLO"), &error);
    otra.join();
    EXPECT_EQ(fallaOtra, "");
    EXPECT_TRUE(filaTomada)
        << "the other workstation got the stamp's row only once the program's storing was undone";
    // The undone storing is redone without the caller seeing an error.
    EXPECT_TRUE(guardado) << error.toStdString();
    EXPECT_EQ(error, "");
    EXPECT_EQ(columna(r, "UUID"), timbre.uuid);
    // The stored stamp and the cleared mark land together.
    EXPECT_EQ(respuesta(r).value(2), "0") << "the mark cleared with the stamp";
    EXPECT_FALSE(db.inTransaction());
}

}  // namespace
