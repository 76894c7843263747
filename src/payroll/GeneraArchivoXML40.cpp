// Writing the sealed payroll CFDI.
#include "payroll/GeneraArchivoXML40.h"

#include "payroll/ComprobanteSellado.h"
#include "payroll/EscritorXmlCfdi.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "payroll/NombreBaseDocumento.h"
#include "shell/Session.h"

namespace payroll {

using seal::Resultado;

Resultado GeneraArchivoXML40(platform::db::Connection& db, const QString& carpetaPrograma,
                             const QString& serie, long long folio, const QString& carpeta,
                             const Timbrador& TimbraMultiPac, ResultadoTimbrado* timbrado) {
    shell::session().DocumentoTimbrado = false;
    QString error;
    const auto datos = LeeDatosElectronicos(db, serie, folio, &error);
    if (!datos) return Resultado::falla(error);
    cfdi::Comprobante comprobante;
    const Resultado armado =
        ArmaComprobanteSellado(db, carpetaPrograma, serie, folio, *datos, comprobante);
    if (!armado.ok) return armado;

    const auto nombre = NombreBaseDocumento(db, serie, folio, &error);
    if (!nombre) return Resultado::falla(error);
    const auto destino = CarpetaDocumento(db, serie, carpeta, &error);
    if (!destino) return Resultado::falla(error);
    const QString ruta = RutaDocumento(*destino, *nombre, QStringLiteral(".xml"));

    pugi::xml_document documento;
    EscribeComprobante(comprobante, documento);
    const Resultado guardado = GuardaArchivoXml(documento, ruta);
    if (!guardado.ok) return guardado;

    if (!TimbraMultiPac) return Resultado::exito();
    const ResultadoTimbrado resultado = TimbraMultiPac(ruta);
    if (timbrado) *timbrado = resultado;
    if (resultado.timbrado()) return GeneraXMLTimbrado40(db, carpetaPrograma, serie, folio);
    return Resultado::exito();
}

}  // namespace payroll
