// DFACTURE's receiver-side services.
#include "cancellation/ServiciosDfacture.h"

#include <QDir>
#include <QFile>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaDfacture.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"
#include "stamping/TimbraDfacture.h"

namespace cancellation {

namespace {

using platform::Icon;
const QString kProblemas = QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ");

void caja(const QString& texto, Icon icono) { platform::prompt().message(texto, QString(), icono); }

// The account and the operation's SOAP action; nullopt, said, when DFACTURE is not configured.
std::optional<stamping::CuentaPac> cuenta(const QString& operacion) {
    const QString espacio = stamping::AjusteTexto(stamping::kAjusteDfactureEspacio);
    QString faltante;
    auto c = stamping::CuentaDfacture(
        espacio.isEmpty() ? QString() : espacio + QStringLiteral("IWSTimbradoSOAP/") + operacion,
        stamping::AjusteTexto(stamping::kAjusteDfactureDireccion), &faltante);
    if (!c) caja(faltante.replace(QStringLiteral("el documento"), QStringLiteral("la consulta")), Icon::Critical);
    return c;
}

struct Respuesta {
    bool hay = false;  // an answer came
    int estatus = 0;
    pugi::xml_document d;
};

// Posts `envio`; with `repite`, up to the bounded attempts while no answer comes.
void envia(const stamping::CuentaPac& c, const QByteArray& envio, bool repite, Respuesta& r) {
    const auto uno = [&] {
        const auto http = stamping::EnviaSoap(QStringLiteral(" Consultando, espere un momento... "),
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

std::optional<QByteArray> archivo(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray b = f.readAll();
    if (b.isEmpty()) return std::nullopt;
    return b;
}

// Certificate, key and password of the company's material, for a request's children.
struct Sellos {
    QString certificado, llave, password;
};
std::optional<Sellos> sellos(platform::db::Connection& db) {
    QString error;
    auto m = MaterialFirmaSucursal(db, &error);
    if (!m) {
        caja(error, Icon::Critical);
        return std::nullopt;
    }
    const auto cer = archivo(m->rutaCertificado), key = archivo(m->rutaLlave);
    if (!cer || !key || !AbreMaterial(db, *m, &error)) {
        BorraMemoria(m->password);
        caja(!cer || !key ? QStringLiteral("No se pudo leer el certificado o la llave de la sucursal.") : error,
             Icon::Critical);
        return std::nullopt;
    }
    Sellos s{platform::pki::toBase64(*cer), platform::pki::toBase64(*key), m->password};
    BorraMemoria(m->password);
    return s;
}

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

void fallaBase(platform::db::Connection& db) {
    caja(QStringLiteral("No se pudo guardar la respuesta de DFACTURE: ") + db.lastError(), Icon::Critical);
}

}  // namespace

bool DfactureListo(platform::db::Connection& db, const QString& operacion, bool conMaterial) {
    if (!cuenta(operacion)) return false;
    if (!conMaterial) return true;
    auto s = sellos(db);
    if (!s) return false;
    BorraMemoria(s->password);
    return true;
}

bool ConsultaPendientesDfacture(platform::db::Connection& db, const QString& rfcReceptor) {
    if (rfcReceptor.trimmed().isEmpty()) return false;
    const auto c = cuenta(QStringLiteral("ConsultarPendientesCFDI"));
    if (!c) return false;
    shell::session().sMensajePac.clear();
    Respuesta r;
    envia(*c,
          SobreOperacionDfacture(QStringLiteral("ConsultarPendientesCFDI"), c->espacio,
                                 {{QStringLiteral("user"), c->usuario},
                                  {QStringLiteral("password"), c->password},
                                  {QStringLiteral("rfcReceptor"), rfcReceptor}}),
          true, r);
    if (!r.hay) return false;
    const auto resultado =
        r.d.first_element_by_path("/s:Envelope/s:Body/ConsultarPendientesCFDIResponse/ConsultarPendientesCFDIResult");
    const QString codigo = texto(resultado, "a:codigo"), mensaje = texto(resultado, "a:mensaje");
    if (codigo == QStringLiteral("1100")) {
        for (const auto& n : elementos(r.d, "a:uuids")) {
            const QString uuid = QString::fromUtf8(n.text().get()).trimmed();
            if (uuid.isEmpty()) continue;
            if (!db.exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) SELECT ?, '', "
                                        "'Pendientes', ? WHERE NOT EXISTS (SELECT 1 FROM PPENDIENTES WHERE UUID = ?)"),
                         {uuid, platform::Clock::now(), uuid}))
                fallaBase(db);
        }
    } else if (codigo == QStringLiteral("1101")) {
        caja(mensaje.isEmpty() ? QStringLiteral("No hay documentos pendientes") : mensaje, Icon::Information);
    } else {
        caja(kProblemas + mensaje, Icon::Critical);
    }
    return true;
}

bool AceptacionRechazoDfacture(platform::db::Connection& db, const QString& rfc, const QString& uuid,
                               const QString& tipo) {
    if (rfc.trimmed().isEmpty()) return false;
    const auto c = cuenta(QStringLiteral("AceptacionRechazoCFDI"));
    if (!c) return false;
    auto s = sellos(db);
    if (!s) return false;
    const bool acepta = tipo.compare(QStringLiteral("ACEPTACION"), Qt::CaseInsensitive) == 0;
    const bool rechaza = tipo.compare(QStringLiteral("RECHAZO"), Qt::CaseInsensitive) == 0;
    QByteArray envio = SobreOperacionDfacture(
        QStringLiteral("AceptacionRechazoCFDI"), c->espacio,
        {{QStringLiteral("user"), c->usuario},
         {QStringLiteral("password"), c->password},
         {QStringLiteral("rfc"), rfc},
         {QStringLiteral("certificado"), s->certificado},
         {QStringLiteral("llave"), s->llave},
         {QStringLiteral("password_llave"), s->password},
         {QStringLiteral("aceptacion"), acepta ? uuid : QString()},
         {QStringLiteral("rechazo"), rechaza ? uuid : QString()}});
    BorraMemoria(s->password);
    shell::session().sMensajePac.clear();
    Respuesta r;
    envia(*c, envio, true, r);
    envio.fill('\0');
    if (!r.hay) return false;
    const auto resultado =
        r.d.first_element_by_path("/s:Envelope/s:Body/AceptacionRechazoCFDIResponse/AceptacionRechazoCFDIResult");
    const QString codigo = texto(resultado, "a:codigo"), mensaje = texto(resultado, "a:mensaje");
    if (codigo == QStringLiteral("1000")) {
        const QString etiqueta = acepta ? QStringLiteral("Aceptación") : rechaza ? QStringLiteral("Rechazo") : QString();
        for (const auto& item : elementos(r.d, "a:ListaResultado")) {
            const QString cod = texto(item, "a:codigo"), itemUuid = texto(item, "a:uuid");
            if (cod.isEmpty()) continue;
            const char* t = textoAceptacion(cod);
            const QString estatus = cod == QStringLiteral("1000") ? etiqueta : t ? QString::fromUtf8(t) : QString();
            platform::db::Transaction tx(db, true);
            if (!tx.ok() ||
                !db.exec(QStringLiteral("INSERT INTO ARECHAZO (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, ?, ?, ?)"),
                         {itemUuid, cod, estatus, platform::Clock::now()}) ||
                !db.exec(QStringLiteral("DELETE FROM PPENDIENTES WHERE UUID = ?"), {itemUuid}) || !tx.commit())
                fallaBase(db);
        }
    } else if (const char* t = textoAceptacion(codigo); t && codigo != QStringLiteral("1001")) {
        caja(QString::fromUtf8(t), Icon::Warning);
    } else if (codigo == QStringLiteral("1101")) {
        if (mensaje.isEmpty())
            caja(QString::fromUtf8(textoAceptacion(QStringLiteral("1001"))), Icon::Warning);
        else
            caja(mensaje, Icon::Information);
    } else {
        caja(kProblemas + mensaje, Icon::Critical);
    }
    return true;
}

bool ConsultaRelacionadosDfacture(platform::db::Connection& db, const QString& rfc, const QString& uuid) {
    const auto c = cuenta(QStringLiteral("ConsultarRelacionadosCFDI"));
    if (!c) return false;
    auto s = sellos(db);
    if (!s) return false;
    QByteArray envio = SobreOperacionDfacture(QStringLiteral("ConsultarRelacionadosCFDI"), c->espacio,
                                              {{QStringLiteral("user"), c->usuario},
                                               {QStringLiteral("password"), c->password},
                                               {QStringLiteral("uuid"), uuid},
                                               {QStringLiteral("rfc"), rfc},
                                               {QStringLiteral("certificado"), s->certificado},
                                               {QStringLiteral("llave"), s->llave},
                                               {QStringLiteral("password_llave"), s->password}});
    BorraMemoria(s->password);
    auto& sesion = shell::session();
    sesion.sMensajePac.clear();
    Respuesta r;
    envia(*c, envio, false, r);
    envio.fill('\0');
    if (!r.hay) return false;
    sesion.sEstatusHttp = QString::number(r.estatus);
    const auto resultado = r.d.first_element_by_path(
        "/s:Envelope/s:Body/ConsultarRelacionadosCFDIResponse/ConsultarRelacionadosCFDIResult");
    const QString codigo = texto(resultado, "a:codigo");
    if (codigo == QStringLiteral("2000")) {
        platform::db::Transaction tx(db, true);
        bool ok = tx.ok() && db.exec(QStringLiteral("DELETE FROM CRELACIONADO"));
        const std::pair<const char*, const char*> bloques[] = {{"a:UuidsRelacionadosHijos", "HIJO"},
                                                               {"a:UuidsRelacionadosPadres", "PADRE"}};
        for (const auto& [bloque, tipo] : bloques) {
            const auto contenedor = resultado.child(bloque);
            if (!contenedor) continue;
            for (const auto& item : elementos(contenedor, "a:value"))
                ok = ok && db.exec(QStringLiteral("INSERT INTO CRELACIONADO (RELACIONADOS, UUID, UUIDREL, "
                                                  "RFCEMISOR, STATUS, TIPORELACIONADO, FECHA) VALUES (?, ?, ?, ?, "
                                                  "?, ?, ?)"),
                                   {2000, uuid, texto(item, "a:Uuid"), texto(item, "a:RfcEmisor"), codigo,
                                    QString::fromLatin1(tipo), platform::Clock::now()});
        }
        if (!ok || !tx.commit()) fallaBase(db);
        return true;
    }
    if (codigo == QStringLiteral("2001"))
        sesion.sMensajePac = QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + uuid + u'\'';
    else if (codigo == QStringLiteral("2002"))
        sesion.sMensajePac = QStringLiteral("El Folio Fiscal '") + uuid + QStringLiteral("' no pertenece al receptor");
    else if (codigo == QStringLiteral("1101"))
        sesion.sMensajePac = QStringLiteral("No existen peticiones para el RFC receptor");
    else
        return false;
    caja(sesion.sMensajePac, Icon::None);
    return false;
}

bool ProcesaEstatusDfacture(platform::db::Connection& db, const QByteArray& respuesta,
                            const QString& descripcion, const QString& serie, long long folio,
                            const QString& modo) {
    pugi::xml_document d;
    if (!d.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size()))) {
        shell::session().sMensajePac = QStringLiteral("Sin conexión a internet");
        return false;
    }
    const bool pasiva = modo == QStringLiteral("PASIVA");
    const auto resultado =
        d.first_element_by_path("/s:Envelope/s:Body/ConsultarEstatusCFDIResponse/ConsultarEstatusCFDIResult");
    const QString codigo = texto(resultado, "a:codigo"), mensaje = texto(resultado, "a:mensaje");
    const std::pair<const char*, const char*> avisos[] = {
        {"215", "Alguno de los parámetros de entrada no es válido"},
        {"602", "Comprobante no encontrado"},
        {"601", "La expresión impresa no es válida"}};
    for (const auto& [c, t] : avisos)
        if (codigo == QLatin1String(c)) {
            if (pasiva) caja(mensaje.isEmpty() ? QString::fromUtf8(t) : mensaje, Icon::Information);
            return true;
        }
    if (codigo != QStringLiteral("100")) {
        caja(kProblemas + mensaje, Icon::Critical);
        return true;
    }
    const QString estado = texto(resultado, "a:estado"), cancelable = texto(resultado, "a:EsCancelable"),
                  estatus = texto(resultado, "a:EstatusCancelacion");
    auto c = db.query(QStringLiteral("SELECT D.CODIGOCANCELACION, D.UUID, C.RUTA FROM DATOSELECTRONICA D LEFT "
                                     "JOIN CLAFIEL C ON C.SERIE = D.SERIE WHERE D.SERIE = ? AND D.FOLIO = ?"),
                      {serie, folio});
    if (c.ok() && c.next()) {
        const QString guardado = c.text(0), uuid = c.text(1).trimmed(), ruta = c.text(2).trimmed();
        c = platform::db::Cursor();
        if (estado == QStringLiteral("Cancelado") &&
            (guardado == QStringLiteral("211") || guardado == QStringLiteral("214"))) {
            std::optional<QByteArray> acuse;
            if (auto cu = cuenta(QStringLiteral("AcuseCancelacion"))) {
                acuse = AcuseCancelacionDfacture(*cu, uuid);
                if (!ruta.isEmpty()) GuardaAcuseCancelacion(RutaAcuse(ruta, serie, folio), *acuse);
            }
            QString error;
            if (!GuardaCodigoCancelacion(db, serie, folio, QStringLiteral("201"), acuse, false, &error) ||
                !db.exec(QStringLiteral("UPDATE NOMINAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                         {serie, folio}))
                fallaBase(db);
        } else if (estado == QStringLiteral("Vigente") && guardado == QStringLiteral("211") &&
                   estatus != QStringLiteral("En proceso")) {
            QString error;
            if (!GuardaCodigoCancelacion(db, serie, folio, QStringLiteral(""), std::nullopt, false, &error))
                fallaBase(db);
        }
    }
    if (pasiva) {
        QString aviso = QStringLiteral("Comprobante: ") + descripcion;
        if (!estado.isEmpty()) aviso += QStringLiteral("\r\nEstado: ") + estado + u'.';
        if (!estatus.isEmpty()) aviso += QStringLiteral("\r\nEstado de cancelación: ") + estatus + u'.';
        if (!cancelable.isEmpty()) aviso += QStringLiteral("\r\nInformacion del comprobante: ") + cancelable + u'.';
        caja(aviso, Icon::Information);
    }
    return true;
}

}  // namespace cancellation
