// Sending one mail through an SMTP server: the message is built here (plain-text body and
// attachments, every byte carried in Base64) and handed to libcurl over one connection.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace platform::mail {

struct Attachment {
    QString fileName;  // the name the recipient sees
    QString mimeType;  // "application/pdf"
    QByteArray content;
};

struct Message {
    QString from;    // "a@b.mx" or "Nombre <a@b.mx>"
    QStringList to;  // each as `from`
    QString subject;
    QString body;  // plain text
    std::vector<Attachment> attachments;
    QDateTime date;  // the Date header; invalid means now
};

enum class Security {
    Plain,     // no encryption (only without log-in)
    StartTls,  // plain connection upgraded with STARTTLS, which the server must offer
    Tls,       // TLS from the first byte (SMTPS)
};

struct Server {
    QString host;
    int port = 25;  // 0: the scheme's default
    Security security = Security::StartTls;
    bool login = false;
    QString user;
    QString password;     // in the clear, only for the time of the call
    QString extraCaFile;  // trusted besides the system's certificates; empty for none
    int connectTimeoutSeconds = 10;
    int totalTimeoutSeconds = 120;
};

enum class Failure {
    None,
    BadSender,          // a sender's address that is missing or could carry a header of its own
    BadRecipient,       // the same for a recipient's
    NoRecipient,        // no recipient at all
    MissingHost,        // no server name, or one no address can be made of
    InvalidPort,        // a port outside 0 to 65535
    Unreachable,        // name not resolved, connection refused or connect time-out
    TimedOut,           // connected, then the server stopped answering
    TooManyRecipients,  // the server refused a recipient for their number (452)
    LoginRefused,
    NoSecureChannel,  // log-in required STARTTLS and the server does not offer it
    Other,
};

struct Result {
    Failure failure = Failure::None;
    int code = 0;     // libcurl's code, 0 on success or for our own checks
    QString message;  // libcurl's text and detail, or our own for a time-out; never the password
    bool ok() const { return failure == Failure::None; }
};

// The address inside "<>" when the value has one, else the value trimmed.
QString addressOf(const QString& value);
// An address the envelope and the headers can carry: an "@", no blank, CR, LF, "<", ">" or
// other control character. Empty when acceptable, else the reason.
QString checkAddress(const QString& value);
// A list of addresses separated by "," or ";", each trimmed, the empty ones dropped.
QStringList splitAddresses(const QString& list);

// The message as it goes on the wire (CR LF line ends). Subject and names have CR and LF
// removed; texts that are not ASCII are encoded (RFC 2047 headers, RFC 2231 file names).
QByteArray compose(const Message& message);

// The percentage of the message sent so far (0 to 100), called on the sending thread.
using Progress = std::function<void(int percent)>;

// Sends one message over one connection. Addresses are checked before anything is opened.
// Blocks until the server has answered or a time-out ended the attempt.
Result send(const Server& server, const Message& message, const Progress& progress = {});

// The name this computer greets a server with: its host name when that is a plain one, else
// "localhost".
QByteArray greetingName();

}  // namespace platform::mail

namespace platform::mail {

// True only when the platform knows for certain that there is no network at all.
bool knownOffline();
// A host that is this computer (localhost, 127.x, ::1), reachable with no network.
bool isLoopback(const QString& host);

}  // namespace platform::mail
