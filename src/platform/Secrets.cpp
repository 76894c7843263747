// Password hashes (PBKDF2-HMAC-SHA256) and recoverable secrets (AES-256-GCM) over OpenSSL's EVP
// API.
#include "platform/Secrets.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/SecretKeyFile.h"

namespace platform::secrets {

namespace {

// Stored hashes read "pbkdf2-sha256$iterations$salt$hash", with salt and hash in Base64.
const QString hashScheme = QStringLiteral("pbkdf2-sha256");
// Prefix of values sealed with the per-user key from loadKey.
const QString encryptedPrefix = QStringLiteral("enc:v1:");
// Prefix of values sealed with an adopted data folder key.
const QString sharedPrefix = QStringLiteral("enc:s1:");
constexpr std::uint64_t hashIterations = 120000;
// A stored count above this is not one we wrote; refusing it keeps a bad row from stalling sign-in.
constexpr std::uint64_t maxIterations = 10'000'000;
constexpr int saltSize = 16;
constexpr int hashSize = 32;
// A sealed value is nonce, cipher text and tag: a 5-byte plain text gives 12+5+16 = 33 bytes
// before Base64.
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
constexpr int keySize = 32;

std::mutex sharedMutex;
// The last key is the newest: encryptStored seals with it and decrypt tries the keys from the
// back.
std::vector<QByteArray> sharedKeys;  // in the order adopted
QString sharedRefusal;               // why the last adoption failed
QString refusedKeyFile;              // the folder key it could not read
QString refusalRemedy;               // what mends it, and whom to ask
bool refusalAccess = true;           // mended by access to the file, not by removing it

// Adopting a key already held moves it to the end, making it the one new values are sealed with,
// and clears any refusal.
void adoptLocked(const QByteArray& key) {
    std::erase(sharedKeys, key);
    sharedKeys.push_back(key);
    sharedRefusal.clear();
    refusedKeyFile.clear();
}

// A folder key refused at sign-in is looked at again whenever a value needs it, so that the
// administrator's fix reaches this session without a restart. Only a whole key already there is
// taken: making one, waiting for a short one and re-sealing are left to the next sign-in.
void lookAgainLocked() {
    // Nothing to look at unless an adoption failed and the file it failed on is known;
    // readFolderKey makes, waits for and changes nothing.
    if (sharedRefusal.isEmpty() || refusedKeyFile.isEmpty()) return;
    QByteArray key = readFolderKey(refusedKeyFile);
    if (key.size() != keySize) return;
    adoptLocked(key);
    OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
}

// Returns a copy of the list, so callers try keys without holding the mutex.
std::vector<QByteArray> adoptedKeys() {
    std::lock_guard lock(sharedMutex);
    lookAgainLocked();
    return sharedKeys;
}

QString refusal() {
    std::lock_guard lock(sharedMutex);
    lookAgainLocked();
    return sharedRefusal;
}

// One deleter with an overload per OpenSSL type, used by the unique_ptrs below.
struct EvpDeleter {
    void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
    void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};

// Wipes a buffer that held a password or plain text before it is released.
struct Wiped {
    QByteArray bytes;
    explicit Wiped(QByteArray b) : bytes(std::move(b)) {}
    ~Wiped() {
        if (!bytes.isEmpty()) OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

// Throws rather than return bytes that are not random; salts, nonces and new keys all come from
// here.
QByteArray randomBytes(int count) {
    QByteArray out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

std::optional<QByteArray> fromBase64(const QString& text) {
    // Any invalid character makes the decoding fail rather than be skipped, so a damaged stored
    // value is refused.
    auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

// Returns nullopt when PBKDF2 cannot be fetched or derivation fails; hashPassword turns that into
// an exception.
std::optional<QByteArray> pbkdf2(const QString& password, const QByteArray& salt,
                                 std::uint64_t iterations) {
    std::unique_ptr<EVP_KDF, EvpDeleter> kdf(EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_PBKDF2, nullptr));
    if (!kdf) return std::nullopt;
    std::unique_ptr<EVP_KDF_CTX, EvpDeleter> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx) return std::nullopt;
    // The password is upper-cased before hashing, so "secreto" and "SECRETO" give the same hash
    // and verify alike.
    Wiped secret(password.toUpper().toUtf8());
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD, secret.bytes.data(),
                                          static_cast<size_t>(secret.bytes.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()),
                                          static_cast<size_t>(salt.size())),
        OSSL_PARAM_construct_uint64(OSSL_KDF_PARAM_ITER, &iterations),
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_end()};
    QByteArray out(hashSize, '\0');
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), hashSize, params) !=
        1)
        return std::nullopt;
    return out;
}

