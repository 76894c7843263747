// Reading, storing and keeping PAC stamps.
#include "stamping/TimbrePac.h"

#include <pugixml.hpp>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "cfdi/EscapaCaracteresXML.h"
#include "platform/Clock.h"
#include "shell/Session.h"
#include "stamping/GeneraCodigoQR.h"

namespace stamping {

QString TextoTimbre(const TimbreFiscal& t) {
    const auto atributo = [](const char* nombre, const QString& valor) {
        return QStringLiteral(" %1=\"%2\"")
            .arg(QLatin1String(nombre), cfdi::EscapaCaracteresXML(valor));
    };
    return QStringLiteral("<tfd:TimbreFiscalDigital") +
           atributo("xmlns:tfd", QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital")) +
           atributo("xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance")) +
           atributo("xsi:schemaLocation",
                    QStringLiteral("http://www.sat.gob.mx/TimbreFiscalDigital "
                                   "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
                                   "TimbreFiscalDigitalv11.xsd")) +
           atributo("Version", QStringLiteral("1.1")) + atributo("UUID", t.uuid) +
           atributo("FechaTimbrado", t.fechaTimbrado) + atributo("RfcProvCertif", t.rfcProvCertif) +
           atributo("SelloCFD", t.selloCfd) + atributo("NoCertificadoSAT", t.noCertificadoSat) +
           atributo("SelloSAT", t.selloSat) + QStringLiteral("  />");
}

std::optional<TimbreFiscal> CortaTimbre(const QString& documento) {
    const QString inicio = QStringLiteral("<tfd:TimbreFiscalDigital");
    const qsizetype desde = documento.indexOf(inicio);
    if (desde < 0) return std::nullopt;
    // The start tag ends at the first ">" outside a quoted value.
    QChar comilla;
    qsizetype fin = -1;
    for (qsizetype i = desde + inicio.size(); i < documento.size(); ++i) {
        const QChar c = documento.at(i);
        if (!comilla.isNull()) {
            if (c == comilla) comilla = QChar();
        } else if (c == u'"' || c == u'\'') {
            comilla = c;
        } else if (c == u'>') {
            fin = i + 1;
            break;
        }
    }
    if (fin < 0) return std::nullopt;
    if (documento.at(fin - 2) != u'/') {
        const QString cierre = QStringLiteral("</tfd:TimbreFiscalDigital>");
        const qsizetype c = documento.indexOf(cierre, fin);
        if (c < 0) return std::nullopt;
        fin = c + cierre.size();
    }
    TimbreFiscal t;
    t.texto = documento.mid(desde, fin - desde);
    pugi::xml_document xml;
    const QByteArray bytes = t.texto.toUtf8();
    if (!xml.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()))) return std::nullopt;
    const pugi::xml_node e = xml.document_element();
    const auto valor = [&](const char* nombre) { return QString::fromUtf8(e.attribute(nombre).value()); };
    t.uuid = valor("UUID");
    t.fechaTimbrado = valor("FechaTimbrado");
    t.rfcProvCertif = valor("RfcProvCertif");
    t.selloCfd = valor("SelloCFD");
    t.noCertificadoSat = valor("NoCertificadoSAT");
    t.selloSat = valor("SelloSAT");
    return t;
}

bool GuardaTimbre(platform::db::Connection& db, const QString& serie, long long folio,
                  const TimbreFiscal& t, QString* error) {
    const auto falla = [&](const QString& texto) {
        if (error) *error = texto;
        return false;
    };
    // A stamp is the one thing that cannot be made again: it must survive a power cut.
    platform::db::Transaction tx(db, true);
    if (!tx.ok()) return falla(db.lastError());
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, SELLOSAT = ?, "
                                "CERTIFICADOSAT = ?, FECHATIMBRADO = ?, UUID = ? WHERE SERIE = ? AND "
                                "FOLIO = ?"),
                 {t.texto, t.selloSat, t.noCertificadoSat, t.fechaTimbrado, t.uuid, serie, folio}))
        return falla(db.lastError());
    if (db.rowsAffected() != 1)
        return falla(QStringLiteral("El documento %1%2 no tiene renglón en DATOSELECTRONICA.").arg(serie).arg(folio));
    if (!tx.commit()) return falla(db.lastError());
    return true;
}

QString GuardaRespuestaSinTimbre(const platform::db::Connection& db, const QString& pac,
                                 const QString& serie, long long folio, const QByteArray& respuesta) {
    const QString carpeta = QDir(db.dataFolder()).filePath(QStringLiteral("XmlErrores"));
    if (!QDir().mkpath(carpeta)) return {};
    const QString base = QStringLiteral("%1%2_%3_%4")
                             .arg(serie)
                             .arg(folio)
                             .arg(pac, platform::Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")));
    QString ruta = QDir(carpeta).filePath(base + QStringLiteral(".xml"));
    for (int n = 1; QFile::exists(ruta); ++n)
        ruta = QDir(carpeta).filePath(base + QStringLiteral("_%1.xml").arg(n));
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(respuesta) != respuesta.size() ||
        !archivo.commit())
        return {};
    return ruta;
}

std::optional<QByteArray> LeeDocumentoATimbrar(const QString& rutaXml, IntentoPac& intento) {
    QFile archivo(rutaXml);
    if (archivo.open(QIODevice::ReadOnly)) return archivo.readAll();
    shell::session().sMensajePac =
        QStringLiteral("No se pudo leer el archivo XML del documento: %1").arg(rutaXml);
    intento.detener = true;
    return std::nullopt;
}

QString TextoRespuestaIlegible(int codigo, const QString& razon) {
    return QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: "
                          "%1 Razon:  %2")
        .arg(codigo)
        .arg(razon);
}

bool RevisaTransporte(const platform::net::Response& http, const QString& serie, long long folio,
                      IntentoPac& intento) {
    auto& s = shell::session();
    s.sEstatusHttp = QString::number(http.status);
    intento.alcance = http.reach;
    intento.estatus = http.status;
    if (!http.answered()) {
        QString cierre;
        if (http.status == platform::net::kCannotConnect)
            cierre = QStringLiteral(" ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el "
                                    "Servidor ha fallado");
        else if (http.status == platform::net::kNameNotResolved)
            cierre = QStringLiteral(" ERROR_INTERNET_NAME_NOT_RESOLVED: El nombre del Servidor no se "
                                    "pudo resolver");
        else
            cierre = QStringLiteral("Hubo un problema al Recuperar los datos XML enviados ");
        s.sMensajePac = QStringLiteral("Error: %1: %2%3").arg(http.status).arg(http.statusText, cierre);
        return false;
    }
    if (http.status != 200) {
        s.sMensajePac = QStringLiteral("Error Codigo de Estado Web Service Status: %1: %2Al Timbrar la "
                                       "Factura: %3%4")
                            .arg(http.status)
                            .arg(http.statusText, serie)
                            .arg(folio);
        return false;
    }
    return true;
}

bool GeneraQRDocumento(platform::db::Connection& db, const QString& serie, long long folio) {
    const auto texto = TextoVerificacionGuardado(db, serie, folio);
    if (!texto) {
        shell::session().sMensajePac =
            QStringLiteral("El timbre quedó guardado, pero no se encontró el documento %1%2 para "
                           "generar su imagen QR.")
                .arg(serie)
                .arg(folio);
        return false;
    }
    return GeneraCodigoQR(db, *texto, serie, folio);
}

}  // namespace stamping
