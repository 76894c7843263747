// The stored form of a series' key password (CLAFIEL.CLAVE): encrypted with the per-user key,
// never kept in the clear.
#pragma once

#include <QString>
#include <optional>

namespace seal {

// Throws std::runtime_error when the per-user key cannot be used, rather than store the clear.
QString GuardaClaveLlave(const QString& password);
// The password back. A value that is not encrypted was stored by the older program as unpadded
// Base64 and is read that way; nullopt when an encrypted value cannot be opened with this user's
// key.
std::optional<QString> LeeClaveLlave(const QString& guardada);

}  // namespace seal
