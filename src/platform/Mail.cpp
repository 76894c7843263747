// SMTP over libcurl. The message text is composed here so that every header that is not ASCII is
// encoded and every attachment arrives byte for byte; libcurl speaks the protocol, TLS included.
#include "platform/Mail.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace platform::mail {

namespace {

// Only printable ASCII, 0x20 to 0x7e, counts. A tab or any other control character sends the text
// through encoded words.
bool isAscii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// A header value must stay on one line. Carriage returns are dropped and line feeds become spaces,
// so "a\r\nb" becomes "a b".
QString withoutLineBreaks(QString text) {
    text.remove(u'\r');
    text.replace(u'\n', u' ');
    return text;
}

// RFC 2047 encoded words of at most 75 characters, cut between characters, folded.
QByteArray encodedWords(const QString& text) {
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    int start = 0;
    while (start < utf8.size()) {
        // 45 UTF-8 bytes give 60 base64 characters. With the 12 characters of "=?UTF-8?B?" and
        // "?=" that is 72, under the limit of 75. If bytes 44 and 45 are 0xC3 0xB1, end backs off
        // to 44, so the whole character starts the next word.
        int end = std::min<int>(start + 45, utf8.size());
        // Never split a character: back off continuation bytes.
        while (end < utf8.size() && end > start &&
               (static_cast<unsigned char>(utf8[end]) & 0xc0) == 0x80)
            --end;
        // Each word after the first goes on a folded continuation line: CRLF, then a space.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray headerText(const QString& text) {
    const QString clean = withoutLineBreaks(text);
    return isAscii(clean) ? clean.toLatin1() : encodedWords(clean);
}

// Escapes only the quote and the backslash. Casting each QChar to char keeps it intact because
// both callers pass only text isAscii accepted.
QByteArray quoted(const QString& ascii) {
    QByteArray out = "\"";
    for (const QChar c : ascii) {
        if (c == u'"' || c == u'\\') out += '\\';
        out += static_cast<char>(c.unicode());
    }
    return out + "\"";
}

// "Nombre <a@b.mx>" with the name encoded when needed; a bare address as it is.
QByteArray addressHeader(const QString& value) {
    const QString clean = withoutLineBreaks(value).trimmed();
    const int open = clean.lastIndexOf(u'<');
    if (open < 0) return clean.toLatin1();
    const QString name = clean.left(open).trimmed().remove(u'"');
    const QByteArray address = "<" + addressOf(clean).toLatin1() + ">";
    if (name.isEmpty()) return address;
    return (isAscii(name) ? quoted(name) : encodedWords(name)) + " " + address;
}

// Lines of 76 base64 characters, each ended with CRLF. The reserve allows the two line-end bytes
// per full line and a partial last line.
QByteArray base64Lines(const QByteArray& data) {
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (int i = 0; i < b64.size(); i += 76) out += b64.mid(i, 76) + "\r\n";
    return out;
}

// RFC 2231: filename*=UTF-8''%C3%91...
QByteArray extendedParameter(const QString& name) {
    // With no exclusions, every byte outside letters, digits, '-', '.', '_' and '~' is encoded, so
    // "Ñ.pdf" gives "%C3%91.pdf".
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding("", "", '%');
}

// An invalid date, as a default QDateTime is, is replaced by Clock::now(). The offset is written
// as sign, hours and minutes from whole minutes: -21600 seconds gives -360 minutes and "-0600".
QByteArray rfc2822Date(QDateTime date) {
    if (!date.isValid()) date = Clock::now();
    const int offset = date.offsetFromUtc() / 60;
    const QChar sign = offset < 0 ? u'-' : u'+';
    const int minutes = std::abs(offset);
    // The C locale keeps day and month names in English whatever the user's locale.
    return (QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) + u' ' + sign +
            QStringLiteral("%1%2")
                .arg(minutes / 60, 2, 10, QChar(u'0'))
                .arg(minutes % 60, 2, 10, QChar(u'0')))
        .toLatin1();
}

QByteArray randomHex(int bytes) {
    QByteArray raw(bytes, '\0');
    // Keeps the low byte of each 32-bit value drawn. The hex text is twice as long, so
    // randomHex(12) gives 24 characters.
    for (char& b : raw) b = static_cast<char>(QRandomGenerator::system()->generate() & 0xff);
    return raw.toHex();
}

// The composed message and how much of it libcurl has already taken.
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// Copies at most size*count bytes from the current offset. Once everything is sent it returns 0,
// which ends the upload.
size_t readChunk(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(upload->data.size() - upload->offset);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += static_cast<qsizetype>(n);
    return n;
}

// Adds the certificates of the extra CA file to the store libcurl already filled with the
// system's own, so both are trusted.
CURLcode addExtraCa(CURL*, void* sslContext, void* user) {
    // Adds every PEM certificate in the file. The first read that fails ends the loop, as it does
    // at the end of the file, and ERR_clear_error drops that error from OpenSSL's queue. A file
    // from which no certificate could be added makes the handshake fail with
    // CURLE_SSL_CACERT_BADFILE.
    const auto* file = static_cast<const QByteArray*>(user);
    BIO* bio = BIO_new_file(file->constData(), "r");
    if (!bio) return CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    int added = 0;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, cert) == 1) ++added;
        X509_free(cert);
    }
    ERR_clear_error();
    BIO_free(bio);
    return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

