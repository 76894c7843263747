/*
 * Test support for the mail tests. ServidorSmtp runs the SMTP_PRUEBA script under python3 as a
 * child process, which writes each received message as numbered files in its own temporary folder;
 * recibidos() reads them back through the same script. ServidorMudo is a loopback socket that
 * never answers, and certificados() makes the TLS certificates once per process with openssl.
 * BaseCorreo::SetUp must run first, because it sets the secrets key file and the extra CA.
 * reciboTimbrado then builds a stamped receipt with its XML and PDF, and configuraCorreo and the
 * stamp-breaking helpers work on that receipt's rows and files.
 */
#include "CorreoPrueba.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include "payroll/GeneraArchivoXML40.h"
#include "payroll/GeneraXMLTimbrado40.h"
#include "payroll/NombreBaseDocumento.h"
#include "payroll/SatTools.h"
#include "platform/PkiCertificate.h"
#include "platform/PkiKey.h"
#include "platform/PkiSign.h"
#include "platform/Secrets.h"
#include "platform/TlsTrust.h"
#include "printing/ImprimeReciboNomina.h"
#include "schema/BaseSchema.h"
#include "seal/GeneraCadenaOriginal40.h"
#include "seal/GeneraSello.h"
#include "shell/Session.h"
#include "support/PuertoCerrado.h"
#include "support/QuienDonde.h"

namespace correoprueba {

namespace {

// Output and errors are merged and the process gets 60 s. A timeout or nonzero exit adds a gtest
// failure with the output, and returns false so the caller's ASSERT stops.
bool openssl(const QStringList& argumentos) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << argumentos.join(' ').toStdString() << ": "
                      << p.readAll().toStdString();
        return false;
    }
    return true;
}

// A CA and a certificate it signs for 127.0.0.1 and localhost.
void emite(const QDir& d, const QString& nombre, QString* ca, QString* cert, QString* llave) {
    *ca = d.filePath(nombre + "-ca.pem");
    *cert = d.filePath(nombre + ".pem");
    *llave = d.filePath(nombre + ".key");
    // Working files beside the outputs: the CA key, the signing request and the extension file.
    const QString caLlave = d.filePath(nombre + "-ca.key"), solicitud = d.filePath(nombre + ".csr"),
                  extension = d.filePath(nombre + ".ext");
    QFile ext(extension);
    ASSERT_TRUE(ext.open(QIODevice::WriteOnly));
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    ext.close();
    // A self-signed CA with a P-256 key, left unencrypted by -nodes and valid for 3 days.
    ASSERT_TRUE(openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", caLlave, "-out", *ca,
                         "-days", "3", "-subj", "/CN=CA de pruebas " + nombre}));
    // The server's own unencrypted P-256 key and its signing request.
    ASSERT_TRUE(
        openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                 "-keyout", *llave, "-out", solicitud, "-subj", "/CN=localhost"}));
    // The CA signs the request with the extension file; -CAcreateserial writes the serial file it
    // needs beside the CA.
    ASSERT_TRUE(openssl({"x509", "-req", "-in", solicitud, "-CA", *ca, "-CAkey", caLlave,
                         "-CAcreateserial", "-out", *cert, "-days", "3", "-extfile", extension}));
}

// Parameterized test names contain '/', which is replaced so the name can be a file name; "prueba"
// is used outside any test.
QString nombrePrueba() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromUtf8(info ? info->name() : "prueba").replace('/', '_');
}

}  // namespace

// The folder and both certificate sets are made on the first call and kept until the process ends.
// The "ajeno" certificate is signed by a second CA whose file is discarded, so only the "propio"
// CA is ever trusted.
const Certificados& certificados() {
    static QTemporaryDir dir;
    static Certificados c = [] {
        Certificados r;
        QString ajenoCa;
        emite(QDir(dir.path()), QStringLiteral("propio"), &r.ca, &r.cert, &r.llave);
        emite(QDir(dir.path()), QStringLiteral("ajeno"), &ajenoCa, &r.ajenoCert, &r.ajenaLlave);
        return r;
    }();
    return c;
}

