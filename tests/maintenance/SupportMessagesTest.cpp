// The support window against a loopback web service: the list replies it
// reads (and the lines it skips), the message shown on a click, and the
// message written, hex-encoded in the workstation's code page.
#include "DbFixture.h"
#include "MainStatusPanels.h"
#include "HttpFake.h"
#include "base/HttpGet.h"
#include "data/SiteSettings.h"
#include "maintenance/FrmKorvaneSupport.h"
#include "maintenance/SupportMessages.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

using Maintenance::ListReply;
using Maintenance::SupportMessage;
using qvtest::HttpFakeRequest;
using qvtest::HttpFakeResponse;

namespace {

// The same list goes through all the calls, so the check that it is empty covers the three notices
// and the one-field line together. A notice is recognised only as the whole reply: one added line
// feed turns it into an ordinary list.
TEST(SupportMessagesTest, ReadsListReplies) {
    QList<SupportMessage> m;
    EXPECT_EQ(Maintenance::ReadMessageList("", m), ListReply::Unreachable);
    EXPECT_EQ(Maintenance::ReadMessageList("#UNKNOWN", m), ListReply::Unknown);
    EXPECT_EQ(Maintenance::ReadMessageList("#NOMSG", m), ListReply::NoMessage);
    // Followed by a line feed it is one message line of one field: no row.
    EXPECT_EQ(Maintenance::ReadMessageList("#NOMSG\n", m), ListReply::Messages);
    EXPECT_TRUE(m.isEmpty());

    // Of these five lines two become messages. The first keeps its five fields and drops the
    // sixth, the second has too few fields, the fourth repeats number 2 and loses to the earlier
    // line, and the last is dropped because no line feed ends it.
    const QString reply = QString::fromUtf8(
        "1§1§201910031425§Bienvenue§Ligne un<br>Ligne deux<br>Ligne trois§ignoré\n"
        "trop§court\n"
        "2§0§20191004§Mise à jour§Prête\n"
        "2§0§20191005§Doublon§x\n"
        "3§1§20191006§Sans fin de ligne§perdu");
    EXPECT_EQ(Maintenance::ReadMessageList(reply, m), ListReply::Messages);
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].number, "1");
    EXPECT_FALSE(m[0].bold());
    // The stamp reads year, month, day, hour, minute: 201910031425 becomes 03/10/2019 14:25.
    EXPECT_EQ(m[0].date, "03/10/2019 14:25");
    EXPECT_EQ(m[0].text, "Ligne un\r\nLigne deux\r\nLigne trois");
    EXPECT_EQ(m[1].subject, "Mise à jour");
    // Flag 0 makes a message bold, flag 1 does not.
    EXPECT_TRUE(m[1].bold());
    EXPECT_EQ(m[1].flag, "0");
}

TEST(SupportMessagesTest, HexEncodesInTheWorkstationCodePage) {
    EXPECT_EQ(Maintenance::HexEncode("abc"), "616263");
    EXPECT_EQ(Maintenance::HexEncode("\r\n"), "0D0A");
    // One byte per character, as in Windows-1252: é is E9 and € is 80. UTF-8 would give five bytes
    // here.
    EXPECT_EQ(Maintenance::HexEncode(QString::fromUtf8("é€")), "E980");
    EXPECT_EQ(Maintenance::HexEncode(""), "");
}

class SupportWindowTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested again before the database is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // Must be set before a test builds the window, whose constructor already sends the list
        // request.
        KorvaneData::SetBaseOption("WSBaseURL", http.url());
    }
    QString status() const { return bar->panelText("MAIN"); }
    QString target(int i) const { return QString::fromLatin1(http.requests()[i].target); }
    // Fills the write dialog and confirms it.
    void write(const QString& subject, const QString& text) {
        // Queued before the click that opens the dialog. The handler runs after this method has
        // returned, hence the capture by copy.
        ui->dialogs.push_back([=](QDialog& d) {
            auto& s = dynamic_cast<Saisie&>(d);
            EXPECT_EQ(s.Value(1).toString(), KorvaneFunctions::GetMachineID());
            s.Txt(2)->setText(subject);
            s.TxtML(3)->setPlainText(text);
            s.BtnOK_Click();
        });
    }

    qvtest::HttpFake http;
    qvtest::MainStatusPanels statusBar;
    // Initialised from statusBar, so it must stay declared after it.
    KorvaneMain::StatusPanels* bar = statusBar.panels;
};

