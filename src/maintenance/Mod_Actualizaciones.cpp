// The update check and the updater's download.
#include "maintenance/Mod_Actualizaciones.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <pugixml.hpp>
#include <sstream>

#include "maintenance/ServicioActualizacion.h"
#include "platform/Net.h"
#include "platform/Prompt.h"

namespace maintenance::Mod_Actualizaciones {

namespace {

// The query envelope. ns1 is set per call to the full service address, not to a namespace path.
const char* const kPlantilla =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:ns1=\"\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
    "<SOAP-ENV:Body><ConsultaActualizacion><Aplicacion>string</Aplicacion><Rfc>string</Rfc>"
    "</ConsultaActualizacion></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Counts downloads started and not yet finished. The caller's thread raises it, the finished
// handler on the user-interface thread lowers it, and DescargasEnCurso reads it.
std::atomic<int> enCurso{0};

QString tabla() { return QStringLiteral("TOLVEX_DATOS_REGISTROCLIENTE"); }

}  // namespace

// Only dot-separated decimal parts of 1 to 9 digits each pass, so no part can overflow. "4.10.2"
// gives [4, 10, 2], while "4..1", "v4" and "" give nullopt.
std::optional<QList<qulonglong>> PartesVersion(const QString& version) {
    static const QRegularExpression forma(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})*$"));
    if (!forma.match(version).hasMatch()) return std::nullopt;
    QList<qulonglong> partes;
    for (const QString& p : version.split(u'.')) partes << p.toULongLong();
    return partes;
}

// Parts are compared as numbers, not as text: 4.10 against 4.9 stops at 10 > 9 and gives true. If
// either string fails to parse, or the two versions are equal, the result is false.
bool EsVersionMayor(const QString& publicada, const QString& enEjecucion) {
    const auto nueva = PartesVersion(publicada);
    const auto actual = PartesVersion(enEjecucion);
    if (!nueva || !actual) return false;
    // Missing parts count as 0: 4.1 and 4.1.0 are the same version.
    for (qsizetype i = 0; i < qMax(nueva->size(), actual->size()); ++i) {
        const qulonglong a = i < nueva->size() ? nueva->at(i) : 0;
        const qulonglong b = i < actual->size() ? actual->at(i) : 0;
        if (a != b) return a > b;
    }
    return false;
}

// The one shared notice. RevisaActualizacion clears it at each check and GuardaEstadoActualizacion
// fills it.
Aviso& AvisoActualizacion() {
    static Aviso a;
    return a;
}

QByteArray SobreConsulta(const QString& servicio, const QString& aplicacion, const QString& rfc) {
    pugi::xml_document doc;
    doc.load_string(kPlantilla);
    doc.document_element().attribute("xmlns:ns1").set_value(servicio.toUtf8().constData());
    doc.first_element_by_path("/SOAP-ENV:Envelope/SOAP-ENV:Body/ConsultaActualizacion/Aplicacion")
        .text()
        .set(aplicacion.toUtf8().constData());
    doc.first_element_by_path("/SOAP-ENV:Envelope/SOAP-ENV:Body/ConsultaActualizacion/Rfc")
        .text()
        .set(rfc.toUtf8().constData());
    std::ostringstream salida;
    doc.save(salida, "", pugi::format_raw);
    return QByteArray::fromStdString(salida.str());
}

// Gives nullopt for an unparsable answer, a fault element, or a Resp element without children.
// Otherwise it gives the trimmed value of Resp's first child node only.
std::optional<QString> LeeRespuestaActualizacion(const QByteArray& respuesta) {
    pugi::xml_document doc;
    if (!doc.load_buffer(respuesta.constData(), static_cast<size_t>(respuesta.size())))
        return std::nullopt;
    if (doc.first_element_by_path("/soap:Envelope/soap:Body/soap:Fault/faultstring"))
        return std::nullopt;
    const pugi::xml_node resp = doc.first_element_by_path(
        "/SOAP-ENV:Envelope/SOAP-ENV:Body/ns1:ConsultaActualizacionResponse/Resp");
    if (!resp || !resp.first_child()) return std::nullopt;
    return QString::fromUtf8(resp.first_child().value()).trimmed();
}

