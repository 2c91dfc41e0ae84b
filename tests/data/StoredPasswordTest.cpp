// Stored passwords without a keyring: an owner-only file, masked once read.
#include "TempEnv.h"
#include "data/StoredPassword.h"
#include "base/Secrets.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

class StoredPasswordTest : public qvtest::TempEnvTest {
protected:
    // Sends Read, Write and Remove to the password file for the length of a test. The switch is
    // not held by the fixture, so TearDown has to turn it back on.
    void SetUp() override { KorvaneData::StoredPassword::SetKeyringEnabled(false); }
    void TearDown() override { KorvaneData::StoredPassword::SetKeyringEnabled(true); }
};

TEST_F(StoredPasswordTest, FileFallbackIsOwnerOnly) {
    using namespace KorvaneData::StoredPassword;
    EXPECT_FALSE(Read("DB1").has_value());
    Write("DB1", "s3cret-é");
    Write("DB2", "autre");
    const QString path = env.config() + "Korvane/passwords";
    ASSERT_TRUE(QFile::exists(path));
    // Clears the owner's read and write bits, and whatever remains fails the test: mode 0644 would
    // leave the group and other read bits.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    EXPECT_EQ(Read("DB1").value_or(""), "s3cret-é");
    EXPECT_EQ(KorvaneFunctions::MaskSecrets("pw=s3cret-é"), "pw=********");
    Remove("DB1");
    EXPECT_FALSE(Read("DB1").has_value());
    // Removing DB1 must leave the other entry of the same file readable.
    EXPECT_EQ(Read("DB2").value_or(""), "autre");
    Write("DB2", "");  // an empty password removes the key
    EXPECT_FALSE(Read("DB2").has_value());
}

}  // namespace
