// GET to a file over libcurl: the body is streamed to disk and kept only when complete.
#include <curl/curl.h>

#include <QFile>
#include <QUrl>
#include <mutex>

#include "platform/Net.h"
#include "platform/SharedFolderFile.h"

namespace platform::net {

namespace {

// The write callback's state: the device the body is written to, and whether a write came up
// short. getToFile reads `failed` after the transfer and will not commit when it is set.
struct Target {
    QIODevice* file = nullptr;
    bool failed = false;
};

// This is libcurl's write callback. Returning any count other than size * count makes libcurl end
// the transfer with a write error. For example, if a chunk of 16384 bytes is only partly written,
// `failed` is set and 0 is returned.
size_t writeToFile(char* data, size_t size, size_t count, void* target) {
    auto* t = static_cast<Target*>(target);
    const qint64 n = static_cast<qint64>(size * count);
    if (t->file->write(data, n) != n) {
        t->failed = true;
        return 0;  // libcurl stops the transfer
    }
    return size * count;
}

// The system's trusted roots with the extra CA appended, as one PEM blob.
QByteArray trustedRoots(const QString& extra) {
    QByteArray pem;
    // Only the first bundle that opens is used; the second is read only when the first cannot be
    // opened.
    for (const char* path :
         {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            pem = f.readAll();
            break;
        }
    }
    QFile f(extra);
    // With neither bundle readable, the blob holds only the extra CA. With no extra CA, it is the
    // system bundle alone. An empty result leaves CAINFO_BLOB unset, so libcurl keeps its own
    // default roots.
    if (!extra.isEmpty() && f.open(QIODevice::ReadOnly)) pem += "\n" + f.readAll();
    return pem;
}

// Builds a transport failure, with no body and bodyTooLarge left false.
Response failure(Reach reach, int code, const QString& text) {
    Response r;
    r.reach = reach;
    r.status = code;
    r.statusText = text;
    return r;
}

}  // namespace

Response getToFile(const Request& request, const QString& file,
                   const std::function<void(int fd)>& give) {
    const QUrl url(request.url);
    // The address is checked before any file is opened, so a rejected address neither sends
    // anything nor touches `file`.
    if (request.url.isEmpty() || !url.isValid() || url.host().isEmpty())
        return failure(Reach::NotReached, kNotHttps,
                       QStringLiteral("La dirección \"%1\" no es válida").arg(request.url));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return failure(
            Reach::NotReached, kNotHttps,
            QStringLiteral("Solo se admiten direcciones https; no se envió nada a \"%1\"")
                .arg(request.url));
    static std::once_flag once;
    // curl_global_init must run before the first easy handle. call_once runs it a single time per
    // process and makes concurrent first callers wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // Its folder may be one others write: the body goes to a name this process takes itself,
    // and a link at the file's name is replaced, never written through nor given the bits.
    files::SafeFile out(file);
    if (give) out.setGive(give);
    // When the file cannot be opened, nothing has been sent, so the error is NotReached with the
    // file layer's own message.
    if (!out.open()) return failure(Reach::NotReached, kCannotConnect, out.errorString());
    CURL* curl = curl_easy_init();
    if (!curl) {
        // The opened file is given up on every path that does not commit.
        out.cancel();
        return failure(Reach::NotReached, kCannotConnect, QStringLiteral("libcurl"));
    }
    Target target{out.device()};
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = request.url.toUtf8();
    QByteArray roots = trustedRoots(request.extraCaFile);
    // CURL_BLOB_NOCOPY makes libcurl read `roots` in place, so the buffer must outlive
    // curl_easy_perform. It does, as a local until the return.
    curl_blob blob{roots.data(), static_cast<size_t>(roots.size()), CURL_BLOB_NOCOPY};
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // This restricts this transfer to https on top of the scheme check above.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // libcurl must not use signals for its time-outs, because this function may run on any thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // A value of 2 requires the certificate to match the host name.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!roots.isEmpty()) curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(request.connectTimeoutSeconds));
    // The whole transfer, body included, must end within totalTimeoutSeconds. Past that, perform
    // returns CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeToFile);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        // libcurl sends "Name;" as a header with an empty value; "Name:" alone would remove the
        // header instead.
        const QByteArray line = value.isEmpty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.constData());
    }
    // The list must stay alive until perform returns; it is freed right after.
    if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The status is read even when perform failed; it stays 0 when no response line arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    const QString explanation =
        QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();

    // Short-circuiting means commit is tried only for a complete 200 whose writes all succeeded. A
    // 404 body, for instance, never takes the file's place.
    if (code == CURLE_OK && status == 200 && !target.failed && out.commit()) {
        Response r;
        r.reach = Reach::Answered;
        r.status = 200;
        return r;
    }
    // The reason is read before cancel so the report keeps the commit's own explanation.
    const QString unwritten = out.errorString();
    out.cancel();
    // The peer answered but the file is not kept. A 404 gives status 404 and "HTTP 404". A 200
    // whose commit failed gives status 200 and the file layer's message, or the fallback text.
    if (code == CURLE_OK) {
        Response r;
        r.reach = Reach::Answered;
        r.status = static_cast<int>(status);
        r.statusText = status != 200 ? QStringLiteral("HTTP %1").arg(status)
                       : unwritten.isEmpty()
                           ? QStringLiteral("No se pudo escribir el archivo %1").arg(file)
                           : unwritten;
        return r;
    }
    switch (code) {
        // Name resolution, connection and TLS handshake all fail before the request is sent, so
        // the caller may try another address.
        case CURLE_COULDNT_RESOLVE_HOST:
            return failure(Reach::NotReached, kNameNotResolved, explanation);
        case CURLE_COULDNT_CONNECT:
            return failure(Reach::NotReached, kCannotConnect, explanation);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
            return failure(Reach::NotReached, kSecureFailure, explanation);
        case CURLE_OPERATION_TIMEDOUT:
            // A time-out may strike after the request went out.
            return failure(Reach::MaybeReached, kTimeout, explanation);
        default:
            // A disk write failing during a 200 ends here. The write callback's 0 gives
            // CURLE_WRITE_ERROR, reported as MaybeReached with status 200 and libcurl's
            // explanation.
            return failure(Reach::MaybeReached, status > 0 ? static_cast<int>(status) : kTimeout,
                           explanation);
    }
}

}  // namespace platform::net
