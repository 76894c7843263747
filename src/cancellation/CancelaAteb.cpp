// The ATEB cancellation client.
#include "cancellation/CancelaAteb.h"

#include <QFile>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/PkiEncoding.h"
#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "shell/Session.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

namespace {

using platform::Icon;
const QString kTitulo = QStringLiteral("TOLVEXFAC");
const char* const kResultado = "/soap:Envelope/soap:Body/CancelaCFDIsResponse/CancelaCFDIsResult/";
// The answer's texts as they came: line ends untouched.
constexpr unsigned kComoVino = pugi::parse_default & ~pugi::parse_eol;

QByteArray sobre(const QString& espacio, const QString& usuario, const QString& password,
                 const QString& carga) {
    const QString e = EscapaTextoXML(espacio);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
                           "<AuthenticationHeader xmlns=\"") +
            e + QStringLiteral("\"><UserName>") + EscapaTextoXML(usuario) +
            QStringLiteral("</UserName><Password>") + EscapaTextoXML(password) +
            QStringLiteral("</Password></AuthenticationHeader></soap:Header><soap:Body><CancelaCFDIs "
                           "xmlns=\"") +
            e + QStringLiteral("\"><xmlBytes>") + carga +
            QStringLiteral("</xmlBytes></CancelaCFDIs></soap:Body></soap:Envelope>"))
        .toUtf8();
}

struct Campo {
    bool hay = false;
    QString texto;
};

Campo campo(const pugi::xml_document& d, const char* nombre) {
    const auto n = d.first_element_by_path((QByteArray(kResultado) + nombre).constData());
    return {static_cast<bool>(n), QString::fromUtf8(n.text().get())};
}

}  // namespace

QString RestauraCaracteresXML(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    return t;
}

bool CancelaCFDIAteb(platform::db::Connection& db, const QString& rutaSolicitud,
                     const QString& carpetaAcuse, const QString& serie, long long folio,
                     const DireccionAteb& direccion) {
    auto& sesion = shell::session();
    auto p = platform::prompt;
    const QString documento = serie + QString::number(folio);
    QFile archivo(rutaSolicitud);
    if (!archivo.open(QIODevice::ReadOnly)) {
        p().message(QStringLiteral("No se pudo leer la solicitud de cancelación %1.").arg(rutaSolicitud),
                    kTitulo, Icon::Critical);
        return false;
    }
    QByteArray solicitud = archivo.readAll();
    archivo.close();
    if (solicitud.endsWith("\r\n")) solicitud.chop(2);

    auto c = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS LIMIT 1"));
    if (!c.ok() || !c.next()) return false;
    if (c.isNull(QStringLiteral("USUARIOPAC")) || c.isNull(QStringLiteral("PASSWORDPAC"))) {
        sesion.sMensajePac = QStringLiteral("Debe especificar usuario y contraseña para timbrado");
        p().message(sesion.sMensajePac, kTitulo, Icon::Critical);
        return false;
    }
    const QString usuario = c.text(0);
    QString password = c.text(1);
    c = platform::db::Cursor();
    if (platform::secrets::isEncrypted(password))
        password = platform::secrets::decrypt(password).value_or(QString());
    QByteArray envio = sobre(direccion.espacio, usuario, password,
                             platform::pki::toBase64(solicitud));
    BorraMemoria(password);
    sesion.sMensajePac.clear();

    QString ultimo;  // why the last attempt was not answered
    const bool respondio = RepiteAcotado([&] {
        const auto http = stamping::EnviaSoap(
            QStringLiteral(" Enviando cancelación, espere un momento... "), direccion.endpoint,
            direccion.soapAction, envio);
        if (!http.answered()) {
            ultimo = QStringLiteral("Error: %1: %2").arg(http.status).arg(http.statusText);
            return false;
        }
        const QString respuesta = QString::fromUtf8(http.body);
        pugi::xml_document d;
        d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()), kComoVino);
        const Campo codigo = campo(d, "CodigoError"), mensaje = campo(d, "Mensaje");
        if (!codigo.hay || !mensaje.hay) {
            ultimo = QStringLiteral("la respuesta no trae CodigoError y Mensaje (HTTP %1)").arg(http.status);
            return false;
        }
        QString error;
        if (!codigo.texto.isEmpty()) {
            // ATEB's refusal is its last word on this request.
            p().message(QStringLiteral("Error al Procesar la Cancelacion: Detalles: ") + codigo.texto +
                            QStringLiteral(" Mensaje: ") + mensaje.texto,
                        kTitulo, Icon::Critical);
            if (!GuardaCodigoCancelacion(db, serie, folio, codigo.texto,
                                         RestauraCaracteresXML(respuesta).toUtf8(), false, &error))
                ConservaRespuesta(db, QStringLiteral("ATEB"), serie, folio, http.body, error);
            return true;
        }
        const Campo acuse = campo(d, "XmlAcuseSAT");
        if (!acuse.hay) {
            sesion.sMensajePac = QStringLiteral("Error al obtener los datos del timbre");
            ultimo = QStringLiteral("la respuesta no trae XmlAcuseSAT");
            return false;
        }
        const QByteArray bytes = DesdePrimerMenor(acuse.texto.toUtf8());
        pugi::xml_document a;
        a.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()));
        const auto nodo = a.first_element_by_path("/Acuse/Folios/EstatusUUID");
        if (!nodo) {
            ultimo = QStringLiteral("el acuse no trae EstatusUUID");
            return false;
        }
        const QString estatus = QString::fromUtf8(nodo.text().get());
        if (estatus == QStringLiteral("201") || estatus == QStringLiteral("202")) {
            const QString guardado = estatus == QStringLiteral("201") ? QStringLiteral("211") : estatus;
            if (!GuardaCodigoCancelacion(db, serie, folio, guardado, bytes, false, &error)) {
                ConservaRespuesta(db, QStringLiteral("ATEB"), serie, folio, http.body, error);
                return true;
            }
            if (GuardaAcuseCancelacion(RutaAcuse(carpetaAcuse, serie, folio), bytes))
                p().message(estatus == QStringLiteral("201")
                                ? QStringLiteral("El Documento Electronico ha sido Cancelalado")
                                : QStringLiteral("El UUID ha sido Previamente Cancelado"),
                            QString(), Icon::None);
        } else if (estatus == QStringLiteral("203") || estatus == QStringLiteral("205")) {
            p().message(estatus == QStringLiteral("203") ? QStringLiteral("UUID No aplicable para cancelación")
                                                          : QStringLiteral("UUID No existe"),
                        QString(), Icon::None);
            if (!GuardaCodigoCancelacion(db, serie, folio, estatus, std::nullopt, false, &error))
                ConservaRespuesta(db, QStringLiteral("ATEB"), serie, folio, http.body, error);
        } else {
            p().message(QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico "
                                       "TOLVEX: Detalles: ") +
                            respuesta,
                        kTitulo, Icon::Critical);
        }
        return true;
    });
    envio.fill('\0');
    BorraSolicitud(rutaSolicitud);
    if (!respondio)
        p().message(TextoSinRespuesta(QStringLiteral("ATEB"), documento, ultimo),
                    kTitulo, Icon::Critical);
    return respondio;
}

}  // namespace cancellation
