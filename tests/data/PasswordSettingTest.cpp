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
    void SetUp() override { qv::StoredPassword::SetKeyringEnabled(false); }
    void TearDown() override { qv::StoredPassword::SetKeyringEnabled(true); }
};

TEST_F(PasswordSettingTest, ClearPasswordsGoToThePasswordStore) {
    using qv::PasswordSettingValue;
    const QString scrambled = "&H" + KorvaneMain::HexScramble("orge-2024");
    // Empty and scrambled values are kept as they are; "&h" is the same form.
    EXPECT_EQ(PasswordSettingValue("DB1", ""), "");
    EXPECT_EQ(PasswordSettingValue("DB1", scrambled), scrambled);
    EXPECT_EQ(PasswordSettingValue("DB1", "&h" + scrambled.mid(2)), "&h" + scrambled.mid(2));
    EXPECT_FALSE(qv::StoredPassword::Read("DB1").has_value());

    EXPECT_EQ(PasswordSettingValue("DB4", "blé&seigle"), "&KDB4");
    EXPECT_EQ(qv::StoredPassword::Read("DB4").value_or(""), "blé&seigle");
}

TEST_F(PasswordSettingTest, ReadsEveryStoredForm) {
    qv::StoredPassword::Write("DB2", "avoine!");
    const struct {
        QString stored, clear;
    } cases[] = {
        {"&H" + KorvaneMain::HexScramble("orge-2024"), "orge-2024"},
        {"&h" + KorvaneMain::HexScramble("orge-2024"), "orge-2024"},
        {"&KDB2", "avoine!"},
        {"&KDB9", ""},  // the entry is gone: nothing to offer
        {"en-clair", "en-clair"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qv::PasswordFromSetting(c.stored), c.clear) << c.stored.toStdString();
    EXPECT_EQ(qv::MaskSecrets("pw=orge-2024"), "pw=********");
}

}  // namespace
