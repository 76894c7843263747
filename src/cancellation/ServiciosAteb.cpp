// ATEB's receiver-side services.
#include "cancellation/ServiciosAteb.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <pugixml.hpp>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/CancelaAteb.h"
#include "cancellation/MaterialFirma.h"
#include "cancellation/RegistroCancelacion.h"
#include "cancellation/ValidacionPatrones.h"
#include "platform/Clock.h"
#include "platform/PkiEncoding.h"
#include "platform/Prompt.h"
#include "platform/Secrets.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

namespace {

using platform::Icon;
const QString kTitulo = QStringLiteral("TOLVEXFAC");

void caja(const QString& texto, Icon icono = Icon::None, const QString& titulo = {}) {
    platform::prompt().message(texto, titulo, icono);
}

struct Servicio {
    QString espacio, direccion, usuario, password;
};

// The address, namespace and the company's account at ATEB; nullopt, said, when one is missing.
std::optional<Servicio> servicio(platform::db::Connection& db) {
    Servicio s;
    s.espacio = stamping::AjusteTexto(kAjusteAtebEspacioCancelacion);
    s.direccion = stamping::AjusteTexto(kAjusteAtebServiciosCancelacion);
    if (s.espacio.isEmpty() || s.direccion.isEmpty()) {
        caja(QStringLiteral("El PAC ATEB no tiene configurados sus servicios de cancelación (%1 y %2); no se "
                            "envió la consulta.")
                 .arg(kAjusteAtebEspacioCancelacion, kAjusteAtebServiciosCancelacion),
             Icon::Critical, kTitulo);
        return std::nullopt;
    }
    auto c = db.query(QStringLiteral("SELECT USUARIOPAC, PASSWORDPAC FROM VARSIS LIMIT 1"));
    if (!c.ok() || !c.next() || c.isNull(QStringLiteral("USUARIOPAC")) || c.isNull(QStringLiteral("PASSWORDPAC"))) {
        shell::session().sMensajePac = QStringLiteral("Debe especificar usuario y contraseña para timbrado");
        caja(shell::session().sMensajePac, Icon::Critical, kTitulo);
        return std::nullopt;
    }
    s.usuario = c.text(0);
    s.password = c.text(1);
    if (platform::secrets::isEncrypted(s.password))
        s.password = platform::secrets::decrypt(s.password).value_or(QString());
    return s;
}

QByteArray sobre(const Servicio& s, const QString& operacion, const QString& hijo, const QString& valor) {
    const QString e = EscapaTextoXML(s.espacio);
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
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

struct Respuesta {
    bool hay = false;
    QString codigo, mensaje;
    QByteArray acuse;  // XmlAcuseSAT as it came, from its first "<"
};

Respuesta envia(const Servicio& s, const QString& operacion, const QByteArray& envio) {
    Respuesta r;
    const auto http = stamping::EnviaSoap(QStringLiteral(" Consultando, espere un momento... "), s.direccion,
                                          s.espacio + u'/' + operacion, envio);
    shell::session().sEstatusHttp = QString::number(http.status);
    if (!http.answered()) return r;
    r.hay = true;
    pugi::xml_document d;
    d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()),
                  pugi::parse_default & ~pugi::parse_eol);
    const QByteArray base = "/soap:Envelope/soap:Body/" + operacion.toUtf8() + "Response/" + operacion.toUtf8() + "Result/";
    const auto campo = [&](const char* n) {
        return QString::fromUtf8(d.first_element_by_path((base + n).constData()).text().get());
    };
    r.codigo = campo("CodigoError");
    r.mensaje = campo("Mensaje");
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

QString hijo(pugi::xml_node n, const char* nombre) {
    for (auto h : n.children())
        if (QByteArray(h.name()).endsWith(QByteArray(":") + nombre) || QByteArray(h.name()) == nombre)
            return QString::fromUtf8(h.text().get());
    return {};
}

QString rutaSucursal(platform::db::Connection& db) {
    QString error, ruta;
    auto m = MaterialFirmaSucursal(db, &error, &ruta);
    if (m) BorraMemoria(m->password);
    return ruta;
}

}  // namespace

