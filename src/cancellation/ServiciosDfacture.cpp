// DFACTURE's receiver-side services.
#include "cancellation/ServiciosDfacture.h"

#include <QDir>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/SharedFolderFile.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraDfacture.h"

namespace cancellation {

namespace {

using R = ResultadoServicio;
// Prefix of the error boxes for answers with an unexpected code. ProcesaEstatusDfacture uses it
// too, although that function is not about pending documents.
const QString kProblemas =
    QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ");

// The account and the operation's SOAP action; nullopt, said in `r`, when DFACTURE is not
// configured.
std::optional<stamping::CuentaPac> cuenta(const QString& operacion, R& r,
                                          const stamping::Espera& espera) {
    // The SOAPAction is the configured namespace with "IWSTimbradoSOAP/" and the operation
    // appended, with no separator added. An empty namespace passes an empty action, so
    // CuentaDfacture reports it as missing, and its message is reworded to speak of the query.
    const QString espacio = stamping::AjusteTexto(stamping::kAjusteDfactureEspacio);
    QString faltante;
    auto c = stamping::CuentaDfacture(
        espacio.isEmpty() ? QString() : espacio + QStringLiteral("IWSTimbradoSOAP/") + operacion,
        stamping::AjusteTexto(stamping::kAjusteDfactureDireccion), &faltante);
    if (!c)
        r.caja(faltante.replace(QStringLiteral("el documento"), QStringLiteral("la consulta")),
               Tono::Error);
    else
        c->estacion.espera = espera;
    return c;
}

// Holds the parsed answer. pugi::xml_document cannot be copied, so envia fills a Respuesta owned
// by the caller.
struct Respuesta {
    bool hay = false;  // an answer came
    int estatus = 0;
    pugi::xml_document d;
};

// Posts `envio`; with `repite`, up to the bounded attempts while no answer comes.
void envia(const stamping::CuentaPac& c, const QByteArray& envio, bool repite, Respuesta& r) {
    const auto uno = [&] {
        const auto http = stamping::EnviaSoap(c.estacion.espera,
                                              QStringLiteral(" Consultando, espere un momento... "),
                                              c.direccion, c.soapAction, envio);
        r.estatus = http.status;
        if (!http.answered()) return false;
        r.hay = true;
        r.d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
        return true;
    };
    if (repite)
        RepiteAcotado(uno);
    else
        uno();
}

// A missing path, or a null n, yields an empty string.
QString texto(pugi::xml_node n, const char* ruta) {
    return QString::fromUtf8(n.first_element_by_path(ruta).text().get());
}

// Every element of that name under `n`, in document order.
std::vector<pugi::xml_node> elementos(pugi::xml_node n, const char* nombre) {
    std::vector<pugi::xml_node> lista;
    for (auto e : n.select_nodes((QByteArray(".//*[name()='") + nombre + "']").constData()))
        lista.push_back(e.node());
    return lista;
}

// Certificate, key and password of the company's material, for a request's children.
struct Sellos {
    QString certificado, llave, password;
};
// Reads the certificate and key files, then checks that the material opens; AbreMaterial runs only
// when both files were read. The box prefers a refused-link message, then the read failure, then
// the opening error. On success the password is copied into Sellos and the caller must wipe that
// copy.
std::optional<Sellos> sellos(platform::db::Connection& db, R& r) {
    QString error;
    auto m = MaterialFirmaSucursal(db, &error);
    if (!m) {
        r.caja(error, Tono::Error);
        return std::nullopt;
    }
    QString enlace;
    const auto cer = LeeArchivo(m->rutaCertificado, &enlace),
               key = LeeArchivo(m->rutaLlave, &enlace);
    if (!cer || !key || !AbreMaterial(db, *m, &error)) {
        BorraMemoria(m->password);
        r.caja(!enlace.isEmpty() ? enlace
               : !cer || !key
                   ? QStringLiteral("No se pudo leer el certificado o la llave de la sucursal.")
                   : error,
               Tono::Error);
        return std::nullopt;
    }
    Sellos s{platform::pki::toBase64(*cer), platform::pki::toBase64(*key), m->password};
    BorraMemoria(m->password);
    return s;
}

// Maps a per-UUID result code to its fixed text, or returns nullptr for a code not in the table.
const char* textoAceptacion(const QString& codigo) {
    static const std::pair<const char*, const char*> tabla[] = {
        {"1001", "No existen peticiones de cancelación en espera de respuesta para el UUID."},
        {"1002", "Ya se recibió una respuesta para la petición de cancelación del UUID."},
        {"1003", "Sello No Corresponde al RFC Receptor."},
        {"1004", "Existe más de una petición de cancelación para el mismo UUID."},
        {"1005", "El UUID es nulo no posee el formato correcto."},
        {"1006", "Se rebaso el número máximo de solicitudes permitidas."},
    };
    for (const auto& [c, t] : tabla)
        if (codigo == QLatin1String(c)) return t;
    return nullptr;
}

void fallaBase(platform::db::Connection& db, R& r) {
    r.caja(QStringLiteral("No se pudo guardar la respuesta de DFACTURE: ") + db.lastError(),
           Tono::Error);
}

}  // namespace

// Checks the account and, when asked, the signing material, without sending anything. Hecho means
// the operation could be attempted; the copied password is wiped at once.
R DfactureListo(platform::db::Connection& db, const QString& operacion, bool conMaterial) {
    R r;
    if (!cuenta(operacion, r, {})) return r;
    if (conMaterial) {
        auto s = sellos(db, r);
        if (!s) return r;
        BorraMemoria(s->password);
    }
    r.estado = R::Estado::Hecho;
    return r;
}

// A blank RFC returns NoEnviado with no box. The query is retried within the bounded attempts.
R ConsultaPendientesDfacture(platform::db::Connection& db, const QString& rfcReceptor,
                             const stamping::Espera& espera) {
    R resultado;
    if (rfcReceptor.trimmed().isEmpty()) return resultado;
    const auto c = cuenta(QStringLiteral("ConsultarPendientesCFDI"), resultado, espera);
    if (!c) return resultado;
    Respuesta r;
    envia(*c,
          SobreOperacionDfacture(QStringLiteral("ConsultarPendientesCFDI"), c->espacio,
                                 {{QStringLiteral("user"), c->usuario},
                                  {QStringLiteral("password"), c->password},
                                  {QStringLiteral("rfcReceptor"), rfcReceptor}}),
          true, r);
    if (!r.hay) {
        resultado.estado = R::Estado::SinRespuesta;
        return resultado;
    }
    // The SOAP envelope and body use the "s:" prefix while the response elements have none; the
    // fields inside carry "a:".
    const auto nodo = r.d.first_element_by_path(
        "/s:Envelope/s:Body/ConsultarPendientesCFDIResponse/ConsultarPendientesCFDIResult");
    const QString codigo = texto(nodo, "a:codigo"), mensaje = texto(nodo, "a:mensaje");
    resultado.estado = R::Estado::Hecho;
    resultado.codigo = codigo;
    resultado.mensaje = mensaje;
    // Code 1100 only adds UUIDs not already present, with no transaction and no deletion. Each
    // failed insert adds its own box, and the remaining UUIDs are still tried.
    if (codigo == QStringLiteral("1100")) {
        for (const auto& n : elementos(r.d, "a:uuids")) {
            const QString uuid = QString::fromUtf8(n.text().get()).trimmed();
            if (uuid.isEmpty()) continue;
            if (!db.exec(
                    QStringLiteral(
                        "INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) SELECT ?, '', "
                        "'Pendientes', ? WHERE NOT EXISTS (SELECT 1 FROM PPENDIENTES WHERE UUID = "
                        "?)"),
                    {uuid, platform::Clock::now(), uuid}))
                fallaBase(db, resultado);
        }
    } else if (codigo == QStringLiteral("1101")) {
        resultado.caja(mensaje.isEmpty() ? QStringLiteral("No hay documentos pendientes") : mensaje,
                       Tono::Informacion);
    } else {
        resultado.caja(kProblemas + mensaje, Tono::Error);
    }
    return resultado;
}

// tipo is compared case-insensitively. "aceptacion" puts the UUID in the aceptacion field only;
// any tipo other than the two sends both fields empty.
R AceptacionRechazoDfacture(platform::db::Connection& db, const QString& rfc, const QString& uuid,
                            const QString& tipo, const stamping::Espera& espera) {
    R resultado;
    if (rfc.trimmed().isEmpty()) return resultado;
    const auto c = cuenta(QStringLiteral("AceptacionRechazoCFDI"), resultado, espera);
    if (!c) return resultado;
    auto s = sellos(db, resultado);
    if (!s) return resultado;
    const bool acepta = tipo.compare(QStringLiteral("ACEPTACION"), Qt::CaseInsensitive) == 0;
    const bool rechaza = tipo.compare(QStringLiteral("RECHAZO"), Qt::CaseInsensitive) == 0;
    QByteArray envio =
        SobreOperacionDfacture(QStringLiteral("AceptacionRechazoCFDI"), c->espacio,
                               {{QStringLiteral("user"), c->usuario},
                                {QStringLiteral("password"), c->password},
                                {QStringLiteral("rfc"), rfc},
                                {QStringLiteral("certificado"), s->certificado},
                                {QStringLiteral("llave"), s->llave},
                                {QStringLiteral("password_llave"), s->password},
                                {QStringLiteral("aceptacion"), acepta ? uuid : QString()},
                                {QStringLiteral("rechazo"), rechaza ? uuid : QString()}});
    // The Sellos copy of the password is wiped once it is in the envelope. The envelope itself is
    // zeroed after sending.
    BorraMemoria(s->password);
    Respuesta r;
    envia(*c, envio, true, r);
    envio.fill('\0');
    if (!r.hay) {
        resultado.estado = R::Estado::SinRespuesta;
        return resultado;
    }
    const auto nodo = r.d.first_element_by_path(
        "/s:Envelope/s:Body/AceptacionRechazoCFDIResponse/AceptacionRechazoCFDIResult");
    const QString codigo = texto(nodo, "a:codigo"), mensaje = texto(nodo, "a:mensaje");
    resultado.estado = R::Estado::Hecho;
    resultado.codigo = codigo;
    resultado.mensaje = mensaje;
    // Code 1000 records each item of ListaResultado that has a code. Its status is "Aceptación" or
    // "Rechazo" for item code 1000, the table text for a known code, otherwise empty. Each item
    // gets its own transaction, which adds an ARECHAZO row and removes the UUID from PPENDIENTES.
    if (codigo == QStringLiteral("1000")) {
        const QString etiqueta = acepta    ? QStringLiteral("Aceptación")
                                 : rechaza ? QStringLiteral("Rechazo")
                                           : QString();
        for (const auto& item : elementos(r.d, "a:ListaResultado")) {
            const QString cod = texto(item, "a:codigo"), itemUuid = texto(item, "a:uuid");
            if (cod.isEmpty()) continue;
            const char* t = textoAceptacion(cod);
            const QString estatus = cod == QStringLiteral("1000") ? etiqueta
                                    : t                           ? QString::fromUtf8(t)
                                                                  : QString();
            platform::db::Transaction tx(db, true);
            if (!tx.ok() ||
                !db.exec(QStringLiteral("INSERT INTO ARECHAZO (UUID, RESPUESTA, STATUS, FECHA) "
                                        "VALUES (?, ?, ?, ?)"),
                         {itemUuid, cod, estatus, platform::Clock::now()}) ||
                !db.exec(QStringLiteral("DELETE FROM PPENDIENTES WHERE UUID = ?"), {itemUuid}) ||
                !tx.commit())
                fallaBase(db, resultado);
        }
    } else if (const char* t = textoAceptacion(codigo); t && codigo != QStringLiteral("1001")) {
        resultado.caja(QString::fromUtf8(t), Tono::Aviso);
    } else if (codigo == QStringLiteral("1101")) {
        if (mensaje.isEmpty())
            resultado.caja(QString::fromUtf8(textoAceptacion(QStringLiteral("1001"))), Tono::Aviso);
        else
            resultado.caja(mensaje, Tono::Informacion);
    } else {
        resultado.caja(kProblemas + mensaje, Tono::Error);
    }
    return resultado;
}

// The RFC is not checked here, and the query is sent once with no retry.
R ConsultaRelacionadosDfacture(platform::db::Connection& db, const QString& rfc,
                               const QString& uuid, const stamping::Espera& espera) {
    R resultado;
    const auto c = cuenta(QStringLiteral("ConsultarRelacionadosCFDI"), resultado, espera);
    if (!c) return resultado;
    auto s = sellos(db, resultado);
    if (!s) return resultado;
    QByteArray envio =
        SobreOperacionDfacture(QStringLiteral("ConsultarRelacionadosCFDI"), c->espacio,
                               {{QStringLiteral("user"), c->usuario},
                                {QStringLiteral("password"), c->password},
                                {QStringLiteral("uuid"), uuid},
                                {QStringLiteral("rfc"), rfc},
                                {QStringLiteral("certificado"), s->certificado},
                                {QStringLiteral("llave"), s->llave},
                                {QStringLiteral("password_llave"), s->password}});
    BorraMemoria(s->password);
    Respuesta r;
    envia(*c, envio, false, r);
    envio.fill('\0');
    if (!r.hay) {
        resultado.estado = R::Estado::SinRespuesta;
        return resultado;
    }
    // estatusHttp is set only after an answer came.
    resultado.estado = R::Estado::Respondido;
    resultado.estatusHttp = r.estatus;
    const auto nodo = r.d.first_element_by_path(
        "/s:Envelope/s:Body/ConsultarRelacionadosCFDIResponse/ConsultarRelacionadosCFDIResult");
    const QString codigo = texto(nodo, "a:codigo");
    resultado.codigo = codigo;
    // Code 2000 replaces CRELACIONADO in one transaction. Each block is looked up only as a direct
    // child of the result node, and its a:value items give a:Uuid and a:RfcEmisor. A save failure
    // adds a box, but the result is still Hecho.
    if (codigo == QStringLiteral("2000")) {
        platform::db::Transaction tx(db, true);
        bool ok = tx.ok() && db.exec(QStringLiteral("DELETE FROM CRELACIONADO"));
        const std::pair<const char*, const char*> bloques[] = {
            {"a:UuidsRelacionadosHijos", "HIJO"}, {"a:UuidsRelacionadosPadres", "PADRE"}};
        for (const auto& [bloque, tipo] : bloques) {
            const auto contenedor = nodo.child(bloque);
            if (!contenedor) continue;
            for (const auto& item : elementos(contenedor, "a:value"))
                ok = ok &&
                     db.exec(QStringLiteral(
                                 "INSERT INTO CRELACIONADO (RELACIONADOS, UUID, UUIDREL, "
                                 "RFCEMISOR, STATUS, TIPORELACIONADO, FECHA) VALUES (?, ?, ?, ?, "
                                 "?, ?, ?)"),
                             {2000, uuid, texto(item, "a:Uuid"), texto(item, "a:RfcEmisor"), codigo,
                              QString::fromLatin1(tipo), platform::Clock::now()});
        }
        if (!ok || !tx.commit()) fallaBase(db, resultado);
        resultado.estado = R::Estado::Hecho;
        return resultado;
    }
    // Codes 2001, 2002 and 1101 give a Respondido result with message and box. Any other code
    // returns Respondido with neither.
    if (codigo == QStringLiteral("2001"))
        resultado.mensaje =
            QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + uuid + u'\'';
    else if (codigo == QStringLiteral("2002"))
        resultado.mensaje = QStringLiteral("El Folio Fiscal '") + uuid +
                            QStringLiteral("' no pertenece al receptor");
    else if (codigo == QStringLiteral("1101"))
        resultado.mensaje = QStringLiteral("No existen peticiones para el RFC receptor");
    else
        return resultado;
    resultado.caja(resultado.mensaje);
    return resultado;
}

// Interprets an estatus answer already received. A request is sent only to fetch the
// acknowledgement of a cancellation it finds completed. An unparsable answer is SinRespuesta, with
// a message but no box.
R ProcesaEstatusDfacture(platform::db::Connection& db, const QByteArray& respuesta,
                         const QString& descripcion, const QString& serie, long long folio,
                         const QString& modo, const stamping::Espera& espera) {
    R r;
    pugi::xml_document d;
    if (!d.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size()))) {
        r.estado = R::Estado::SinRespuesta;
        r.mensaje = QStringLiteral("Sin conexión a internet");
        return r;
    }
    r.estado = R::Estado::Hecho;
    // In PASIVA mode the informative boxes are shown; error boxes appear in either mode.
    const bool pasiva = modo == QStringLiteral("PASIVA");
    const auto resultado = d.first_element_by_path(
        "/s:Envelope/s:Body/ConsultarEstatusCFDIResponse/ConsultarEstatusCFDIResult");
    const QString codigo = texto(resultado, "a:codigo"), mensaje = texto(resultado, "a:mensaje");
    r.codigo = codigo;
    r.mensaje = mensaje;
    const std::pair<const char*, const char*> avisos[] = {
        {"215", "Alguno de los parámetros de entrada no es válido"},
        {"602", "Comprobante no encontrado"},
        {"601", "La expresión impresa no es válida"}};
    // Codes 215, 602 and 601 end as Hecho. In PASIVA mode they show ATEB's message, or the fixed
    // text when it is empty, and nothing is recorded.
    for (const auto& [c, t] : avisos)
        if (codigo == QLatin1String(c)) {
            if (pasiva)
                r.caja(mensaje.isEmpty() ? QString::fromUtf8(t) : mensaje, Tono::Informacion);
            return r;
        }
    if (codigo != QStringLiteral("100")) {
        r.caja(kProblemas + mensaje, Tono::Error);
        return r;
    }
    const QString estado = texto(resultado, "a:estado"),
                  cancelable = texto(resultado, "a:EsCancelable"),
                  estatus = texto(resultado, "a:EstatusCancelacion");
    // Reads the stored cancellation code and UUID for this serie and folio, with the series'
    // output folder, which is NULL when CLAFIEL has no row.
    auto c = db.query(
        QStringLiteral("SELECT D.CODIGOCANCELACION, D.UUID, C.RUTA FROM DATOSELECTRONICA D LEFT "
                       "JOIN CLAFIEL C ON C.SERIE = D.SERIE WHERE D.SERIE = ? AND D.FOLIO = ?"),
        {serie, folio});
    if (c.ok() && c.next()) {
        const QString guardado = c.text(0), uuid = c.text(1).trimmed(), ruta = c.text(2).trimmed();
        // The cursor is released before the writes below.
        c = platform::db::Cursor();
        // Cancelled at the SAT while the stored code is 211 or 214: the acknowledgement is fetched
        // and saved when the series has a folder, then code 201 is stored and the NOMINAS row is
        // marked cancelled. Without a configured account, 201 is still stored, with no
        // acknowledgement.
        if (estado == QStringLiteral("Cancelado") &&
            (guardado == QStringLiteral("211") || guardado == QStringLiteral("214"))) {
            std::optional<QByteArray> acuse;
            if (auto cu = cuenta(QStringLiteral("AcuseCancelacion"), r, espera)) {
                acuse = AcuseCancelacionDfacture(*cu, uuid);
                if (!ruta.isEmpty())
                    GuardaAcuseCancelacion(RutaAcuse(ruta, serie, folio), *acuse, r.cajas);
            }
            QString error;
            if (!GuardaCodigoCancelacion(db, serie, folio, QStringLiteral("201"), acuse, false,
                                         &error) ||
                !db.exec(QStringLiteral(
                             "UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                         {serie, folio}))
                fallaBase(db, r);
        } else if (estado == QStringLiteral("Vigente") && guardado == QStringLiteral("211") &&
                   estatus != QStringLiteral("En proceso")) {
            QString error;
            if (!GuardaCodigoCancelacion(db, serie, folio, QStringLiteral(""), std::nullopt, false,
                                         &error))
                fallaBase(db, r);
        }
    }
    // The summary lists only the non-empty fields, each on its own CRLF line.
    if (pasiva) {
        QString aviso = QStringLiteral("Comprobante: ") + descripcion;
        if (!estado.isEmpty()) aviso += QStringLiteral("\r\nEstado: ") + estado + u'.';
        if (!estatus.isEmpty())
            aviso += QStringLiteral("\r\nEstado de cancelación: ") + estatus + u'.';
        if (!cancelable.isEmpty())
            aviso += QStringLiteral("\r\nInformacion del comprobante: ") + cancelable + u'.';
        r.caja(aviso, Tono::Informacion);
    }
    return r;
}

}  // namespace cancellation
