// Signing DFACTURE's service agreement.
#include "cancellation/Mod_ManifiestoDfacture.h"

#include <QDir>
#include <pugixml.hpp>

#include "cancellation/CancelaDfacture.h"
#include "cancellation/ValidacionPatrones.h"
#include "platform/PkiEncoding.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraDfacture.h"

namespace Mod_ManifiestoDfacture {

// Joins the name to the folder with no separator between its parts: RFC "ABC" in "/datos" gives
// "/datos/ManifiestoDfactureABC.pdf".
QString RutaManifiesto(const QString& carpeta, const QString& rfc) {
    return QDir(carpeta).filePath(QStringLiteral("ManifiestoDfacture") + rfc +
                                  QStringLiteral(".pdf"));
}

// Steps run in a fixed order: check the RFC, resolve the account, read the key once, send, wipe
// the buffers, then check transport, status, XML and Base64 before writing the PDF. Each failure
// stops the remaining steps.
bool FirmaManifiestoDfacture(const QString& rutaLlave, const QString& password, const QString& rfc,
                             const QString& nombre, const QString& carpeta, QString* mensaje,
                             const stamping::Espera& espera) {
    // Every exit on failure goes through here, so `mensaje` is set only when given and the result
    // is always false.
    const auto falla = [&](const QString& t) {
        if (mensaje) *mensaje = t;
        return false;
    };
    // The RFC becomes part of a file name.
    cancellation::InicializaExpresiones();
    // The expressions are set up just before the first pattern is used. An empty RFC is refused
    // before the pattern is even tried.
    if (rfc.isEmpty() ||
        !cancellation::EvaluaExpresion(cancellation::PatronesValidacion.value(0), rfc))
        return falla(QStringLiteral("El RFC \"%1\" no tiene la estructura de un RFC.").arg(rfc));
    // With no namespace configured, an empty action is passed instead of the bare suffix.
    const QString espacio = stamping::AjusteTexto(stamping::kAjusteDfactureEspacio);
    QString faltante;
    const auto cuenta = stamping::CuentaDfacture(
        espacio.isEmpty() ? QString() : espacio + QStringLiteral("IWSTimbradoSOAP/FirmaManifiesto"),
        stamping::AjusteTexto(stamping::kAjusteDfactureDireccion), &faltante);
    // The account's own wording is reused, speaking of the agreement instead of a document.
    if (!cuenta)
        return falla(
            faltante.replace(QStringLiteral("el documento"), QStringLiteral("el manifiesto")));
    // The series' copy lies in the data folder, which other accounts may write: read once, without
    // following a link or waiting on a pipe there, and those bytes are what is sent.
    QByteArray llave;
    QString ilegible;
    int why = 0;
    // When the refusal comes from what stands at the name, the reader's own words are shown. Any
    // other failure names the path.
    if (!platform::files::readFile(rutaLlave, &llave, &ilegible, &why))
        return falla(
            platform::files::refusedByPlace(why)
                ? ilegible
                : QStringLiteral("No se pudo leer el archivo de llave %1.").arg(rutaLlave));
    // The envelope carries the account's credentials, the key in Base64 and the key's password in
    // the clear.
    QByteArray envio = cancellation::SobreOperacionDfacture(
        QStringLiteral("FirmaManifiesto"), cuenta->espacio,
        {{QStringLiteral("user"), cuenta->usuario},
         {QStringLiteral("password"), cuenta->password},
         {QStringLiteral("rfc"), rfc},
         {QStringLiteral("nombre"), nombre},
         {QStringLiteral("llave"), platform::pki::toBase64(llave)},
         {QStringLiteral("password_llave"), password}});
    const auto http = stamping::EnviaSoap(
        espera, QStringLiteral(" Firmando el manifiesto, espere un momento... "), cuenta->direccion,
        cuenta->soapAction, envio);
    // Both buffers are wiped right after the send, before any outcome is looked at, so no return
    // below leaves key bytes or password in them.
    envio.fill('\0');
    llave.fill('\0');
    // Without an answer, the status holds a transport code. Only the two named codes get their own
    // explanation.
    if (!http.answered()) {
        QString explicacion =
            QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
        if (http.status == platform::net::kCannotConnect)
            explicacion = QStringLiteral(
                " ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el Servidor ha "
                "fallado");
        else if (http.status == platform::net::kNameNotResolved)
            explicacion = QStringLiteral(
                " ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor no se pudo resolver");
        return falla(
            QStringLiteral("Error: %1: %2%3").arg(http.status).arg(http.statusText, explicacion));
    }
    // Any answered status but 200 is refused, even other 2xx codes.
    if (http.status != 200)
        return falla(
            QStringLiteral(
                "Error Codigo de Estado Web Service Status: %1: %2Al Firmar Manifiesto Dfacture")
                .arg(http.status)
                .arg(http.statusText));
    pugi::xml_document d;
    const auto leido = d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
    if (!leido)
        return falla(
            QStringLiteral(
                "Ocurrio un error al procesar la respuesta XML del Web Service Error Code: %1 "
                "Razon:  %2")
                .arg(static_cast<int>(leido.status))
                .arg(QString::fromUtf8(leido.description())));
    // The path is matched by literal names, prefixes included, so an answer using other prefixes
    // finds no node here.
    const auto nodo = d.first_element_by_path(
        "/s:Envelope/s:Body/FirmaManifiestoResponse/FirmaManifiestoResult/a:manifiesto");
    const QString texto = QString::fromUtf8(nodo.text().get());
    // Any text containing "error" in lower case is returned as the PAC sent it, before decoding is
    // tried.
    if (texto.contains(QStringLiteral("error"))) return falla(texto);
    const auto pdf = platform::pki::fromBase64(texto.trimmed());
    // A missing node gives empty text, which reaches this check and is reported as "Error: 1".
    if (!nodo || !pdf || pdf->isEmpty())
        return falla(QStringLiteral(
            " Error: 1\r\nDescripción la respuesta no trae el manifiesto en Base64"));
    // Renamed over its name in the data folder: a link planted there is replaced, never written
    // through. Where the office's group shares the folder, the group may open it too.
    QString error;
    // Writes at the name RutaManifiesto gives, replacing an older agreement. The writer's reason
    // follows "Error: 2".
    if (!platform::files::writeFileSharedWithGroup(RutaManifiesto(carpeta, rfc), *pdf, &error))
        return falla(QStringLiteral(" Error: 2\r\nDescripción ") + error);
    // True only once the PDF is on disk.
    return true;
}

}  // namespace Mod_ManifiestoDfacture
