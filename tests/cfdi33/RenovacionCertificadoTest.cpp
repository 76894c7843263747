// A series renews its certificate: its stamped receipts, 3.3 and 4.0, are still written again
// with the certificate that sealed them, found by their number in the series' approvals or in
// the program folder; only when it is nowhere is the rewrite refused, naming that number. New
// documents are sealed with the series' new certificate.
#include "Cfdi33Prueba.h"
#include "cfdi33/GeneraXMLTimbrado33.h"
#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "support/QuienDonde.h"

namespace {

using namespace cfdi33prueba;

enum class Donde { Aprobacion, Carpeta, Ninguna };

struct Caso {
    const char* nombre;
    bool v33;
    Donde donde;
};
void PrintTo(const Caso& caso, std::ostream* os) { *os << caso.nombre; }

class RenovacionCertificadoTest : public BaseCfdi33, public ::testing::WithParamInterface<Caso> {
protected:
    static QString numero(const char* archivo) {
        const auto c = pki::readCertificateFile(satprueba::rutaCsd(QString::fromLatin1(archivo)));
        EXPECT_TRUE(c);
        return c ? c->number : QString();
    }

    // Sealed with the series' first certificate (EKU9003173C9) and stamped.
    Recibo sellaYTimbra(bool v33) {
        if (v33) {
            const Recibo r = minimo33("R", 5);
            sella(r);
            guardaTimbre(r);
            return r;
        }
        const Recibo r = reciboRico("R", 5);
        registraSerie(r.serie);
        aprueba(r.serie);
        guarda(r);
        EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, r.serie, r.folio, test::kAutoria).ok);
        const auto sello = seal::GeneraSello(db, datos, r.serie, r.folio);
        EXPECT_TRUE(sello.ok) << sello.mensaje.toStdString();
        guardaTimbre(r);
        return r;
    }

    // The series gets the other test certificate, as the company's save installs it.
    void renueva(const QString& serie) {
        for (const char* archivo : {"AAA010101AAA.cer", "AAA010101AAA.key"})
            ASSERT_TRUE(QFile::copy(satprueba::rutaCsd(archivo), QDir(datos).filePath(archivo)));
        ejecuta(
            "UPDATE CLAFIEL SET archivocer = 'AAA010101AAA.cer', archivo = 'AAA010101AAA.key', "
            "CERTIFICADO = ? WHERE SERIE = ?",
            {numero("AAA010101AAA.cer"), serie});
    }

    // Where the first certificate is left.
    void dejaCertificado(Donde donde) {
        const QString original = QDir(datos).filePath("EKU9003173C9.cer");
        switch (donde) {
            case Donde::Aprobacion:
                // Out of the folder's own files: only the approval row names it, as a Windows
                // workstation wrote it.
                ASSERT_TRUE(QDir(datos).mkpath("anteriores"));
                ASSERT_TRUE(
                    QFile::rename(original, QDir(datos).filePath("anteriores/EKU9003173C9.cer")));
                ejecuta("UPDATE APROBACION SET ARCHCERTIFCADO = 'anteriores\\EKU9003173C9.cer'");
                break;
            case Donde::Carpeta:
                ejecuta("DELETE FROM APROBACION");
                ASSERT_TRUE(QFile::rename(
                    original, QDir(datos).filePath(numero("EKU9003173C9.cer") + ".cer")));
                break;
            case Donde::Ninguna:
                ASSERT_TRUE(QFile::remove(original));
                break;
        }
    }

    seal::Resultado duplica(const Recibo& r, const QString& copia, bool v33) {
        return v33 ? cfdi33::GeneraXMLTimbrado33(db, datos, r.serie, r.folio, copia)
                   : payroll::GeneraXMLTimbrado40(db, datos, r.serie, r.folio, {}, copia);
    }
};

TEST_P(RenovacionCertificadoTest, TheDuplicateCarriesTheCertificateThatSealedIt) {
    const Caso& caso = GetParam();
    const Recibo r = sellaYTimbra(caso.v33);
    ASSERT_FALSE(HasFatalFailure());
    renueva(r.serie);
    dejaCertificado(caso.donde);
    ASSERT_FALSE(HasFatalFailure());

    const QString copia = dir.filePath(QStringLiteral("duplicado.xml"));
    const auto escrito = duplica(r, copia, caso.v33);
    if (caso.donde == Donde::Ninguna) {
        EXPECT_FALSE(escrito.ok);
        EXPECT_TRUE(escrito.mensaje.contains(numeroCertificado())) << escrito.mensaje.toStdString();
        EXPECT_FALSE(QFile::exists(copia));
        return;
    }
    ASSERT_TRUE(escrito.ok) << escrito.mensaje.toStdString();
    // The SAT's checks hold with the certificate the file carries: the document's own.
    juzga(copia, r);
    const Documento d(copia);
    EXPECT_EQ(Documento::attr(d.raiz(), "NoCertificado"), numeroCertificado());
    EXPECT_EQ(Documento::attr(d.raiz(), "Version"), caso.v33 ? "3.3" : "4.0");
    muestra(copia, QStringLiteral("renovado_") + QString::fromLatin1(caso.nombre));

    // A new document of the series is sealed with the new certificate.
    if (!caso.v33) {
        const Recibo nuevo = reciboMinimo(r.serie, 6);
        guarda(nuevo);
        ASSERT_TRUE(seal::GeneraCadenaOriginal40(db, nuevo.serie, nuevo.folio, test::kAutoria).ok);
        const auto sello = seal::GeneraSello(db, datos, nuevo.serie, nuevo.folio);
        ASSERT_TRUE(sello.ok) << sello.mensaje.toStdString();
        ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, nuevo.serie, nuevo.folio).ok);
        EXPECT_EQ(Documento::attr(Documento(rutaXml(nuevo)).raiz(), "NoCertificado"),
                  numero("AAA010101AAA.cer"));
        EXPECT_EQ(satprueba::verificaSello(rutaXml(nuevo)).codigo, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Renovaciones, RenovacionCertificadoTest,
                         ::testing::Values(Caso{"Cfdi33EnAprobacion", true, Donde::Aprobacion},
                                           Caso{"Cfdi33EnCarpeta", true, Donde::Carpeta},
                                           Caso{"Cfdi33SinCertificado", true, Donde::Ninguna},
                                           Caso{"Cfdi40EnAprobacion", false, Donde::Aprobacion},
                                           Caso{"Cfdi40EnCarpeta", false, Donde::Carpeta},
                                           Caso{"Cfdi40SinCertificado", false, Donde::Ninguna}),
                         [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
