// The per-user key behind encrypted secrets (used by Secrets.cpp only).
#pragma once

#include <QByteArray>

namespace platform::secrets {

enum class KeyUse { CreateIfMissing, ExistingOnly };

// The 32-byte key. ExistingOnly gives an empty array when there is no usable key file;
// CreateIfMissing writes a new owner-only key file, and throws std::runtime_error when
// it cannot, or when the file there does not hold a key (overwriting it would lose every secret).
QByteArray loadKey(KeyUse use);

}  // namespace platform::secrets