SolicitudFirmada GeneraXMLConsultaRelacionadosFirmado(platform::db::Connection& db, const QString& nombre1,
                                                      long long nombre2, const QString& uuid) {
    InicializaExpresiones();
    if (uuid.isEmpty() || !EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid)) {
        caja(QStringLiteral("El Folio Fiscal que esta Ingresando, No cuenta con el Patrón recomendado por el SAT."));
        return {};
    }
    // The SAT takes the query only from the PAC that forwards it: without its RFC nothing is signed.
    const QString rfcPac = stamping::AjusteTexto(kAjusteRfcPacEnviaSolicitud).trimmed();
    if (rfcPac.isEmpty()) {
        caja(QStringLiteral("Falta el RFC del PAC que envía la solicitud (ajuste %1); no se consultaron "
                            "los documentos relacionados.")
                 .arg(kAjusteRfcPacEnviaSolicitud),
             Icon::Critical, kTitulo);
        return {};
    }
    QString error, ruta;
    auto material = MaterialFirmaSucursal(db, &error, &ruta);
    if (!material) {
        caja(error, Icon::Critical, kTitulo);
        return {};
    }
    auto abierta = AbreMaterial(db, *material, &error);
    BorraMemoria(material->password);
    if (!abierta) {
        caja(error, Icon::Critical, kTitulo);
        return {};
    }
    if (ruta.isEmpty()) {
        caja(QStringLiteral("La serie de la sucursal no tiene carpeta de salida (RUTA)."), Icon::Critical, kTitulo);
        return {};
    }
    auto v = db.query(QStringLiteral("SELECT RFC FROM VARSIS LIMIT 1"));
    const QString rfc = v.ok() && v.next() ? v.text(0) : QString();
    v = platform::db::Cursor();
    const QString texto = TextoConsultaRelacionados(rfcPac, rfc, uuid);
    const auto firmado = FirmaXMLCancelacion(texto, abierta->llave, abierta->certificado, &error);
    abierta->llave = {};
    if (!firmado) {
        caja(error + QStringLiteral("\nError al Crear el Archivo XML con la Firma"), Icon::Critical, kTitulo);
        return {};
    }
    SolicitudFirmada s;
    s.carpeta = ruta;
    s.ruta = QDir(ruta).filePath(QStringLiteral("Rel") + nombre1 + QString::number(nombre2) + QStringLiteral(".xml"));
    QSaveFile archivo(s.ruta);
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + firmado->toUtf8() + QByteArray("\r\n");
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit()) {
        caja(QStringLiteral("Error al Crear el Archivo XML con la Firma"), Icon::Critical, kTitulo);
        return {};
    }
    s.ok = true;
    return s;
}

