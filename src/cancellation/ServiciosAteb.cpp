// ATEB's receiver-side services.
#include "cancellation/ServiciosAteb.h"

#include <QDir>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/ValidacionPatrones.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraAteb.h"

namespace cancellation {

namespace {

using R = ResultadoServicio;
// Title shown on the boxes raised by this file's configuration and request failures; the results'
// other boxes leave the title empty.
const QString kTitulo = QStringLiteral("TOLVEXFAC");

// Everything one ATEB call needs. Only servicio() builds it, and by then the password is already
// decrypted when it was stored encrypted.
struct Servicio {
    QString espacio, direccion, usuario, password;
    stamping::Espera espera;
};

// The address, namespace and the company's account at ATEB; nullopt, said in `cajas`, when one is
// missing.
std::optional<Servicio> servicio(platform::db::Connection& db, Cajas& cajas,
                                 const stamping::Espera& espera) {
    Servicio s;
    s.espera = espera;
    s.espacio = stamping::AjusteTexto(kAjusteAtebEspacioCancelacion);
    s.direccion = stamping::AjusteTexto(kAjusteAtebServiciosCancelacion);
    // Both settings are required. The address is the endpoint, and the namespace is both the
    // envelope's xmlns and the prefix of the SOAPAction, so either one empty makes every call
    // unusable.
    if (s.espacio.isEmpty() || s.direccion.isEmpty()) {
        AgregaCaja(
            cajas,
            QStringLiteral(
                "El PAC ATEB no tiene configurados sus servicios de cancelación (%1 y %2); no "
                "se envió la consulta.")
                .arg(kAjusteAtebEspacioCancelacion, kAjusteAtebServiciosCancelacion),
            Tono::Error, kTitulo);
        return std::nullopt;
    }
    // Only the first VARSIS row is read. NULL columns are refused here, but empty strings pass and
    // go out as they are.
    auto c = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS LIMIT 1"));
    if (!c.ok() || !c.next() || c.isNull(QStringLiteral("USUARIOPAC")) ||
        c.isNull(QStringLiteral("PASSWORDPAC"))) {
        AgregaCaja(cajas, QStringLiteral("Debe especificar usuario y contraseña para timbrado"),
                   Tono::Error, kTitulo);
        return std::nullopt;
    }
    s.usuario = c.text(0);
    s.password = c.text(1);
    // The password is checked before decrypting so that an unreadable one is reported in words and
    // nothing is sent.
    if (const QString porQue =
            platform::secrets::whyNotOpened(s.password, stamping::kDondeClaveAteb);
        !porQue.isEmpty()) {
        AgregaCaja(cajas,
                   QStringLiteral("La contraseña de timbrado de la empresa no se puede leer; no se "
                                  "envió la consulta.\n") +
                       porQue,
                   Tono::Error, kTitulo);
        return std::nullopt;
    }
    // A decryption that yields nothing leaves an empty password rather than the ciphertext.
    if (platform::secrets::isEncrypted(s.password))
        s.password = platform::secrets::decrypt(s.password).value_or(QString());
    return s;
}

// Builds a SOAP 1.1 envelope with ATEB's AuthenticationHeader and one child under the operation
// element. Namespace, user, password and value are XML-escaped; operacion and hijo are inserted
// raw, so they must be plain element names. For example, "PeticionesPendientes" and "rfcReceptor"
// give <PeticionesPendientes xmlns=ns><rfcReceptor>RFC</rfcReceptor></PeticionesPendientes>.
QByteArray sobre(const Servicio& s, const QString& operacion, const QString& hijo,
                 const QString& valor) {
    const QString e = EscapaTextoXML(s.espacio);
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
                "<AuthenticationHeader xmlns=\"%1\"><UserName>%2</UserName><Password>%3</Password>"
                "</AuthenticationHeader></soap:Header><soap:Body><%4 xmlns=\"%1\"><%5>%6</%5></%4>"
                "</soap:Body></soap:Envelope>")
                .arg(e, EscapaTextoXML(s.usuario), EscapaTextoXML(s.password), operacion, hijo,
                     EscapaTextoXML(valor)))
        .toUtf8();
}