std::optional<QString> ConsultaActualizacionDisponible(platform::db::Connection& cn) {
    const QString servicio = DireccionEn(kAjusteActualizacion, kRutaConsulta);
    if (servicio.isEmpty()) return std::nullopt;
    QString rfc;
    // The RFC comes from the first VARSIS row. It stays empty when there is no row or the query
    // fails, and the request is sent anyway.
    if (auto c = cn.query(QStringLiteral("SELECT RFC FROM VARSIS")); c.next())
        rfc = c.text(0).trimmed();
    platform::net::Request peticion =
        platform::net::requestFromSettings(servicio + QStringLiteral("?wsdl"));
    // The sign-in window waits for it.
    peticion.connectTimeoutSeconds = qMin(peticion.connectTimeoutSeconds, 5);
    peticion.totalTimeoutSeconds = qMin(peticion.totalTimeoutSeconds, 15);
    peticion.headers = {
        {"Content-Type", "text/xml; charset=utf-8"},
        {"SOAPAction", (servicio + QStringLiteral("#ConsultaActualizacion")).toUtf8()}};
    peticion.body = SobreConsulta(servicio, QStringLiteral("VELSARIO"), rfc);
    const platform::net::Response r = platform::net::post(peticion);
    // A request that got no answer, or an answer with any status other than 200, is treated like
    // having no answer at all.
    if (!r.answered() || r.status != 200) return std::nullopt;
    return LeeRespuestaActualizacion(r.body);
}

// The answer is either "NULL" or fields split by '|': field 3 is the version, 4 the description
// and 5 the address. Missing fields read as empty, so "a|b|c|4.2" stores 4.2 with an empty
// description and address. EstadoAviso starts at -1, so every early return leaves no notice.
bool GuardaEstadoActualizacion(platform::db::Connection& cn, const QString& resp) {
    Aviso& aviso = AvisoActualizacion();
    aviso.EstadoAviso = -1;
    // A "NULL" answer clears the stored update and sets its counter to -1.
    if (resp == QLatin1String("NULL"))
        return cn.exec(
            QStringLiteral("UPDATE %1 SET ACTUALIZACION_DISPONIBLE=-1, VERSION_ACTUALIZACION='',"
                           "DESCRIPCION_ACTUALIZACION='',URL_ACTUALIZACION=''")
                .arg(tabla()));
    const QStringList campos = resp.split(u'|');
    const auto campo = [&](int i) { return i < campos.size() ? campos[i] : QString(); };
    const QString version = campo(3).trimmed();
    // An older version, an error text or a garbled answer is no update: nothing is noted.
    if (!EsVersionMayor(version, VersionEnEjecucion())) return true;
    // The counter a new version starts from. It is also the value used when the table has no row.
    short estado = 5;
    {
        auto c = cn.query(
            QStringLiteral("SELECT ACTUALIZACION_DISPONIBLE, VERSION_ACTUALIZACION FROM %1")
                .arg(tabla()));
        if (!c.ok()) return false;
        if (c.next()) {
            // The counter restarts at 5 when the stored one is null, negative, or belongs to
            // another version. Otherwise the stored count is kept: the same version stored with 3
            // gives estado 3.
            const bool nuevo = c.isNull(QStringLiteral("ACTUALIZACION_DISPONIBLE")) ||
                               c.integer(0) < 0 || c.text(1) != version;
            if (nuevo) {
                // The read is closed before the UPDATE runs on the same connection.
                c = {};
                if (!cn.exec(
                        QStringLiteral("UPDATE %1 SET ACTUALIZACION_DISPONIBLE=5").arg(tabla())))
                    return false;
            } else {
                estado = static_cast<short>(c.integer(0));
            }
        }
    }
    // Version, description and address are rewritten on every check, even when the counter is
    // kept.
    if (!cn.exec(QStringLiteral(
                     "UPDATE %1 SET VERSION_ACTUALIZACION = ?, DESCRIPCION_ACTUALIZACION = ?, "
                     "URL_ACTUALIZACION = ?")
                     .arg(tabla()),
                 {version, campo(4), campo(5)}))
        return false;
    aviso.VersionAviso = version;
    aviso.DescripcionAviso = campo(4);
    aviso.URLAviso = campo(5);
    aviso.EstadoAviso = estado;
    return true;
}