bool ConsultaRelacionadosAteb(platform::db::Connection& db, const SolicitudFirmada& solicitud,
                              const QString& uuid) {
    InicializaExpresiones();
    if (!EvaluaExpresion(PatronesValidacion.value(kPatronUUID), uuid) || uuid.isEmpty()) return false;
    const auto s = servicio(db);
    if (!s) return false;
    QFile f(solicitud.ruta);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.endsWith("\r\n")) bytes.chop(2);
    auto& sesion = shell::session();
    sesion.sMensajePac.clear();
    const Respuesta r = envia(*s, QStringLiteral("ConsultaRelacionados"),
                              sobre(*s, QStringLiteral("ConsultaRelacionados"), QStringLiteral("xmlBytes"),
                                    platform::pki::toBase64(bytes)));
    BorraSolicitud(solicitud.ruta);
    if (!r.hay) return false;
    if (!r.codigo.isEmpty()) {
        sesion.sMensajePac = QStringLiteral("Error al Procesar la Petición: Detalles: ") + r.codigo +
                             QStringLiteral("\r\n Mensaje: ") + r.mensaje;
        return false;
    }
    pugi::xml_document a;
    a.load_buffer(r.acuse.constData(), static_cast<size_t>(r.acuse.size()));
    const auto resultados = elementos(a, "Resultado");
    const QString resultado = resultados.empty() ? QString() : QString::fromUtf8(resultados.front().text().get());
    const qsizetype i = resultado.indexOf(QStringLiteral("Clave: "));
    const QString clave = i < 0 ? QString() : resultado.mid(i + 7, 4);
    bool ok = false;
    if (clave == QStringLiteral("2000")) {
        platform::db::Transaction tx(db, true);
        bool bien = tx.ok() && db.exec(QStringLiteral("DELETE FROM CRELACIONADO"));
        const std::pair<const char*, const char*> bloques[] = {{"UuidsRelacionadosHijos", "HIJO"},
                                                               {"UuidsRelacionadosPadres", "PADRE"}};
        for (const auto& [bloque, tipo] : bloques)
            for (const auto& contenedor : elementos(a, bloque))
                for (const auto& item : elementos(contenedor, "UuidRelacionado"))
                    bien = bien && db.exec(QStringLiteral("INSERT INTO CRELACIONADO (RELACIONADOS, UUID, UUIDREL, "
                                                          "RFCEMISOR, STATUS, TIPORELACIONADO, FECHA) VALUES (?, ?, "
                                                          "?, ?, ?, ?, ?)"),
                                           {2000, uuid, hijo(item, "Uuid"), hijo(item, "RfcEmisor"), clave,
                                            QString::fromLatin1(tipo), platform::Clock::now()});
        if (!bien || !tx.commit())
            caja(QStringLiteral("No se pudo guardar la respuesta de ATEB: ") + db.lastError(), Icon::Critical);
        ok = true;
    } else if (clave == QStringLiteral("2001")) {
        sesion.sMensajePac = QStringLiteral("No existen documentos relacionados al Folio Fiscal '") + uuid + u'\'';
    } else if (clave == QStringLiteral("2002")) {
        sesion.sMensajePac = QStringLiteral("El Folio Fiscal '") + uuid + QStringLiteral("' no pertenece al receptor");
    } else if (clave == QStringLiteral("1101")) {
        sesion.sMensajePac = QStringLiteral("No existen peticiones para el RFC receptor");
    }
    if (!ok && !sesion.sMensajePac.isEmpty()) caja(sesion.sMensajePac);
    if (!solicitud.carpeta.isEmpty())
        GuardaAcuseCancelacion(QDir(solicitud.carpeta).filePath(QStringLiteral("RelAcuse") + uuid + QStringLiteral(".xml")),
                               r.acuse);
    return ok;
}

bool PeticionesPendientesAteb(platform::db::Connection& db, const QString& rfcReceptor) {
    const auto s = servicio(db);
    if (!s) return false;
    shell::session().sMensajePac.clear();
    const Respuesta r = envia(*s, QStringLiteral("PeticionesPendientes"),
                              sobre(*s, QStringLiteral("PeticionesPendientes"), QStringLiteral("rfcReceptor"),
                                    rfcReceptor));
    if (!r.hay) return false;
    if (!r.codigo.isEmpty()) {
        caja(QStringLiteral("Error al Procesar la Petición: Detalles: ") + r.codigo + QStringLiteral("\r\n Mensaje: ") +
                 r.mensaje,
             Icon::Critical, kTitulo);
        return true;
    }
    pugi::xml_document a;
    a.load_buffer(r.acuse.constData(), static_cast<size_t>(r.acuse.size()));
    const QString estatus = QString::fromUtf8(a.document_element().attribute("CodEstatus").value());
    if (estatus != QStringLiteral("1100")) {
        caja(QStringLiteral("No se encontraron peticiones pendientes"));
        return true;
    }
    platform::db::Transaction tx(db, true);
    bool bien = tx.ok() && db.exec(QStringLiteral("DELETE FROM PPENDIENTES"));
    for (const auto& n : elementos(a, "UUID"))
        bien = bien && db.exec(QStringLiteral("INSERT INTO PPENDIENTES (UUID, RESPUESTA, STATUS, FECHA) VALUES (?, ?, "
                                              "'Pendientes', ?)"),
                               {QString::fromUtf8(n.text().get()).trimmed(), estatus, platform::Clock::now()});
    if (!bien || !tx.commit())
        caja(QStringLiteral("No se pudo guardar la respuesta de ATEB: ") + db.lastError(), Icon::Critical);
    const QString carpeta = rutaSucursal(db);
    if (!carpeta.isEmpty()) GuardaAcuseCancelacion(QDir(carpeta).filePath(QStringLiteral("PPendAcusePP0.xml")), r.acuse);
    return true;
}

}  // namespace cancellation
