// The cancellation tests' fixture.
#include "CancelacionPrueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include "payroll/SatTools.h"
#include "platform/NumberFormat.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "schema/BaseSchema.h"
#include "seal/Base64SinRelleno.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/TimbraProdigia.h"

namespace pruebacancelacion {

using namespace nominaprueba;

// Runs the base stamping setup first, then writes the cancellation settings on top of it: two
// attempts, a 10 ms pause and a connection timeout of 5.
void BaseCancelacion::SetUp() {
    BaseTimbrado::SetUp();
    ajuste(QStringLiteral("CancelacionIntentos"), QStringLiteral("2"));
    ajuste(QStringLiteral("CancelacionPausaMs"), QStringLiteral("10"));
    ajuste(QStringLiteral("RedTiempoConexion"), QStringLiteral("5"));
    auto& sesion = shell::session().cnBaseDatos;
    sesion.setDataFolder(datos);
    // Opens the master database inside this test's data folder. ASSERT_TRUE ends SetUp at once on
    // failure and prints the connection's last error.
    ASSERT_TRUE(sesion.open(schema::kMasterDatabase)) << sesion.lastError().toStdString();
    registraSerie(QStringLiteral("NOM"));
    // The tables here give one UUID to many receipts, which the company's unique index refuses.
    ejecuta("DROP INDEX IF EXISTS UX_DATOSELECTRONICA_UUID");
    // The scripted prompt is created last, and TearDown releases it first.
    prompt = std::make_unique<test::ScriptedPrompt>();
}

// Undoes SetUp in reverse order: prompt, then database connection, then the base teardown.
void BaseCancelacion::TearDown() {
    prompt.reset();
    shell::session().cnBaseDatos.close();
    BaseTimbrado::TearDown();
}

// Every setting a test changes goes into the stamping::kSeccionAjustes section.
void BaseCancelacion::ajuste(const QString& clave, const QString& valor) {
    platform::Settings::setValue(stamping::kSeccionAjustes, clave, valor);
}

Recibo BaseCancelacion::timbrado(const QString& serie, long long folio, const QString& uuid,
                                 const QString& total) {
    // The series is registered only when CLAFIEL has no row for it, so several receipts of one
    // series register it once.
    if (uno("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?", {serie}) == "0") registraSerie(serie);
    Recibo r = reciboRico(serie, folio);
    pon(r.nomina, "TOTAL", total);
    guarda(r);
    // The original string its seal left: the stamped document's total is `total`.
    const QString importe =
        platform::formatNumber(platform::Decimal::fromText(total), QStringLiteral("0.00####"));
    // QString::arg fills the lowest markers in order, so both %3 places receive the same formatted
    // amount, and %4 receives the worker RFC.
    const QString cadena =
        QStringLiteral(
            "||4.0|%1|%2|2024-03-15T10:05:00|30001000000500003416|%3|MXN|%3|N|01|PUE|"
            "50000|EKU9003173C9|ESCUELA KEMPER URGATE|601|%4|JOSE NUNEZ|CN01||")
            .arg(serie, QString::number(folio), importe, kRfcTrabajador);
    // CODIGOCANCELACION starts as an empty string, not NULL, so codigo() returns "" until a
    // cancellation writes a code.
    inserta(QStringLiteral("DATOSELECTRONICA"), {{"SERIE", serie},
                                                 {"FOLIO", folio},
                                                 {"UUID", uuid},
                                                 {"CODIGOCANCELACION", ""},
                                                 {"CADENAORIG", cadena}});
    return r;
}

void BaseCancelacion::solicitud(const QString& serie, long long folio, const QString& motivo,
                                const QString& sustituye) {
    // Deleting any earlier request for this series and folio first means a repeated call leaves
    // exactly one CANCELACION row.
    ejecuta("DELETE FROM CANCELACION WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
    inserta(QStringLiteral("CANCELACION"),
            {{"SUCURSAL", kSucursal},
             {"SERIE", serie},
             {"FOLIO", folio},
             {"PARTIDA", 1},
             {"RFCRECEPTOR", kRfcTrabajador},
             {"MOTIVO", motivo},
             {"UUID", uno("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?",
                          {serie, folio})},
             {"UUIDSUSTITUYE", sustituye},
             {"TOTAL", 1500},
             {"CODIGOCANCELACION", ""},
             {"ACUSECANCELACION", ""},
             {"QUE", "A"}});
}

// The fake service is named CANCELACION, checks incoming fields against `esperado` and answers
// with one reply of type "cancelacion".
std::unique_ptr<pruebapac::ServidorPac> BaseCancelacion::servicios(const QJsonObject& esperado) {
    return std::make_unique<pruebapac::ServidorPac>(
        QStringLiteral("CANCELACION"), esperado, QJsonArray{QJsonObject{{"tipo", "cancelacion"}}},
        pruebapac::carpetaCa());
}

void BaseCancelacion::apuntaSat(const QString& direccion) {
    ajuste(QStringLiteral("SatConsultaDireccion"), direccion);
}

// The expected SAT query carries only the expression.
QJsonObject BaseCancelacion::esperadoSat(const QString& expresion) const {
    return {{"expresion", expresion}};
}

// These values mirror what configuraAteb and the base fixture store; the espacio here equals the
// AtebEspacioCancelacion setting.
QJsonObject BaseCancelacion::esperadoAteb(const QString& uuid) const {
    return {{"soapAction", "https://cancela.ateb.pruebas/cancelaservices/CancelaCFDIs"},
            {"espacio", "https://cancela.ateb.pruebas/cancelaservices"},
            {"usuario", "EKU9003173C9"},
            {"password", "Clave'Ateb&1"},
            {"rfc", "EKU9003173C9"},
            {"uuid", uuid},
            {"certificado", satprueba::rutaCsd("EKU9003173C9.cer")},
            {"numero", "30001000000500003416"}};
}

// The total is passed through exactly as the test gives it, with no formatting.
QJsonObject BaseCancelacion::esperadoDfacture(const QString& uuid, const QString& total) const {
    return {{"espacio", "http://tempuri.org/"},
            {"usuario", "REVENDEDOR1"},
            {"password", "Secreta'1&<"},
            {"rfcEmisor", "EKU9003173C9"},
            {"rfcReceptor", kRfcTrabajador},
            {"uuid", uuid},
            {"total", total},
            {"certificado", satprueba::rutaCsd("EKU9003173C9.cer")},
            {"llave", satprueba::rutaCsd("EKU9003173C9.key")},
            {"password_llave", kPassword}};
}

// The UUID array text is compared as given, and the remaining values mirror configuraProdigia.
QJsonObject BaseCancelacion::esperadoProdigia(const QString& arreglo) const {
    return {{"espacio", "http://timbrado.ws.pade.mx"},
            {"contrato", "CONTRATO-1"},
            {"usuario", "vendedor"},
            {"passwd", "Clave&Prodigia<1"},
            {"rfcEmisor", "EKU9003173C9"},
            {"arregloUUID", arreglo},
            {"keyPass", kPassword},
            {"certificado", satprueba::rutaCsd("EKU9003173C9.cer")},
            {"llave", satprueba::rutaCsd("EKU9003173C9.key")}};
}

// The base call receives the server's root address, and the cancellation endpoint gets its own
// path on the same server. The provider is activated only after its settings are written.
void BaseCancelacion::configuraAteb(const pruebapac::ServidorPac& s) {
    pruebapac::BaseTimbrado::configuraAteb(s.direccion(QString()));
    ajuste(QStringLiteral("AtebEspacioCancelacion"),
           QStringLiteral("https://cancela.ateb.pruebas/cancelaservices"));
    ajuste(QStringLiteral("AtebDireccionCancelacion"),
           s.direccion(QStringLiteral("/CancelaCFDI.asmx")));
    activa({QStringLiteral("ATEB")});
}

void BaseCancelacion::configuraDfacture(const pruebapac::ServidorPac& s) {
    pruebapac::BaseTimbrado::configuraDfacture(s.direccion(QStringLiteral("/WSTimbradoSOAP.svc")));
    activa({QStringLiteral("DFACTURE")});
}

void BaseCancelacion::configuraProdigia(const pruebapac::ServidorPac& s) {
    using namespace stamping;
    ajuste(kAjusteProdigiaContrato, QStringLiteral("CONTRATO-1"));
    ajuste(kAjusteProdigiaUsuario, QStringLiteral("vendedor"));
    // The password goes through GuardaAjusteSecreto rather than ajuste. If saving fails, the
    // assertion returns early, so the address is never set and PRODIGIA is never activated.
    ASSERT_TRUE(GuardaAjusteSecreto(kAjusteProdigiaPassword, QStringLiteral("Clave&Prodigia<1")));
    ajuste(kAjusteProdigiaEspacio, QStringLiteral("http://timbrado.ws.pade.mx"));
    ajuste(kAjusteProdigiaDireccion, s.direccion(QStringLiteral("/servicio/Timbrado4.0")));
    activa({QStringLiteral("PRODIGIA")});
}

// Events are always processed at least once. VELSARIO_PAUSA_VENTANAS gives a length in
// milliseconds, and an unset or non-numeric value reads as 0, which means a single pass. With 200,
// the loop repeats until 200 ms have elapsed, and each pass spends up to 50 ms on events and then
// sleeps 20 ms.
void BaseCancelacion::etapa() {
    const int pausa = qEnvironmentVariableIntValue("VELSARIO_PAUSA_VENTANAS");
    QElapsedTimer reloj;
    reloj.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (pausa > 0) QThread::msleep(20);
    } while (reloj.elapsed() < pausa);
}

// A file that cannot be opened yields an empty array, so a missing file and an empty file look the
// same to callers.
QByteArray BaseCancelacion::lee(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray BaseCancelacion::recibido(const pruebapac::ServidorPac& s, const QString& nombre) {
    return lee(QDir(s.carpeta()).filePath(nombre));
}

// The file name follows "<operacion>_<n>.campos.json"; for example, ("cancelacion", 1) reads
// "cancelacion_1.campos.json". A missing file or invalid JSON gives an empty object.
QJsonObject BaseCancelacion::campos(const pruebapac::ServidorPac& s, const QString& operacion,
                                    int n) {
    return QJsonDocument::fromJson(
               recibido(s, QStringLiteral("%1_%2.campos.json").arg(operacion).arg(n)))
        .object();
}

void BaseCancelacion::copiaSolicitudes(const pruebapac::ServidorPac& s, const QString& prueba) {
    const QString carpeta = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    // Copying happens only when VELSARIO_SAMPLE_DIR is set; otherwise nothing is written.
    if (carpeta.isEmpty()) return;
    const QString destino = QDir(carpeta).filePath(QStringLiteral("cancelacion"));
    QDir().mkpath(destino);
    const QDir origen(s.carpeta());
    for (const QString& archivo : origen.entryList({QStringLiteral("*.solicitud.xml")})) {
        const QString copia = QDir(destino).filePath(prueba + QLatin1Char('_') + archivo);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        // The test-name prefix keeps files from different tests apart.
        QFile::remove(copia);
        QFile::copy(origen.filePath(archivo), copia);
    }
}

// COALESCE turns NULL into "<null>", so a NULL code can be told apart from the empty string that
// timbrado() stores.
QString BaseCancelacion::codigo(const QString& serie, long long folio) {
    return uno(
        "SELECT COALESCE(CODIGOCANCELACION, '<null>') FROM DATOSELECTRONICA WHERE SERIE = ? AND "
        "FOLIO = ?",
        {serie, folio});
}

// Uses the same "<null>" marker as codigo(), applied to the stored acknowledgement.
QString BaseCancelacion::acuseGuardado(const QString& serie, long long folio) {
    return uno(
        "SELECT COALESCE(ACUSECANCELACION, '<null>') FROM DATOSELECTRONICA WHERE SERIE = ? AND "
        "FOLIO = ?",
        {serie, folio});
}

// Unlike the two helpers above, this reads NOMINAS, not DATOSELECTRONICA, and does not replace
// NULL.
QString BaseCancelacion::cancelada(const QString& serie, long long folio) {
    return uno("SELECT CANCELADA FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
}

}  // namespace pruebacancelacion
