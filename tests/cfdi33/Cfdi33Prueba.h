// CFDI 3.3 receipts as a migrated database holds them: the payroll tests' receipts with the 3.3
// use, currency and concept keys, the series' APROBACION row, and their original string and
// seal made with the SAT's test certificate EKU9003173C9; a TimbreFiscalDigital 1.1 sealed with
// the AAA010101AAA test key; and the SAT's checks of a written file.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

#include "cfdi33/GeneraCadenaOriginal33.h"
#include "payroll/NominaPrueba.h"
#include "payroll/SatTools.h"
#include "platform/Decimal.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/GeneraSello.h"
#include "support/QuienDonde.h"

namespace cfdi33prueba {

using namespace nominaprueba;
namespace pki = platform::pki;

inline const QString kUuid = QStringLiteral("6F1B1D2A-3C4E-4F50-8A9B-0C1D2E3F4A5B");

// The receipt as the 3.3 capture saved it.
inline Recibo como33(Recibo r) {
    pon(r.nomina, "USOCFDI", "P01 Por definir");
    pon(r.nomina, "MONEDA", "P");
    pon(r.nomina, "VERSIONCFDI", "");
    pon(r.concepto, "ARTICULO", "84111505");
    pon(r.concepto, "UNIDAD", "ACT");
    pon(r.concepto, "DESCRIPCION", "Pago de nómina");
    return r;
}
inline Recibo rico33(const QString& serie, long long folio) {
    return como33(reciboRico(serie, folio));
}
inline Recibo minimo33(const QString& serie, long long folio) {
    return como33(reciboMinimo(serie, folio));
}

// The certificate number of EKU9003173C9, the series' test certificate.
inline QString numeroCertificadoPrueba() {
    const auto c = pki::readCertificateFile(satprueba::rutaCsd("EKU9003173C9.cer"));
    EXPECT_TRUE(c);
    return c ? c->number : QString();
}

// A series' APROBACION row as a migrated database holds it.
inline Fila filaAprobacion(const QString& serie) {
    return {{"SERIE", serie},
            {"ANIOAPROB", 2017},
            {"NOAPROB", "0"},
            {"CERTIFICADO", numeroCertificadoPrueba()},
            {"ARCHCERTIFCADO", "EKU9003173C9.cer"},
            {"FECHA", "2018-01-02 09:00:00"},
            {"ACTIVO", 1},
            {"QUIEN", "MIGRACION"},
            {"CUANDO", "2018-01-02 09:00:00"}};
}

// A TimbreFiscalDigital 1.1 as a PAC returns it, sealed with the AAA010101AAA test key, and
// its original string.
struct Timbre {
    QString xml, cadena;
};
inline Timbre timbrePrueba(const QString& uuid, const QString& selloCfd) {
    const auto certificado = pki::readCertificateFile(satprueba::rutaCsd("AAA010101AAA.cer"));
    const auto llave = pki::readPrivateKeyFile(satprueba::rutaCsd("AAA010101AAA.key"), kPassword);
    EXPECT_TRUE(certificado && llave);
    if (!certificado || !llave) return {};
    const QString fecha = QStringLiteral("2019-03-15T10:06:00");
    Timbre t;
    t.cadena = QStringLiteral("||1.1|%1|%2|AAA010101AAA|%3|%4||")
                   .arg(uuid, fecha, selloCfd, certificado->number);
    t.xml = QStringLiteral(
                "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
                "TimbreFiscalDigitalv11.xsd\" Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" "
                "RfcProvCertif=\"AAA010101AAA\" SelloCFD=\"%3\" NoCertificadoSAT=\"%4\" "
                "SelloSAT=\"%5\"/>")
                .arg(uuid, fecha, selloCfd, certificado->number, pki::sealUtf8(*llave, t.cadena));
    return t;
}

// The root of a written file, or an empty node.
struct Documento {
    pugi::xml_document d;
    explicit Documento(const QString& ruta) {
        QFile f(ruta);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            d.load_buffer(b.constData(), static_cast<size_t>(b.size()));
        }
    }
    pugi::xml_node raiz() const { return d.child("cfdi:Comprobante"); }
    static QString attr(const pugi::xml_node& n, const char* nombre) {
        return n.attribute(nombre) ? QString::fromUtf8(n.attribute(nombre).value())
                                   : QStringLiteral("<ninguno>");
    }
};

