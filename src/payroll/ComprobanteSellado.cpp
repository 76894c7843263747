// Rebuilding the sealed document and checking it against what was sealed.
#include "payroll/ComprobanteSellado.h"

#include <QDir>

#include "platform/PkiCertificate.h"
#include "platform/PkiEncoding.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "seal/CadenaOriginal.h"
#include "cfdi/CargaComprobanteNomina.h"

namespace payroll {

namespace db = platform::db;
namespace pki = platform::pki;
using seal::Resultado;

std::optional<DatosElectronicos> LeeDatosElectronicos(db::Connection& db, const QString& serie,
                                                      long long folio, QString* error) {
    auto c = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, NOCERTIFICADO, UUID, TIMBRADO "
                                     "FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok() || !c.next()) {
        if (error)
            *error = c.ok() ? QStringLiteral("Aun no se genera la Cadena Original del documento")
                            : QStringLiteral("No se pudo leer DATOSELECTRONICA: ") + c.error();
        return std::nullopt;
    }
    return DatosElectronicos{c.text(QStringLiteral("CADENAORIG")), c.text(QStringLiteral("SELLO")),
                             c.text(QStringLiteral("NOCERTIFICADO")).trimmed(),
                             c.text(QStringLiteral("UUID")).trimmed(),
                             c.text(QStringLiteral("TIMBRADO"))};
}

Resultado ArmaComprobanteSellado(db::Connection& db, const QString& carpetaPrograma,
                                 const QString& serie, long long folio,
                                 const DatosElectronicos& datos, cfdi::Comprobante& destino) {
    if (datos.sello.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene sello."));
    QString error;
    auto comprobante = cfdi::CargaComprobanteNomina(db, serie, folio, &error);
    if (!comprobante) return Resultado::falla(error);
    comprobante->NoCertificado = datos.noCertificado;
    comprobante->Sello = datos.sello;

    auto c = db.query(QStringLiteral("SELECT ARCHIVOCER FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!c.ok() || !c.next())
        return Resultado::falla(
            QStringLiteral("La serie \"%1\" no está registrada en los Datos de Contribuyente.")
                .arg(serie));
    const QString ruta =
        QDir(carpetaPrograma).filePath(c.text(QStringLiteral("ARCHIVOCER")).trimmed());
    QString motivo;
    const auto certificado = pki::readCertificateFile(ruta, &motivo);
    if (!certificado)
        return Resultado::falla(
            QStringLiteral("No se pudo leer el certificado %1: %2").arg(ruta, motivo));
    if (certificado->number != datos.noCertificado)
        return Resultado::falla(
            QStringLiteral("El certificado de la serie (%1) no es el del documento (%2).")
                .arg(certificado->number, datos.noCertificado));

    const QString cadena = seal::CadenaOriginal(*comprobante);
    if (cadena != datos.cadena)
        return Resultado::falla(QStringLiteral(
            "Los datos del recibo ya no son los que se sellaron; el XML no se escribe."));
    const auto publica = pki::publicKeyOf(*certificado);
    const auto firma = pki::fromBase64(datos.sello);
    if (!publica || !firma || !pki::verifySha256(*publica, pki::toUtf8(cadena), *firma))
        return Resultado::falla(QStringLiteral(
            "El sello del documento no corresponde a su cadena original y certificado."));

    comprobante->Certificado = certificado->base64();
    destino = std::move(*comprobante);
    return Resultado::exito();
}

}  // namespace payroll
