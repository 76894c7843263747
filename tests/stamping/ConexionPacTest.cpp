// The connection to a PAC kept for a run of stamps: one TLS handshake for the run, a new one when
// the PAC closed it, the PAC's certificate checked on every new connection, and a request lost on
// a kept connection never sent to another PAC.
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include "TimbradoPrueba.h"
#include "platform/Settings.h"
#include "platform/TlsTrust.h"
#include "stamping/AjustesPac.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

class ConexionPacTest : public BaseTimbrado {
protected:
    void orden(const QStringList& pacs) {
        platform::Settings::setValue(stamping::kSeccionAjustes, stamping::kAjustePacsActivos,
                                     pacs.join(','));
    }
    // What DFACTURE checks of a run over several documents: no one file.
    QJsonObject esperadoCorrida(const Recibo& r) const {
        QJsonObject e = esperadoDfacture(r);
        e.remove("archivo");
        return e;
    }
};

TEST_F(ConexionPacTest, ARunOfStampsTakesOneHandshakeAndANewOneAfterThePacClosedIt) {
    std::vector<Recibo> recibos;
    for (long long folio = 1; folio <= 6; ++folio) recibos.push_back(sellado("NOM", folio));
    // The fourth answer closes the connection behind it.
    const QJsonObject timbre{{"tipo", "100"}};
    ServidorPac pac(
        "DFACTURE", esperadoCorrida(recibos[0]),
        QJsonArray{timbre, timbre, timbre, QJsonObject{{"tipo", "100"}, {"cierra", true}}, timbre},
        carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    orden({"DFACTURE"});

    for (size_t i = 0; i < recibos.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const auto resultado = timbra(recibos[i]);
        EXPECT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
        EXPECT_EQ(pac.conexiones(), i < 4 ? 1 : 2);
    }
    const auto peticiones = pac.peticiones();
    ASSERT_EQ(peticiones.size(), recibos.size()) << "each document sent once";
    for (size_t i = 0; i < peticiones.size(); ++i) {
        EXPECT_EQ(peticiones[i].problemas, QStringList());
        EXPECT_EQ(peticiones[i].conexion, i < 4 ? 1 : 2) << "request " << i + 1;
    }
    EXPECT_EQ(pac.emitidos(), 6);
    for (const Recibo& r : recibos) EXPECT_NE(columna(r, "UUID"), "");
    juzgaTimbrado(rutaXml(recibos.back()));
    copiaMuestra(rutaXml(recibos.back()), "DFACTURE");
}

TEST_F(ConexionPacTest, ACertificateNotTrustedIsRefusedOnEveryNewConnection) {
    const Recibo primero = sellado("NOM", 1), segundo = sellado("NOM", 2);
    QTemporaryDir otraCa;
    ServidorPac pac("DFACTURE", esperadoCorrida(primero), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    // A PAC whose certificate comes from a CA nobody here trusts.
    ServidorPac ajeno("DFACTURE", esperadoCorrida(primero),
                      QJsonArray{QJsonObject{{"tipo", "100"}}}, otraCa.path());
    orden({"DFACTURE"});
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    const auto timbrado = timbra(primero);
    ASSERT_EQ(timbrado.estado, Estado::Timbrado) << timbrado.mensaje.toStdString();
    ASSERT_EQ(pac.conexiones(), 1);

    struct Caso {
        const char* nombre;
        QString ca;    // the CA file trusted besides the system's
        bool alAjeno;  // sent to the PAC of the other CA
    };
    const Caso casos[] = {
        {"the kept PAC, once its CA is no longer the one trusted", otraCa.filePath("ca.pem"),
         false},
        {"another PAC whose CA is not trusted", carpetaCa() + "/ca.pem", true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        platform::tls::setExtraCaFile(caso.ca);
        configuraDfacture((caso.alAjeno ? ajeno : pac).direccion("/WSTimbradoSOAP.svc"));
        const auto rechazo = timbra(segundo);
        EXPECT_EQ(rechazo.estado, Estado::NoEnviado) << rechazo.mensaje.toStdString();
        EXPECT_EQ(rechazo.estatusHttp, "12175") << rechazo.mensaje.toStdString();
        EXPECT_EQ(columna(segundo, "UUID"), "");
        EXPECT_EQ(respuesta(segundo).value(2), "0") << "not pending: nothing was sent";
    }
    EXPECT_EQ(pac.peticiones().size(), 1u);
    EXPECT_EQ(pac.conexiones(), 1);
    EXPECT_TRUE(ajeno.peticiones().empty());
    EXPECT_EQ(ajeno.conexiones(), 0);

    // Trusted again: a new connection, verified, and the document stamped.
    platform::tls::setExtraCaFile(carpetaCa() + "/ca.pem");
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));
    const auto otraVez = timbra(segundo);
    EXPECT_EQ(otraVez.estado, Estado::Timbrado) << otraVez.mensaje.toStdString();
    EXPECT_EQ(pac.conexiones(), 2);
}

TEST_F(ConexionPacTest, ARequestLostOnAKeptConnectionLeavesTheDocumentPendingAtItsPac) {
    const Recibo primero = sellado("NOM", 1), segundo = sellado("NOM", 2);
    // DFACTURE stamps the first document, then dies holding the second's request: the kept
    // connection breaks after the request went on it, and nothing listens any more.
    ServidorPac dfacture("DFACTURE", esperadoCorrida(primero),
                         QJsonArray{QJsonObject{{"tipo", "100"}}, QJsonObject{{"tipo", "muere"}}},
                         carpetaCa());
    ServidorPac ateb("ATEB", esperadoAteb(segundo), QJsonArray{QJsonObject{{"tipo", "texto"}}},
                     carpetaCa());
    configuraDfacture(dfacture.direccion("/WSTimbradoSOAP.svc"));
    configuraAteb(ateb.direccion(""));
    orden({"DFACTURE", "ATEB"});
    ASSERT_EQ(timbra(primero).estado, Estado::Timbrado);

    const auto resultado = timbra(segundo);
    EXPECT_EQ(resultado.estado, Estado::Pendiente) << resultado.mensaje.toStdString();
    EXPECT_TRUE(resultado.mensaje.contains("PAC DFACTURE")) << resultado.mensaje.toStdString();
    EXPECT_EQ(respuesta(segundo).value(0), "DFACTURE");
    EXPECT_EQ(respuesta(segundo).value(2), "1");
    EXPECT_EQ(columna(segundo, "UUID"), "");
    EXPECT_EQ(dfacture.peticiones().size(), 2u);
    EXPECT_EQ(dfacture.conexiones(), 1);
    EXPECT_TRUE(ateb.peticiones().empty()) << "nothing goes to another PAC";
}

}  // namespace
