// HTTPS over libcurl.
#include "platform/Net.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <QFile>
#include <QUrl>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Settings.h"
#include "platform/TlsTrust.h"

namespace platform::net {

namespace {

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    QByteArray* data;
    qint64 limit;
    bool exceeded = false;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const qint64 n = static_cast<qint64>(size * count);
    // Past the limit nothing more is kept: libcurl ends the transfer on a short count.
    if (body->limit > 0 && body->data->size() + n > body->limit) {
        body->exceeded = true;
        return 0;
    }
    body->data->append(data, static_cast<qsizetype>(n));
    return size * count;
}

// The reason phrase of the last status line ("HTTP/1.1 500 Internal Server Error").
size_t collectHeader(char* data, size_t size, size_t count, void* target) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        *static_cast<QString*>(target) =
            parts.size() > 2 ? QString::fromLatin1(line.mid(parts[0].size() + parts[1].size() + 2))
                             : QString();
    }
    return size * count;
}

const char* const kSystemBundles[] = {"/etc/ssl/certs/ca-certificates.crt",
                                      "/etc/pki/tls/certs/ca-bundle.crt"};

// The system's trusted roots with the extra CA appended, as one PEM blob.
QByteArray caBundle(const QString& extra) {
    QByteArray pem;
    for (const char* path : kSystemBundles) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            pem = f.readAll();
            break;
        }
    }
    QFile f(extra);
    if (f.open(QIODevice::ReadOnly)) pem += "\n" + f.readAll();
    return pem;
}

// A file's identity for the caches below: its modification time and size ("-" when missing).
// A plain stat: asked at every request, it must cost next to nothing.
std::string fileStamp(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0) return "-";
    return std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + '/' +
           std::to_string(st.st_size);
}

// The certificates of a PEM text.
std::vector<X509*> readCertificates(const QByteArray& pem) {
    std::vector<X509*> certificates;
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    STACK_OF(X509_INFO)* infos =
        bio ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
    for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509 && X509_up_ref(info->x509) == 1) certificates.push_back(info->x509);
    }
    if (infos) sk_X509_INFO_pop_free(infos, X509_INFO_free);
    if (bio) BIO_free(bio);
    return certificates;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The trusted roots as one certificate store, parsed once and kept while neither file changes:
// reading the whole system bundle at every request cost more than the rest of a stamping. The
// system's roots are kept apart, so that another extra CA file does not read them again.
// A new reference for the caller, or null when no root could be read.
X509_STORE* trustStore(const QString& extra, QString* identity) {
    static std::mutex lock;
    static X509_STORE* kept = nullptr;
    static std::string keptKey;
    static std::vector<X509*> systemRoots;
    static std::string systemKey;
    std::string system;
    for (const char* path : kSystemBundles) system += fileStamp(path) + '|';
    const QByteArray extraPath = QFile::encodeName(extra);
    const std::string key = system + extraPath.toStdString() + '|' +
                            (extra.isEmpty() ? std::string("-") : fileStamp(extraPath.constData()));
    if (identity) *identity = QString::fromStdString(key);
    const std::lock_guard<std::mutex> guard(lock);
    if (!kept || key != keptKey) {
        if (system != systemKey) {
            for (X509* c : systemRoots) X509_free(c);
            systemRoots.clear();
            for (const char* path : kSystemBundles) {
                const QByteArray pem = readFile(QString::fromLatin1(path));
                if (pem.isEmpty()) continue;
                systemRoots = readCertificates(pem);
                break;
            }
            systemKey = system;
        }
        std::vector<X509*> extras;
        if (!extra.isEmpty()) extras = readCertificates(readFile(extra));
        X509_STORE* store = X509_STORE_new();
        int roots = 0;
        for (const auto* list : {&systemRoots, &extras})
            for (X509* c : *list)
                if (store && X509_STORE_add_cert(store, c) == 1) ++roots;
        for (X509* c : extras) X509_free(c);
        if (roots == 0) {
            X509_STORE_free(store);
            return nullptr;
        }
        if (kept) X509_STORE_free(kept);
        kept = store;
        keptKey = key;
    }
    X509_STORE_up_ref(kept);
    return kept;
}

// Gives each TLS context of a request the kept store (verification stays on).
CURLcode useTrustStore(CURL*, void* context, void* store) {
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(store));
    return CURLE_OK;
}

// Kept transfer handles, each holding its open connection to one address: a new connection costs
// a TLS handshake, a kept one a fraction of a millisecond. A handle serves one request at a time
// (a thread takes it and gives it back), so parallel requests each get their own. Handles are
// kept per address and per trusted roots: a changed CA file drops those made with the old one,
// and a new connection is always verified (no TLS session is resumed).
class Handles {
public:
    struct Handle {
        CURL* curl = nullptr;
        QString address, trust;
        X509_STORE* store = nullptr;  // the roots its connections are verified with, or null
    };

    Handle take(const QString& address, const QString& trust, X509_STORE* store) {
        {
            const std::lock_guard<std::mutex> guard(lock_);
            auto& idle = idle_[address];
            for (auto it = idle.begin(); it != idle.end();) {
                if (it->trust == trust) {
                    Handle h = *it;
                    idle.erase(it);
                    return h;
                }
                drop(*it);
                it = idle.erase(it);
            }
        }
        Handle h{curl_easy_init(), address, trust, store};
        if (store) X509_STORE_up_ref(store);
        return h;
    }

    void give(Handle h) {
        const std::lock_guard<std::mutex> guard(lock_);
        auto& idle = idle_[h.address];
        // More idle handles than threads that ever ask at once serve nobody.
        if (idle.size() >= kMaxIdle) {
            drop(idle.front());
            idle.erase(idle.begin());
        }
        idle.push_back(h);
    }

