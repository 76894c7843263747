// The stored form of a series' key password (CLAFIEL.CLAVE): encrypted as the secrets kept in a
// database are (with the server database's key, or the data folder's, so that every user of the
// company opens it), never kept in the clear.
#pragma once

#include <QString>
#include <optional>

namespace seal {

// Throws std::runtime_error when no key can be used, rather than store the clear.
QString GuardaClaveLlave(const QString& password);
// The password back. A value that is not encrypted was stored by the older program as unpadded
// Base64 and is read that way; nullopt when an encrypted value cannot be opened with the keys at
// hand.
std::optional<QString> LeeClaveLlave(const QString& guardada);
// Why LeeClaveLlave() gave nothing, as a line to add to the caller's sentence (a newline first);
// empty when it reads.
QString PorQueNoSeLee(const QString& guardada);

}  // namespace seal
