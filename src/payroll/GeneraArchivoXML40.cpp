// Writing the sealed payroll CFDI.
#include "payroll/GeneraArchivoXML40.h"

#include <optional>

#include "cfdi/CargaComprobanteNomina.h"
#include "payroll/ComprobanteSellado.h"
#include "payroll/EscritorXmlCfdi.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "payroll/NombreBaseDocumento.h"
#include "platform/Etapas.h"
#include "seal/CadenaOriginal.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "stamping/PuntoDeCorte.h"
#include "stamping/TimbrePac.h"
#include "stamping/TurnoTimbrado.h"

namespace payroll {

using seal::Resultado;

namespace {

Resultado escribe(seal::ContextoSello& contexto, long long folio, const cfdi::ReciboNomina& recibo,
                  const QString& carpeta, const Timbrador& TimbraMultiPac,
                  ResultadoTimbrado* timbrado) {
    const QString destino = carpeta.trimmed().isEmpty() ? contexto.carpetaSalida() : carpeta;
    if (destino.isEmpty())
        return Resultado::falla(QStringLiteral("La serie \"%1\" no tiene carpeta de documentos.")
                                    .arg(contexto.serie()));
    QString error;
    const auto nombre = NombreBase(contexto.serie(), folio, recibo.rfc, recibo.fechaPago, &error);
    if (!nombre) return Resultado::falla(error);
    const QString ruta = RutaDocumento(destino, *nombre, QStringLiteral(".xml"));
    // A file to be stamped is written and sent by one process at a time: another session's
    // dispatch of the document, and its file, are left alone.
    std::optional<stamping::TurnoTimbrado> turno;
    if (TimbraMultiPac) {
        turno.emplace(contexto.db(), contexto.serie(), folio);
        if (!turno->tomado()) {
            if (timbrado) {
                *timbrado = ResultadoTimbrado();
                timbrado->mensaje = turno->mensaje();
            }
            return Resultado::falla(turno->mensaje());
        }
    }
    pugi::xml_document documento;
    platform::etapas::Medida xml("xml");
    EscribeComprobante(recibo.comprobante, documento);
    // Not synced: what it holds is stored, it is sent at once and then replaced by the stamped
    // rewrite (which is), and a file lost to a crash is written again from the stored rows.
    const Resultado guardado = GuardaArchivoXml(documento, ruta, false);
    xml.termina();
    if (!guardado.ok) return guardado;

    if (!TimbraMultiPac) return Resultado::exito();
    const ResultadoTimbrado resultado = TimbraMultiPac(ruta);
    if (timbrado) *timbrado = resultado;
    // The stamp goes into the document just written, in the same file.
    if (resultado.timbrado()) {
        platform::etapas::Medida reescritura("rewrite");
        return EscribeXMLTimbrado40(contexto.db(), contexto.serie(), folio, documento, ruta);
    }
    return Resultado::exito();
}

}  // namespace

Resultado GeneraArchivoXML40(platform::db::Connection& db, const QString& carpetaPrograma,
                             const QString& serie, long long folio, const QString& carpeta,
                             const Timbrador& TimbraMultiPac, ResultadoTimbrado* timbrado) {
    // It only checks the stored seal: no record of who sealed, no key opened.
    seal::ContextoSello contexto(db, carpetaPrograma, serie, seal::Autoria{});
    return GeneraArchivoXML40(contexto, folio, carpeta, TimbraMultiPac, timbrado);
}

Resultado GeneraArchivoXML40(seal::ContextoSello& contexto, long long folio, const QString& carpeta,
                             const Timbrador& TimbraMultiPac, ResultadoTimbrado* timbrado) {
    QString error;
    const auto datos = LeeDatosElectronicos(contexto.db(), contexto.serie(), folio, &error);
    if (!datos) return Resultado::falla(error);
    if (datos->sello.isEmpty())
        return Resultado::falla(QStringLiteral("El documento no tiene sello."));
    auto recibo = cfdi::CargaReciboNomina(contexto.db(), contexto.serie(), folio, &error);
    if (!recibo) return Resultado::falla(error);
    const Resultado comprobado = CompruebaSellado(contexto, *datos, recibo->comprobante);
    if (!comprobado.ok) return comprobado;
    return escribe(contexto, folio, *recibo, carpeta, TimbraMultiPac, timbrado);
}

Resultado CadenaDocumentoNuevo(const seal::ContextoSello& contexto, cfdi::Comprobante& comprobante,
                               QString& cadena) {
    const QString& serie = contexto.serie();
    if (serie.size() > seal::kLargoMaximoSerie)
        return Resultado::falla(QStringLiteral("La serie \"%1\" tiene más de %2 caracteres.")
                                    .arg(serie)
                                    .arg(seal::kLargoMaximoSerie));
    const QString& numero = contexto.numeroCertificado();
    if (numero.isEmpty())
        return Resultado::falla(
            QStringLiteral("La serie \"%1\" no tiene número de certificado.").arg(serie));
    if (contexto.certificado().number != numero)
        return Resultado::falla(
            QStringLiteral("El certificado de la serie (%1) no es el del documento (%2); "
                           "el sello no se guarda.")
                .arg(contexto.certificado().number, numero));
    comprobante.NoCertificado = numero;
    cadena = seal::CadenaOriginal(comprobante);
    if (cadena.size() > seal::kLargoMaximoCadena)
        return Resultado::falla(
            QStringLiteral("La cadena original del documento excede %1 caracteres.")
                .arg(seal::kLargoMaximoCadena));
    return Resultado::exito();
}

Resultado GeneraReciboSellado(seal::ContextoSello& contexto, long long folio,
                              const QString& carpeta, const Timbrador& TimbraMultiPac,
                              ResultadoTimbrado* timbrado) {
    if (!contexto.listo()) return contexto.estado();
    auto& db = contexto.db();
    const QString& serie = contexto.serie();
    if (stamping::CanceladoInternamente(db, serie, folio))
        return Resultado::falla(
            QStringLiteral("El documento %1%2 está cancelado internamente; no se "
                           "sella, no se escribe ni se timbra.")
                .arg(serie)
                .arg(folio));
    QString error;
    platform::etapas::Medida etapaSello("seal");
    auto recibo = cfdi::CargaReciboNomina(db, serie, folio, &error);
    if (!recibo) return Resultado::falla(error);
    cfdi::Comprobante& comprobante = recibo->comprobante;

    bool nuevo = false;
    auto datos = LeeDatosElectronicos(db, serie, folio, &error, &nuevo);
    if (!datos && !nuevo) return Resultado::falla(error);
    if (!datos) {
        // A new document: its string and seal are made here and stored together.
        QString cadena;
        const Resultado preparado = CadenaDocumentoNuevo(contexto, comprobante, cadena);
        if (!preparado.ok) return preparado;
        const QString& numero = contexto.numeroCertificado();
        const auto sello = contexto.sella(cadena, &error);
        if (!sello) return Resultado::falla(error);
        const Resultado guardado = seal::GuardaCadenaOriginal(
            db, serie, folio, cadena, numero, sello->sello, sello->digesto, contexto.autoria());
        if (guardado.ok) {
            stamping::PuntoDeCorte("sello-guardado");
            comprobante.Sello = sello->sello;
            comprobante.Certificado = contexto.certificadoBase64();
            etapaSello.termina();
            return escribe(contexto, folio, *recibo, carpeta, TimbraMultiPac, timbrado);
        }
        // Another workstation stored the receipt's row meanwhile: the stored seal is the one,
        // taken below as for any document that has its string.
        datos = LeeDatosElectronicos(db, serie, folio, &error);
        if (!datos) return guardado;
    }

    // Its string is kept; a seal still missing is made from it, then the document must be the
    // one that was sealed.
    if (datos->sello.isEmpty()) {
        const Resultado sellado = seal::GeneraSello(contexto, folio);
        if (!sellado.ok) return sellado;
        datos = LeeDatosElectronicos(db, serie, folio, &error);
        if (!datos) return Resultado::falla(error);
    }
    const Resultado comprobado = CompruebaSellado(contexto, *datos, comprobante);
    if (!comprobado.ok) return comprobado;
    etapaSello.termina();
    return escribe(contexto, folio, *recibo, carpeta, TimbraMultiPac, timbrado);
}

}  // namespace payroll