// Clears the notice first. A closed connection gives ErrorSondeo. A missing table gives SinTabla
// when the probe left no error and ErrorSondeo when it did. An empty or failed answer, or a failed
// save, gives SinRespuesta.
Verificacion RevisaActualizacion(platform::db::Connection& cn) {
    AvisoActualizacion() = {};
    if (!cn.isOpen()) return Verificacion::ErrorSondeo;
    if (!cn.tableExists(tabla()))
        return cn.lastError().isEmpty() ? Verificacion::SinTabla : Verificacion::ErrorSondeo;
    const auto resp = ConsultaActualizacionDisponible(cn);
    if (!resp || resp->isEmpty()) return Verificacion::SinRespuesta;
    if (!GuardaEstadoActualizacion(cn, *resp)) return Verificacion::SinRespuesta;
    // A counter of 0 still shows the notice. Only the -1 left by a "NULL" answer gives SinAviso
    // here.
    return AvisoActualizacion().EstadoAviso >= 0 ? Verificacion::Aviso : Verificacion::SinAviso;
}

// Lowers the counter on every row by one. Starting from 5, six postponements reach -1, and the
// next check with the same version restarts it at 5.
bool Pospone(platform::db::Connection& cn) {
    return cn.exec(
        QStringLiteral("UPDATE %1 SET ACTUALIZACION_DISPONIBLE=(ACTUALIZACION_DISPONIBLE-1)")
            .arg(tabla()));
}

// Each file already present is skipped. The others are fetched on their own thread, and the call
// returns without waiting. The first file with no resolvable address ends the loop, so files after
// it are not tried.
void DescargaActualizador(const QString& carpeta) {
    for (const QString& archivo : {kActualizador, kImagenActualizador}) {
        const QString destino = QDir(carpeta).filePath(archivo);
        if (QFileInfo::exists(destino)) continue;
        const QString origen =
            DireccionEn(kAjusteActualizacion, QStringLiteral("/exes/") + archivo);
        if (origen.isEmpty()) return;
        platform::net::Request peticion = platform::net::requestFromSettings(origen);
        ++enCurso;
        // Shared so that the worker thread writes the response and the finished handler can still
        // read it after the thread ends.
        auto resultado = std::make_shared<platform::net::Response>();
        QThread* hilo = QThread::create([peticion, destino, resultado] {
            // Kept as data, its owner's alone: nothing fetched is ever run.
            *resultado = platform::net::getToFile(peticion, destino,
                                                  [](int fd) { ::fchmod(fd, S_IRUSR | S_IWUSR); });
        });
        // The outcome is looked at on the user-interface thread, whenever the transfer ends.
        QObject::connect(hilo, &QThread::finished, QCoreApplication::instance(),
                         [hilo, destino, resultado] {
                             --enCurso;
                             hilo->deleteLater();
                             // An error is shown only when the server answered 200 but no file was
                             // left. Every other failure passes silently.
                             if (resultado->answered() && resultado->status == 200 &&
                                 !QFileInfo::exists(destino))
                                 platform::prompt().message(
                                     QStringLiteral("Hubo Errores al guardar archivo Updater"),
                                     platform::defaultTitle(), platform::Icon::None);
                         });
        // The thread is started only after the connection is made, so its finished signal cannot
        // be missed.
        hilo->start();
    }
}

// Shows whether transfers remain before the program closes or starts the updater.
int DescargasEnCurso() { return enCurso.load(); }

}  // namespace maintenance::Mod_Actualizaciones
