// What a cancellation request leaves behind it at the PAC and beside the document: the requests
// its box counts are the ones the PAC received, and every refusal kept apart keeps a file of its
// own. Each PAC.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "CancelacionPrueba.h"
#include "cancellation/CancelaMultiPac.h"
#include "cancellation/EnvioSolicitud.h"
#include "platform/Clock.h"
#include "platform/DbLock.h"
#include "stamping/TurnoTimbrado.h"
#include "support/ArchivoPerdido.h"

namespace {

using namespace pruebacancelacion;

QJsonObject sat(const QString& estado, const QString& estatus = {}) {
    return {{"CodigoEstatus", "S - Comprobante obtenido satisfactoriamente."},
            {"Estado", estado},
            {"EstatusCancelacion", estatus}};
}

struct Pac {
    const char* nombre;
    const char* operacion;
    // Its refusal with `codigo` and `mensaje`.
    QJsonObject (*rechazo)(const QString& codigo, const QString& mensaje);
};

const Pac kPacs[] = {
    {"ATEB", "CancelaCFDIs",
     [](const QString& codigo, const QString& mensaje) {
         return QJsonObject{{"CodigoError", codigo}, {"Mensaje", mensaje}};
     }},
    {"DFACTURE", "CancelarCFDI",
     [](const QString& codigo, const QString& mensaje) {
         return QJsonObject{{"codigo", codigo}, {"mensaje", mensaje}};
     }},
    {"PRODIGIA", "cancelar",
     [](const QString& codigo, const QString& mensaje) {
         return QJsonObject{{"statusOk", "false"}, {"codigo", codigo}, {"mensaje", mensaje}};
     }},
};

class EnvioCancelacion : public BaseCancelacion {
protected:
    void TearDown() override {
        platform::Clock::reset();
        BaseCancelacion::TearDown();
    }

