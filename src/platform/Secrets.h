// Password hashing for system users and encryption of the secrets the program must use later.
#pragma once

#include <QString>
#include <optional>

namespace platform::secrets {

// Salted PBKDF2-HMAC-SHA256 of the upper-cased password, so the check stays case-blind:
// "pbkdf2-sha256$<iterations>$<salt b64>$<hash b64>".
QString hashPassword(const QString& password);
// False for a wrong password and for a stored text that is not a well-formed hash.
bool verifyPassword(const QString& password, const QString& stored);
bool isPasswordHash(const QString& stored);
// What is stored for a user who has no password: no password, the empty one included, matches
// it, and it is never taken for a password to hash.
inline const QString kNoPassword = QStringLiteral("!");

// AES-256-GCM with the per-user key: "enc:v1:" + base64(nonce | ciphertext | tag).
// The empty text stays empty (forms read it as "not set"). Throws std::runtime_error
// when the key file cannot be read or created, rather than store the secret in the clear.
QString encrypt(const QString& plain);
// nullopt for a value that was tampered with, written under another key or not encrypted.
// Reads both forms: the per-user key's and a shared key's.
std::optional<QString> decrypt(const QString& stored);
bool isEncrypted(const QString& stored);

// A secret kept in a database that several workstations share (a series' key password, the
// mail and PAC accounts) must open at each of them, which the per-user key does not allow: it is
// encrypted with the server database's own key instead, "enc:s1:" + the same sealed form. The
// connection adopts that key when it signs in; every key adopted in this run is tried when
// reading, the last one adopted encrypts.
void adoptSharedKey(const QByteArray& key);
// Forgets the adopted keys (as a run that has not signed in to a server yet).
void forgetSharedKeys();
// A new random key for a server database that has none yet.
QByteArray newSharedKey();
// For a value stored in a database: under the last adopted shared key, or as encrypt() when
// none was adopted (a run that has not signed in). Throws std::runtime_error with the words of
// the last adoption's failure: a value is then never sealed under the per-user key instead,
// which the other users could not open.
QString encryptStored(const QString& plain);

// On the embedded engine the shared key is the data folder's: a file beside the databases
// (never inside one, nor in the backups' folder, so that a backup does not carry the key with
// the secrets and a restore does not lose it), with the databases' permission bits and group.
QString folderKeyFile(const QString& dataFolder);
// Adopts `dataFolder`'s key at sign-in, making it when there is none yet; `databaseFile` gives
// its permission bits and group. Empty when adopted; else the words naming the file, then what
// mends it and whom to ask, and encryptStored() refuses with the first until a key is adopted.
// Meanwhile each value opened, checked or stored looks at the file again and adopts a whole key
// found there (one this session was given access to), without making one or waiting for one
// being written.
QString adoptFolderKey(const QString& dataFolder, const QString& databaseFile);
// The folder key this session was refused: why (the file and the system's reason) and what
// mends it apart, for a box that names several faults and says whom to ask once. `why` is empty
// when none was refused; `access` when access to the file mends it (else the file is there and
// holds no key: removing it does).
struct KeyRefusal {
    QString why;
    QString remedy;
    bool access = true;
};
KeyRefusal keyRefusal();
// A value stored under this OS user's own key, sealed again under the adopted shared key so
// that every user of the databases opens it; nullopt when it is not such a value, does not open
// with this user's key, or no shared key is adopted.
std::optional<QString> resealStored(const QString& stored);
// Why decrypt() does not open `stored`, in words for the clerk; empty when it opens. `where`, when
// given, is where the value is typed again ("\"Sellos Digitales\"").
QString whyNotOpened(const QString& stored, const QString& where = {});
// The cause of a value sealed under a shared key this folder or server does not have (OtherKey),
// without the remedy: a key since removed or replaced (a short one removed as advised), or
// another place's (a backup brought from elsewhere). Lower-case, to follow a colon.
QString otherKeyCause();
// The same as a kind, for callers whose advice depends on it: typing the value again helps only
// when the shared key is at hand (OtherKey); an unreadable folder or server key is the place's
// fault (SharedKeyRefused), to be mended by whoever keeps the folder.
enum class NotOpened { Opens, OtherUsersKey, SharedKeyRefused, OtherKey };
NotOpened whyNotOpenedKind(const QString& stored);

// The key file (created on first use, owner-only); empty goes back to the default
// in the application's data folder.
void setKeyFile(const QString& path);
QString keyFile();

}  // namespace platform::secrets
