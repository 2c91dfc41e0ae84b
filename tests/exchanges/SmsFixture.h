/*
 * Shared ground for database tests of SMS code. SetUp points the stored service address at the
 * fake server, where requests are kept. Tests then seed phones and messages through the insert
 * helpers and check rows or request targets.
 */
#pragma once
// A site that sends SMS through a loopback web service: the sender set, the
// clock on 2 October 2019 at 10:00, client 10 with its phones, and the status
// texts recorded as "icon|text".
#include "DbFixture.h"
#include "FixedClock.h"
#include "HttpFake.h"
#include "data/SqlRunner.h"
#include "shell/MainState.h"

#include <QStringList>

namespace qvtest {

class SmsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp only returns from that call, so this one must stop itself too.
        if (IsSkipped()) return;
        setting("WSBaseURL", http.url());
        setting("SMSExpediteur", "MOULIN");
        shellServices.statusText = [this](const QString& text, int icon, int) {
            // The icon goes in first, so a "%1" or "%2" within the text is never replaced.
            statuses << QStringLiteral("%1|%2").arg(icon).arg(text);
        };
        KorvaneMain::TimerMaxTick = 0;
        insertRow("client", {{"idclient", 10}, {"noclient", "1042"}, {"nomclient", "GAEC du Lac"}, {"commune", "Lamballe"},
                             {"idcommercial", 1}, {"itineraire", ""}, {"commentaire", ""}});
    }
    void TearDown() override {
        // This global outlives the fixture, and a test may have moved it off 0.
        KorvaneMain::TimerMaxTick = 0;
        DbTest::TearDown();
    }

    // Updates only: a name with no row in parametre stays unset.
    void setting(const QString& key, const QString& value) {
        KorvaneData::Execute("UPDATE parametre SET valeurparam = ? WHERE nomparam = ?", {value, key});
    }
    void tel(int idclient, const QString& number, const QString& description) {
        insertRow("client_tel", {{"idclient", idclient}, {"numerotel", number}, {"desctel", description}});
    }
    // The default date, 1 October 2019 at 12:00, falls the day before the fixture's clock.
    void sms(int idsms, const QString& dest, const QString& msg, qint64 serial, const QString& suivi,
             const QString& date = "201910011200") {
        insertRow("sms", {{"idsms", idsms}, {"dest", dest}, {"msg", msg}, {"dateenvoi", date}, {"serial", serial}, {"suivi", suivi}});
    }
    QString suivi(int idsms) const {
        return KorvaneData::GetStringValue("SELECT suivi FROM sms WHERE idsms = ?", "?", {idsms});
    }
    int count(const QString& table) const { return KorvaneData::GetCount("SELECT COUNT(*) FROM " + table); }
    QString target(int i) const { return QString::fromLatin1(http.requests().at(i).target); }

    HttpFake http;
    ScopedClock clock{std::make_unique<FixedClock>(QDateTime(QDate(2019, 10, 2), QTime(10, 0)))};
    QStringList statuses;
};

}  // namespace qvtest
