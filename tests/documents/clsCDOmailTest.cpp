// The sender against a real SMTP server: what arrives for each kind of connection, the progress
// it reports, and each failure with its text, before anything is sent where it must be.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "CorreoPrueba.h"
#include "payroll/SatTools.h"
#include "platform/Mail.h"
#include "platform/Secrets.h"
#include "platform/TlsTrust.h"

namespace {

using namespace correoprueba;
using Modo = ServidorSmtp::Modo;

// Account name and password the server checks when access is on. The password has a blank, a '#'
// and an 'Ñ', so storing it encrypted and logging in with it must keep every character.
const QString kUsuario = QStringLiteral("nomina@escuela.mx");
const QString kPassword = QStringLiteral("Clave-Ñ 7#q");
// The accented subject and body check the text's encoding end to end.
const QString kAsunto = QStringLiteral("Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez");
const QString kCuerpo = QStringLiteral("Estimado trabajador:\nAdjuntamos su recibo de nómina.\n");

// The message as Python read it carries what was sent, the PDF then the XML, byte for byte.
void revisaRecibido(const ServidorSmtp::Recibido& r, const QStringList& para, const QString& asunto,
                    const QString& cuerpo, const QStringList& adjuntos) {
    // The envelope sender is the account's address, while the From header must read kRemitente.
    EXPECT_EQ(r.sobre["mail_from"].toString(), QStringLiteral("nomina@escuela.mx"));
    QStringList rcpt;
    for (const auto v : r.sobre["rcpt_tos"].toArray()) rcpt << v.toString();
    QStringList envelope;
    for (const QString& a : para) envelope << platform::mail::addressOf(a);
    EXPECT_EQ(rcpt, envelope);
    EXPECT_EQ(r.leido["from"].toString(), kRemitente);
    QStringList to;
    for (const auto v : r.leido["to"].toArray()) to << v.toString();
    EXPECT_EQ(to, para);
    EXPECT_EQ(r.leido["subject"].toString(), asunto);
    EXPECT_EQ(r.leido["cuerpo"].toString(), cuerpo);
    // Message-ID and Date must both be present in what the server received.
    EXPECT_FALSE(r.leido["message_id"].toString().isEmpty());
    EXPECT_NE(r.leido["date"].toString(), QStringLiteral("None"));
    // The list of defects found while reading the message must be empty.
    EXPECT_TRUE(r.leido["defectos"].toArray().isEmpty());
    const QJsonArray recibidos = r.leido["adjuntos"].toArray();
    // Attachments arrive in the order given, the PDF first.
    ASSERT_EQ(recibidos.size(), adjuntos.size());
    for (int i = 0; i < adjuntos.size(); ++i) {
        const QJsonObject a = recibidos[i].toObject();
        EXPECT_EQ(a["nombre"].toString(), QFileInfo(adjuntos[i]).fileName());
        // The expected content type follows the extension: application/pdf for .pdf,
        // application/xml for anything else.
        EXPECT_EQ(a["tipo"].toString(), adjuntos[i].endsWith(".pdf")
                                            ? QStringLiteral("application/pdf")
                                            : QStringLiteral("application/xml"));
        QFile f(adjuntos[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray::fromBase64(a["datos"].toString().toLatin1()), f.readAll())
            << adjuntos[i].toStdString();
    }
}

// ssl is the box the clerk ticks and modo is what the server offers. They differ in
// AccesoSinSslUsaStartTls, where log-in alone still leads to STARTTLS.
struct Caso {
    const char* nombre;
    Modo modo;
    bool ssl, acceso;
    const char* para;
    bool nombreConEnie;  // the files carry an RFC with Ñ
    const char* asunto;  // as handed to the sender
    // The subject as the reader gets it. In the first case the CRLF inside the subject arrives as
    // a blank, so no Bcc header appears.
    const char* asuntoLeido;
};
// gtest prints each case by its name instead of its bytes.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nombre; }

class EnvioTest : public BaseCorreo, public ::testing::WithParamInterface<Caso> {};

TEST_P(EnvioTest, ServerReceivesTheMessageWithBothFilesAndTheProgressIsReportedInOrder) {
    const Caso& c = GetParam();
    // The server gets a user and password only when the case logs in; otherwise it takes mail
    // without AUTH.
    ServidorSmtp servidor(
        {c.modo, c.acceso ? kUsuario : QString(), c.acceso ? kPassword : QString()});
    // The stamped receipt's files share this base, with .pdf and .xml added.
    QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    if (c.nombreConEnie) {
        // Copies of both files go under a name whose RFC has an 'Ñ', so the attachment names carry
        // a non-ASCII letter.
        const QString otra =
            QFileInfo(base).path() + QStringLiteral("/A15_PEÑA800101AB1_2024-03-15");
        ASSERT_TRUE(QFile::copy(base + ".pdf", otra + ".pdf") &&
                    QFile::copy(base + ".xml", otra + ".xml"));
        base = otra;
    }

    clsCDOmail correo;
    correo.setServidor(QStringLiteral("127.0.0.1"));
    correo.setPuerto(QString::number(servidor.puerto()));
    correo.setDe(kRemitente);
    correo.setPara(QString::fromUtf8(c.para));
    correo.setAsunto(QString::fromUtf8(c.asunto));
    correo.setMensaje(kCuerpo);
    correo.setAdjuntoPDF(base + ".pdf");
    correo.setAdjuntoXML(base + ".xml");
    correo.setSsl(c.ssl);
    correo.setUseAuntentificacion(c.acceso);
    correo.setUSUARIO(kUsuario);
    // The password is handed over in its stored, encrypted form.
    correo.setPassword(platform::secrets::encrypt(kPassword));
    // escucha collects the sender's status, error and completion events in the order they came.
    const auto e = escucha(correo);
    // Enviar_Backup returns true when the message was sent.
    EXPECT_TRUE(correo.Enviar_Backup());

    const QString nombre = QFileInfo(base).fileName();
    // The status texts name the server and each attachment by file name, and the completion event
    // comes last. The whole list must match exactly, with nothing in between.
    EXPECT_EQ(e->orden, QStringList({"Status: Confirmando Conexión a Internet...",
                                     "Status: Conectando con SMTP Server (127.0.0.1)...",
                                     "Status: Preparando la Información a Enviar...",
                                     "Status: Adjuntando Archivo," + nombre + ".pdf...",
                                     "Status: Adjuntando Archivo," + nombre + ".xml...",
                                     "Status: Enviando Correo...", "EnvioCompleto"}));
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    // splitAddresses accepts both '; ' and ', ' between addresses, as the first and last cases
    // use.
    revisaRecibido(recibidos[0], platform::mail::splitAddresses(QString::fromUtf8(c.para)),
                   QString::fromUtf8(c.asuntoLeido), kCuerpo, {base + ".pdf", base + ".xml"});
    // The Bcc text put inside the subject must not be read as a Bcc header.
    EXPECT_FALSE(recibidos[0].leido["bcc"].toBool());
    // STARTTLS and TLS modes must both carry the message over TLS; plain mode must not.
    EXPECT_EQ(recibidos[0].sobre["tls"].toBool(), c.modo != Modo::Plano);
    // The server records the account's log-in only when the case asked for access.
    EXPECT_EQ(recibidos[0].sobre["login"].toString(), c.acceso ? kUsuario : QString());
}

INSTANTIATE_TEST_SUITE_P(
    Conexiones, EnvioTest,
    ::testing::Values(
        // A subject with a line break of its own stays one header line.
        Caso{"PlanoSinAccesoDosDirecciones", Modo::Plano, false, false,
             "ana.perez@escuela.mx; Recursos Humanos <rh@escuela.mx>", false,
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez\r\nBcc: intruso@otro.mx",
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez Bcc: intruso@otro.mx"},
        Caso{"StartTlsSinAcceso", Modo::StartTls, true, false, "ana.perez@escuela.mx", false,
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez",
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez"},
        Caso{"StartTlsConAccesoYNombresConEnie", Modo::StartTls, true, true, "ana.perez@escuela.mx",
             true, "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez",
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez"},
        // Log-in without SSL ticked still travels over STARTTLS.
        Caso{"AccesoSinSslUsaStartTls", Modo::StartTls, false, true,
             "ana.perez@escuela.mx, rh@escuela.mx", false,
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez",
             "Envío de Comprobante Fiscal Digital NOMINAS/A15 Ana Pérez"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// TLS from the first byte is what SSL on port 465 asks for; the transport is tried on a free port.
TEST_F(EnvioTest, TlsFromTheStartWithAndWithoutLogIn) {
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    // What travels is a real stamped receipt.
    const auto validacion = satprueba::valida(base + ".xml");
    ASSERT_EQ(validacion.codigo, 0) << validacion.texto.toStdString();
    const auto reglas = satprueba::reglasNomina(base + ".xml");
    EXPECT_EQ(reglas.codigo, 0) << reglas.texto.toStdString();
    for (const bool acceso : {false, true}) {
        SCOPED_TRACE(acceso ? "con acceso" : "sin acceso");
        ServidorSmtp servidor(
            {Modo::Tls, acceso ? kUsuario : QString(), acceso ? kPassword : QString()});
        // The transport is driven directly through platform::mail::send, without clsCDOmail in
        // between.
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = servidor.puerto();
        // Security::Tls starts TLS as soon as the connection opens, matching the server's Tls
        // mode.
        s.security = platform::mail::Security::Tls;
        s.login = acceso;
        s.user = kUsuario;
        s.password = kPassword;
        // The server's certificate is judged with the extra CA file that platform::tls provides.
        s.extraCaFile = platform::tls::extraCaFile();
        platform::mail::Message m;
        m.from = kRemitente;
        m.to = {QStringLiteral("ana.perez@escuela.mx")};
        m.subject = kAsunto;
        m.body = kCuerpo;
        m.attachments.push_back(
            {QFileInfo(base + ".pdf").fileName(), "application/pdf", lee(base + ".pdf")});
        m.attachments.push_back(
            {QFileInfo(base + ".xml").fileName(), "application/xml", lee(base + ".xml")});
        // send returns a result whose ok() reports success and whose message explains a failure.
        const auto r = platform::mail::send(s, m);
        ASSERT_TRUE(r.ok()) << r.message.toStdString();
        const auto recibidos = servidor.recibidos();
        ASSERT_EQ(recibidos.size(), 1u);
        revisaRecibido(recibidos[0], m.to, kAsunto, kCuerpo, {base + ".pdf", base + ".xml"});
        EXPECT_EQ(recibidos[0].sobre["login"].toString(), acceso ? kUsuario : QString());
    }
}

TEST_F(EnvioTest, WithoutAttachmentsOnlyTheTextGoes) {
    ServidorSmtp servidor(Modo::Plano);
    clsCDOmail correo;
    correo.setServidor(QStringLiteral("127.0.0.1"));
    correo.setPuerto(QString::number(servidor.puerto()));
    correo.setDe(kRemitente);
    correo.setPara(QStringLiteral("ana.perez@escuela.mx"));
    correo.setAsunto(kAsunto);
    // A single blank is the body, and revisaRecibido checks that it arrives as that blank.
    correo.setMensaje(QStringLiteral(" "));
    const auto e = escucha(correo);
    EXPECT_TRUE(correo.Enviar_Backup());
    // With no files set, no attachment status is reported and the message arrives with no
    // attachments.
    EXPECT_FALSE(e->status.join('|').contains("Adjuntando"));
    const auto recibidos = servidor.recibidos();
    ASSERT_EQ(recibidos.size(), 1u);
    revisaRecibido(recibidos[0], {"ana.perez@escuela.mx"}, kAsunto, " ", {});
}

struct CasoError {
    const char* nombre;
    Modo modo;
    // certificadoAjeno makes the server present a certificate the client must not trust.
    bool servidorConAcceso, certificadoAjeno;
    bool ssl, acceso;
    const char* puerto;  // "" the server's, "cerrado" one where nothing listens, else as written
    const char* para;
    const char* password;  // "" the right one, "ilegible" a stored value that does not decrypt
    bool sinPdf;
    const char* error;  // the start of the text
    // The error number as the listener receives it, compared as text.
    const char* numero;
    bool sinConexion;  // the server must not have seen a connection
};
void PrintTo(const CasoError& c, std::ostream* os) { *os << c.nombre; }

class ErrorEnvioTest : public BaseCorreo, public ::testing::WithParamInterface<CasoError> {};

TEST_P(ErrorEnvioTest, OneErrorAndNothingReceived) {
    const CasoError& c = GetParam();
    ServidorSmtp servidor({c.modo, c.servidorConAcceso ? kUsuario : QString(),
                           c.servidorConAcceso ? kPassword : QString(), c.certificadoAjeno});
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    const QString puerto = QString::fromUtf8(c.puerto);
    clsCDOmail correo;
    correo.setServidor(QStringLiteral("127.0.0.1"));
    // An empty value uses the server's port and 'cerrado' a port where nothing listens. Anything
    // else is passed as written: '25a' and ' ' are both refused as no port, and neither is read as
    // 25.
    correo.setPuerto(puerto.isEmpty()      ? QString::number(servidor.puerto())
                     : puerto == "cerrado" ? QString::number(puertoCerrado())
                                           : puerto);
    correo.setDe(kRemitente);
    correo.setPara(QString::fromUtf8(c.para));
    correo.setAsunto(kAsunto);
    correo.setMensaje(kCuerpo);
    // '-falta' names a file that is never written, so the PDF check must fail before anything is
    // attached.
    correo.setAdjuntoPDF(c.sinPdf ? base + "-falta.pdf" : base + ".pdf");
    correo.setAdjuntoXML(base + ".xml");
    correo.setSsl(c.ssl);
    correo.setUseAuntentificacion(c.acceso);
    correo.setUSUARIO(kUsuario);
    const QString password = QString::fromUtf8(c.password);
    // 'ilegible' hands in a stored value that does not decrypt. An empty value stores the right
    // password, and any other text is stored as given, such as 'otra' for a wrong password.
    correo.setPassword(password == "ilegible"
                           ? QStringLiteral("enc:v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")
                           : platform::secrets::encrypt(password.isEmpty() ? kPassword : password));
    const auto e = escucha(correo);

    // Each failure gives exactly one error event, no completion, an error text starting with the
    // case's words and a last status that begins with 'Error: '.
    EXPECT_FALSE(correo.Enviar_Backup());
    EXPECT_EQ(e->errores, 1);
    EXPECT_EQ(e->completos, 0);
    EXPECT_TRUE(e->error.startsWith(QString::fromUtf8(c.error))) << e->error.toStdString();
    EXPECT_EQ(e->numero.toString(), QString::fromUtf8(c.numero));
    EXPECT_TRUE(e->orden.last().startsWith("Error: "));
    EXPECT_TRUE(servidor.recibidos().empty());
    // Cases refused before connecting, such as a bad port, a missing PDF, a bad address or an
    // unreadable password, must leave the server without a single connection.
    if (c.sinConexion) {
        EXPECT_EQ(servidor.conexiones(), 0);
    }
    // The password is never offered where it could be read in the clear or by the wrong server.
    if (c.modo == Modo::Plano || c.certificadoAjeno) {
        EXPECT_TRUE(servidor.auth().isEmpty()) << servidor.auth().join('\n').toStdString();
    }
    if (c.sinPdf) {
        // Named, with how the receipt's PDF is written again at that name.
        EXPECT_TRUE(e->error.startsWith(
            "No se ha encontrado el archivo en la siguiente ruta: " + base + "-falta.pdf\n"))
            << e->error.toStdString();
        // The error also says how to write the receipt's PDF again at that same path.
        EXPECT_TRUE(e->error.contains("escriba en Archivo " + base + "-falta.pdf"))
            << e->error.toStdString();
        // The failure comes before any attachment status is reported.
        EXPECT_FALSE(e->status.join('|').contains("Adjuntando Archivo,"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fallas, ErrorEnvioTest,
    ::testing::Values(
        CasoError{"PuertoConLetras", Modo::Plano, false, false, false, false, "25a",
                  "ana@escuela.mx", "", false, "No se ha indicado el puerto del servidor", "0",
                  true},
        CasoError{"PuertoVacio", Modo::Plano, false, false, false, false, " ", "ana@escuela.mx", "",
                  false, "No se ha indicado el puerto del servidor", "0", true},
        CasoError{
            "FaltaElPdf", Modo::Plano, false, false, false, false, "", "ana@escuela.mx", "", true,
            "No se ha encontrado el archivo en la siguiente ruta: ", "Adjuntando Archivos", true},
        CasoError{"ConexionRechazada", Modo::Plano, false, false, false, false, "cerrado",
                  "ana@escuela.mx", "", false,
                  "Posible error : nombre del Servidor incorrecto o número de puerto incorrecto",
                  "-2147220973", false},
        CasoError{"PasswordIncorrecto", Modo::StartTls, true, false, true, true, "",
                  "ana@escuela.mx", "otra", false,
                  "Posible error : error en la el nombre de usuario, o en el password ",
                  "-2147220975", false},
        CasoError{"CertificadoNoConfiable", Modo::StartTls, true, true, true, true, "",
                  "ana@escuela.mx", "", false, "SSL peer certificate or SSH remote key was not OK",
                  "60", false},
        CasoError{"AccesoSinSslYServidorSinStartTls", Modo::Plano, true, false, false, true, "",
                  "ana@escuela.mx", "", false,
                  "El servidor de correo no ofrece conexión segura; marque SSL o use otro puerto.",
                  "64", false},
        CasoError{"DireccionConSaltoDeLinea", Modo::Plano, false, false, false, false, "",
                  "ana@escuela.mx\r\nRCPT TO:<intruso@otro.mx>", "", false,
                  "La dirección de correo", "0", true},
        CasoError{"DireccionSinArroba", Modo::Plano, false, false, false, false, "",
                  "ana.escuela.mx", "", false,
                  "La dirección de correo \"ana.escuela.mx\" no es válida.", "0", true},
        CasoError{"PasswordGuardadoIlegible", Modo::StartTls, true, false, true, true, "",
                  "ana@escuela.mx", "ilegible", false,
                  "La contraseña del correo guardada no se puede leer", "0", true}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A stored mail password that does not open: the words say why, by the cause. With the folder's
// key out of this session's reach they name its file and send the clerk to whoever keeps the
// folder, never to type the password again (that would be refused too); sealed under another
// folder's key or another user's own, typing it again is the advice. Nothing reaches the server.
TEST_F(BaseCorreo, AMailPasswordThatDoesNotOpenSaysWhyByItsCause) {
    namespace secrets = platform::secrets;
    // Three data folders: one whose key can be adopted, one with a folder standing where its key
    // file would be, and one whose key file is cut short.
    const QString carpetaClave = dir.filePath(QStringLiteral("carpeta-clave"));
    const QString sinClave = dir.filePath(QStringLiteral("carpeta-sin-clave"));
    ASSERT_TRUE(QDir().mkpath(carpetaClave) && QDir().mkpath(sinClave));
    ASSERT_TRUE(QDir().mkdir(secrets::folderKeyFile(sinClave)));  // no key for anyone
    // A key file left short (a first sign-in cut inside its write).
    const QString claveCorta = dir.filePath(QStringLiteral("carpeta-clave-corta"));
    ASSERT_TRUE(QDir().mkpath(claveCorta));
    {
        QFile corta(secrets::folderKeyFile(claveCorta));
        ASSERT_TRUE(corta.open(QIODevice::WriteOnly));
        // Ten bytes, so the key file exists but is incomplete.
        ASSERT_EQ(corta.write(QByteArray(10, 'k')), 10);
    }
    // An empty file in the keyed folder, passed as the reference to the adoptFolderKey calls.
    const QString referencia = QDir(carpetaClave).filePath(QStringLiteral("base"));
    {
        QFile base(referencia);
        ASSERT_TRUE(base.open(QIODevice::WriteOnly));
    }
    // The four causes whose error texts must differ.
    enum class Causa {
        ClaveCarpetaIlegible,
        ClaveCarpetaCorta,
        ClaveDeOtraCarpeta,
        ClaveDeOtroUsuario
    };
    const struct {
        const char* nombre;
        Causa causa;
        QStringList dice, noDice;
    } casos[] = {
        {"folder key unreadable",
         Causa::ClaveCarpetaIlegible,
         {"no puede leer la clave de las contraseñas de la carpeta de datos",
          secrets::folderKeyFile(sinClave), "pida a quien administra la carpeta de datos"},
         {"vuelva a capturarla"}},
        {"folder key left short",
         Causa::ClaveCarpetaCorta,
         {"el archivo de la clave de las contraseñas de la carpeta de datos está incompleto",
          secrets::folderKeyFile(claveCorta), "quite ese archivo"},
         {"no puede leer la clave", "vuelva a capturarla", "acceso"}},
        {"another folder's key",
         Causa::ClaveDeOtraCarpeta,
         {"vuelva a capturarla en \"Datos de Contribuyente\"", "otra carpeta de datos"},
         {}},
        {"another user's own key",
         Causa::ClaveDeOtroUsuario,
         {"vuelva a capturarla en \"Datos de Contribuyente\"", "otro usuario del sistema"},
         {}},
    };
    // A server that accepts the right account over STARTTLS; no case may reach its AUTH.
    ServidorSmtp servidor({Modo::StartTls, kUsuario, kPassword});
    const QString base = reciboTimbrado("A", 15, "Ana Pérez", "ana.perez@escuela.mx", 15);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Shared keys from the previous case are dropped before the keyed folder's key is adopted
        // again; an empty return means it was adopted.
        secrets::forgetSharedKeys();
        ASSERT_EQ(secrets::adoptFolderKey(carpetaClave, referencia), QString());
        QString guardada;
        // For another user, the password is encrypted under a different key file, and the
        // fixture's key file is put back before sending.
        if (c.causa == Causa::ClaveDeOtroUsuario) {
            secrets::setKeyFile(dir.filePath(QStringLiteral("claves/de-otro.key")));
            guardada = secrets::encrypt(kPassword);
            secrets::setKeyFile(claves);
        } else {
            // Otherwise the password is stored under the adopted folder key.
            guardada = secrets::encryptStored(kPassword);
        }
        // Dropping the keys again leaves the stored value without its key. Each cause then sets up
        // what the session sees: a folder key it cannot read, a short one, a fresh shared key
        // unlike the one used to store it, or, for another user, nothing more.
        secrets::forgetSharedKeys();
        if (c.causa == Causa::ClaveCarpetaIlegible)
            EXPECT_NE(secrets::adoptFolderKey(sinClave, referencia), QString());
        if (c.causa == Causa::ClaveCarpetaCorta)
            EXPECT_NE(secrets::adoptFolderKey(claveCorta, referencia), QString());
        if (c.causa == Causa::ClaveDeOtraCarpeta) secrets::adoptSharedKey(secrets::newSharedKey());

        clsCDOmail correo;
        correo.setServidor(QStringLiteral("127.0.0.1"));
        correo.setPuerto(QString::number(servidor.puerto()));
        correo.setDe(kRemitente);
        correo.setPara(QStringLiteral("ana@escuela.mx"));
        correo.setAsunto(kAsunto);
        correo.setMensaje(kCuerpo);
        correo.setAdjuntoPDF(base + ".pdf");
        correo.setAdjuntoXML(base + ".xml");
        correo.setSsl(true);
        correo.setUseAuntentificacion(true);
        correo.setUSUARIO(kUsuario);
        correo.setPassword(guardada);
        const auto e = escucha(correo);
        EXPECT_FALSE(correo.Enviar_Backup());
        EXPECT_EQ(e->errores, 1);
        EXPECT_TRUE(e->error.startsWith("La contraseña del correo guardada no se puede leer"))
            << e->error.toStdString();
        for (const QString& d : c.dice) EXPECT_TRUE(e->error.contains(d)) << e->error.toStdString();
        // The advice to type the password again may appear at most once.
        EXPECT_LE(e->error.count(QStringLiteral("vuelva a capturar"), Qt::CaseInsensitive), 1)
            << e->error.toStdString();
        for (const QString& d : c.noDice)
            EXPECT_FALSE(e->error.contains(d)) << e->error.toStdString();
    }
    // Keys are forgotten so later tests do not inherit this one's shared key.
    secrets::forgetSharedKeys();
    EXPECT_TRUE(servidor.recibidos().empty());
    // No AUTH reached the server in any case.
    EXPECT_TRUE(servidor.auth().isEmpty()) << servidor.auth().join('\n').toStdString();
}

// After the message's final dot: a server that never answers, one that keeps its reply going
// line by line and one that spells it a byte at a time each hold the send no longer than the
// whole time-out, and nothing is taken as sent; one that refuses the message is quoted in its
// own words.
TEST(EnvioTrasElPuntoTest, TheTotalTimeOutBoundsEveryWaitAndARefusalIsQuoted) {
    // The whole time-out in seconds; the TimedOut text must name 3.
    constexpr int kTotal = 3;
    const struct {
        const char* trasPunto;
        platform::mail::Failure falla;
        const char* texto;  // in the message
    } casos[] = {
        {"callar", platform::mail::Failure::TimedOut,
         "El servidor de correo no respondió en 3 segundos."},
        {"gotear", platform::mail::Failure::TimedOut,
         "El servidor de correo no respondió en 3 segundos."},
        {"deletrear", platform::mail::Failure::TimedOut,
         "El servidor de correo no respondió en 3 segundos."},
        {"rechazar", platform::mail::Failure::Other,
         "554 5.7.1 Mensaje rechazado: contenido no permitido"},
    };
    for (const auto& c : casos) {
        // trasPunto tells the server how to behave after the message's final dot.
        SCOPED_TRACE(c.trasPunto);
        ServidorSmtp::Opciones o(Modo::Plano);
        o.trasPunto = QString::fromUtf8(c.trasPunto);
        ServidorSmtp servidor(o);
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = servidor.puerto();
        s.security = platform::mail::Security::Plain;
        s.totalTimeoutSeconds = kTotal;
        platform::mail::Message m;
        m.from = kRemitente;
        m.to = {QStringLiteral("ana@escuela.mx")};
        m.subject = kAsunto;
        m.body = kCuerpo;
        int avance = -1;
        QElapsedTimer reloj;
        reloj.start();
        // The progress callback keeps the last percentage reported.
        const auto r = platform::mail::send(s, m, [&](int p) { avance = p; });
        const qint64 ms = reloj.elapsed();
        // Every case ends within kTotal + 1 seconds, 4000 ms, however the server drips its reply.
        EXPECT_LT(ms, (kTotal + 1) * 1000);
        EXPECT_EQ(r.failure, c.falla) << r.message.toStdString();
        EXPECT_FALSE(r.ok());
        if (c.falla == platform::mail::Failure::TimedOut) {
            EXPECT_EQ(r.message, QString::fromUtf8(c.texto));
            // The whole message went out before the wait began.
            EXPECT_GE(ms, kTotal * 1000);
            // Progress reached 100, so the whole message had gone out.
            EXPECT_EQ(avance, 100);
        } else {
            EXPECT_TRUE(r.message.contains(QString::fromUtf8(c.texto))) << r.message.toStdString();
        }
        EXPECT_FALSE(r.message.contains(QStringLiteral("Weird"))) << r.message.toStdString();
        // In no case did the server store a message.
        EXPECT_TRUE(servidor.recibidos(false).empty());
    }
    // The refusal text in the table must equal kRechazoFinal, so the two cannot drift apart.
    EXPECT_EQ(QString::fromUtf8(casos[3].texto), kRechazoFinal);
}

// Silent in its greeting, a server is cut by the connection's own bound, which covers the
// greeting, or by the whole time-out when that comes first; silent after the recipient, by the
// whole time-out. Each is told in the program's sentence with the bound that ran out.
TEST(EnvioCalladoTest, AServerThatStopsAnsweringIsToldWithTheBoundThatRanOut) {
    ServidorMudo mudo;
    ServidorSmtp::Opciones opciones(Modo::Plano);
    // This server answers until RCPT and then says nothing.
    opciones.callaTrasRcpt = true;
    ServidorSmtp trasRcpt(opciones);
    // In the first case the 2 s connection bound comes before the 30 s total and ends the
    // greeting. In the second the 2 s total comes before the 10 s bound. In the third the greeting
    // passes, and the 3 s total runs out after RCPT.
    const struct {
        const char* caso;
        int puerto, conexion, total, segundos;
    } casos[] = {{"greeting, the connection's bound first", mudo.puerto(), 2, 30, 2},
                 {"greeting, the whole time-out first", mudo.puerto(), 10, 2, 2},
                 {"after RCPT", trasRcpt.puerto(), 10, 3, 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        platform::mail::Server s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = c.puerto;
        s.security = platform::mail::Security::Plain;
        s.connectTimeoutSeconds = c.conexion;
        s.totalTimeoutSeconds = c.total;
        platform::mail::Message m;
        m.from = kRemitente;
        m.to = {QStringLiteral("ana@escuela.mx")};
        m.subject = kAsunto;
        m.body = kCuerpo;
        QElapsedTimer reloj;
        reloj.start();
        const auto r = platform::mail::send(s, m);
        const qint64 ms = reloj.elapsed();
        // The time must fall between the bound less 100 ms and the bound plus 2 s: for 2 s, from
        // 1900 ms up to 4000 ms.
        EXPECT_GE(ms, c.segundos * 1000 - 100);
        EXPECT_LT(ms, (c.segundos + 2) * 1000);
        EXPECT_EQ(r.failure, platform::mail::Failure::TimedOut) << r.message.toStdString();
        // The message names the bound that ran out, 2 or 3 seconds.
        EXPECT_EQ(
            r.message,
            QStringLiteral("El servidor de correo no respondió en %1 segundos.").arg(c.segundos));
    }
    // The server that falls silent after RCPT never stored a message.
    EXPECT_TRUE(trasRcpt.recibidos(false).empty());
}

}  // namespace