// Outcome of one exchange. estatus is kept even when hay is false, so the caller can report the
// HTTP status of a call that got no usable answer.
struct Respuesta {
    bool hay = false;
    int estatus = 0;
    QString codigo, mensaje;
    QByteArray acuse;  // XmlAcuseSAT as it came, from its first "<"
};

// A single attempt with no retries. The SOAPAction is the namespace, "/" and the operation name.
Respuesta envia(const Servicio& s, const QString& operacion, const QByteArray& envio) {
    Respuesta r;
    const auto http =
        stamping::EnviaSoap(s.espera, QStringLiteral(" Consultando, espere un momento... "),
                            s.direccion, s.espacio + u'/' + operacion, envio);
    r.estatus = http.status;
    // With no answer, hay stays false and the fields stay empty; only the HTTP status travels
    // back.
    if (!http.answered()) return r;
    r.hay = true;
    pugi::xml_document d;
    // parse_eol is cleared so the CR/LF pairs inside XmlAcuseSAT reach the acknowledgement file as
    // ATEB sent them, not normalized to LF.
    d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()),
                  pugi::parse_default & ~pugi::parse_eol);
    // The path matches qualified names literally. For "ConsultaRelacionados" it becomes
    // /soap:Envelope/soap:Body/ConsultaRelacionadosResponse/ConsultaRelacionadosResult/, and an
    // answer using another prefix leaves every field empty.
    const QByteArray base = "/soap:Envelope/soap:Body/" + operacion.toUtf8() + "Response/" +
                            operacion.toUtf8() + "Result/";
    const auto campo = [&](const char* n) {
        // A missing element yields an empty string, since pugixml returns "" for the text of a
        // null node.
        return QString::fromUtf8(d.first_element_by_path((base + n).constData()).text().get());
    };
    r.codigo = campo("CodigoError");
    r.mensaje = campo("Mensaje");
    // XmlAcuseSAT arrives as escaped text. Its decoded value is cut at the first "<" so any
    // leading bytes are dropped before it is parsed or saved.
    r.acuse = DesdePrimerMenor(campo("XmlAcuseSAT").toUtf8());
    return r;
}

// Every element named `nombre` (local name, any namespace) under `n`.
std::vector<pugi::xml_node> elementos(pugi::xml_node n, const char* nombre) {
    std::vector<pugi::xml_node> lista;
    if (!n) return lista;
    for (auto e : n.select_nodes((QByteArray(".//*[local-name()='") + nombre + "']").constData()))
        lista.push_back(e.node());
    return lista;
}

// Text of the first direct child whose qualified name is nombre or ends in ":nombre". For "Uuid",
// both "Uuid" and "x:Uuid" match; with no match it returns an empty string.
QString hijo(pugi::xml_node n, const char* nombre) {
    for (auto h : n.children())
        if (QByteArray(h.name()).endsWith(QByteArray(":") + nombre) ||
            QByteArray(h.name()) == nombre)
            return QString::fromUtf8(h.text().get());
    return {};
}

// Loads the branch's signing material only for the folder it reports. The password is wiped at
// once and the error text is discarded.
QString rutaSucursal(platform::db::Connection& db) {
    QString error, ruta;
    auto m = MaterialFirmaSucursal(db, &error, &ruta);
    if (m) BorraMemoria(m->password);
    return ruta;
}

}  // namespace