// The script gets "servir", its folder and the mode word.
ServidorSmtp::ServidorSmtp(const Opciones& o) {
    QStringList argumentos{QStringLiteral(SMTP_PRUEBA), "servir", dir_.path(),
                           o.modo == Modo::Plano      ? "plano"
                           : o.modo == Modo::StartTls ? "starttls"
                                                      : "tls"};
    // Certificate and key are passed only in the TLS modes, choosing the "ajeno" pair when
    // certificadoAjeno is set.
    if (o.modo != Modo::Plano) {
        const auto& c = certificados();
        argumentos << "--cert" << (o.certificadoAjeno ? c.ajenoCert : c.cert) << "--key"
                   << (o.certificadoAjeno ? c.ajenaLlave : c.llave);
    }
    // The password is passed only together with a user.
    if (!o.usuario.isEmpty()) argumentos << "--usuario" << o.usuario << "--password" << o.password;
    if (!o.rechaza.isEmpty()) argumentos << "--rechaza" << o.rechaza;
    if (!o.sinRelay.isEmpty()) argumentos << "--sin-relay" << o.sinRelay;
    if (!o.trasPunto.isEmpty()) argumentos << "--tras-punto" << o.trasPunto;
    if (o.callaTrasRcpt)
        argumentos << "--tras-rcpt"
                   << "callar";
    // The server's own log stays beside its messages.
    proceso_.setStandardErrorFile(QDir(dir_.path()).filePath("servidor.log"));
    proceso_.start(QStringLiteral("/usr/bin/python3"), argumentos);
    // Waits for the first line on stdout. On failure the log is reported and puerto_ keeps its
    // initial value.
    if (!proceso_.waitForStarted(10000) || !proceso_.waitForReadyRead(20000)) {
        QFile log(QDir(dir_.path()).filePath("servidor.log"));
        log.open(QIODevice::ReadOnly);
        ADD_FAILURE() << "el servidor SMTP de prueba no arrancó: " << log.readAll().toStdString();
        return;
    }
    // The first line must read "PUERTO n": "PUERTO 40123" gives 40123 from mid(7).
    const QByteArray linea = proceso_.readLine().trimmed();
    if (linea.startsWith("PUERTO ")) puerto_ = linea.mid(7).toInt();
    EXPECT_GT(puerto_, 0) << linea.toStdString();
}

// Closing stdin asks the server to finish; it is killed after 10 s if it has not.
ServidorSmtp::~ServidorSmtp() {
    proceso_.closeWriteChannel();
    if (!proceso_.waitForFinished(10000)) {
        proceso_.kill();
        proceso_.waitForFinished(5000);
    }
}

// conexiones.log has one line per connection; a missing file counts as 0.
int ServidorSmtp::conexiones() const {
    QFile f(QDir(dir_.path()).filePath("conexiones.log"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

// One login per line of auth.log, with empty lines skipped.
QStringList ServidorSmtp::auth() const {
    QFile f(QDir(dir_.path()).filePath("auth.log"));
    return f.open(QIODevice::ReadOnly)
               ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
               : QStringList();
}

// Messages are read as 1.eml, 2.eml and so on, stopping at the first missing number. Each comes
// with an envelope in n.json and a parse from the script's "leer". With copia set and
// VELSARIO_SAMPLE_DIR given, each is copied under "correo" as testname_counter.eml.
std::vector<ServidorSmtp::Recibido> ServidorSmtp::recibidos(bool copia) const {
    std::vector<Recibido> todos;
    const QDir d(dir_.path());
    const QString muestras = qEnvironmentVariable("VELSARIO_SAMPLE_DIR");
    // Static, so copy names keep counting across calls and servers within one process.
    static int copias = 0;
    for (int n = 1; QFile::exists(d.filePath(QStringLiteral("%1.eml").arg(n))); ++n) {
        Recibido r;
        const QString eml = d.filePath(QStringLiteral("%1.eml").arg(n));
        QFile crudo(eml), sobre(d.filePath(QStringLiteral("%1.json").arg(n)));
        EXPECT_TRUE(crudo.open(QIODevice::ReadOnly) && sobre.open(QIODevice::ReadOnly));
        r.crudo = crudo.readAll();
        r.sobre = QJsonDocument::fromJson(sobre.readAll()).object();
        QProcess lector;
        lector.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SMTP_PRUEBA), "leer", eml});
        EXPECT_TRUE(lector.waitForFinished(30000));
        r.leido = QJsonDocument::fromJson(lector.readAllStandardOutput()).object();
        EXPECT_FALSE(r.leido.isEmpty()) << lector.readAllStandardError().toStdString();
        if (copia && !muestras.isEmpty()) {
            const QString carpeta = QDir(muestras).filePath(QStringLiteral("correo"));
            QDir().mkpath(carpeta);
            const QString destino = QDir(carpeta).filePath(
                QStringLiteral("%1_%2.eml").arg(nombrePrueba()).arg(++copias));
            QFile::remove(destino);
            QFile::copy(eml, destino);
        }
        todos.push_back(std::move(r));
    }
    return todos;
}

