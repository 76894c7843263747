// HTTPS over libcurl.
#include "platform/Net.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <mutex>

#include "platform/Settings.h"
#include "platform/TlsTrust.h"

namespace platform::net {

namespace {

void initialise() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t collect(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, static_cast<qsizetype>(size * count));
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

// The trusted roots as one certificate store, parsed once and kept while neither file changes:
// reading the whole system bundle at every request cost more than the rest of a stamping.
// A new reference for the caller, or null when no root could be read.
X509_STORE* trustStore(const QString& extra) {
    static std::mutex lock;
    static X509_STORE* kept = nullptr;
    static QString keptKey;
    QString key = extra;
    for (const QString& path : {QString::fromLatin1(kSystemBundles[0]),
                                QString::fromLatin1(kSystemBundles[1]), extra}) {
        const QFileInfo f(path);
        key += QLatin1Char('|') + QString::number(f.exists() ? f.lastModified().toMSecsSinceEpoch() : -1) +
                 QLatin1Char('/') + QString::number(f.exists() ? f.size() : -1);
    }
    const std::lock_guard<std::mutex> guard(lock);
    if (!kept || key != keptKey) {
        const QByteArray pem = caBundle(extra);
        X509_STORE* store = X509_STORE_new();
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        STACK_OF(X509_INFO)* infos = bio ? PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr) : nullptr;
        int roots = 0;
        for (int i = 0; infos && i < sk_X509_INFO_num(infos); ++i) {
            X509_INFO* info = sk_X509_INFO_value(infos, i);
            if (info->x509 && X509_STORE_add_cert(store, info->x509) == 1) ++roots;
        }
        if (infos) sk_X509_INFO_pop_free(infos, X509_INFO_free);
        if (bio) BIO_free(bio);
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
        return failure(Reach::NotReached, kNotHttps,
                       QStringLiteral("Solo se admiten direcciones https; no se envió nada a \"%1\"")
                           .arg(request.url));
    initialise();
    CURL* curl = curl_easy_init();
    if (!curl) return failure(Reach::NotReached, kCannotConnect, QStringLiteral("libcurl"));

    Response r;
    QString reason;
    char error[CURL_ERROR_SIZE] = {};
    const QByteArray address = request.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.totalTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reason);
    QByteArray bundle;
    curl_blob blob{};
    X509_STORE* trust = trustStore(request.extraCaFile);
    if (trust) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, useTrustStore);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, trust);
    } else if (!request.extraCaFile.isEmpty()) {
        bundle = caBundle(request.extraCaFile);
        blob.data = bundle.data();
        blob.len = static_cast<size_t>(bundle.size());
        blob.flags = CURL_BLOB_NOCOPY;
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
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t secured = 0;
    curl_easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &secured);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (trust) X509_STORE_free(trust);

    const QString explanation =
        QString::fromUtf8(error[0] ? error : curl_easy_strerror(code)).trimmed();
    if (code == CURLE_OK) {
        r.reach = Reach::Answered;
        r.status = static_cast<int>(status);
        r.statusText = reason;
        return r;
    }
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return failure(Reach::NotReached, kNameNotResolved, explanation);
    case CURLE_COULDNT_CONNECT:
        return failure(Reach::NotReached, kCannotConnect, explanation);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_UNSUPPORTED_PROTOCOL:
        // The request is sent only after the peer proved who it is.
        return failure(Reach::NotReached, kSecureFailure, explanation);
    case CURLE_OPERATION_TIMEDOUT:
        // Before the secure channel stood nothing was sent.
        return failure(secured > 0 ? Reach::MaybeReached : Reach::NotReached, kTimeout,
                       explanation);
    default:
        return failure(secured > 0 ? Reach::MaybeReached : Reach::NotReached,
                       status > 0 ? static_cast<int>(status) : kTimeout, explanation);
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
    const int connect = Settings::value(section, QStringLiteral("RedTiempoConexion"), "10").toInt(&ok);
    if (ok && connect > 0) r.connectTimeoutSeconds = connect;
    const int total = Settings::value(section, QStringLiteral("RedTiempoTotal"), "60").toInt(&ok);
    if (ok && total > 0) r.totalTimeoutSeconds = total;
    r.extraCaFile = tls::extraCaFile();
    return r;
}

}  // namespace platform::net