// The order of steps matters: UUID pattern, forwarding PAC's RFC, material, opening it, folder,
// signing, then writing. Each refusal returns with one box and ok left false.
SolicitudFirmada GeneraXMLConsultaRelacionadosFirmado(platform::db::Connection& db,
                                                      const QString& nombre1, long long nombre2,
                                                      const QString& uuid) {
    // Must run before PatronesValidacion is read, or the UUID pattern is not there to check
    // against.
    InicializaExpresiones();
    SolicitudFirmada s;
    // Adds the box and returns a copy of s, so every early exit carries ok false and an empty
    // path.
    const auto falla = [&](const QString& texto, Tono tono = Tono::Error,
                           const QString& titulo = kTitulo) {
        AgregaCaja(s.cajas, texto, tono, titulo);
        return s;
    };
    if (uuid.isEmpty() || !EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid))
        return falla(
            QStringLiteral(
                "El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el "
                "SAT."),
            Tono::Ninguno, QString());
    // The SAT takes the query only from the PAC that forwards it: without its RFC nothing is
    // signed.
    const QString rfcPac = stamping::AjusteTexto(kAjusteRfcPacEnviaSolicitud).trimmed();
    if (rfcPac.isEmpty())
        return falla(
            QStringLiteral(
                "Falta el RFC del PAC que envía la solicitud (ajuste %1); no se consultaron "
                "los documentos relacionados.")
                .arg(kAjusteRfcPacEnviaSolicitud));
    // The password is wiped right after AbreMaterial, whether or not the material opened, so no
    // exit path keeps it.
    QString error, ruta;
    auto material = MaterialFirmaSucursal(db, &error, &ruta);
    if (!material) return falla(error);
    auto abierta = AbreMaterial(db, *material, &error);
    BorraMemoria(material->password);
    if (!abierta) return falla(error);
    if (ruta.isEmpty())
        return falla(QStringLiteral("La serie de la sucursal no tiene carpeta de salida (RUTA)."));
    // The company RFC comes from the first VARSIS row, or is empty when there is none. The cursor
    // is reset next so the query is released before signing and writing.
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    const QString rfc = v.ok() && v.next() ? v.text(0) : QString();
    v = platform::db::Cursor();
    const QString texto = TextoConsultaRelacionados(rfcPac, rfc, uuid);
    const auto firmado = FirmaXMLCancelacion(texto, abierta->llave, abierta->certificado, &error);
    // The opened key is cleared as soon as the signature exists.
    abierta->llave = {};
    if (!firmado)
        return falla(error + QStringLiteral("\nError al Crear el Archivo XML con la Firma"));
    s.carpeta = ruta;
    // For example, nombre1 "A" and nombre2 15 give RUTA/RelA15.xml.
    s.ruta = QDir(ruta).filePath(QStringLiteral("Rel") + nombre1 + QString::number(nombre2) +
                                 QStringLiteral(".xml"));
    // The file is written as a UTF-8 BOM, the signed XML and a trailing CRLF.
    // ConsultaRelacionadosAteb strips that CRLF again before encoding.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + firmado->toUtf8() + QByteArray("\r\n");
    // On a write failure the path and folder are cleared, so a caller cannot read or later save
    // next to a file that does not exist.
    if (!platform::files::writeFileSharedWithGroup(s.ruta, bytes, nullptr)) {
        s.ruta.clear();
        s.carpeta.clear();
        return falla(QStringLiteral("Error al Crear el Archivo XML con la Firma"));
    }
    s.ok = true;
    return s;
}