class BaseCfdi33 : public BaseNomina {
protected:
    void SetUp() override {
        BaseNomina::SetUp();
        // The issuer's name as the 3.3 documents took it, with signs and double blanks.
        ejecuta("UPDATE VARSIS SET CONTRIBUYENTE = ?, CP = ?",
                {QStringLiteral("Escuela Kemper  Urgate & Hijos <Ñandú> \"Ávila\" O’Neil"),
                 QStringLiteral(" 42501 ")});
    }

    static QString numeroCertificado() { return numeroCertificadoPrueba(); }

    void aprueba(const QString& serie) { inserta("APROBACION", filaAprobacion(serie)); }

    // Saved, its series registered and approved, its 3.3 string stored and sealed.
    void sella(const Recibo& r, bool registra = true) {
        if (registra) {
            registraSerie(r.serie);
            aprueba(r.serie);
        }
        guarda(r);
        const auto cadena = cfdi33::GeneraCadenaOriginal33(db, r.serie, r.folio, test::kAutoria);
        ASSERT_TRUE(cadena.ok) << cadena.mensaje.toStdString();
        const auto sello = seal::GeneraSello(db, datos, r.serie, r.folio);
        ASSERT_TRUE(sello.ok) << sello.mensaje.toStdString();
    }

    QString cadenaGuardada(const Recibo& r) {
        return uno("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                   {r.serie, r.folio});
    }

    static Timbre timbra(const QString& uuid, const QString& selloCfd) {
        return timbrePrueba(uuid, selloCfd);
    }

    // What the stamping stores once a PAC returned the stamp.
    Timbre guardaTimbre(const Recibo& r) {
        const Timbre t = timbra(kUuid, uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? "
                                           "AND FOLIO = ?",
                                           {r.serie, r.folio}));
        ejecuta("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?",
                {kUuid, t.xml, r.serie, r.folio});
        return t;
    }

    static QByteArray lee(const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The SAT's checks: schemas, the stored string is the transformation's, the seal verifies,
    // and the payroll rules (with their sums) a PAC applies.
    void juzga(const QString& xml, const Recibo& r) {
        SCOPED_TRACE(xml.toStdString());
        ASSERT_TRUE(QFile::exists(xml));
        const auto validacion = satprueba::valida(xml);
        EXPECT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
        EXPECT_EQ(satprueba::cadena(xml), cadenaGuardada(r));
        const auto sello = satprueba::verificaSello(xml);
        EXPECT_EQ(sello.codigo, 0) << sello.texto.toStdString();
        EXPECT_TRUE(sello.texto.contains("Verified OK")) << sello.texto.toStdString();
        const auto reglas = satprueba::reglasNomina(xml);
        EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    }

    // The stamp in the file: its original string is the one the PAC sealed, and its SelloSAT
    // verifies with the stamping certificate.
    static void juzgaTimbre(const QString& xml, const Timbre& t) {
        EXPECT_EQ(satprueba::cadenaTimbre(xml), t.cadena);
        const Documento d(xml);
        const auto tfd = d.raiz().child("cfdi:Complemento").child("tfd:TimbreFiscalDigital");
        ASSERT_TRUE(tfd);
        const auto certificado = pki::readCertificateFile(satprueba::rutaCsd("AAA010101AAA.cer"));
        ASSERT_TRUE(certificado);
        const auto publica = pki::publicKeyOf(*certificado);
        const auto firma = pki::fromBase64(QString::fromUtf8(tfd.attribute("SelloSAT").value()));
        ASSERT_TRUE(publica && firma);
        EXPECT_TRUE(pki::verifySha256(*publica, pki::toUtf8(satprueba::cadenaTimbre(xml)), *firma));
    }

    // Copies a document under VELSARIO_SAMPLE_DIR/cfdi33/ as <nombre>.xml.
    static void muestra(const QString& xml, const QString& nombre) {
        const QString raiz = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
        if (raiz.isEmpty()) return;
        const QString carpeta = QDir(raiz).filePath(QStringLiteral("cfdi33"));
        QDir().mkpath(carpeta);
        const QString destino = QDir(carpeta).filePath(nombre + QStringLiteral(".xml"));
        QFile::remove(destino);
        QFile::copy(xml, destino);
    }
};

}  // namespace cfdi33prueba