// The bytes go to a temporary file for the script's "uudecodificar"; the JSON it prints is
// returned, empty if it printed none.
QJsonObject ServidorSmtp::uudecodifica(const QByteArray& crudo) {
    QTemporaryDir dir;
    const QString eml = QDir(dir.path()).filePath(QStringLiteral("mensaje.eml"));
    QFile f(eml);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(crudo);
    f.close();
    QProcess lector;
    lector.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(SMTP_PRUEBA), "uudecodificar", eml});
    EXPECT_TRUE(lector.waitForFinished(30000));
    const QJsonObject leido = QJsonDocument::fromJson(lector.readAllStandardOutput()).object();
    EXPECT_FALSE(leido.isEmpty()) << lector.readAllStandardError().toStdString();
    return leido;
}

// Binds loopback port 0 so the system picks a free port, then getsockname reads back which one.
ServidorMudo::ServidorMudo() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof a;
    // Listening without ever accepting: the system completes the connection, nobody answers.
    const bool ok = ::bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                    ::listen(socket_, 8) == 0 &&
                    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &largo) == 0;
    EXPECT_TRUE(ok);
    // sin_port is in network byte order.
    puerto_ = ntohs(a.sin_port);
}

ServidorMudo::~ServidorMudo() {
    if (socket_ >= 0) ::close(socket_);
}

int puertoCerrado() { return pruebas::puertoCerrado(); }

// Each lambda holds the shared record, so it stays alive as long as either the connections or the
// caller keep it. status collects status lines, orden keeps every event in arrival order, and
// error and numero keep only the last error.
std::shared_ptr<Eventos> escucha(clsCDOmail& correo) {
    auto e = std::make_shared<Eventos>();
    QObject::connect(&correo, &clsCDOmail::Status, [e](const QString& l) {
        e->status << l;
        e->orden << QStringLiteral("Status: ") + l;
    });
    QObject::connect(&correo, &clsCDOmail::Error, [e](const QString& d, const QVariant& n) {
        ++e->errores;
        e->error = d;
        e->numero = n;
        e->orden << QStringLiteral("Error: ") + d + QStringLiteral(" | ") + n.toString();
    });
    QObject::connect(&correo, &clsCDOmail::EnvioCompleto, [e] {
        ++e->completos;
        e->orden << QStringLiteral("EnvioCompleto");
    });
    return e;
}

// The key file must be set before configuraCorreo encrypts a password. The extra CA lets the mail
// client trust the test server's certificate. The session connection is opened on the test's data
// folder.
void BaseCorreo::SetUp() {
    BaseNomina::SetUp();
    claves = dir.filePath(QStringLiteral("claves/secretos.key"));
    platform::secrets::setKeyFile(claves);
    platform::tls::setExtraCaFile(certificados().ca);
    auto& sesion = shell::session().cnBaseDatos;
    sesion.setDataFolder(datos);
    ASSERT_TRUE(sesion.open(schema::kMasterDatabase)) << sesion.lastError().toStdString();
}

// Undone in reverse order; an empty path clears the key file.
void BaseCorreo::TearDown() {
    shell::session().cnBaseDatos.close();
    platform::secrets::setKeyFile({});
    BaseNomina::TearDown();
}

