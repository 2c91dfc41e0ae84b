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

// A statement that sets a password is masked by its shape, whatever the
// password and however the statement escapes it; nothing need be registered.
TEST(Secrets, PasswordStatementsAreMaskedByTheirShape) {
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {R"(CREATE USER 'a'@'%' IDENTIFIED BY 'it\'s \\ here';)", "CREATE USER 'a'@'%' IDENTIFIED BY '********';"},
        {R"(CREATE USER 'a'@'%' IDENTIFIED BY 'it''s';)", "CREATE USER 'a'@'%' IDENTIFIED BY '********';"},
        {R"(create user a identified by "dq\"x" ; SELECT 1)", "create user a identified by '********' ; SELECT 1"},
        {R"(ALTER USER a IDENTIFIED WITH mysql_native_password BY 'p\\';)",
         "ALTER USER a IDENTIFIED WITH mysql_native_password BY '********';"},
        {"GRANT USAGE ON *.* TO a IDENTIFIED BY PASSWORD '*94BDCEBE19083CE2A1F959FD02F964C7AF4CFC29'",
         "GRANT USAGE ON *.* TO a IDENTIFIED BY PASSWORD '********'"},
        {"SET PASSWORD FOR 'a'@'%' = PASSWORD('x''y')", "SET PASSWORD FOR 'a'@'%' = PASSWORD('********')"},
        {"SET PASSWORD FOR a = 'plain'", "SET PASSWORD FOR a = '********'"},
        {"CREATE ROLE b LOGIN PASSWORD 'pg''s';", "CREATE ROLE b LOGIN PASSWORD '********';"},
        {"ALTER ROLE b WITH ENCRYPTED PASSWORD E'e\\'s';", "ALTER ROLE b WITH ENCRYPTED PASSWORD '********';"},
        {"[SQL] CREATE USER x IDENTIFIED BY 'never clo", "[SQL] CREATE USER x IDENTIFIED BY '********'"},
        // Not a password: left as it is.
        {"SELECT * FROM t WHERE note = 'password: none'", "SELECT * FROM t WHERE note = 'password: none'"},
        {"Access denied for user 'a'@'h' (using password: YES)", "Access denied for user 'a'@'h' (using password: YES)"},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneFunctions::MaskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}