struct ParsedHash {
    std::uint64_t iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

// Accepts exactly four '$'-separated parts, a count from 1 to maxIterations, a non-empty salt and
// a hash of exactly 32 bytes; anything else is nullopt.
std::optional<ParsedHash> parseHash(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != hashScheme) return std::nullopt;
    bool ok = false;
    ParsedHash parsed;
    parsed.iterations = parts[1].toULongLong(&ok);
    if (!ok || parsed.iterations == 0 || parsed.iterations > maxIterations) return std::nullopt;
    auto salt = fromBase64(parts[2]);
    auto hash = fromBase64(parts[3]);
    if (!salt || !hash || salt->isEmpty() || hash->size() != hashSize) return std::nullopt;
    parsed.salt = *salt;
    parsed.hash = *hash;
    return parsed;
}

}  // namespace

QString hashPassword(const QString& password) {
    const QByteArray salt = randomBytes(saltSize);
    // The count is written into the result, so hashes stored with an earlier count still verify
    // with their own.
    const auto hash = pbkdf2(password, salt, hashIterations);
    if (!hash) throw std::runtime_error("PBKDF2 is not available");
    return QStringLiteral("%1$%2$%3$%4")
        .arg(hashScheme)
        .arg(hashIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash->toBase64()));
}

bool verifyPassword(const QString& password, const QString& stored) {
    const auto parsed = parseHash(stored);
    if (!parsed) return false;
    const auto hash = pbkdf2(password, parsed->salt, parsed->iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; a malformed stored value never
    // matches.
    return hash && CRYPTO_memcmp(hash->constData(), parsed->hash.constData(), hashSize) == 0;
}

bool isPasswordHash(const QString& stored) { return parseHash(stored).has_value(); }

namespace {

QString seal(const QString& plain, const QByteArray& key, const QString& prefix) {
    const QByteArray nonce = randomBytes(nonceSize);
    Wiped input(plain.toUtf8());

    std::unique_ptr<EVP_CIPHER_CTX, EvpDeleter> ctx(EVP_CIPHER_CTX_new());
    // GCM writes as many cipher bytes as it reads, so the buffer holds nonce, cipher text and tag
    // with nothing left over.
    QByteArray sealed(nonceSize + input.bytes.size() + tagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    int written = 0;
    int finalWritten = 0;
    const bool ok =
        ctx &&
        EVP_EncryptInit_ex2(
            ctx.get(), EVP_aes_256_gcm(), reinterpret_cast<const unsigned char*>(key.constData()),
            reinterpret_cast<const unsigned char*>(nonce.constData()), nullptr) == 1 &&
        EVP_EncryptUpdate(ctx.get(), out + nonceSize, &written,
                          reinterpret_cast<const unsigned char*>(input.bytes.constData()),
                          input.bytes.size()) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out + nonceSize + written, &finalWritten) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize,
                            out + nonceSize + written + finalWritten) == 1;
    if (!ok) throw std::runtime_error("AES-256-GCM encryption failed");
    // The nonce goes in front, where unseal reads it back before decrypting.
    std::copy(nonce.cbegin(), nonce.cend(), sealed.begin());
    return prefix + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> unseal(const QByteArray& sealed, const QByteArray& key) {
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.constData());
    // decrypt has already refused values shorter than nonce plus tag, so this size is never
    // negative.
    const int cipherSize = sealed.size() - nonceSize - tagSize;
    Wiped plain(QByteArray(cipherSize, '\0'));
    auto* out = reinterpret_cast<unsigned char*>(plain.bytes.data());
    std::unique_ptr<EVP_CIPHER_CTX, EvpDeleter> ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    int finalWritten = 0;
    // The tag is only checked by the final step; anything written before it is discarded on
    // failure.
    const bool ok =
        ctx &&
        EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(),
                            reinterpret_cast<const unsigned char*>(key.constData()), in,
                            nullptr) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &written, in + nonceSize, cipherSize) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize,
                            const_cast<unsigned char*>(in + nonceSize + cipherSize)) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + written, &finalWritten) == 1;
    if (!ok) return std::nullopt;
    return QString::fromUtf8(plain.bytes.constData(), written + finalWritten);
}

}  // namespace

