// The certificate number read from the SAT's test certificates.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Pki.h"

namespace {

// This uses EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
// void. A file that cannot be opened gives an empty array, which then fails the caller's check as
// well.
QByteArray read(const QString& name) {
    QFile f(QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/csd/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

TEST(PkiTest, CertificateNumberIsTheSerialReadAsDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"EKU9003173C9.cer", "30001000000500003416"},
        {"AAA010101AAA.cer", "30001000000300023708"},
        {"JES900109Q90-expired.cer", "30001000000400002436"},
    };
    for (const auto& [file, number] : cases)
        EXPECT_EQ(platform::pki::certificateNumber(read(file)), std::optional<QString>(number))
            << file;
}

// Empty input, plain text, a key file and a certificate cut to its first 300 bytes must each yield
// no number rather than a partial one.
TEST(PkiTest, DataThatIsNoCertificateHasNoNumber) {
    EXPECT_FALSE(platform::pki::certificateNumber({}).has_value());
    EXPECT_FALSE(platform::pki::certificateNumber("not a certificate").has_value());
    EXPECT_FALSE(platform::pki::certificateNumber(read("EKU9003173C9.key")).has_value())
        << "a key is no certificate";
    EXPECT_FALSE(platform::pki::certificateNumber(read("EKU9003173C9.cer").left(300)).has_value())
        << "truncated";
}

}  // namespace