// Builds one stamped receipt end to end. It fills the receipt, saves it, then builds the original
// chain, seal and XML, makes a stamp signed with the test CSD, stores it, and regenerates the
// stamped XML and the PDF. It returns the common path without extension.
QString BaseCorreo::reciboTimbrado(const QString& serie, long long folio, const QString& nombre,
                                   const QString& correo, long long folioAnterior,
                                   const QString& rfc) {
    // uno returns text, so a missing series reads as "0" and is registered once.
    if (uno("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?", {serie}) == "0") registraSerie(serie);
    auto r = nominaprueba::reciboMinimo(serie, folio);
    if (!rfc.isEmpty()) nominaprueba::pon(r.nomina, "RFC", rfc);
    nominaprueba::pon(r.nomina, "NOMBRE", nombre);
    nominaprueba::pon(r.nomina, "CORREO", correo);
    nominaprueba::pon(r.nomina, "FOLIOANTERIOR", folioAnterior);
    nominaprueba::pon(r.nomina, "VERSIONCFDI", "4.0");
    // A wage earner states the employment subsidy even when none is paid.
    nominaprueba::pon(r.nomina, "CLABE", "002180700123456788");
    r.detalles.push_back({"DETNOMINAPERCEPCIONESOTROSPAGOS",
                          {{"PARTIDA", 1},
                           {"TIPOOTROPAGO", "002"},
                           {"CLAVE", "002"},
                           {"CONCEPTO", "Subsidio para el empleo"},
                           {"IMPORTE", "0"}}});
    r.detalles.push_back(
        {"DETNOMINASUBSIDIOALEMPLEO",
         {{"PARTIDA", 1}, {"PARTIDAPADRE", 1}, {"TIPOOTROPAGO", "002"}, {"SUBSIDIOCAUSADO", "0"}}});
    guarda(r);
    // EXPECT rather than ASSERT, so a failed step still lets the rest run and report.
    EXPECT_TRUE(seal::GeneraCadenaOriginal40(db, serie, folio, test::kAutoria).ok);
    EXPECT_TRUE(seal::GeneraSello(db, datos, serie, folio).ok);
    EXPECT_TRUE(payroll::GeneraArchivoXML40(db, datos, serie, folio).ok);

    // The stamp a PAC returns, sealed with the SAT's test key.
    namespace pki = platform::pki;
    const auto certificado = pki::readCertificateFile(satprueba::rutaCsd("AAA010101AAA.cer"));
    const auto llave =
        pki::readPrivateKeyFile(satprueba::rutaCsd("AAA010101AAA.key"), nominaprueba::kPassword);
    EXPECT_TRUE(certificado && llave);
    // A fresh uppercase UUID on each call, so no two receipts share one.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString fecha = QStringLiteral("2024-03-15T10:06:00");
    const QString selloCfd =
        uno("SELECT SELLO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
    // The chain holds the same values as the stamp's attributes, and SelloSAT is its seal with the
    // test key.
    const QString cadena = QStringLiteral("||1.1|%1|%2|AAA010101AAA|%3|%4||")
                               .arg(uuid, fecha, selloCfd, certificado->number);
    const QString timbre =
        QStringLiteral(
            "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
            "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/"
            "TimbreFiscalDigitalv11.xsd\" "
            "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"%2\" RfcProvCertif=\"AAA010101AAA\" "
            "SelloCFD=\"%3\" NoCertificadoSAT=\"%4\" SelloSAT=\"%5\"/>")
            .arg(uuid, fecha, selloCfd, certificado->number, pki::sealUtf8(*llave, cadena));
    ejecuta("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?",
            {uuid, timbre, serie, folio});
    // Regenerated after the UPDATE so the written XML contains the stored stamp.
    EXPECT_TRUE(payroll::GeneraXMLTimbrado40(db, datos, serie, folio).ok);

    const QString xml = rutaXml(r);
    const QString base = xml.left(xml.size() - 4);
    // Its printed receipt, written beside the XML as generation writes it.
    ejecuta(
        "INSERT INTO SUCURSALES (SUCURSAL, CIUDAD, ESTADO, REGIMEN) SELECT ?, 'TOLUCA', 'MEXICO', "
        "'601' "
        "WHERE NOT EXISTS (SELECT 1 FROM SUCURSALES WHERE SUCURSAL = ?)",
        {nominaprueba::kSucursal, nominaprueba::kSucursal});
    const auto impreso =
        printing::ImprimeReciboNomina(db, false, "4.0", serie, folio, false, false, {});
    EXPECT_TRUE(impreso.ok) << impreso.error.toStdString();
    EXPECT_EQ(impreso.pdf, base + QStringLiteral(".pdf"));
    return base;
}

// Widening comes first so the encrypted password fits. The port is stored as text, and the
// password is encrypted with the key file set in SetUp.
void BaseCorreo::configuraCorreo(const QString& servidor, int puerto, bool ssl, bool autenticacion,
                                 const QString& usuario, const QString& password) {
    // The company's save widens the column before its first encrypted password, as here.
    ASSERT_TRUE(db.alterColumnType("VARSIS", "PASSWORDCORREO", "varchar(200)"))
        << db.lastError().toStdString();
    ejecuta(
        "UPDATE VARSIS SET DOMINIO = ?, REMITENTE = ?, PUERTOCORREO = ?, SSL = ?, "
        "REQUIEREAUTENTICACION = ?, USUARIOCORREO = ?, PASSWORDCORREO = ?",
        {servidor, kRemitente, QString::number(puerto), ssl, autenticacion, usuario,
         platform::secrets::encrypt(password)});
}

// A NULL FACELEC reads as the text "NULL", not as an empty string.
QString BaseCorreo::facelec(const QString& serie, long long folio) {
    return uno(
        "SELECT COALESCE(CAST(FACELEC AS TEXT), 'NULL') FROM DATOSELECTRONICA WHERE SERIE = ? AND "
        "FOLIO = ?",
        {serie, folio});
}

// Leaves the XML without the stored stamp in one of four ways: regenerated unstamped, deleted, cut
// to its first half, or with the stored UUID replaced by a fixed other one.
void BaseCorreo::quitaTimbre(const QString& serie, long long folio, XmlSinTimbre como) {
    QString error;
    const auto base = payroll::NombreBaseDocumento(db, serie, folio, &error);
    ASSERT_TRUE(base) << error.toStdString();
    const QString ruta = payroll::RutaDocumento(salida, *base, QStringLiteral(".xml"));
    switch (como) {
        case XmlSinTimbre::Reescrito:
            ASSERT_TRUE(payroll::GeneraArchivoXML40(db, datos, serie, folio).ok);
            break;
        case XmlSinTimbre::Borrado:
            ASSERT_TRUE(QFile::remove(ruta));
            break;
        case XmlSinTimbre::Cortado: {
            const QByteArray entero = lee(ruta);
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // A 1000-byte file keeps its first 500 bytes.
            f.write(entero.left(entero.size() / 2));
            break;
        }
        case XmlSinTimbre::Ajeno: {
            QByteArray texto = lee(ruta);
            const QString propio = uuidGuardado(serie, folio);
            texto.replace(propio.toUtf8(),
                          QByteArrayLiteral("11111111-2222-4333-8444-555555555555"));
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(texto);
            break;
        }
    }
    // If the file still exists, its stamp UUID must differ from the stored one; uuidDelTimbre
    // gives an empty result for no stamp or several.
    if (QFile::exists(ruta)) {
        ASSERT_NE(uuidDelTimbre(lee(ruta)), uuidGuardado(serie, folio));
    }
}

// Only the UUID inside TIMBRADO is replaced; the UUID column keeps its value, so the two disagree
// afterwards.
void BaseCorreo::danaTimbreGuardado(const QString& serie, long long folio) {
    // Replaced here, not in SQL: the server's case-blind text refuses substring searches.
    const QString timbre =
        uno("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
    const QString uuid = uuidGuardado(serie, folio);
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_TRUE(timbre.contains(uuid));
    ejecuta("UPDATE DATOSELECTRONICA SET TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?",
            {QString(timbre).replace(uuid, QStringLiteral("11111111-2222-4333-8444-555555555555")),
             serie, folio});
}

QString BaseCorreo::uuidGuardado(const QString& serie, long long folio) {
    return uno("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?", {serie, folio});
}

QString BaseCorreo::uuidDelTimbre(const QByteArray& xml) {
    // Matches every TimbreFiscalDigital start tag, then takes its UUID attribute. The leading
    // whitespace keeps any attribute whose name merely ends in UUID from matching.
    static const QRegularExpression timbre(QStringLiteral("<tfd:TimbreFiscalDigital\\b[^>]*>"));
    static const QRegularExpression uuid(QStringLiteral("\\sUUID=\"([^\"]*)\""));
    const QString texto = QString::fromUtf8(xml);
    auto hallados = timbre.globalMatch(texto);
    QStringList uuids;
    while (hallados.hasNext()) uuids << uuid.match(hallados.next().captured(0)).captured(1);
    // Exactly one stamp gives its UUID; zero stamps or two give an empty string.
    return uuids.size() == 1 ? uuids.front() : QString();
}

// The first attachment whose name ends in .xml, ignoring case, decoded from base64; when there is
// none, the test fails and an empty array is returned.
QByteArray BaseCorreo::adjuntoXml(const ServidorSmtp::Recibido& recibido) {
    for (const auto& a : recibido.leido["adjuntos"].toArray()) {
        const QJsonObject adjunto = a.toObject();
        if (adjunto["nombre"].toString().endsWith(".xml", Qt::CaseInsensitive))
            return QByteArray::fromBase64(adjunto["datos"].toString().toLatin1());
    }
    ADD_FAILURE() << "el correo no lleva XML";
    return {};
}

// An open failure is recorded with the path, and an empty array is returned.
QByteArray BaseCorreo::lee(const QString& ruta) {
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
    return f.readAll();
}

}  // namespace correoprueba