    static void drop(const Handle& h) {
        if (h.curl) curl_easy_cleanup(h.curl);
        if (h.store) X509_STORE_free(h.store);
    }

private:
    static constexpr size_t kMaxIdle = 8;
    std::mutex lock_;
    std::map<QString, std::vector<Handle>> idle_;
};

// Never destroyed: at exit the system closes the connections, and cleaning them up then could
// run after OpenSSL's own clean-up.
Handles& handles() {
    static Handles* kept = new Handles;
    return *kept;
}

// Called once a connection, new or kept, is ready and the request is about to go on it: from
// then on a failure may have reached the peer, and libcurl may send the same request again on a
// new connection to the same address when a kept one turns out dead.
int requestStarted(void* started, char*, char*, int, int) {
    *static_cast<bool*>(started) = true;
    return CURL_PREREQFUNC_OK;
}

Response failure(Reach reach, int code, const QString& text) {
    Response r;
    r.reach = reach;
    r.status = code;
    r.statusText = text;
    return r;
}

Response perform(const Request& request, bool isPost) {
    const QUrl url(request.url);
    if (request.url.isEmpty() || !url.isValid() || url.host().isEmpty())
        return failure(Reach::NotReached, kNotHttps,
                       QStringLiteral("La dirección \"%1\" no es válida").arg(request.url));
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return failure(
            Reach::NotReached, kNotHttps,
            QStringLiteral("Solo se admiten direcciones https; no se envió nada a \"%1\"")
                .arg(request.url));
    initialise();
    QString trustIdentity;
    X509_STORE* trust = trustStore(request.extraCaFile, &trustIdentity);
    // Scheme, host and port: what a connection is made to.
    const QString address = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() +
                            QLatin1Char(':') + QString::number(url.port(443));
    Handles::Handle handle = handles().take(address, trustIdentity, trust);
    if (trust) X509_STORE_free(trust);
    CURL* curl = handle.curl;
    if (!curl) {
        Handles::drop(handle);
        return failure(Reach::NotReached, kCannotConnect, QStringLiteral("libcurl"));
    }
    // Every option is set again; the handle keeps only its connections.
    curl_easy_reset(curl);

    Response r;
    QString reason;
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray target = request.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, target.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    if (request.sendOnce) {
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    }
    bool started = false;
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, requestStarted);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &started);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(request.connectTimeoutSeconds));
    if (request.totalTimeoutMs > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeoutMs));
    else
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    Body body{&r.body, request.maxBodyBytes};
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reason);
    QByteArray bundle;
    curl_blob blob{};
    if (handle.store) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useTrustStore);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, handle.store);
    } else if (!request.extraCaFile.isEmpty()) {
        bundle = caBundle(request.extraCaFile);
        blob.data = bundle.data();
        blob.len = static_cast<size_t>(bundle.size());
        blob.flags = CURL_BLOB_COPY;
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_slist* headers = nullptr;
    // libcurl would add "Expect: 100-continue" to large bodies; SOAP services do not expect it.
    headers = curl_slist_append(headers, "Expect:");
    for (const auto& [name, value] : request.headers) {
        // "Name;" is how libcurl sends a header with an empty value.
        const QByteArray line = value.isEmpty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.constData());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (isPost) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t secured = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
    curl_slist_free_all(headers);
    // Back without pointers into this call; libcurl has closed a connection that cannot serve
    // again and keeps the others.
    curl_easy_reset(curl);
    handles().give(handle);
    // Sent, or about to be, on a connection that was ready: the answer may have been lost after
    // the peer acted on it. On a kept connection there is no handshake to time.
    started = started || secured > 0;

    const QString explanation =
        QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    if (code == CURLE_OK) {
        r.reach = Reach::Answered;
        r.status = static_cast<int>(status);
        r.statusText = reason;
        return r;
    }
    // A failure to resolve, connect or prove the peer is certain to have sent nothing unless a
    // kept connection had already taken the request (libcurl then tries a new one).
    const Reach reach = started ? Reach::MaybeReached : Reach::NotReached;
    if (body.exceeded) {
        Response cut =
            failure(Reach::MaybeReached, status > 0 ? static_cast<int>(status) : kTimeout,
                    QStringLiteral("La respuesta excede %1 bytes; se cortó sin leerla")
                        .arg(request.maxBodyBytes));
        cut.bodyTooLarge = true;
        return cut;
    }
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return failure(reach, kNameNotResolved, explanation);
        case CURLE_COULDNT_CONNECT:
            return failure(reach, kCannotConnect, explanation);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_UNSUPPORTED_PROTOCOL:
            // The request is sent only after the peer proved who it is.
            return failure(reach, kSecureFailure, explanation);
        case CURLE_OPERATION_TIMEDOUT:
            // Before the secure channel stood nothing was sent.
            return failure(reach, kTimeout, explanation);
        default:
            return failure(reach, status > 0 ? static_cast<int>(status) : kTimeout, explanation);
    }
}

}  // namespace

Response post(const Request& request) { return perform(request, true); }
Response get(const Request& request) { return perform(request, false); }

Request requestFromSettings(const QString& url) {
    Request r;
    r.url = url;
    const QString section = QStringLiteral("VELSARIO");
    bool ok = false;
    const int connect =
        Settings::value(section, QStringLiteral("RedTiempoConexion"), "10").toInt(&ok);
    if (ok && connect > 0) r.connectTimeoutSeconds = connect;
    const int total = Settings::value(section, QStringLiteral("RedTiempoTotal"), "60").toInt(&ok);
    if (ok && total > 0) r.totalTimeoutSeconds = total;
    r.extraCaFile = tls::extraCaFile();
    return r;
}

}  // namespace platform::net