// curl_global_init must not run concurrently with other libcurl calls. std::call_once runs it once
// per process, on the first send.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Refuses a blank host, and any whitespace, control character, '/', '@', '?', '#' or '\', any of
// which would end or reshape the host part of the URL built from it.
bool plausibleHost(const QString& host) {
    if (host.trimmed().isEmpty()) return false;
    for (const QChar c : host)
        if (c.isSpace() || c.unicode() < 0x20 || QStringLiteral("/@?#\\").contains(c)) return false;
    return true;
}

// Keeps the whole time-out over every step of a send. libcurl keeps it in some steps only: after
// the final dot it waits afresh for each line of a reply (a server dripping lines or bytes holds
// it for ever) and then again for the answer to QUIT. Where libcurl does not end the send itself
// when the time is spent, the connection's sockets are shut down, which ends any wait on them.
// It outlives the easy handle, which may close its sockets only when it is cleaned up.
class Deadline {
public:
    Deadline() = default;
    // Only a started deadline has a watcher. finished_ is set under the lock so that the wait's
    // predicate sees it. The thread is then joined before the members it reads are destroyed.
    ~Deadline() {
        if (!watcher_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    void start(int seconds) {
        until_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Called once, before curl_easy_perform. Starting the thread orders the write of until_
        // before the watcher reads it.
        watcher_ = std::thread([this] { watch(); });
    }

    // Whether the send was ended here (not by libcurl's own time-out).
    bool expired() const { return expired_; }
    // Checked where libcurl calls back between steps.
    bool check() {
        // expired_ is atomic because the watcher may set it at the same moment from its own
        // thread.
        if (std::chrono::steady_clock::now() >= until_) expired_ = true;
        return expired_;
    }

    static curl_socket_t open(void* user, curlsocktype, curl_sockaddr* address) {
        auto* self = static_cast<Deadline*>(user);
        std::lock_guard lock(self->mutex_);
        // Checked under the lock. A socket asked for after the watcher has shut the others down is
        // refused rather than left open past the time. Every socket opened is recorded for that
        // shutdown.
        if (self->expired_) return CURL_SOCKET_BAD;
        const curl_socket_t s =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (s != CURL_SOCKET_BAD) self->sockets_.push_back(s);
        return s;
    }
    // Forgotten before it is closed, so that a number the system hands out again is never shut.
    static int close(void* user, curl_socket_t s) {
        auto* self = static_cast<Deadline*>(user);
        {
            std::lock_guard lock(self->mutex_);
            self->sockets_.erase(std::remove(self->sockets_.begin(), self->sockets_.end(), s),
                                 self->sockets_.end());
        }
        return ::close(s);
    }

private:
    // The lock is held except while waiting, and across the shutdown, so open and close cannot
    // change sockets_ while it is walked.
    void watch() {
        std::unique_lock lock(mutex_);
        // A moment's grace, so that the steps libcurl bounds itself end with its own reason.
        if (wake_.wait_until(lock, until_ + std::chrono::milliseconds(200),
                             [this] { return finished_; }))
            return;
        expired_ = true;
        // shutdown, not close: the descriptors stay libcurl's to close, but any read or write
        // blocked on them returns at once.
        for (const curl_socket_t s : sockets_) ::shutdown(s, SHUT_RDWR);
    }

    // max() until start, so check never reports expiry before the deadline is set.
    std::chrono::steady_clock::time_point until_ = std::chrono::steady_clock::time_point::max();
    std::mutex mutex_;
    std::condition_variable wake_;
    // Guarded by mutex_; tells the watcher the send is over.
    bool finished_ = false;
    std::atomic<bool> expired_{false};
    std::vector<curl_socket_t> sockets_;
    std::thread watcher_;
};

// What the progress and debug callbacks share for one send. last is the percent last reported, -1
// before any, so each value is reported once.
struct Sending {
    const Progress* progress;
    Deadline* deadline;
    int last = -1;
    QByteArray reply;  // the server's last reply line
};

// A non-zero return makes libcurl abort the transfer, here once the deadline is spent. Only the
// upload totals are used. A total of 0, or no progress function, reports nothing.
int reportProgress(void* user, curl_off_t, curl_off_t, curl_off_t total, curl_off_t now) {
    auto* sending = static_cast<Sending*>(user);
    if (sending->deadline->check()) return 1;
    if (total <= 0 || !*sending->progress) return 0;
    // 30000 of 120000 bytes gives 25; min keeps the value at 100 at most.
    const int percent = static_cast<int>(std::min<curl_off_t>(100, now * 100 / total));
    if (percent != sending->last) {
        sending->last = percent;
        (*sending->progress)(percent);
    }
    return 0;
}

// Keeps the server's last reply line, to show it when the server refuses the message.
int watchReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // The server's replies arrive as CURLINFO_HEADER_IN. Each non-empty line replaces the one
    // kept, cut to 512 bytes, so what remains is the last line seen.
    if (type != CURLINFO_HEADER_IN) return 0;
    auto* sending = static_cast<Sending*>(user);
    for (const QByteArray& line : QByteArray(data, static_cast<qsizetype>(size)).split('\n')) {
        const QByteArray t = line.trimmed();
        if (!t.isEmpty()) sending->reply = t.left(512);
    }
    return 0;
}

// One deleter type for both handles; overloading picks the right cleanup in each unique_ptr.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Falls back to "localhost" when the host name is empty or holds anything but letters, digits,
// dots and hyphens, so the greeting never carries other characters.
QByteArray greetingName() {
    const QString name = QSysInfo::machineHostName();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    return plain.match(name).hasMatch() ? name.toLatin1() : QByteArray("localhost");
}

QString addressOf(const QString& value) {
    const int open = value.lastIndexOf(u'<');
    const int close = value.lastIndexOf(u'>');
    if (open >= 0 && close > open) return value.mid(open + 1, close - open - 1).trimmed();
    return value.trimmed();
}

// An empty result means the value passed. Otherwise the result is a message for the user. Line
// breaks are looked for in the whole value, display name included.
QString checkAddress(const QString& value) {
    if (value.contains(u'\r') || value.contains(u'\n'))
        return QStringLiteral("La dirección de correo \"%1\" contiene saltos de línea.")
            .arg(withoutLineBreaks(value));
    const QString address = addressOf(value);
    if (address.isEmpty()) return QStringLiteral("Falta la dirección de correo.");
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.isSpace() || c == u'<' || c == u'>' ||
            c == u',' || c == u';')
            return QStringLiteral("La dirección de correo \"%1\" no es válida.").arg(address);
    // Exactly one '@', neither first nor last: "@b", "a@", "a@b@c" and a value with no '@' are all
    // refused.
    const int at = address.indexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return QStringLiteral("La dirección de correo \"%1\" no es válida.").arg(address);
    return {};
}

