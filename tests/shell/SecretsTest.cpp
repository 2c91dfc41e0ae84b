// Masking of registered secrets in what the program writes (log, report, boxes).
#include "base/Secrets.h"
#include "base/TextUtils.h"
#include "data/Dialect.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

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

// A secret is masked in every form a statement, a quoted text or an address
// writes it: quotes doubled or behind a backslash, backslashes doubled,
// percent-encoded in UTF-8 or the code page, with a blank as "+".
TEST(Secrets, EveryWrittenFormOfASecretIsMasked) {
    KorvaneFunctions::RegisterSecret(QString::fromUtf8("Sq'd\"b\\k é€"));
    const char* forms[] = {
        "Sq'd\"b\\k é€",                       // as it is
        "Sq''d\"b\\k é€",                      // SQL, standard strings
        "Sq''d\"b\\\\k é€",                    // SQL, MariaDB
        "Sq\\'d\\\"b\\\\k é€",                 // behind backslashes
        "Sq'd\\\"b\\\\k é€",                   // JSON, C
        "Sq'd\"\"b\\k é€",                     // double quotes doubled
        "Sq%27d%22b%5Ck%20%C3%A9%E2%82%AC",    // URL, UTF-8
        "Sq%27d%22b%5ck+%c3%a9%e2%82%ac",      // form, lower-case digits
        "Sq%27d%22b%5Ck%20%E9%80",             // URLEncode, code page
    };
    for (const char* form : forms) {
        const QString text = QString::fromUtf8("user=jean pass=[%1] port=5432").arg(QString::fromUtf8(form));
        EXPECT_EQ(KorvaneFunctions::MaskSecrets(text), "user=jean pass=[********] port=5432") << form;
    }
}

// Any number and length of secrets: one of 100,000 characters and 2,000 of
// 20 are each masked, and so is the usual password registered before them.
TEST(Secrets, ManyAndLongSecretsAreAllMasked) {
    KorvaneFunctions::RegisterSecret("usuel-Pw7");
    QString longSecret;
    for (int i = 0; longSecret.size() < 100000; ++i) longSecret += QString::number(i * 7919) + QLatin1Char('|');
    longSecret.truncate(100000);
    KorvaneFunctions::RegisterSecret(longSecret);
    QStringList many;
    for (int i = 0; i < 2000; ++i) many << QStringLiteral("m%1-(x*y+[z]?)").arg(i, 5, 10, QLatin1Char('0'));
    for (const QString& s : many) KorvaneFunctions::RegisterSecret(s);

    EXPECT_EQ(KorvaneFunctions::MaskSecrets("a usuel-Pw7 b"), "a ******** b");
    EXPECT_EQ(KorvaneFunctions::MaskSecrets("a " + longSecret + " b"), "a ******** b");
    EXPECT_EQ(KorvaneFunctions::MaskSecrets("[" + longSecret.left(99999) + "]"), "[" + longSecret.left(99999) + "]");
    QString text, expected;
    for (qsizetype i = 0; i < many.size(); i += 97) {
        text += many[i] + QLatin1Char(' ');
        expected += QStringLiteral("******** ");
    }
    EXPECT_EQ(KorvaneFunctions::MaskSecrets(text), expected);
    EXPECT_EQ(KorvaneFunctions::MaskSecrets("m00001-(x*y+[z]?) usuel-Pw7"), "******** ********");
}

// Property: whatever the secret (quotes, backslashes, percent signs, blanks,
// control characters, accents, any length), the text each real writer makes of it (every
// engine's SQL literal, the program's URL encoding, a URL's, JSON's) is
// masked where it stands in a line.
TEST(Secrets, WhatEachWriterMakesOfARandomSecretIsMasked) {
    QRandomGenerator random(80);
    // Control characters too: JSON writes them as escapes.
    const QString alphabet = QString::fromUtf8("abcXYZ019 '\"\\%+&=;:/@#é€_-.~\t\x01\x1f");
    for (int round = 0; round < 300; ++round) {
        QString secret;
        const int length = 3 + int(random.bounded(30));
        for (int i = 0; i < length; ++i) secret += alphabet[int(random.bounded(alphabet.size()))];
        KorvaneFunctions::RegisterSecret(secret);
        QStringList written;
        for (const auto kind : {KorvaneData::DbKind::MySQL, KorvaneData::DbKind::SQLite, KorvaneData::DbKind::PostgreSQL})
            written << KorvaneData::DialectFor(kind).quoteText(secret);
        written << KorvaneFunctions::URLEncode(secret) << QString::fromLatin1(QUrl::toPercentEncoding(secret))
                << QString::fromUtf8(QJsonDocument(QJsonArray{secret}).toJson(QJsonDocument::Compact));
        for (const QString& w : written) {
            // Brackets are in no secret: the mask stops at them.
            const QString line = QStringLiteral("[[") + w + QStringLiteral("]]");
            const QString masked = KorvaneFunctions::MaskSecrets(line);
            EXPECT_FALSE(masked.contains(secret)) << line.toStdString();
            EXPECT_FALSE(masked.contains(w)) << line.toStdString();
            EXPECT_TRUE(masked.contains(QLatin1String("********"))) << line.toStdString();
            EXPECT_TRUE(masked.startsWith(QLatin1String("[[")) && masked.endsWith(QLatin1String("]]"))) << masked.toStdString();
        }
    }
}

// What a server's error text makes of a secret: MariaDB writes its control
// characters as "\" and four hexadecimal digits and cuts a long quoted piece
// with "..."; PostgreSQL's client quotes the statement's line with tabs as
// blanks, cut with "..." at either end. The rendering is masked, and so is
// each piece of the secret kept at a cut; a piece too short to tell is left.
TEST(Secrets, WhatAServerEchoesOfASecretIsMasked) {
    KorvaneFunctions::RegisterSecret(QString::fromUtf8("Ge'\x01" "Broyeur\x1B" "x\ty\x7F" "Silo-93"));
    const struct {
        const char* text;
        const char* masked;
    } cases[] = {
        {"near 'WHERE p = 'Ge''\\0001Broyeur\\001Bx\ty\\007FSilo-93' AND 1' at line 1", "near 'WHERE p = '********' AND 1' at line 1"},
        {"Duplicate entry 'Ge'\\0001Broyeur\\001Bx\ty\\007FSilo-93' for key 'v'", "Duplicate entry '********' for key 'v'"},
        {"near 'WHERE p = 'Ge''\\0001Broyeur\\001Bx...' at line 1", "near 'WHERE p = '********...' at line 1"},
        {"LINE 1: ...Broyeur\x1Bx y\x7FSilo-93' AND 1", "LINE 1: ...********' AND 1"},
        {"LINE 1: SELECT 'Ge''\x01" "Broyeur\x1B" "x y\x7F" "Silo-93'", "LINE 1: SELECT '********'"},
        {"Chargement... Ge'... ...-93", "Chargement... Ge'... ...-93"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorvaneFunctions::MaskSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked)) << c.text;
}
