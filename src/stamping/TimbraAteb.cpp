// Stamping at ATEB.
#include "stamping/TimbraAteb.h"

#include <QRegularExpression>
#include <pugixml.hpp>
#include <sstream>

#include "platform/Secrets.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/ModValidaPruebaTimbrado.h"

namespace stamping {

using platform::net::Reach;

// Only the first VARSIS row is read. No row, a NULL PASSWORDPAC and a password that opens all give
// an empty string, so an empty result does not tell a stored password from a missing one. A
// non-empty reason is the prefix, the account phrase, and whyNotOpened's words on a line of their
// own.
QString ContrasenaAtebIlegible(platform::db::Connection& db) {
    auto c = db.query(QStringLiteral("SELECT PASSWORDPAC FROM VARSIS"));
    if (!c.next() || c.isNull(QStringLiteral("PASSWORDPAC"))) return {};
    const QString porQue =
        platform::secrets::whyNotOpened(c.text(QStringLiteral("PASSWORDPAC")), kDondeClaveAteb);
    if (porQue.isEmpty()) return {};
    return kClaveAtebIlegible + QStringLiteral(" (la de su cuenta en el PAC ATEB).\n") + porQue;
}

// Checks run in a fixed order, and the first failure decides the reason: no VARSIS row, a NULL
// user or password, a password that does not open, then the settings. Every nullopt path writes
// through `faltante`, so callers must pass a valid pointer. Only NULL is refused here; an empty
// user or password read from the row passes on.
std::optional<CuentaPac> CuentaAteb(platform::db::Connection& db, const QString& soapActionPacs,
                                    const QString& direccionPacs, QString* faltante) {
    auto c = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS"));
    if (!c.next()) {
        *faltante = QStringLiteral(
            "No hay datos de la empresa (VARSIS) para timbrar con el PAC ATEB; "
            "no se le envió el documento.");
        return std::nullopt;
    }
    if (c.isNull(QStringLiteral("USUARIOPAC")) || c.isNull(QStringLiteral("PASSWORDPAC"))) {
        *faltante =
            QStringLiteral("Debe especificar usuario y contraseña para timbrado, TOLVEXFAC");
        return std::nullopt;
    }
    CuentaPac cuenta;
    cuenta.pac = QStringLiteral("ATEB");
    cuenta.usuario = c.text(QStringLiteral("USUARIOPAC"));
    const QString guardada = c.text(QStringLiteral("PASSWORDPAC"));
    // A password that does not open is not sent empty: the PAC would only refuse the login.
    if (const QString porQue = platform::secrets::whyNotOpened(guardada, kDondeClaveAteb);
        !porQue.isEmpty()) {
        *faltante = kClaveAtebIlegible +
                    QStringLiteral("; no se le envió el documento al PAC ATEB.\n") + porQue;
        return std::nullopt;
    }
    // An encrypted value is decrypted and a plain one is sent as stored. A decryption that yields
    // nothing leaves a null QString, which RecuperaTimbreAteb refuses through its isNull check.
    cuenta.password = platform::secrets::isEncrypted(guardada)
                          ? platform::secrets::decrypt(guardada).value_or(QString())
                          : guardada;
    cuenta.espacio = AjusteTexto(kAjusteAtebEspacio);
    // The PACS row's action wins when given. Example: an empty row action with namespace setting N
    // gives N/GeneraTimbre. With both empty the action stays empty, and the missing namespace is
    // reported below.
    cuenta.soapAction = soapActionPacs.isEmpty() && !cuenta.espacio.isEmpty()
                            ? cuenta.espacio + QStringLiteral("/GeneraTimbre")
                            : soapActionPacs;
    cuenta.direccion = direccionPacs.isEmpty() ? AjusteTexto(kAjusteAtebDireccion) : direccionPacs;
    cuenta.direccionRecuperacion = AjusteTexto(kAjusteAtebRecuperacion);
    // Every missing setting is gathered so that one message names them all. The recovery address
    // is required even though, in this file, only the already-stamped path uses it.
    QStringList faltan;
    if (cuenta.direccion.isEmpty()) faltan << QStringLiteral("la dirección de timbrado");
    if (cuenta.espacio.isEmpty()) faltan << QStringLiteral("el espacio de nombres del servicio");
    if (cuenta.direccionRecuperacion.isEmpty())
        faltan << QStringLiteral("la dirección de recuperación de timbres");
    if (faltan.isEmpty()) return cuenta;
    *faltante = QStringLiteral(
                    "El PAC ATEB no está configurado (falta %1); no se le envió el "
                    "documento.")
                    .arg(faltan.join(QStringLiteral(", ")));
    return std::nullopt;
}

// CR and LF bytes are stripped before encoding, and the Base64 keeps its '=' padding. The
// AuthenticationHeader and the operation element both take the account namespace as their default
// xmlns. pugixml escapes the user, password and payload text, and format_raw writes the envelope
// without added whitespace.
QByteArray SobreAteb(const CuentaPac& cuenta, const QString& operacion, const QByteArray& archivo) {
    QByteArray sinSaltos = archivo;
    sinSaltos.replace("\r", "").replace("\n", "");
    const QByteArray espacio = cuenta.espacio.toUtf8();
    pugi::xml_document sobre;
    pugi::xml_node declaracion = sobre.append_child(pugi::node_declaration);
    declaracion.append_attribute("version") = "1.0";
    declaracion.append_attribute("encoding") = "utf-8";
    pugi::xml_node envelope = sobre.append_child("soap:Envelope");
    envelope.append_attribute("xmlns:soap") = "http://schemas.xmlsoap.org/soap/envelope/";
    envelope.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    envelope.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    pugi::xml_node autentica =
        envelope.append_child("soap:Header").append_child("AuthenticationHeader");
    autentica.append_attribute("xmlns") = espacio.constData();
    autentica.append_child("UserName").text() = cuenta.usuario.toUtf8().constData();
    autentica.append_child("Password").text() = cuenta.password.toUtf8().constData();
    pugi::xml_node op =
        envelope.append_child("soap:Body").append_child(operacion.toUtf8().constData());
    op.append_attribute("xmlns") = espacio.constData();
    op.append_child("cfdiBytes").text() = sinSaltos.toBase64().constData();
    std::ostringstream salida;
    sobre.save(salida, "", pugi::format_raw, pugi::encoding_utf8);
    return QByteArray::fromStdString(salida.str());
}

namespace {

// The result element's text, or the markup between its tags when it carries the stamp as markup.
std::optional<QString> textoResultado(const pugi::xml_document& respuesta, const QByteArray& crudo,
                                      const char* ruta, const QByteArray& etiqueta) {
    // The lookup needs the exact qualified names in `ruta`, so an answer using a prefix other than
    // soap: gives nullopt. An element with neither text nor children gives an empty string.
    const pugi::xml_node resultado = respuesta.first_element_by_path(ruta);
    if (!resultado) return std::nullopt;
    const QString texto = QString::fromUtf8(resultado.text().get());
    if (!texto.isEmpty() || !resultado.first_child()) return texto;
    // Markup content is cut from the raw bytes between the first literal opening tag and the first
    // closing tag. Example: crudo "<R><a/></R>" with etiqueta R gives desde 0, hasta 7 and mid(3,
    // 4), which is "<a/>". An opening tag with attributes is not found, which yields an empty
    // string rather than nullopt.
    const QByteArray abre = "<" + etiqueta + ">", cierra = "</" + etiqueta + ">";
    const qsizetype desde = crudo.indexOf(abre), hasta = crudo.indexOf(cierra);
    if (desde < 0 || hasta < desde) return QString();
    return QString::fromUtf8(crudo.mid(desde + abre.size(), hasta - desde - abre.size()));
}

// "\r\n" and each Descripcion value as the PAC wrote it (its opening quote kept).
QString descripciones(const QString& texto) {
    QString lineas;
    const QString marca = QStringLiteral("Descripcion=");
    // Each search resumes one character after the last hit, so the loop ends. The value stops at
    // the nearer of '>' and "/>". So `Descripcion="Bad"/>` gives `"Bad"`, while `Descripcion="Bad"
    // Codigo="1">` keeps the following attributes as well. A hit with neither end is skipped.
    for (qsizetype i = texto.indexOf(marca); i >= 0; i = texto.indexOf(marca, i + 1)) {
        const qsizetype desde = i + marca.size();
        qsizetype fin = texto.indexOf(u'>', desde);
        const qsizetype barra = texto.indexOf(QStringLiteral("/>"), desde);
        if (barra >= 0 && (fin < 0 || barra < fin)) fin = barra;
        if (fin < 0) continue;
        lineas += QStringLiteral("\r\n") + texto.mid(desde, fin - desde);
    }
    return lineas;
}

// The Codigo of each Error element of a result, trimmed (empty for one without it).
QStringList codigosError(const QString& texto) {
    // The pattern skips closing tags, and \b skips names like ErrorX. The code may sit in double
    // or single quotes; only one group matches, so joining both yields that one. An `<Error>`
    // without attributes adds an empty entry.
    static const QRegularExpression kError(QStringLiteral("<\\s*Error\\b([^>]*)>"));
    static const QRegularExpression kCodigo(
        QStringLiteral("\\bCodigo\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    QStringList codigos;
    for (auto it = kError.globalMatch(texto); it.hasNext();) {
        const auto codigo = kCodigo.match(it.next().captured(1));
        codigos << (codigo.hasMatch() ? (codigo.captured(1) + codigo.captured(2)).trimmed()
                                      : QString());
    }
    return codigos;
}

// The thirteen values of ATEB's ResponseHeader and CFDI elements, read by name.
bool guardaEncabezado(platform::db::Connection& db, const QString& encabezado, const QString& serie,
                      long long folio) {
    // Returns false when the slice does not parse or holds no ResponseHeader; the caller ignores
    // the result. Only the first ResponseHeader and first CFDI are used. Without a CFDI its four
    // columns are written empty, because attributes of a null pugixml node read as empty. The
    // UPDATE changes only an existing row for the serie and folio.
    pugi::xml_document d;
    const QByteArray bytes = encabezado.toUtf8();
    if (!d.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return false;
    pugi::xml_node cabecera, cfdi;
    for (const pugi::xpath_node& x : d.select_nodes("//*")) {
        const pugi::xml_node n = x.node();
        QString nombre = QString::fromUtf8(n.name());
        // Prefixes are dropped for matching. "ns:CFDI" has its colon at 2 and becomes "CFDI"; a
        // name without a colon gives -1 + 1 = 0 and stays whole.
        nombre = nombre.mid(nombre.indexOf(u':') + 1);
        if (!cabecera && nombre == QLatin1String("ResponseHeader")) cabecera = n;
        if (!cfdi && nombre == QLatin1String("CFDI")) cfdi = n;
    }
    if (!cabecera) return false;
    const auto v = [](const pugi::xml_node& n, const char* nombre) {
        return QString::fromUtf8(n.attribute(nombre).value());
    };
    return db.exec(QStringLiteral("UPDATE DATOS_RESPONSE SET ENCABEZADO = ?, TRACKID = ?, "
                                  "REQUESTDATETIME = ?, IPCALLER = ?, CLIENTEID = ?, ESTATUS = ?, "
                                  "ID = ?, DETAIL = ?, AMBIENTE = ?, XMLNS = ?, CFDIID = ?, "
                                  "FECHAHORA = ?, RFCEMISOR = ?, RFCRECEPTOR = ? WHERE SERIE = ? "
                                  "AND FOLIO = ?"),
                   {encabezado, v(cabecera, "trackId"), v(cabecera, "RequestDateTime"),
                    v(cabecera, "IPCaller"), v(cabecera, "ClienteId"), v(cabecera, "Estatus"),
                    v(cabecera, "ID"), v(cabecera, "Detail"), v(cabecera, "Ambiente"),
                    v(cabecera, "xmlns"), v(cfdi, "Id"), v(cfdi, "FechaHora"), v(cfdi, "RFCEmisor"),
                    v(cfdi, "RFCReceptor"), serie, folio});
}

// Used for an HTTP 200 whose body lacks the result element. The attempt is marked maybe reached
// rather than answered, and nothing is saved for it.
IntentoPac respuestaIlegible() {
    IntentoPac r;
    r.alcance = Reach::MaybeReached;
    r.estatus = 200;
    return r;
}

// `mensaje` is written only on failure, with pugixml's status number and description.
bool leeRespuesta(const QByteArray& respuesta, pugi::xml_document& documento, QString& mensaje) {
    const pugi::xml_parse_result leido =
        documento.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size()));
    if (!leido)
        mensaje = QStringLiteral(
                      "Ocurrio un error al procesar la respuesta XML del Web Service Error "
                      "Code: %1 Razon:  %2")
                      .arg(static_cast<int>(leido.status))
                      .arg(QString::fromUtf8(leido.description()));
    return leido;
}

// `resultado` and `original` are taken by value because the already-stamped path replaces both
// with the recovery's result and answer. r starts as answered with status 200; plain refusals and
// stamped outcomes return it that way.
IntentoPac ProcesaTimbreAteb(platform::db::Connection& db, QString resultado, QByteArray original,
                             const QString& rutaXml, const QString& serie, long long folio,
                             const CuentaPac& cuenta, const QString& selloDocumento) {
    IntentoPac r;
    r.alcance = Reach::Answered;
    r.estatus = 200;
    const auto dudosa = [&](const QString& motivo) {
        return RespuestaDudosa(db, QStringLiteral("ATEB"), serie, folio, original, motivo);
    };
    if (EntidadNoDeclarada(resultado.toUtf8()))
        return dudosa(
            QStringLiteral("La respuesta de ATEB no se puede leer: trae una entidad no declarada"));
    // Any occurrence of the word Error in the result text takes this branch, whether or not it
    // sits inside an Error element.
    if (resultado.contains(QLatin1String("Error"))) {
        r.mensaje = QStringLiteral("Problema: \r\nDocumento: %1%2").arg(serie).arg(folio) +
                    descripciones(resultado);
        if (!r.mensaje.contains(QLatin1String("El documento ya fue timbrado."))) {
            // A refusal names its codes and carries no stamp; anything else may hide one.
            const QStringList codigos = codigosError(resultado);
            if (resultado.contains(QLatin1String("TimbreFiscalDigital")))
                return dudosa(
                    QStringLiteral("La respuesta de ATEB trae un timbre junto con el error "
                                   "de código %1")
                        .arg(codigos.join(QStringLiteral(", "))));
            // The answer counts as a refusal only when every Error element carries a Codigo and no
            // stamp appears; it is returned with r's message and no stamp flags. No Error element
            // at all, or one without a code, is treated as a doubt.
            if (codigos.isEmpty() || codigos.contains(QString()))
                return dudosa(QStringLiteral("La respuesta de ATEB trae un error sin código"));
            return r;
        }
        QByteArray respuestaRecuperacion;
        QString motivo;
        // The stamp already issued is asked for with the same account and the file at rutaXml. Its
        // boxes land in r.cajas.
        const QString recuperado = RecuperaTimbreAteb(rutaXml, serie, folio, cuenta,
                                                      &respuestaRecuperacion, &motivo, r.cajas);
        if (recuperado.contains(QLatin1String("Error"))) {
            // ATEB holds a stamp of this document that could not be had: it must not be lost.
            r.mensaje = QStringLiteral("ProblemaRec: \r\nDocumento: %1%2").arg(serie).arg(folio) +
                        descripciones(recuperado);
            // The recovery's own reason when its service gave no descriptions (a fault, no answer).
            if (recuperado == QLatin1String("Error") && !motivo.isEmpty())
                r.mensaje += QStringLiteral("\r\n") + motivo;
            r.timbreSinGuardar = true;
            return r;
        }
        // From here on the recovered result is the one parsed. Its whole answer is the one kept if
        // the stamp turns out foreign or cannot be saved.
        r.mensaje.clear();
        resultado = recuperado;
        original = respuestaRecuperacion;
    }
    const auto timbre = CortaTimbre(resultado);
    QString error;
    if (timbre && !timbre->uuid.trimmed().isEmpty()) {
        // The element as ATEB issued it; whatever else the result holds is not the stamp.
        if (const auto motivo = RevisaTimbre(*timbre, selloDocumento))
            return TimbreNoCorresponde(db, QStringLiteral("ATEB"), serie, folio, original, *motivo);
        if (GuardaTimbre(db, serie, folio, *timbre, selloDocumento, &error)) {
            r.mensaje.clear();
            r.timbreGuardado = true;
            r.uuid = timbre->uuid;
            r.timbre = timbre->texto;
            // The stamp stays stored and timbreGuardado set, but resultado stays false and the
            // test-stamp warning is skipped. The two encoder messages are reworded into one; any
            // other reason is kept as is.
            if (!GeneraQRDocumento(db, serie, folio, &r.mensaje)) {
                if (r.mensaje == QLatin1String("Encode Error") ||
                    r.mensaje == QLatin1String("Error al generar imagen CBB"))
                    r.mensaje =
                        QStringLiteral("No se pudo inicializar el codificador de la imagen QR");
                return r;
            }
            r.resultado = true;
            AvisaTimbrePrueba(timbre->texto, r.cajas);
            return r;
        }
    }
    // The PAC says stamped but its stamp cannot be had or kept: keep its answer.
    r.mensaje = error.isEmpty()
                    ? QStringLiteral("Error al obtener los datos del timbre")
                    : QStringLiteral("Error al obtener los datos del timbre: %1").arg(error);
    r.timbreSinGuardar = true;
    r.timbreNoGuardado = !error.isEmpty();
    const QString archivo =
        GuardaRespuestaSinTimbre(db, QStringLiteral("ATEB"), serie, folio, original);
    if (!archivo.isEmpty()) r.mensaje += QStringLiteral(" (respuesta guardada en %1)").arg(archivo);
    return r;
}

}  // namespace

QString RecuperaTimbreAteb(const QString& rutaXml, const QString& serie, long long folio,
                           const CuentaPac& cuenta, QByteArray* respuesta, QString* mensaje,
                           platform::Cajas& cajas) {
    // m refers to the caller's string, or to a local one when `mensaje` is null, so every write
    // below works either way.
    QString sinUso;
    QString& m = mensaje ? *mensaje : sinUso;
    // Read without following a link planted at its name; the reason names the file.
    QByteArray cfdi;
    // The file is read before the account is checked, so an unreadable file reports through m and
    // adds no box.
    if (!platform::files::readFile(rutaXml, &cfdi, &m)) return QStringLiteral("Error");
    // The check is isNull, not isEmpty: an empty user or password is sent as is.
    if (cuenta.usuario.isNull() || cuenta.password.isNull()) {
        platform::AgregaCaja(cajas,
                             QStringLiteral("Debe especificar usuario y contraseña para timbrado"),
                             platform::Tono::Aviso, QStringLiteral("TOLVEXFAC"));
        return QStringLiteral("Error");
    }
    const QByteArray sobre = SobreAteb(cuenta, QStringLiteral("GeneraTimbreRec"), cfdi);
    m.clear();
    const platform::net::Response http = EnviaSoap(
        cuenta.estacion.espera, QStringLiteral(" Enviando a Web Service SAT... "),
        cuenta.direccionRecuperacion, cuenta.espacio + QStringLiteral("/GeneraTimbreRec"), sobre);
    // With no answer, Error is returned with m empty, since m was cleared after the envelope was
    // built.
    if (!http.answered()) return QStringLiteral("Error");
    // The answer is handed back before the status check, so the body of a failed HTTP status still
    // reaches `respuesta`.
    if (respuesta) *respuesta = http.body;
    const auto falla = FallaSoap(http.body);
    if (http.status != 200) {
        m = QStringLiteral("Error Codigo de Estado Web Service Status: %1: %2")
                .arg(http.status)
                .arg(http.statusText);
        if (falla) m += QStringLiteral("\r\n") + TextoFallaSoap(*falla);
        return QStringLiteral("Error");
    }
    pugi::xml_document documento;
    if (!leeRespuesta(http.body, documento, m)) return QStringLiteral("Error");
    const auto texto =
        textoResultado(documento, http.body,
                       "/soap:Envelope/soap:Body/GeneraTimbreRecResponse/GeneraTimbreRecResult",
                       "GeneraTimbreRecResult");
    if (!texto) {
        m = falla ? TextoFallaSoap(*falla)
                  : QStringLiteral(
                        " Error: 91\r\nDescripciónLa respuesta no trae "
                        "GeneraTimbreRecResult");
        return QStringLiteral("Error");
    }
    return *texto;
}

// Steps run in order: read, seal, send, transport check, parse, entity check, header save, result
// lookup, processing. Each helper that fails has already filled r, so r is returned as it is.
IntentoPac TimbraAteb(platform::db::Connection& db, const QString& rutaXml, const QString& serie,
                      long long folio, const CuentaPac& cuenta) {
    IntentoPac r;
    const auto cfdi = LeeDocumentoATimbrar(rutaXml, r);
    if (!cfdi) return r;
    const auto sello = SelloATimbrar(db, serie, folio, *cfdi, rutaXml, r);
    if (!sello) return r;
    const QByteArray sobre = SobreAteb(cuenta, QStringLiteral("GeneraTimbre"), *cfdi);
    const platform::net::Response http =
        EnviaSoap(cuenta.estacion.espera, QStringLiteral(" Enviando a Web Service SAT... "),
                  cuenta.direccion, cuenta.soapAction, sobre);
    if (!RevisaTransporte(http, serie, folio, r)) return r;
    // Whatever the answer comes to, the attempt keeps the request's status.
    const auto conEstatus = [&r](IntentoPac intento) {
        intento.estatusHttp = r.estatusHttp;
        return intento;
    };

    pugi::xml_document documento;
    QString ilegible;
    if (!leeRespuesta(http.body, documento, ilegible))
        return conEstatus(
            RespuestaDudosa(db, QStringLiteral("ATEB"), serie, folio, http.body, ilegible));
    if (EntidadNoDeclarada(http.body))
        return conEstatus(RespuestaDudosa(db, QStringLiteral("ATEB"), serie, folio, http.body,
                                          QStringLiteral("La respuesta de ATEB no se puede leer: "
                                                         "trae una entidad no declarada")));
    const QString crudo = QString::fromUtf8(http.body);
    // The header is stored only when its literal opening and closing tags both appear, in that
    // order. The slice ends right after the closing tag: desde 10 and hasta 50 give mid(10, 54).
    // The save's result is ignored, so its failure never stops the stamping.
    if (crudo.contains(QLatin1String("ResponseHeader"))) {
        const qsizetype desde = crudo.indexOf(QLatin1String("<soap:Header>"));
        const QString cierre = QStringLiteral("</soap:Header>");
        const qsizetype hasta = crudo.indexOf(cierre);
        if (desde >= 0 && hasta > desde)
            guardaEncabezado(db, crudo.mid(desde, hasta + cierre.size() - desde), serie, folio);
    }
    const auto resultado = textoResultado(
        documento, http.body, "/soap:Envelope/soap:Body/GeneraTimbreResponse/GeneraTimbreResult",
        "GeneraTimbreResult");
    // A missing result element is not kept as a doubt. The attempt carries the SOAP fault text, or
    // a fixed message, with the maybe-reached status.
    if (!resultado) {
        const auto falla = FallaSoap(http.body);
        IntentoPac sinResultado = conEstatus(respuestaIlegible());
        sinResultado.mensaje = falla ? TextoFallaSoap(*falla)
                                     : QStringLiteral(
                                           " Error: 91\r\nDescripciónLa respuesta no "
                                           "trae GeneraTimbreResult");
        return sinResultado;
    }
    return conEstatus(
        ProcesaTimbreAteb(db, *resultado, http.body, rutaXml, serie, folio, cuenta, *sello));
}

}  // namespace stamping