// Sends the request written by GeneraXMLConsultaRelacionadosFirmado, in Base64, and maps ATEB's
// "Clave" to CRELACIONADO rows and messages.
R ConsultaRelacionadosAteb(platform::db::Connection& db, const SolicitudFirmada& solicitud,
                           const QString& uuid, const stamping::Espera& espera) {
    InicializaExpresiones();
    R resultadoServicio;
    // An invalid or empty UUID returns NoEnviado with no box; the caller already saw the refusal
    // when the request was generated.
    if (!EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid) || uuid.isEmpty())
        return resultadoServicio;
    const auto s = servicio(db, resultadoServicio.cajas, espera);
    if (!s) return resultadoServicio;
    // The signed request lies in the series' folder: a link planted at its name is refused, in
    // words naming it, and nothing is sent.
    QByteArray bytes;
    QString ilegible;
    int why = 0;
    // Only a refusal by place, such as a link planted at the request's name, is shown. Any other
    // read failure returns NoEnviado silently.
    if (!platform::files::readFile(solicitud.ruta, &bytes, &ilegible, &why)) {
        if (platform::files::refusedByPlace(why)) resultadoServicio.caja(ilegible, Tono::Error);
        return resultadoServicio;
    }
    // Drops the CRLF the writer appended; the BOM stays in the bytes that are encoded.
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    const Respuesta r = envia(*s, QStringLiteral("ConsultaRelacionados"),
                              sobre(*s, QStringLiteral("ConsultaRelacionados"),
                                    QStringLiteral("xmlBytes"), platform::pki::toBase64(bytes)));
    // The request file is deleted once sent, whatever the answer, so a repeat needs a freshly
    // signed request.
    BorraSolicitud(solicitud.ruta);
    resultadoServicio.estatusHttp = r.estatus;
    if (!r.hay) {
        resultadoServicio.estado = R::Estado::SinRespuesta;
        return resultadoServicio;
    }
    resultadoServicio.estado = R::Estado::Respondido;
    resultadoServicio.codigo = r.codigo;
    // ATEB's own error code makes a Respondido result whose message carries code and text, with no
    // box.
    if (!r.codigo.isEmpty()) {
        resultadoServicio.mensaje = QStringLiteral("Error al Procesar la Petición: Detalles: ") +
                                    r.codigo + QStringLiteral("\r\n Mensaje: ") + r.mensaje;
        return resultadoServicio;
    }
    pugi::xml_document a;
    a.load_buffer(r.acuse.constData(), static_cast<size_t>(r.acuse.size()));
    const auto resultados = elementos(a, "Resultado");
    const QString resultado =
        resultados.empty() ? QString() : QString::fromUtf8(resultados.front().text().get());
    // Takes the four characters after "Clave: ". For example, "... Clave: 2000 ..." gives "2000";
    // with no "Clave: " the code is empty.
    const qsizetype i = resultado.indexOf(QStringLiteral("Clave: "));
    const QString clave = i < 0 ? QString() : resultado.mid(i + 7, 4);
    resultadoServicio.codigo = clave;
    bool ok = false;
    // Code 2000 replaces the whole CRELACIONADO table inside one transaction: children first, then
    // parents. Once bien is false no further inserts run, and a failed write or commit adds a box
    // carrying the database error. ok is still set, so the result ends as Hecho.
    if (clave == QStringLiteral("2000")) {
        platform::db::Transaction tx(db, true);
        bool bien = tx.ok() && db.exec(QStringLiteral("DELETE FROM CRELACIONADO"));
        const std::pair<const char*, const char*> bloques[] = {
            {"UuidsRelacionadosHijos", "HIJO"}, {"UuidsRelacionadosPadres", "PADRE"}};
        for (const auto& [bloque, tipo] : bloques)
            for (const auto& contenedor : elementos(a, bloque))
                for (const auto& item : elementos(contenedor, "UuidRelacionado"))
                    bien = bien &&
                           db.exec(QStringLiteral(
                                       "INSERT INTO CRELACIONADO (RELACIONADOS, UUID, UUIDREL, "
                                       "RFCEMISOR, STATUS, TIPORELACIONADO, FECHA) VALUES (?, ?, "
                                       "?, ?, ?, ?, ?)"),
                                   {2000, uuid, hijo(item, "Uuid"), hijo(item, "RfcEmisor"), clave,
                                    QString::fromLatin1(tipo), platform::Clock::now()});
        if (!bien || !tx.commit())
            resultadoServicio.caja(
                QStringLiteral("No se pudo guardar la respuesta de ATEB: ") + db.lastError(),
                Tono::Error);
        ok = true;
    } else if (clave == QStringLiteral("2001")) {
        resultadoServicio.mensaje =
            QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + uuid + u'\'';
    } else if (clave == QStringLiteral("2002")) {
        resultadoServicio.mensaje = QStringLiteral("El Folio Fiscal '") + uuid +
                                    QStringLiteral("' no pertenece al receptor");
    } else if (clave == QStringLiteral("1101")) {
        resultadoServicio.mensaje = QStringLiteral("No existen peticiones para el RFC receptor");
    }
    // Only the codes 2001, 2002 and 1101 produce a message and box. Any other code returns
    // Respondido with neither.
    if (!ok && !resultadoServicio.mensaje.isEmpty())
        resultadoServicio.caja(resultadoServicio.mensaje);
    // The acknowledgement is kept for every answered code, errors included, as long as the request
    // had a folder.
    if (!solicitud.carpeta.isEmpty())
        GuardaAcuseCancelacion(
            QDir(solicitud.carpeta)
                .filePath(QStringLiteral("RelAcuse") + uuid + QStringLiteral(".xml")),
            r.acuse, resultadoServicio.cajas);
    if (ok) resultadoServicio.estado = R::Estado::Hecho;
    return resultadoServicio;
}

