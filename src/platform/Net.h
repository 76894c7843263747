// Synchronous HTTPS requests (libcurl): headers, status and body, connect and total time-outs,
// peer and host verification always on.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace platform::net {

// Whether the request may have reached the peer: the caller may send it elsewhere only when it
// certainly did not.
enum class Reach { NotReached, MaybeReached, Answered };

// Transport codes kept from the original's HTTP object, so its messages stay.
inline constexpr int kCannotConnect = 12029;
inline constexpr int kNameNotResolved = 12007;
inline constexpr int kTimeout = 12002;
inline constexpr int kSecureFailure = 12175;
inline constexpr int kNotHttps = 12006;

struct Request {
    QString url;
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // sent as given, an empty value too
    QByteArray body;
    int connectTimeoutSeconds = 10;
    int totalTimeoutSeconds = 60;
    // Above zero: the total time-out in milliseconds, in place of totalTimeoutSeconds.
    int totalTimeoutMs = 0;
    // Above zero: an answer whose body grows past this many bytes is cut off there and the
    // request fails (MaybeReached: the peer may have acted on it), bodyTooLarge set.
    qint64 maxBodyBytes = 0;
    // A CA file trusted besides the system's; empty: the system's alone.
    QString extraCaFile;
    // A request that must go out at most once (a cancellation): it gets a new connection, closed
    // after it. On a kept connection the peer has closed meanwhile, libcurl sends the request
    // again on a new one without telling anyone; on a new connection it never does.
    bool sendOnce = false;
};

struct Response {
    Reach reach = Reach::NotReached;
    int status = 0;      // the HTTP status, or one of the transport codes above
    QString statusText;  // the HTTP reason phrase, or the transport's explanation
    QByteArray body;
    bool bodyTooLarge = false;
    bool answered() const { return reach == Reach::Answered; }
};

// POST `request.body`; only https addresses are used (another scheme is refused: kNotHttps,
// nothing sent). Safe to call from any thread. Connections are kept open for later requests to
// the same address with the same trusted roots while the process lives; each request made at
// the same time as another gets a connection of its own.
Response post(const Request& request);
// GET, with the same rules.
Response get(const Request& request);

// GET whose body goes to `file` rather than memory: written beside it (a SafeFile, given its
// bits by `give` on the open descriptor) and put in its place only when the whole body arrived
// with status 200; otherwise `file` is left as it was. A link at the name is replaced, never
// written through.
Response getToFile(const Request& request, const QString& file,
                   const std::function<void(int fd)>& give = {});

// The time-outs of the settings (section VELSARIO): RedTiempoConexion (10 s), RedTiempoTotal
// (60 s); the extra CA file of platform::tls.
Request requestFromSettings(const QString& url);

}  // namespace platform::net
