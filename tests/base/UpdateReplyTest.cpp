// The web service's replies read by the update check and the remote
// maintenance, and the checks on what may be fetched or started.
#include "base/UpdateReply.h"

#include <gtest/gtest.h>

using namespace KorvaneFunctions;

namespace {

struct ReplyCase {
    const char* reply;
    qint32 release;
    const char* installer;  // nullptr: left as it was
};

// Positions: 14 digits, a separator, the version up to the first blank, the address.
const ReplyCase kReplies[] = {
    {"20240315093000 2.90.32 https://ws.example/files/qv.tar.gz", 29032, "https://ws.example/files/qv.tar.gz"},
    {"20240315093000|2.90.31 https://ws.example/a b", 29031, "https://ws.example/a b"},  // separator unread; rest kept whole
    {"20240315093000 2.9.4 x", 294, "x"},          // joined digits, not part by part
    {"20240315093000 2.90.3x2 x", 0, "x"},         // version with a letter: no number
    {"20240315093000  x", 0, "x"},                 // empty version: no number
    {"20240315093000 99999999999 x", 0, "x"},      // no whole number holds it
    {"20240315093000 -5 x", 0, "x"},               // would read as a failure code
    {"2024031509300A 2.90.32 x", -2, nullptr},     // a letter in the first 14
    {"Not Found", -2, nullptr},
    {"20240315093000 2.90.32", -2, nullptr},       // no blank after the version
    {"20240315", -2, nullptr},                     // too short to hold a version
    {"", -1, nullptr},
};

TEST(UpdateReplyTest, ReleaseAndInstallerByPosition) {
    for (const ReplyCase& c : kReplies) {
        QString installer = QStringLiteral("unchanged");
        EXPECT_EQ(ParseUpdateReply(QString::fromUtf8(c.reply), installer), c.release) << c.reply;
        EXPECT_EQ(installer, c.installer ? QString::fromUtf8(c.installer) : QStringLiteral("unchanged")) << c.reply;
    }
}

TEST(UpdateReplyTest, ChangesShowTheFirstTwoEntries) {
    EXPECT_EQ(ChangesText("2.90.32\r\n- Bons de livraison\r\n\r\n2.90.31\r\n- Étiquettes\r\n\r\n2.90.30\r\n- Ancien"),
              "Voici les derniers changements :\n\n2.90.32\n- Bons de livraison\n\n2.90.31\n- Étiquettes\n\n");
    // One entry and a trailing empty line: the second piece is empty.
    EXPECT_EQ(ChangesText("2.90.32\n- Seul\n\n"), "Voici les derniers changements :\n\n2.90.32\n- Seul\n\n\n\n");
    // Without an empty line the box shows no changes part; nor for a failed download.
    EXPECT_EQ(ChangesText("2.90.32\n- Bons de livraison\n2.90.31"), QString());
    EXPECT_EQ(ChangesText(QString()), QString());
}

struct TrustCase {
    const char* address;
    const char* base;
    bool trusted;
};

const TrustCase kTrust[] = {
    {"https://services.korvane.example/files/qv.tar.gz", "https://services.korvane.example/ws/", true},
    {"HTTPS://Services.Korvane.Example:443/files/qv.tar.gz", "https://services.korvane.example/ws/", true},
    {"  https://services.korvane.example/f.tgz\r\n", "https://services.korvane.example/ws/", true},  // a line end of the reply
    {"http://127.0.0.1:4711/files/qv.tar.gz", "http://127.0.0.1:4711/", true},  // loopback (tests)
    {"http://localhost:4711/f", "http://localhost:4711/", true},
    {"https://evil.example/files/qv.tar.gz", "https://services.korvane.example/ws/", false},  // another host
    {"https://services.korvane.example.evil.example/f", "https://services.korvane.example/ws/", false},
    {"https://services.korvane.example:8443/f", "https://services.korvane.example/ws/", false},  // another port
    {"http://services.korvane.example/f", "http://services.korvane.example/ws/", false},  // no HTTPS
    {"http://services.korvane.example/f", "https://services.korvane.example/ws/", false},
    {"http://127.0.0.1:4712/f", "http://127.0.0.1:4711/", false},  // another loopback port
    {"http://localhost:4711/f", "http://127.0.0.1:4711/", false},  // same machine, another name
    {"https://user:pw@services.korvane.example/f", "https://services.korvane.example/ws/", false},
    {"file:///etc/passwd", "https://services.korvane.example/ws/", false},
    {"ftp://services.korvane.example/f", "https://services.korvane.example/ws/", false},
    {"", "https://services.korvane.example/ws/", false},
    {"https://services.korvane.example/f", "", false},
};

TEST(UpdateReplyTest, CodeComesOnlyFromTheServiceHostOverHttps) {
    for (const TrustCase& c : kTrust) {
        QString why;
        EXPECT_EQ(TrustedServiceAddress(QString::fromUtf8(c.address), QString::fromUtf8(c.base), &why), c.trusted)
            << c.address << " / " << c.base;
        EXPECT_EQ(why.isEmpty(), c.trusted) << c.address;
    }
}

TEST(UpdateReplyTest, SavedFileNameIsPlain) {
    EXPECT_EQ(UpdateFileName("https://ws.example/files/quiverton-2.90.32.tar.gz"), "quiverton-2.90.32.tar.gz");
    EXPECT_EQ(UpdateFileName("https://ws.example/files/krvnupdate.exe?x=1"), "krvnupdate.exe");
    for (const char* odd : {"https://ws.example/", "https://ws.example/files/..", "https://ws.example/files/.hidden",
                            "https://ws.example/files/a%20b", "https://ws.example/files/-rf", ""})
        EXPECT_EQ(UpdateFileName(QString::fromUtf8(odd)), "krvnupdate.exe") << odd;
}

struct VncCase {
    const char* reply;
    const char* address;  // "" when refused
};

const VncCase kVnc[] = {
    {"support.korvane.example:5500", "support.korvane.example:5500"},
    {"  support.korvane.example:5500\r\n", "support.korvane.example:5500"},  // cleaned as the original cleans it
    {"203.0.113.7", "203.0.113.7"},
    {"203.0.113.7:1", "203.0.113.7:1"},
    {"host:65535", "host:65535"},
    {"host:65536", ""},          // no such port
    {"host:0", ""},
    {"host:", ""},
    {"host:55a", ""},
    {"host:5500:1", ""},
    {"host;reboot", ""},         // shell metacharacters
    {"host:5500 && rm -rf ~", ""},
    {"$(id):5500", ""},
    {"`id`", ""},
    {"host|nc", ""},
    {"-shared", ""},             // would read as an option
    {"-host.example:5500", ""},
    {"host\t:5500", ""},
    {"../etc/passwd", ""},
    {"user@host:5500", ""},
    {"host:5500\r\n-forever", ""},  // the line break goes, the option would stay glued
    {"", ""},
    {"   ", ""},
};

TEST(UpdateReplyTest, VncReplyIsAPlainHostAndPort) {
    for (const VncCase& c : kVnc) EXPECT_EQ(VncAddress(QString::fromUtf8(c.reply)), QString::fromUtf8(c.address)) << c.reply;
}

TEST(UpdateReplyTest, VncCommandIsAnArgumentVector) {
    QString program;
    QStringList args;
    ASSERT_TRUE(VncCommand(DefaultVncCommand, "support.example:5500", program, args));
    EXPECT_EQ(program, "x11vnc");
    EXPECT_EQ(args, QStringList({"-connect", "support.example:5500"}));
    // A setting with quotes and the address inside an option.
    ASSERT_TRUE(VncCommand("\"/opt/vnc server/vnc\" -shared --to=%1", "h:1", program, args));
    EXPECT_EQ(program, "/opt/vnc server/vnc");
    EXPECT_EQ(args, QStringList({"-shared", "--to=h:1"}));
    EXPECT_FALSE(VncCommand("   ", "h:1", program, args));
}

}  // namespace