// Any answer at all makes the result Hecho. The code, CodEstatus or ATEB's error code, tells what
// the answer was.
R PeticionesPendientesAteb(platform::db::Connection& db, const QString& rfcReceptor,
                           const stamping::Espera& espera) {
    R resultado;
    const auto s = servicio(db, resultado.cajas, espera);
    if (!s) return resultado;
    const Respuesta r = envia(*s, QStringLiteral("PeticionesPendientes"),
                              sobre(*s, QStringLiteral("PeticionesPendientes"),
                                    QStringLiteral("rfcReceptor"), rfcReceptor));
    resultado.estatusHttp = r.estatus;
    if (!r.hay) {
        resultado.estado = R::Estado::SinRespuesta;
        return resultado;
    }
    resultado.estado = R::Estado::Hecho;
    resultado.codigo = r.codigo;
    resultado.mensaje = r.mensaje;
    if (!r.codigo.isEmpty()) {
        resultado.caja(QStringLiteral("Error al Procesar la Petición: Detalles: ") + r.codigo +
                           QStringLiteral("\r\n Mensaje: ") + r.mensaje,
                       Tono::Error, kTitulo);
        return resultado;
    }
    pugi::xml_document a;
    a.load_buffer(r.acuse.constData(), static_cast<size_t>(r.acuse.size()));
    // CodEstatus is read from the acknowledgement's root element. An empty or unparsable
    // acknowledgement gives an empty code, which falls into the "none found" box.
    const QString estatus = QString::fromUtf8(a.document_element().attribute("CodEstatus").value());
    resultado.codigo = estatus;
    if (estatus != QStringLiteral("1100")) {
        resultado.caja(QStringLiteral("No se encontraron peticiones pendientes"));
        return resultado;
    }
    // The whole PPENDIENTES table is replaced in one transaction. Each UUID is trimmed and stored
    // with 1100 as RESPUESTA, and after the first failed statement the later inserts are skipped.
    platform::db::Transaction tx(db, true);
    bool bien = tx.ok() && db.exec(QStringLiteral("DELETE FROM PPENDIENTES"));
    for (const auto& n : elementos(a, "UUID"))
        bien =
            bien &&
            db.exec(QStringLiteral(
                        "INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, ?, "
                        "'Pendientes', ?)"),
                    {QString::fromUtf8(n.text().get()).trimmed(), estatus, platform::Clock::now()});
    if (!bien || !tx.commit())
        resultado.caja(QStringLiteral("No se pudo guardar la respuesta de ATEB: ") + db.lastError(),
                       Tono::Error);
    // The acknowledgement is saved only on the 1100 path, in the branch's folder and under a fixed
    // name, so each query overwrites the previous one.
    const QString carpeta = rutaSucursal(db);
    if (!carpeta.isEmpty())
        GuardaAcuseCancelacion(QDir(carpeta).filePath(QStringLiteral("PPendAcusePP0.xml")), r.acuse,
                               resultado.cajas);
    return resultado;
}

}  // namespace cancellation