QString encrypt(const QString& plain) {
    // Empty stays empty, and decrypt gives an empty string back for it.
    if (plain.isEmpty()) return {};
    return seal(plain, loadKey(KeyUse::CreateIfMissing), encryptedPrefix);
}

QString encryptStored(const QString& plain) {
    if (plain.isEmpty()) return {};
    // While a folder key is refused, nothing is sealed with the per-user key in its place; the
    // refusal is thrown.
    if (const QString why = refusal(); !why.isEmpty()) throw std::runtime_error(why.toStdString());
    const std::vector<QByteArray> keys = adoptedKeys();
    // With no folder key adopted, values are sealed with the per-user key under enc:v1.
    if (keys.empty()) return encrypt(plain);
    return seal(plain, keys.back(), sharedPrefix);
}

std::optional<QString> decrypt(const QString& stored) {
    if (stored.isEmpty()) return QString();
    // Values without either prefix are not treated as plain text here: they give nullopt.
    if (!isEncrypted(stored)) return std::nullopt;
    const bool shared = stored.startsWith(sharedPrefix);
    const auto sealed = fromBase64(stored.mid((shared ? sharedPrefix : encryptedPrefix).size()));
    if (!sealed || sealed->size() < nonceSize + tagSize) return std::nullopt;
    if (!shared) {
        // ExistingOnly, so reading a value never creates a per-user key file.
        const QByteArray key = loadKey(KeyUse::ExistingOnly);
        if (key.isEmpty()) return std::nullopt;
        return unseal(*sealed, key);
    }
    // The tag tells the right key: any other fails to open the value.
    const std::vector<QByteArray> keys = adoptedKeys();
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
        if (auto plain = unseal(*sealed, *k)) return plain;
    return std::nullopt;
}

void adoptSharedKey(const QByteArray& key) {
    // A key of the wrong size is ignored without any error.
    if (key.size() != keySize) return;
    std::lock_guard lock(sharedMutex);
    adoptLocked(key);
}

void forgetSharedKeys() {
    std::lock_guard lock(sharedMutex);
    // Keys are wiped before the list is emptied; the remedy and access flag stay but are not
    // reported once the refusal is cleared.
    for (QByteArray& k : sharedKeys) OPENSSL_cleanse(k.data(), static_cast<size_t>(k.size()));
    sharedKeys.clear();
    sharedRefusal.clear();
    refusedKeyFile.clear();
}

namespace {

// Advice to add after the refusal: empty for a link, access for Access, and removing the file for
// NotAKey.
QString remedyFor(FolderKeyFault fault) {
    // The refusal of a link already says what mends it.
    if (fault == FolderKeyFault::Link) return {};
    if (fault == FolderKeyFault::Access)
        return QStringLiteral(
            "Pida a quien administra la carpeta de datos que le dé acceso a ese archivo.");
    // Never advice for access: the file is read, and holds no key.
    return QStringLiteral(
        "Ese archivo quedó incompleto o dañado (por ejemplo, el primer inicio de sesión en esta "
        "carpeta se interrumpió mientras lo escribía). Si se quita, el siguiente inicio de sesión "
        "crea una clave nueva, y las contraseñas guardadas con la anterior (las de las llaves de "
        "las series, del correo y de los PAC) se vuelven a capturar. Pida a quien administra la "
        "carpeta de datos que quite ese archivo.");
}

}  // namespace

QString folderKeyFile(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("secretos-empresas.key"));
}

