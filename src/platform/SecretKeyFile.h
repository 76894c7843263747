// The keys behind encrypted secrets: the per-user one and a data folder's (used by Secrets.cpp
// only).
#pragma once

#include <QByteArray>
#include <QString>

namespace platform::secrets {

enum class KeyUse { CreateIfMissing, ExistingOnly };

// The 32-byte key. ExistingOnly gives an empty array when there is no usable key file;
// CreateIfMissing writes a new owner-only key file, and throws std::runtime_error when
// it cannot, or when the file there does not hold a key (overwriting it would lose every secret).
QByteArray loadKey(KeyUse use);

// The key of the secrets kept in a data folder's databases, in the file at `path`: read, or
// made once (O_EXCL) when there is none. The file has the permission bits and group of
// `databaseFile`: whoever may open the databases may open what they keep. Its owner widens
// one made narrower (never below the database's). `error` names the file and the system's
// reason when it cannot be read or made; the key is then empty, and `fault` (when given) tells
// which it was, for the advice: access to the file, removing a file that holds no key, or a link
// at its name, which is never followed (the words say to remove it).
enum class FolderKeyFault { Access, NotAKey, Link };
QByteArray loadFolderKey(const QString& path, const QString& databaseFile, QString* error,
                         FolderKeyFault* fault = nullptr);

// The key in the file at `path` only when it is there and whole (not a link); else empty. Nothing
// is made, waited for or put right: a session refused at sign-in looks again with it.
QByteArray readFolderKey(const QString& path);

}  // namespace platform::secrets
