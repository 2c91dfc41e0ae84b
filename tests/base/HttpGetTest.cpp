#include "HttpFake.h"
#include "QtPrinters.h"
#include "base/HttpGet.h"
#include "base/Platform.h"

#include <QElapsedTimer>
#include <vector>
#include <gtest/gtest.h>

using namespace KorvaneFunctions;
using qvtest::HttpFake;
using qvtest::HttpFakeResponse;

namespace {

class TimeoutGuard {
public:
    explicit TimeoutGuard(int ms) : m_saved(HttpTimeoutMs) { HttpTimeoutMs = ms; }
    ~TimeoutGuard() { HttpTimeoutMs = m_saved; }

private:
    int m_saved;
};

QByteArray longBody() {
    QByteArray b;
    for (int i = 0; b.size() < 10000; ++i) b += "ligne " + QByteArray::number(i) + ";";
    return b;
}

}  // namespace

// The answer is read in pieces; every piece must reach the caller, whatever the status.
TEST(HTTPGet, ReturnsTheWholeBodyDecodedFromWindows1252) {
    TimeoutGuard timeout(10000);
    struct Case {
        const char* what;
        int status;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"longer than one 2048-byte read", 200, longBody(), QString::fromLatin1(longBody())},
        {"Windows-1252 bytes", 200, QByteArray("Bl\xE9 \xE0 12 \x80"), QStringLiteral("Blé à 12 €")},
        {"error page body", 500, "<h1>Erreur interne</h1>", QStringLiteral("<h1>Erreur interne</h1>")},
        {"empty body", 404, "", QString()},
    };
    HttpFake http;
    for (const Case& c : cases) http.enqueue({c.status, c.body});
    for (const Case& c : cases) EXPECT_EQ(HTTPGet(http.url("page"), "Korvane", false), c.expected) << c.what;
}

// The product's web application answers in UTF-8: the same bytes read two ways.
TEST(HTTPGet, Utf8RepliesAreDecodedAsUtf8) {
    TimeoutGuard timeout(10000);
    const QByteArray body = QStringLiteral("{\"message\":\"Fabrication déjà reçue à 12 €\"}").toUtf8();
    HttpFake http;
    http.enqueue({200, body});
    http.enqueue({200, body});
    EXPECT_EQ(HTTPGet(http.url("fab/"), "Korvane", false, HttpText::Utf8), QStringLiteral("{\"message\":\"Fabrication déjà reçue à 12 €\"}"));
    EXPECT_EQ(HTTPGet(http.url("fab/"), "Korvane", false), QString::fromLatin1("{\"message\":\"Fabrication d\xC3\xA9j\xC3\xA0 re\xC3\xA7ue \xC3\xA0 12 ") +
                                                            QStringLiteral("\u00E2\u201A\u00AC\"}"));
}

TEST(HTTPGet, SendsOneGetWithTheUserAgentAndTheTargetAsEncoded) {
    TimeoutGuard timeout(10000);
    HttpFake http;
    http.setHandler([](const qvtest::HttpFakeRequest& r) { return HttpFakeResponse{200, "echo " + r.target}; });
    const QString target = QStringLiteral("update/?idpc=1A2B-3C4D&nom=Bl%E9%20dur&x=a%2Bb");
    EXPECT_EQ(HTTPGet(http.url(target), "Korvane", true), "echo /" + target);
    EXPECT_EQ(HTTPGetBytes(http.url("fichier.zip"), "Quiverton/2.90", false), QByteArray("echo /fichier.zip"));

    const auto reqs = http.requests();
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/" + target.toLatin1());
    EXPECT_EQ(reqs[0].userAgent, "Korvane");
    EXPECT_EQ(reqs[1].userAgent, "Quiverton/2.90");
    // Never answered from a cache.
    EXPECT_TRUE(reqs[0].head.contains("no-cache"));
}

