// The stamp's QR carries the total the XML carries: for a receipt whose lines were typed with four
// decimals, the sum of its lines as written, not the total stored before they were rounded.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

#include "TimbradoPrueba.h"
#include "payroll/SatTools.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "support/QuienDonde.h"

namespace {

using namespace pruebapac;
using nominaprueba::Recibo;
using Estado = stamping::ResultadoTimbrado::Estado;

// Fixture on BaseTimbrado that adds a way to read back the QR image stored for the stamped
// receipt.
class QrCentavosTest : public BaseTimbrado {
protected:
    // Takes the IMGCBBPAC blob of receipt NOM 1 and writes it to qr.bmp in the test folder. It
    // then decodes the file with zbarimg. It returns an empty string when the row is missing, the
    // file cannot be opened or zbarimg prints nothing, so the test's comparison fails instead of
    // crashing.
    QString leeQR() {
        auto c =
            db.query("SELECT IMGCBBPAC FROM DATOSELECTRONICA WHERE SERIE = 'NOM' AND FOLIO = 1");
        if (!c.next()) return {};
        const QString ruta = dir.filePath("qr.bmp");
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(c.blob("IMGCBBPAC"));
        f.close();
        QProcess p;
        // --raw prints only the decoded text, without the symbology prefix, and -q drops the scan
        // summary, so stdout holds just the URL.
        p.start("zbarimg", {"--raw", "-q", ruta});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
};

TEST_F(QrCentavosTest, TheQrTotalIsTheXmlTotal) {
    activa({"DFACTURE"});
    registraSerie("NOM");
    const Recibo r = nominaprueba::reciboCentavos("NOM", 1);
    guarda(r);
    // The original string is generated before the seal, for the same serie and folio. Each step
    // must report ok before the PAC is called.
    ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
    ASSERT_TRUE(seal::GeneraSello(db, datos, r.serie, r.folio).ok);
    ServidorPac pac("DFACTURE", esperadoDfacture(r), QJsonArray{QJsonObject{{"tipo", "100"}}},
                    carpetaCa());
    configuraDfacture(pac.direccion("/WSTimbradoSOAP.svc"));

    const auto resultado = timbra(r);
    ASSERT_EQ(resultado.estado, Estado::Timbrado) << resultado.mensaje.toStdString();
    const QString xml = rutaXml(r);
    juzgaTimbrado(xml);
    const auto reglas = satprueba::reglasNomina(xml);
    EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    copiaMuestra(xml, "DFACTURE");

    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 803.72 is the total the XML carries for this receipt, the figure the QR's tt must repeat.
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains("Total=\"803.72\""));
    // The expected URL has tt=803.72, the same total as the XML, and fe is the last 8 characters
    // of the receipt's stored SELLO.
    EXPECT_EQ(
        leeQR(),
        "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=" + resultado.uuid +
            "&re=EKU9003173C9&rr=PEAA800101AB1&tt=803.72&fe=" + columna(r, "SELLO").right(8));
}

}  // namespace