    // The services with `pac` principal: its cancellation answering `respuestas` in turn (the
    // last one repeating), the SAT `estados`.
    std::unique_ptr<pruebapac::ServidorPac> serviciosDe(const Pac& pac,
                                                        const QJsonArray& respuestas,
                                                        const QJsonArray& estados) {
        auto s = servicios(
            {{"ateb", esperadoAteb(kUuid)},
             {"dfacture", esperadoDfacture(kUuid, "1500")},
             {"prodigia", esperadoProdigia(kUuid + "|NUPJ800101AB1|EKU9003173C9|1500.00|02")},
             {"guion", QJsonObject{{pac.operacion, respuestas}, {"Consulta", estados}}}});
        if (QString(pac.nombre) == "ATEB") configuraAteb(*s);
        if (QString(pac.nombre) == "DFACTURE") configuraDfacture(*s);
        if (QString(pac.nombre) == "PRODIGIA") configuraProdigia(*s);
        apuntaSat(s->direccion("/ConsultaCFDIService.svc?wsdl"));
        return s;
    }
    cancellation::ResultadoCancelacion cancela(long long folio) {
        return cancellation::CancelaMultiPac(
            db, QDir(salida).filePath(QStringLiteral("CancelXMLNOM%1.xml").arg(folio)), "NOM",
            folio, "NOMINAS", {});
    }
    static int cuenta(const pruebapac::ServidorPac& s, const QString& operacion) {
        return static_cast<int>(
            QDir(s.carpeta()).entryList({operacion + QStringLiteral("_*.peticion")}).size());
    }
    static void sinProblemas(const pruebapac::ServidorPac& s) {
        for (const auto& p : s.peticiones())
            EXPECT_TRUE(p.problemas.isEmpty()) << p.problemas.join(", ").toStdString();
    }
};

// The PAC refuses one document, which leaves its connection open; then it drops every request
// for the next one unanswered, as a peer does that closes a kept connection. The box of the lost
// answer counts the requests the PAC received, one per attempt: none went again below them.
TEST_F(EnvioCancelacion, ALostAnswersBoxCountsTheRequestsThePacReceived) {
    long long folio = 10;
    for (const Pac& pac : kPacs) {
        SCOPED_TRACE(pac.nombre);
        auto s = serviciosDe(pac,
                             {pac.rechazo("300", "Usuario no válido o sin permiso para cancelar"),
                              QJsonObject{{"tipo", "corta"}}},
                             {sat("Vigente")});
        const long long atendido = folio, perdido = folio + 1;
        for (const long long f : {atendido, perdido}) {
            timbrado("NOM", f, kUuid);
            solicitud("NOM", f, "02");
        }
        EXPECT_EQ(cancela(atendido).desenlace, cancellation::Desenlace::Rechazada);
        ASSERT_EQ(cuenta(*s, pac.operacion), 1);

        const auto r = cancela(perdido);
        EXPECT_EQ(r.desenlace, cancellation::Desenlace::SinRespuesta) << r.texto.toStdString();
        const int recibidas = cuenta(*s, pac.operacion) - 1;
        EXPECT_EQ(recibidas, 2) << "one request per attempt";
        EXPECT_TRUE(r.texto.startsWith(
            QStringLiteral("El PAC %1 no respondió a la cancelación del documento NOM%2 tras %3 "
                           "intentos: ")
                .arg(pac.nombre)
                .arg(perdido)
                .arg(recibidas)))
            << r.texto.toStdString();
        EXPECT_EQ(uno("SELECT CANCELACIONSINRESPUESTA FROM DATOSELECTRONICA WHERE SERIE = 'NOM' "
                      "AND FOLIO = ?",
                      {perdido}),
                  "1");
        sinProblemas(*s);
        copiaSolicitudes(*s, QStringLiteral("respuesta_perdida_%1").arg(folio));
        folio += 2;
    }
}

// A document in process (211) whose retries the PAC refuses twice within one millisecond of the
// clock: each refusal's answer keeps a file of its own, and each box names its own.
TEST_F(EnvioCancelacion, TwoRefusalsAtOneInstantLeaveTwoFiles) {
    platform::Clock::set(QDateTime(QDate(2024, 3, 17), QTime(12, 0, 5, 250)));
    long long folio = 20;
    for (const Pac& pac : kPacs) {
        SCOPED_TRACE(pac.nombre);
        auto s = serviciosDe(
            pac, {pac.rechazo("300", "Primera negativa"), pac.rechazo("301", "Segunda negativa")},
            {sat("Vigente", "En proceso")});
        timbrado("NOM", folio, kUuid);
        solicitud("NOM", folio, "02");
        ejecuta(
            "UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = 'NOM' AND "
            "FOLIO = ?",
            {folio});
        const auto primera = cancela(folio);
        const auto segunda = cancela(folio);
        EXPECT_EQ(cuenta(*s, pac.operacion), 2);
        const QStringList archivos = QDir(salida).entryList(
            {QStringLiteral("CancelXMLRechazoNOM%1_*.xml").arg(folio)}, QDir::Files, QDir::Name);
        ASSERT_EQ(archivos.size(), 2) << archivos.join(", ").toStdString();
        for (const auto& [r, mensaje] :
             {std::pair{primera, "Primera negativa"}, std::pair{segunda, "Segunda negativa"}}) {
            EXPECT_EQ(r.desenlace, cancellation::Desenlace::Rechazada) << r.texto.toStdString();
            const auto suyo = std::find_if(archivos.begin(), archivos.end(), [&](const QString& a) {
                return r.texto.contains(QDir::toNativeSeparators(QDir(salida).filePath(a)));
            });
            ASSERT_NE(suyo, archivos.end()) << r.texto.toStdString();
            EXPECT_TRUE(lee(QDir(salida).filePath(*suyo)).contains(mensaje)) << mensaje;
        }
        EXPECT_EQ(codigo("NOM", folio), "211") << "the earlier request's code stays";
        sinProblemas(*s);
        copiaSolicitudes(*s, QStringLiteral("dos_rechazos_%1").arg(folio));
        ++folio;
    }
}

// A document's stamping or cancellation turn whose lock file this session cannot take: held by
// another session (seen through a file this session may only read) it says that session has it;
// otherwise, its write refused or a folder at its path, it names the file and the reason. Nothing
// goes to a PAC either way.
TEST_F(EnvioCancelacion, ATurnThisSessionCannotTakeNamesItsHolderOnlyWhenOneIsSeen) {
    if (db.isServer()) GTEST_SKIP() << "Solo en el motor incrustado: el bloqueo es un archivo";
    enum class Camino { Timbrado, Cancelacion };
    struct Caso {
        const char* nombre;
        Camino camino;
        bool retenido;  // another session holds the turn
        bool carpeta;   // a folder at the lock file's path, else its write refused
    };
    const Caso casos[] = {
        {"stamping, held", Camino::Timbrado, true, false},
        {"stamping, free", Camino::Timbrado, false, false},
        {"stamping, folder", Camino::Timbrado, false, true},
        {"cancellation, held", Camino::Cancelacion, true, false},
        {"cancellation, free", Camino::Cancelacion, false, false},
        {"cancellation, folder", Camino::Cancelacion, false, true},
    };
    const long long folio = 7;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        const bool timbrado = caso.camino == Camino::Timbrado;
        const QString archivo =
            db.fileFor(db.databaseName()) + (timbrado ? ".timbrado.lock" : ".cancelacion.lock");
        QFile::remove(archivo);
        platform::db::Connection otra(QStringLiteral("turno-ajeno"));
        ASSERT_TRUE(otra.openLike(db.place())) << otra.lastError().toStdString();
        std::optional<stamping::TurnoTimbrado> suTimbrado;
        std::optional<platform::db::ItemLock> suCancelacion;
        if (caso.retenido && timbrado) {
            suTimbrado.emplace(otra, "NOM", folio);
            ASSERT_TRUE(suTimbrado->tomado()) << suTimbrado->mensaje().toStdString();
        } else if (caso.retenido) {
            suCancelacion.emplace(otra, "cancelacion", "NOM:" + QString::number(folio));
            ASSERT_TRUE(suCancelacion->tryLock()) << suCancelacion->error().toStdString();
        }
        ASSERT_TRUE(test::vedaEscritura(archivo, caso.carpeta));
        const QString espera =
            caso.retenido
                ? (timbrado ? QStringLiteral("El documento NOM%1 se está timbrando en otra sesión")
                            : QStringLiteral("Otra estación está cancelando el documento NOM%1"))
                      .arg(folio)
                : test::razonArchivo(archivo, caso.carpeta ? EISDIR : EACCES);
        QString dijo;
        if (timbrado) {
            stamping::TurnoTimbrado turno(db, "NOM", folio);
            EXPECT_FALSE(turno.tomado());
            EXPECT_EQ(turno.enOtraSesion(), caso.retenido);
            dijo = turno.mensaje();
        } else {
            cancellation::DatosSolicitud d;
            d.serie = "NOM";
            d.folio = folio;
            d.uuid = kUuid;
            bool enviada = false;
            const auto e = cancellation::EnviaSolicitud(
                db, d, "NOMINAS", {}, [&](const platform::Cajas&, const QString&) {
                    enviada = true;
                    return false;
                });
            EXPECT_FALSE(enviada) << "nothing goes to a PAC";
            EXPECT_EQ(e.estado, caso.retenido ? cancellation::EnvioSolicitud::Estado::OtraEstacion
                                              : cancellation::EnvioSolicitud::Estado::Error);
            dijo = e.texto;
        }
        EXPECT_TRUE(dijo.contains(espera)) << dijo.toStdString();
        ASSERT_TRUE(test::devuelveEscritura(archivo, caso.carpeta));
        suTimbrado.reset();
        suCancelacion.reset();
        otra.close();
    }
}

}  // namespace
