// Password values of settings: the older forms are read, a clear one is never written.
#include "TempEnv.h"
#include "data/PasswordSetting.h"
#include "data/StoredPassword.h"
#include "base/Secrets.h"
#include "shell/ShellUtils.h"

#include <gtest/gtest.h>

namespace {

class PasswordSettingTest : public qvtest::TempEnvTest {
protected:
    void SetUp() override { KorvaneData::StoredPassword::SetKeyringEnabled(false); }
    void TearDown() override { KorvaneData::StoredPassword::SetKeyringEnabled(true); }
};

// Every password goes to the password store and the setting holds the
// reference the readers know; one that looks like the scrambled form is kept as
// typed, never unscrambled.
TEST_F(PasswordSettingTest, ClearPasswordsGoToThePasswordStore) {
    using KorvaneData::PasswordSettingValue;
    EXPECT_EQ(PasswordSettingValue("DB1", ""), "");
    EXPECT_FALSE(KorvaneData::StoredPassword::Read("DB1").has_value());
    for (const QString& password : {QStringLiteral("blé&seigle"), QStringLiteral("&H4142"), QStringLiteral("&h4f52")}) {
        const QString value = PasswordSettingValue("DB4", password);
        EXPECT_EQ(value, "&K:DB4");
        EXPECT_EQ(KorvaneData::StoredPassword::Read("DB4").value_or(""), password);
        EXPECT_EQ(KorvaneData::PasswordFromSetting(value), password);
    }
}

TEST_F(PasswordSettingTest, ReadsEveryStoredForm) {
    KorvaneData::StoredPassword::Write("DB2", "avoine!");
    const struct {
        QString stored, clear;
    } cases[] = {
        {"&H" + KorvaneFunctions::HexScramble("orge-2024"), "orge-2024"},
        {"&h" + KorvaneFunctions::HexScramble("orge-2024"), "orge-2024"},
        {"&K:DB2", "avoine!"},
        {"&KDB2", "avoine!"},  // as earlier versions wrote it
        {"&KDB9", ""},         // the entry is gone: nothing to offer
        {"&Kiosque", "&Kiosque"},
        {"en-clair", "en-clair"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneData::PasswordFromSetting(c.stored), c.clear) << c.stored.toStdString();
    EXPECT_EQ(KorvaneFunctions::MaskSecrets("pw=orge-2024"), "pw=********");
}

}  // namespace