TEST_P(SupportWindowTest, ListsAndShowsMessages) {
    // Latin-1 makes each § a single byte in the reply body.
    http.enqueue({200, QString::fromUtf8("1§1§201910031425§Bienvenue§a<br>b<br>c\n2§0§20191004§Suite§d\n").toLatin1()});
    FrmKorvaneSupport w;
    ASSERT_EQ(http.requests().size(), 1);
    EXPECT_EQ(target(0), "/pro_msg_list.php?idpc=" + KorvaneFunctions::GetMachineID());
    EXPECT_EQ(http.requests()[0].userAgent, "Korvane");
    ASSERT_EQ(w.LstMessages->topLevelItemCount(), 2);
    QTreeWidgetItem* first = w.LstMessages->topLevelItem(0);
    EXPECT_EQ(first->text(0), "Bienvenue");
    EXPECT_FALSE(first->font(0).bold());
    EXPECT_TRUE(w.LstMessages->topLevelItem(1)->font(1).bold());
    w.LstMessages_ItemClick(first);
    EXPECT_EQ(w.TxtSujet->text(), "Bienvenue");
    EXPECT_EQ(w.TxtDate->text(), "03/10/2019 14:25");
    EXPECT_EQ(w.TxtMessage->toPlainText().split('\n').size(), 3);

    // Each listing starts from an empty list; the notices leave it empty.
    const std::pair<QByteArray, const char*> notices[] = {{"#UNKNOWN", "Identification impossible !"},
                                                         {"#NOMSG", "Aucun message sur le serveur."},
                                                         {"", "Impossible de contacter le serveur !"}};
    // The first pass starts with two rows, so it shows that a refresh clears them. Each notice
    // differs from the one before, so a stale status text would fail.
    for (const auto& [reply, shown] : notices) {
        http.enqueue({200, reply});
        w.BtnActualiser->click();
        EXPECT_EQ(w.LstMessages->topLevelItemCount(), 0) << reply.constData();
        EXPECT_EQ(status(), QString::fromUtf8(shown));
    }
    // A click in the empty list changes nothing.
    w.LstMessages_ItemClick(nullptr);
    EXPECT_EQ(w.TxtSujet->text(), "Bienvenue");
}

TEST_P(SupportWindowTest, WritesAMessage) {
    // Taken by the listing the constructor makes; the sends are therefore requests 1 to 4.
    http.enqueue({200, "#NOMSG"});
    FrmKorvaneSupport w;
    const std::pair<QByteArray, const char*> replies[] = {{"#OK", "Message envoyé !"},
                                                         {"#UNKNOWN", "Identification impossible !"},
                                                         {"?", "Erreur inconnue"},
                                                         {"", "Impossible de contacter le serveur !"}};
    for (const auto& [reply, shown] : replies) {
        http.enqueue({200, reply});
        write(QString::fromUtf8("Problème"), "abc\nd");
        w.BtnEcrire->click();
        EXPECT_EQ(status(), QString::fromUtf8(shown));
    }
    // One listing plus four sends: sending does not list the messages again.
    ASSERT_EQ(http.requests().size(), 5);
    // The è of the subject is sent as E8, and the line feed in "abc\nd" as 0D0A, a full Windows
    // line end.
    EXPECT_EQ(target(1), "/pro_send_msg.php?idpc=" + KorvaneFunctions::GetMachineID() +
                             "&sujet=50726F626CE86D65&message=6162630D0A64");
    EXPECT_EQ(http.requests()[1].userAgent, "Korvane");

    // Cancelled: nothing is sent.
    ui->dialogs.push_back([](QDialog& d) { dynamic_cast<Saisie&>(d).BtnAnnuler_Click(); });
    w.BtnEcrire->click();
    EXPECT_EQ(http.requests().size(), 5);
}

QV_DB_TEST_SUITE(SupportWindowTest);

}  // namespace
