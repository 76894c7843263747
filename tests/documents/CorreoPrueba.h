// The mail tests' peers and fixture: a real SMTP server on loopback (aiosmtpd) with TLS
// certificates made by openssl, the received messages read by Python's email package, and a
// stamped payroll receipt with its PDF to attach.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "documents/clsCDOmail.h"
#include "payroll/NominaPrueba.h"

namespace correoprueba {

// A CA the tests trust with a certificate for 127.0.0.1, and a certificate of another CA.
struct Certificados {
    QString ca, cert, llave, ajenoCert, ajenaLlave;
};
const Certificados& certificados();

class ServidorSmtp {
public:
    enum class Modo { Plano, StartTls, Tls };
    struct Opciones {
        Opciones(Modo m = Modo::Plano, QString u = {}, QString p = {}, bool ajeno = false)
            : modo(m), usuario(std::move(u)), password(std::move(p)), certificadoAjeno(ajeno) {}
        Modo modo;
        QString usuario, password;  // empty: no log-in
        bool certificadoAjeno;
        QString rechaza;   // a recipient refused as an unknown mailbox
        QString sinRelay;  // a recipient refused with "550 Relay ..."
        // After the final dot: "callar" never answers, "rechazar" refuses with kRechazoFinal,
        // "gotear" sends a "250-" continuation line every second and never ends its reply,
        // "deletrear" sends its final reply one byte a second.
        QString trasPunto;
        bool callaTrasRcpt = false;  // never answers RCPT TO
    };
    explicit ServidorSmtp(const Opciones& opciones);
    ~ServidorSmtp();
    ServidorSmtp(const ServidorSmtp&) = delete;
    ServidorSmtp& operator=(const ServidorSmtp&) = delete;

    int puerto() const { return puerto_; }
    int conexiones() const;
    QStringList auth() const;  // one line per AUTH command and per credential check

    struct Recibido {
        QByteArray crudo;   // as received
        QJsonObject sobre;  // mail_from, rcpt_tos, login, tls
        QJsonObject leido;  // as Python's email package reads it
    };
    // The messages received so far; each is also copied to VELSARIO_SAMPLE_DIR/correo unless
    // `copia` is false (messages that are no MIME mail).
    std::vector<Recibido> recibidos(bool copia = true) const;
    // A message without MIME parts read apart from the program's own code: headers, text lines
    // and the uuencoded files decoded by Python.
    static QJsonObject uudecodifica(const QByteArray& crudo);

private:
    QTemporaryDir dir_;
    QProcess proceso_;
    int puerto_ = 0;
};

// The line the server refuses a message with after its final dot ("rechazar").
inline const QString kRechazoFinal =
    QStringLiteral("554 5.7.1 Mensaje rechazado: contenido no permitido");

// A port on which nothing listens.
int puertoCerrado();

// A server that takes connections and never says a word; closed when it goes.
class ServidorMudo {
public:
    ServidorMudo();
    ~ServidorMudo();
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;
    int puerto() const { return puerto_; }

private:
    int socket_ = -1;
    int puerto_ = 0;
};

// What a sender reported, in order.
struct Eventos {
    QStringList orden;  // "Status: ...", "Error: ... | numero", "EnvioCompleto"
    QStringList status;
    QString error;
    QVariant numero;
    int errores = 0, completos = 0;
};
std::shared_ptr<Eventos> escucha(clsCDOmail& correo);  // read after Enviar_Backup

// How a stamped receipt's XML in the series' folder can come to lack its stamp.
enum class XmlSinTimbre {
    Reescrito,  // written again as it was sealed, without the stamp
    Borrado,    // missing
    Cortado,    // cut off halfway, as by a stop while it was written
    Ajeno,      // carrying another stamp in place of its own
};

// The payroll fixture with a company ready to mail: the session's connection on the same
// database, the test CA trusted, a key file of its own for the secrets.
class BaseCorreo : public nominaprueba::BaseNomina {
protected:
    void SetUp() override;
    void TearDown() override;

    // A stamped receipt: its XML (it passes the SAT's schema) and a PDF beside it. Returns the
    // base path without extension. `rfc`, when given, is the worker's RFC as stored.
    QString reciboTimbrado(const QString& serie, long long folio, const QString& nombre,
                           const QString& correo, long long folioAnterior, const QString& rfc = {});
    // The company's mail settings in VARSIS; the password is stored encrypted as the company
    // window stores it.
    void configuraCorreo(const QString& servidor, int puerto, bool ssl, bool autenticacion,
                         const QString& usuario = {}, const QString& password = {});
    QString facelec(const QString& serie, long long folio);
    static QByteArray lee(const QString& ruta);

    void quitaTimbre(const QString& serie, long long folio, XmlSinTimbre como);
    // The stored stamp no longer matches the document (its UUID changed inside the stamp), so
    // the stamped XML cannot be written again.
    void danaTimbreGuardado(const QString& serie, long long folio);
    QString uuidGuardado(const QString& serie, long long folio);
    // The UUID of the one tfd:TimbreFiscalDigital in the XML text; empty when there is none or
    // more than one. Read with a plain pattern, apart from the program's own reader.
    static QString uuidDelTimbre(const QByteArray& xml);
    // The received message's XML attachment.
    static QByteArray adjuntoXml(const ServidorSmtp::Recibido& recibido);

    QString claves;
};

inline const QString kRemitente = QStringLiteral("Nómina Escuela <nomina@escuela.mx>");

}  // namespace correoprueba
