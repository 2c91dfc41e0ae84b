// Masking of registered secrets in what the program writes (log, report, boxes).
#include "base/Secrets.h"

#include <gtest/gtest.h>

// A secret of any length is masked. A very short one is masked where it stands
// as a value (between signs, blanks or the ends of the text), never inside a
// word or a number, so that the rest of a log line stays readable; a longer one
// wherever it appears.
TEST(Secrets, EverySecretIsMaskedWhateverItsLength) {
    for (const char* secret : {"k", "9z", "motdepasse"}) KorvaneFunctions::RegisterSecret(QString::fromUtf8(secret));
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"KorvaneData.Connect(mysql,srv,base,jean,k,3)", "KorvaneData.Connect(mysql,srv,base,jean,********,3)"},
        {"mysql://jean:k@srv/base", "mysql://jean:********@srv/base"},
        {"CREATE USER 'jean'@'%' IDENTIFIED BY '9z'", "CREATE USER 'jean'@'%' IDENTIFIED BY '********'"},
        {"pass=9z&user=kim", "pass=********&user=kim"},
        {"/pass 9z /user kim", "/pass ******** /user kim"},
        {"k", "********"},
        {"9z k", "******** ********"},
        {"kilo walk k9z 19z 9zk", "kilo walk k9z 19z 9zk"},  // inside words and numbers: left alone
        {"xmotdepassex", "x********x"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneFunctions::MaskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}