QStringList splitAddresses(const QString& list) {
    QStringList out;
    for (const QString& part : list.split(QRegularExpression(QStringLiteral("[,;]"))))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

// The Message-ID takes the sender's domain, or "localhost" when the sender has no '@'.
QByteArray compose(const Message& m) {
    const QString fromAddress = addressOf(m.from);
    const int at = fromAddress.indexOf(u'@');
    const QByteArray domain =
        at >= 0 ? fromAddress.mid(at + 1).toLatin1() : QByteArray("localhost");

    QByteArray out;
    out += "Date: " + rfc2822Date(m.date) + "\r\n";
    out += "From: " + addressHeader(m.from) + "\r\n";
    QByteArrayList to;
    for (const QString& a : m.to) to << addressHeader(a);
    // Recipients are joined with a comma and a folded line, so each address starts its own
    // continuation line.
    out += "To: " + to.join(",\r\n ") + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + randomHex(12) + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    // The body always goes as UTF-8 in base64, so no character or line length in it needs care.
    const QByteArray textPart =
        "Content-Type: text/plain; charset=UTF-8\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        base64Lines(m.body.toUtf8());
    // Without attachments, the text part's own headers finish the message headers and the message
    // is single-part.
    if (m.attachments.empty()) return out + textPart;

    // A base64 line never starts with "--", so a delimiter line made from this boundary cannot
    // occur inside a part.
    const QByteArray boundary = "=_part_" + randomHex(16);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    for (const Attachment& a : m.attachments) {
        const QString name = withoutLineBreaks(a.fileName);
        const bool ascii = isAscii(name);
        out += "--" + boundary + "\r\n";
        // For a non-ASCII name, the name parameter carries the encoded words unfolded inside
        // quotes, and Content-Disposition uses the extended filename* form in place of a quoted
        // name.
        out += "Content-Type: " + a.mimeType.toLatin1() + "; name=" +
               (ascii ? quoted(name) : "\"" + encodedWords(name).replace("\r\n ", "") + "\"") +
               "\r\n";
        out += "Content-Disposition: attachment; " +
               (ascii ? "filename=" + quoted(name) : extendedParameter(name)) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(a.content);
    }
    // The closing delimiter, with "--" after the boundary, ends the multipart body.
    out += "--" + boundary + "--\r\n";
    return out;
}

Result send(const Server& server, const Message& message, const Progress& progress) {
    Result r;
    // Fills r and returns a copy, so every early return carries a kind, a libcurl code or 0, and a
    // message.
    const auto fail = [&r](Failure f, int code, const QString& text) {
        r.failure = f;
        r.code = code;
        r.message = text;
        return r;
    };
    // Everything is checked before libcurl is touched: sender, at least one recipient, each
    // recipient, host and port, in that order. The first failure is returned.
    if (const QString bad = checkAddress(message.from); !bad.isEmpty())
        return fail(Failure::BadSender, 0, bad);
    if (message.to.isEmpty())
        return fail(Failure::NoRecipient, 0, QStringLiteral("Falta la dirección de correo."));
    for (const QString& to : message.to)
        if (const QString bad = checkAddress(to); !bad.isEmpty())
            return fail(Failure::BadRecipient, 0, bad);
    if (!plausibleHost(server.host))
        return fail(Failure::MissingHost, CURLE_URL_MALFORMAT,
                    QStringLiteral("El nombre del servidor de correo no es válido."));
    if (server.port < 0 || server.port > 65535)
        return fail(Failure::InvalidPort, 0,
                    QStringLiteral("El puerto del servidor de correo no es válido."));

    initialiseCurl();
    // Declared before the handle, so it is destroyed after curl_easy_cleanup has closed the
    // sockets through Deadline::close.
    Deadline deadline;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return fail(Failure::Other, CURLE_FAILED_INIT,
                    QStringLiteral("No se pudo iniciar el envío de correo."));
    CURL* h = curl.get();

    // The password never crosses in the clear: log-in always asks for STARTTLS at least.
    Security security = server.security;
    if (server.login && security == Security::Plain) security = Security::StartTls;

    // A host containing ':' is taken as an IPv6 literal and bracketed, so "::1" becomes "[::1]"
    // and its colons are not read as a port.
    const QString host = server.host.trimmed().contains(u':') ? u'[' + server.host.trimmed() + u']'
                                                              : server.host.trimmed();
    QByteArray url = (security == Security::Tls ? "smtps://" : "smtp://") + host.toUtf8();
    // Port 0 leaves the port out, so libcurl uses the scheme's default.
    if (server.port > 0) url += ":" + QByteArray::number(server.port);
    // The path of an SMTP address is the name we greet the server with.
    url += "/" + greetingName();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    // Only SMTP and SMTPS may be spoken, whatever the URL says.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from raising signals for its time-outs, which a program with other threads
    // cannot have.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(server.connectTimeoutSeconds));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(server.totalTimeoutSeconds));
    // With StartTls the upgrade is required, so a server that does not offer it fails with
    // CURLE_USE_SSL_FAILED. Tls encrypts through smtps from the start.
    curl_easy_setopt(h, CURLOPT_USE_SSL,
                     security == Security::StartTls ? static_cast<long>(CURLUSESSL_ALL)
                                                    : static_cast<long>(CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Lives until send returns, since its address is what addExtraCa reads during the handshake.
    const QByteArray caFile = QFile::encodeName(server.extraCaFile);
    if (!caFile.isEmpty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &caFile);
    }
    // Declared here so the password's bytes can be overwritten after the transfer.
    QByteArray user, password;
    if (server.login) {
        user = server.user.toUtf8();
        password = server.password.toUtf8();
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    // Envelope addresses go to libcurl bare in angle brackets, apart from the From and To headers
    // composed below.
    const QByteArray from = "<" + addressOf(message.from).toUtf8() + ">";
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_slist* recipients = nullptr;
    for (const QString& to : message.to)
        recipients =
            curl_slist_append(recipients, ("<" + addressOf(to).toUtf8() + ">").constData());
    // Owned from here, so the list is freed on every return.
    std::unique_ptr<curl_slist, CurlDeleter> recipientList(recipients);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients);

    // The whole message is composed before connecting. Its size gives the progress callback its
    // total.
    Upload upload{compose(message)};
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &readChunk);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));

    // Every socket libcurl opens and closes passes through the Deadline, which is what lets the
    // watcher shut them down.
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Deadline::open);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &deadline);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &Deadline::close);
    curl_easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &deadline);
    Sending sending{&progress, &deadline};
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &reportProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sending);
    // 0 is what turns the transfer-info callback on.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // A reply waited for never outlasts the whole time-out.
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     static_cast<long>(server.totalTimeoutSeconds));
    // The debug function, which watchReplies uses to keep the server's reply lines, is called only
    // while VERBOSE is on.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, &watchReplies);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &sending);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    // Zeroed, so an empty first byte means libcurl wrote no detail.
    char detail[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    // Started just before perform, so setting up the handle does not count against the time.
    deadline.start(server.totalTimeoutSeconds);
    const CURLcode code = curl_easy_perform(h);
    // The handle says QUIT when it is cleaned up, after what these callbacks use is gone.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, nullptr);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    // The UTF-8 copy of the password is overwritten with zeros once the transfer is over.
    password.fill('\0');

    if (code == CURLE_OK) {
        // Ends the progress at 100 when the last report was lower or none came.
        if (progress && sending.last != 100) progress(100);
        return r;
    }
    // libcurl's general text for the code, with the error buffer's detail added when it says
    // something else.
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (detail[0] && QString::fromUtf8(detail) != text)
        text += QStringLiteral(": ") + QString::fromUtf8(detail);
    const auto noAnswer = [](int seconds) {
        return QStringLiteral("El servidor de correo no respondió en %1 segundos.").arg(seconds);
    };
    // Whatever libcurl made of the connection it lost when the time ran out.
    if (deadline.expired() && code != CURLE_OPERATION_TIMEDOUT)
        return fail(Failure::TimedOut, CURLE_OPERATION_TIMEDOUT,
                    noAnswer(server.totalTimeoutSeconds));
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return fail(Failure::Unreachable, code, text);
        // connected stays 0 when no connection was made, which is reported as Unreachable.
        case CURLE_OPERATION_TIMEDOUT: {
            curl_off_t connected = 0, elapsed = 0;
            curl_easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
            curl_easy_getinfo(h, CURLINFO_TOTAL_TIME_T, &elapsed);
            // The connection's own bound covers the greeting too; ended before the whole
            // time-out, it was that bound that ran out.
            const bool connectBound =
                server.connectTimeoutSeconds > 0 &&
                server.connectTimeoutSeconds < server.totalTimeoutSeconds &&
                elapsed < static_cast<curl_off_t>(server.totalTimeoutSeconds) * 1000000;
            // With a connection bound of 10 and a total of 60 seconds, a time-out after 12 seconds
            // has elapsed 12000000 microseconds, below 60000000, so the message names 10 seconds.
            return fail(
                connected == 0 ? Failure::Unreachable : Failure::TimedOut, code,
                noAnswer(connectBound ? server.connectTimeoutSeconds : server.totalTimeoutSeconds));
        }
        case CURLE_LOGIN_DENIED:
            return fail(Failure::LoginRefused, code, text);
        case CURLE_USE_SSL_FAILED:
            return fail(Failure::NoSecureChannel, code, text);
        default: {
            long reply = 0;
            curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply);
            // A 452 after RCPT is the server refusing more recipients. It is recognised only when
            // libcurl's text mentions RCPT.
            const bool tooMany = reply == 452 && text.contains(QStringLiteral("RCPT"));
            // A refusal in the server's own words rather than libcurl's ("Weird server reply").
            if (sending.reply.startsWith('4') || sending.reply.startsWith('5'))
                text = QStringLiteral("El servidor de correo respondió: ") +
                       QString::fromUtf8(sending.reply);
            // The server's own 4xx or 5xx line replaces libcurl's text when one was kept.
            return fail(tooMany ? Failure::TooManyRecipients : Failure::Other, code, text);
        }
    }
}

}  // namespace platform::mail

#include <QHostAddress>
#include <QNetworkInformation>

namespace platform::mail {

// True only when a backend loads, supports reachability and reports Disconnected. Any doubt
// answers false, so the network is then treated as possibly up. Once loaded, the backend stays for
// the process and later calls reuse instance().
bool knownOffline() {
    // Loading the backend can fail (no network manager); then nothing is known.
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    auto* info = QNetworkInformation::instance();
    return info && info->supports(QNetworkInformation::Feature::Reachability) &&
           info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

// "localhost", any name ending in ".localhost", and loopback addresses count.
bool isLoopback(const QString& host) {
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress address(h.startsWith(u'[') && h.endsWith(u']') ? h.mid(1, h.size() - 2) : h);
    return !address.isNull() && address.isLoopback();
}

}  // namespace platform::mail
