// The stored form of a series' key password.
#include <gtest/gtest.h>

#include "PruebaSat.h"
#include "seal/ClaveLlave.h"

namespace {

// The test folder fixture supplies ruta(), used below to point the key file somewhere else.
class ClaveLlave : public pruebasat::CarpetaPrueba {};

TEST_F(ClaveLlave, StoredEncryptedAndReadBack) {
    // The stored form must not hold the password in clear, and it must not be the older unpadded
    // Base64. Storing the same password twice gives different texts, yet each reads back.
    const QString guardada = seal::GuardaClaveLlave(QStringLiteral("12345678a"));
    EXPECT_FALSE(guardada.contains(QStringLiteral("12345678a")));
    EXPECT_NE(guardada, QStringLiteral("MTIzNDU2Nzhh"));
    EXPECT_EQ(seal::LeeClaveLlave(guardada), std::optional<QString>(QStringLiteral("12345678a")));
    EXPECT_NE(seal::GuardaClaveLlave(QStringLiteral("12345678a")), guardada);
}

TEST_F(ClaveLlave, OlderRowsInUnpaddedBase64AreReadAndForeignSecretsAreNot) {
    EXPECT_EQ(seal::LeeClaveLlave(QStringLiteral("MTIzNDU2Nzhh")),
              std::optional<QString>(QStringLiteral("12345678a")));
    const QString guardada = seal::GuardaClaveLlave(QStringLiteral("12345678a"));
    // Another user's key cannot open it.
    platform::secrets::setKeyFile(ruta(QStringLiteral("otra/secreto.key")));
    // With the key file switched to another location, the stored text reads as nullopt rather than
    // as wrong text.
    EXPECT_EQ(seal::LeeClaveLlave(guardada), std::nullopt);
}

}  // namespace