// The key is loaded before taking the mutex, since loadFolderKey may make a key or wait up to two
// seconds for a short one.
QString adoptFolderKey(const QString& dataFolder, const QString& databaseFile) {
    QString error;
    FolderKeyFault fault = FolderKeyFault::Access;
    const QString file = folderKeyFile(dataFolder);
    QByteArray key = loadFolderKey(file, databaseFile, &error, &fault);
    std::lock_guard lock(sharedMutex);
    // On success the refusal is cleared and an empty string is returned.
    if (key.size() == keySize) {
        adoptLocked(key);
        OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
        return {};
    }
    // The file is remembered so that lookAgainLocked can adopt its key once an administrator fixes
    // it, without a restart.
    sharedRefusal = error;
    refusedKeyFile = file;
    refusalRemedy = remedyFor(fault);
    refusalAccess = fault == FolderKeyFault::Access;
    // The error alone for a link, otherwise the error and the remedy on a new line.
    return refusalRemedy.isEmpty() ? error : error + QLatin1Char('\n') + refusalRemedy;
}

// Looks at the refused file again first, so a file fixed since sign-in gives an empty refusal.
KeyRefusal keyRefusal() {
    std::lock_guard lock(sharedMutex);
    lookAgainLocked();
    if (sharedRefusal.isEmpty()) return {};
    return {sharedRefusal, refusalRemedy, refusalAccess};
}

// Only values under the per-user key are moved, and only while a folder key is adopted and none
// refused; encryptStored then seals them with the newest folder key.
std::optional<QString> resealStored(const QString& stored) {
    if (!stored.startsWith(encryptedPrefix) || adoptedKeys().empty() || !refusal().isEmpty())
        return std::nullopt;
    const auto plain = decrypt(stored);
    if (!plain) return std::nullopt;
    return encryptStored(*plain);
}

NotOpened whyNotOpenedKind(const QString& stored) {
    // Plain, unprefixed values count as opened too.
    if (!isEncrypted(stored) || decrypt(stored)) return NotOpened::Opens;
    if (stored.startsWith(encryptedPrefix)) return NotOpened::OtherUsersKey;
    // A folder value that no adopted key opens is blamed on the place when a refusal stands,
    // otherwise on a key this folder no longer has.
    return refusal().isEmpty() ? NotOpened::OtherKey : NotOpened::SharedKeyRefused;
}

QString otherKeyCause() {
    // Begins in lower case so it can sit inside a sentence; whyNotOpened capitalises it when it
    // stands alone.
    return QStringLiteral(
        "se guardó con una clave que esta carpeta de datos o este servidor ya no tiene: una "
        "anterior que se quitó o se reemplazó, o la de otro lugar (un respaldo traído de otra "
        "carpeta de datos o de otro servidor)");
}

QString whyNotOpened(const QString& stored, const QString& where) {
    if (!isEncrypted(stored) || decrypt(stored)) return {};
    // With where set to "Empresas" this reads "vuelva a capturarla en Empresas."; with where empty
    // it ends right after "capturarla".
    const QString typeAgain = QStringLiteral("vuelva a capturarla") +
                              (where.isEmpty() ? QString() : QStringLiteral(" en ") + where) +
                              QLatin1Char('.');
    if (stored.startsWith(encryptedPrefix))
        return QStringLiteral(
                   "Se guardó con la clave propia de otro usuario del sistema (o con una que este "
                   "ya no tiene): se abrirá para todos cuando quien la guardó inicie sesión, o ") +
               typeAgain;
    // The place's fault, not the value's: typing it again would be refused the same way.
    if (const KeyRefusal r = keyRefusal(); !r.why.isEmpty()) {
        if (!r.access)
            return (r.why +
                    QStringLiteral(" La contraseña guardada no es el problema; capturarla de nuevo "
                                   "ahora no serviría, tampoco se podría guardar. ") +
                    r.remedy)
                .trimmed();
        return r.why + QStringLiteral(
                           " La contraseña guardada no es el problema: pida a quien administra la "
                           "carpeta de datos que le dé acceso a ese archivo. Capturarla de nuevo "
                           "no serviría, tampoco se podría guardar.");
    }
    QString cause = otherKeyCause();
    cause[0] = cause[0].toUpper();
    return cause + QStringLiteral("; ") + typeAgain;
}

// Only makes the bytes; nothing is adopted or written to a file here.
QByteArray newSharedKey() { return randomBytes(keySize); }

// Looks only at the prefix; the rest is checked when the value is decrypted.
bool isEncrypted(const QString& stored) {
    return stored.startsWith(encryptedPrefix) || stored.startsWith(sharedPrefix);
}

}  // namespace platform::secrets