// A server that accepts and never answers must not freeze the caller.
TEST(HTTPGet, SilentServerGivesEmptyTextAfterTheTimeout) {
    TimeoutGuard timeout(500);
    HttpFake http;
    http.setSilent(true);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(HTTPGet(http.url("update/"), "Korvane", false), QString());
    EXPECT_LT(t.elapsed(), 15000);  // far below the 30 s default: the setting was used
    EXPECT_TRUE(http.waitForRequests(1, 1000));
}

// A file on a slow line: longer in all than the setting, never silent that long.
// The download completes; a peer that falls silent is still given up.
TEST(HttpDownload, OnlyASilenceOfThePeerEndsIt) {
    TimeoutGuard timeout(1000);
    QByteArray file;
    for (int i = 0; file.size() < 64 * 1024; ++i) file += "octet " + QByteArray::number(i) + "\n";
    HttpFake http;
    HttpFakeResponse slowLine{200, file};
    slowLine.pieces = 8;
    slowLine.pieceDelayMs = 350;
    http.enqueue(slowLine);
    const HttpResult slow = HttpDownload(http.url("sauvegarde.zip"), "Korvane", HttpTimeoutMs, false);
    ASSERT_TRUE(slow.ok) << slow.error.toStdString();
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.body, file);

    std::vector<qint64> told;
    SetHttpProgress([&](qint64 received, qint64) {
        if (told.empty() || told.back() != received) told.push_back(received);
        return true;
    });
    HttpFakeResponse deadPeer{200, file};
    deadPeer.pieces = 8;
    deadPeer.silentAfterPieces = 2;
    http.enqueue(deadPeer);
    const HttpResult dead = HttpDownload(http.url("sauvegarde.zip"), "Korvane", HttpTimeoutMs, false);
    SetHttpProgress({});
    EXPECT_FALSE(dead.ok);
    EXPECT_TRUE(dead.body.isEmpty());
    // The progress saw the part that came before the silence.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 2 * ((file.size() + 7) / 8));

    // A connection that is never made is given up as well.
    EXPECT_FALSE(HttpDownload(HttpFake::closedPortUrl("sauvegarde.zip"), "Korvane", HttpTimeoutMs, false).ok);
}

TEST(HTTPGet, UnreachableAddressGivesEmptyText) {
    TimeoutGuard timeout(5000);
    EXPECT_EQ(HTTPGet(HttpFake::closedPortUrl("logerror/"), "Korvane", false), QString());
    EXPECT_TRUE(HTTPGetBytes(HttpFake::closedPortUrl(), "Korvane", false).isEmpty());
}

namespace {

class FakeMachine : public KorvaneFunctions::Machine {
public:
    explicit FakeMachine(QString id) : m_id(std::move(id)) {}
    QString computerName() const override { return QStringLiteral("POSTE1"); }
    QString machineIdSource() const override { return m_id; }

private:
    QString m_id;
};

}  // namespace

TEST(GetMachineID, FirstEightHexDigitsThroughTheEightDigitFormat) {
    struct Case {
        const char* source;
        const char* expected;
    } cases[] = {
        {"1a2b3c4d5e6f708192a3b4c5d6e7f809", "1A2B-3C4D"},
        {"01234567aaaaaaaaaaaaaaaaaaaaaaaa", "0123-4567"},  // text 1234567, padded as a number
        {"0a2b3c4d", "A2B3-3C4D"},                          // text A2B3C4D: overlapping halves
        {"000001e5ffffffff", "0010-0000"},                  // text 1E5 reads as 100000
        {"00012d30", "1200-0000"},                          // 12D30: D is an exponent too
        {"0000001e", "1E-1E"},                              // an E without exponent digits stays text
        {"00000000ffff", "0000-0000"},
        {"9e999999", "9E99-9999"},                          // beyond any number: kept as text
        {"  abcdef12\n", "ABCD-EF12"},
        {"", "0"},
        {"zz12", "0"},
    };
    for (const Case& c : cases) {
        auto previous = KorvaneFunctions::SetMachine(std::make_unique<FakeMachine>(QString::fromLatin1(c.source)));
        EXPECT_EQ(GetMachineID(), QString::fromLatin1(c.expected)) << c.source;
        KorvaneFunctions::SetMachine(std::move(previous));
    }
}
