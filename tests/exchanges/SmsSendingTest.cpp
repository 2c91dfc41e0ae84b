// SMS through the loopback web service: the readers of its two replies, the
// counter, the sending and the rows it writes, the delivery announcement, the
// follow-up on tick 0 and the log's search, whose text stays literal.
#include "CrashChild.h"
#include "FailingStatement.h"
#include "SmsFixture.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/HttpGet.h"
#include "base/Status.h"
#include "data/Connection.h"
#include "data/IncomingFile.h"
#include "data/Transaction.h"
#include "exchanges/FrmSMS.h"
#include "exchanges/SmsSending.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <future>
#include <utility>

using namespace Exchanges;
using qvtest::HttpFakeRequest;
using qvtest::HttpFakeResponse;

namespace {

TEST(SmsRepliesTest, NumberForms) {
    EXPECT_EQ(NumeroInternational("0612345678"), "+33612345678");
    EXPECT_EQ(NumeroNational("+33612345678"), "0612345678");
    for (const char* other : {"+3361234567", "+336123456789", "0612345678", "+44612345678", ""})
        EXPECT_EQ(NumeroNational(other), other) << other;
    EXPECT_EQ(NumeroEntree("+33612345678 (Portable SMS (perso))"), "+33612345678");
    EXPECT_EQ(NumeroEntree("+33612345678"), "+33612345678");
    EXPECT_EQ(NumeroEntreeCommercial("Jean Martin (0612345678)"), "+33612345678");
}

TEST(SmsRepliesTest, SendReply) {
    const std::pair<const char*, std::optional<qint64>> cases[] = {
        {"#SUCCESS: 4711", 4711},
        {"#SUCCESS: 0", 0},
        {"#SUCCESS: 4711\r\n", 4711},        // a line end after the number
        {"#SUCCESS: 4294967295", 4294967295},  // the serial column's top
        {"#SUCCESS: 4294967296", std::nullopt},
        {"#SUCCESS: 12abc", std::nullopt},
        {"#SUCCESS: -5", std::nullopt},
        {"#SUCCESS: 1,5", std::nullopt},
        {"#SUCCESS: ", std::nullopt},
        {"#SUCCESS:4711", std::nullopt},
        {"#success: 4711", std::nullopt},
        {"#ERROR: crédit épuisé", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [body, serial] : cases) EXPECT_EQ(LireReponseEnvoi(QString::fromUtf8(body)), serial) << body;
}

TEST(SmsRepliesTest, FollowUpReply) {
    const QList<StatutSMS> expected{{u'3', 4711}, {u'1', 12}, {u'\'', 7}, {u'2', 99}};
    // CR LF and LF line ends read the same; a UTF-8 mark is understood; the
    // last report may come without its line end; other lines are no reports.
    for (const char* eol : {"\r\n", "\n"}) {
        const QByteArray body = QString("#STATUS 3 4711%1bonjour%1#status 3 5%1#STATUS 1;12%1#STATUS ' 7%1#STATUS 2 99").arg(eol).toLatin1();
        EXPECT_EQ(LireReponseSuivi(body), expected) << eol;
        EXPECT_EQ(LireReponseSuivi("\xEF\xBB\xBF" + body), expected) << eol;
    }
    EXPECT_EQ(LireReponseSuivi("#STATUS \xE9 12\r\n"), (QList<StatutSMS>{{u'\u00E9', 12}})) << "the service's code page";
    EXPECT_TRUE(LireReponseSuivi("").isEmpty());
    // A report the columns cannot keep refuses the whole reply, naming its
    // line and field and what the field accepts.
    const struct {
        QByteArray body;
        const char* said;
    } refused[] = {
        {"#STATUS 3 4711\r\n#STATUS ", "ligne 2 : champ « Statut (caractère 9) », la valeur manque ; il accepte un caractère imprimable"},
        {"#STATUS 3", "ligne 1 : champ « Numéro d'envoi (caractères 11 et suivants) », la valeur manque"},
        {"#STATUS 3 \r\n", "la valeur manque ; il accepte un nombre entier de 0 à 4294967295, de 10 chiffres au plus"},
        {"#STATUS 3 12x\r\n", "la valeur « 12x » est refusée"},
        {"#STATUS \t 12\r\n", "champ « Statut (caractère 9) »"},
        {"#STATUS 3 99999999999\r\n", "la valeur « 99999999999 » est refusée"},
        {"#STATUS 3 4294967296\r\n", "la valeur « 4294967296 » est refusée"},
        {"#STATUS 3 -12\r\n", "la valeur « -12 » est refusée"},
        {"#STATUS 3 1e3\r\n", "la valeur « 1e3 » est refusée"},
        {"#STATUS 3 4711\r#STATUS 2 12\r", "ses lignes finissent par CR, ce format les finit par CR LF ou LF"},
        {QByteArray("\xFF\xFE#\0S\0", 6), "il est écrit en UTF-16"},
        {"#STATUS 3 4711\r\n" + QByteArray(5000, ' ') + "\r\n", "ligne 2 : la ligne dépasse 4096 caractères"},
    };
    for (const auto& c : refused) {
        try {
            LireReponseSuivi(c.body);
            ADD_FAILURE() << "read: " << c.body.left(40).toStdString();
        } catch (const KorvaneData::FileRefused& e) {
            EXPECT_TRUE(e.description().startsWith(QString::fromUtf8("Le texte de la réponse du service SMS (sms/suivi.php) est refusé")))
                << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.said))) << e.description().toStdString();
            EXPECT_TRUE(e.description().endsWith(QString::fromUtf8("Rien n'a été enregistré."))) << e.description().toStdString();
        }
    }
}

TEST(SmsRepliesTest, Counter) {
    struct Case {
        int length;
        const char* label;
        bool red;
    };
    for (const Case& c : {Case{0, "0 / 160 (0 SMS)", false}, Case{42, "42 / 160 (1 SMS)", false},
                          Case{160, "160 / 160 (1 SMS)", false}, Case{161, "161 / 160 (2 SMS)", true},
                          Case{321, "321 / 160 (3 SMS)", true}}) {
        const CompteurSMS n = CompterSMS(QString(c.length, u'a'));
        EXPECT_EQ(n.texte, c.label);
        EXPECT_EQ(n.rouge, c.red) << c.length;
    }
}

class SmsSendingTest : public qvtest::SmsTest {
protected:
    EnvoiSMS envoi(const QString& message = "Bonjour") { return {"MOULIN", "+33612345678", message, 0, {}}; }
    // "serial|suivi" of the latest sms row.
    QString latest() const {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT serial, suivi FROM sms ORDER BY idsms DESC");
        return rs.Eof() ? "<none>" : rs.Field(0).toString() + "|" + rs.Field(1).toString();
    }
    QString planningStates() const {
        QStringList s;
        for (const QVariant& v : KorvaneData::ListFromReq("SELECT suivi FROM planning_sms ORDER BY idsms, idproduit")) s << v.toString();
        return s.join(',');
    }
};

// An acceptance gives the row its serial and state; a refusal, of whatever
// kind, shows the body and leaves no row.
TEST_P(SmsSendingTest, SendsAndRecordsAcceptedMessages) {
    http.enqueue({200, "#SUCCESS: 4711"});
    http.enqueue({200, "#SUCCESS: 0"});
    const qint32 first = EnvoyerSMS(envoi(QString::fromUtf8("Livré à 8h\r\ndemain & après")));
    ASSERT_GT(first, 0);
    const qint32 second = EnvoyerSMS(envoi());
    ASSERT_GT(second, first);
    EXPECT_EQ(target(0), "/sms/envoi.php?exp=MOULIN&dest=%2B33612345678&msg=Livr%E9%20%E0%208h%0D%0Ademain%20%26%20apr%E8s");
    EXPECT_EQ(http.requests()[0].userAgent, "Korvane");
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT dest, msg, dateenvoi, serial, suivi FROM sms ORDER BY idsms");
    EXPECT_EQ(rs.Field(0).toString(), "+33612345678");
    EXPECT_EQ(rs.Field(1).toString(), QString::fromUtf8("Livré à 8h\r\ndemain & après"));
    EXPECT_EQ(rs.Field(2).toString(), "201910021000");
    EXPECT_EQ(rs.Field(3).toLongLong(), 4711);
    EXPECT_EQ(rs.Field(4).toString(), "2");
    rs.MoveNext();
    EXPECT_EQ(rs.Field(3).toLongLong(), 0);
    EXPECT_EQ(rs.Field(4).toString(), "1");  // no serial: never followed up
    EXPECT_TRUE(ui->boxes.isEmpty());

    // The service answers in its code page; the body is shown as it came.
    for (const QByteArray& refusal : {QByteArray("#SUCCESS: abc"), QByteArray("#success: 12"), QByteArray("#ERROR cr\xe9" "dit")}) {
        http.enqueue({200, refusal});
        EXPECT_EQ(EnvoyerSMS(envoi()), 0);
        ASSERT_FALSE(ui->boxes.isEmpty());
        EXPECT_EQ(ui->boxes.last().text, "Erreur lors de l'envoi du SMS :\r\n\r\n" + QString::fromLatin1(refusal));
        EXPECT_EQ(ui->boxes.last().buttons, KorvaneFunctions::MsgButtons::OK);
        EXPECT_EQ(latest(), "0|1") << refusal.constData();
    }
    EXPECT_EQ(count("sms"), 2);
}

// The service not reached: the box with the empty body, and no row. One that
// took the request and never answered may have sent it: its row stays
// pending, shown without a state. A text longer than the row keeps is
// refused before anything is written.
TEST_P(SmsSendingTest, UnreachableServiceLeavesNoRowOverlongTextNothing) {
    setting("WSBaseURL", qvtest::HttpFake::closedPortUrl());
    EXPECT_EQ(EnvoyerSMS(envoi()), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Erreur lors de l'envoi du SMS :\r\n\r\n");
    EXPECT_EQ(latest(), "<none>");

    qvtest::HttpFake silent;
    silent.setSilent(true);
    setting("WSBaseURL", silent.url());
    {
        const int timeout = std::exchange(KorvaneFunctions::HttpTimeoutMs, 300);
        EnvoiSMS e = envoi();
        e.idplanning = 100;
        e.idproduits = {301};
        EXPECT_EQ(EnvoyerSMS(e), 0);
        KorvaneFunctions::HttpTimeoutMs = timeout;
    }
    EXPECT_EQ(silent.requests().size(), 1);
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(latest(), "0|0");
    EXPECT_EQ(planningStates(), "0");
    KorvaneData::Execute("DELETE FROM planning_sms");
    KorvaneData::Execute("DELETE FROM sms");

    // Longer than the sms row keeps: refused before anything is sent.
    setting("WSBaseURL", http.url());
    EXPECT_EQ(EnvoyerSMS(envoi(QString(SmsLongueurMax + 1, u'x'))), 0);
    EXPECT_EQ(ui->boxes.size(), 3);
    EXPECT_TRUE(ui->boxes[2].text.contains("1024"));
    EXPECT_TRUE(http.requests().isEmpty());
    http.enqueue({200, "#SUCCESS: 5"});
    EXPECT_GT(EnvoyerSMS(envoi(QString(SmsLongueurMax, u'x'))), 0);
    EXPECT_EQ(count("sms"), 1);
}

// The announcement's rows name each chosen line of the trip, with the state of the sms row.
TEST_P(SmsSendingTest, AnnouncementRowsFollowTheSmsRow) {
    http.enqueue({200, "#SUCCESS: 88"});
    EnvoiSMS e = envoi();
    e.idplanning = 100;
    e.idproduits = {301, 302};
    const qint32 idsms = EnvoyerSMS(e);
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idsms, idplanning, idproduit, suivi FROM planning_sms ORDER BY idproduit");
    ASSERT_EQ(rs.RecordCount(), 2);
    for (int idproduit : {301, 302}) {
        EXPECT_EQ(rs.Field(0).toInt(), idsms);
        EXPECT_EQ(rs.Field(1).toInt(), 100);
        EXPECT_EQ(rs.Field(2).toInt(), idproduit);
        EXPECT_EQ(rs.Field(3).toString(), "2");
        rs.MoveNext();
    }
    http.enqueue({500, "#ERROR"});
    EXPECT_EQ(EnvoyerSMS(e), 0);
    EXPECT_EQ(planningStates(), "2,2");
    EXPECT_EQ(count("sms"), 1);
}

// The child: a delivery announcement sent, stopped once the service has
// answered and before the answer is stored, until killed.
TEST(DISABLED_SmsCrashChild, StopsBeforeTheAnswerIsStored) {
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    qvtest::UseTestDatabase(qvtest::DbKind(qEnvironmentVariableIntValue("QV_CRASH_KIND")), qEnvironmentVariable("QV_CRASH_DB"));
    KorvaneData::Connect();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    // The first commit is the rows', the second would be the answer's.
    KorvaneData::BeforeNextCommit([] {
        KorvaneData::BeforeNextCommit([] {
            std::printf("answered\n");
            std::fflush(stdout);
            for (;;) QThread::sleep(1);
        });
    });
    EnvoyerSMS({"MOULIN", "+33612345678", "Livraison demain", 100, {301, 302}});
}

// The service is asked once the rows are written: killed after its answer and
// before the answer is stored, they stay pending, neither sent nor waiting:
// shown without a state in the log, and the follow-up has no serial to ask about.
TEST_P(SmsSendingTest, KilledAfterTheAnswerLeavesThePendingRows) {
    std::promise<void> checked;
    std::shared_future<void> released = checked.get_future().share();
    http.setHandler([released](const HttpFakeRequest&) {
        released.wait_for(std::chrono::seconds(60));
        return HttpFakeResponse{200, "#SUCCESS: 4711"};
    });
    qvtest::CrashChild child("DISABLED_SmsCrashChild.*", {{"QV_CRASH_KIND", QString::number(int(kind()))}, {"QV_CRASH_DB", databaseName}});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(http.waitForRequests(1, 30000)) << child.output().toStdString();
    EXPECT_EQ(latest(), "0|0") << "the service asked before the row was written";
    EXPECT_EQ(planningStates(), "0,0");
    checked.set_value();
    ASSERT_TRUE(child.waitForLine("answered", 30000)) << child.output().toStdString();
    child.kill();

    EXPECT_EQ(count("sms"), 1);
    EXPECT_EQ(latest(), "0|0");
    EXPECT_EQ(planningStates(), "0,0");
    const std::optional<QList<LigneJournal>> log = ListeSMS("");
    ASSERT_TRUE(log && log->size() == 1);
    EXPECT_EQ(log->first().texte, "Livraison demain");
    EXPECT_EQ(FrmSMS::IconeSuivi(log->first().suivi), KorvaneFunctions::IconBlank);
    SuiviSMS();
    EXPECT_EQ(http.requests().size(), 1);
}

TEST_P(SmsSendingTest, MobileNumbersAndTheirSelection) {
    struct Case {
        QList<std::pair<const char*, const char*>> phones;
        QStringList entries;
        int selection;
    };
    const Case cases[] = {
        {{{"0612345678", "Domicile"}, {"0798765432", "Portable SMS"}},
         {"+33612345678 (Domicile)", "+33798765432 (Portable SMS)"}, 1},
        {{{"0612345678", "Domicile"}, {"0798765432", "Bureau"}}, {"+33612345678 (Domicile)", "+33798765432 (Bureau)"}, -1},
        {{{"0612345678", ""}}, {"+33612345678"}, 0},
        {{{"0612345678", "sms"}, {"0798765432", "Bureau"}}, {"+33612345678 (sms)", "+33798765432 (Bureau)"}, -1},
        // A later "SMS" replaces an earlier one.
        {{{"0611111111", "SMS 1"}, {"0622222222", "SMS 2"}}, {"+33611111111 (SMS 1)", "+33622222222 (SMS 2)"}, 1},
        {{{"0123456789", "Fixe"}, {"0298765432", "Bureau"}}, {}, -1},
    };
    int idclient = 20;
    for (const Case& c : cases) {
        insertRow("client", {{"idclient", idclient}, {"noclient", QString::number(idclient)}, {"nomclient", "C"},
                             {"idcommercial", 1}, {"itineraire", ""}, {"commentaire", ""}});
        for (const auto& [number, description] : c.phones) tel(idclient, number, description);
        const Destinataires d = NumerosPortables(idclient);
        EXPECT_EQ(d.entrees, c.entries) << idclient;
        EXPECT_EQ(d.selection, c.selection) << idclient;
        ++idclient;
    }
}

TEST_P(SmsSendingTest, RepresentativesWithAUsableNumber) {
    const std::pair<const char*, const char*> reps[] = {
        {"Jean Martin", "06 12 34 56 78"}, {"Paul", "+33612345678"}, {"Luc", "061234567"}, {"Marc", ""}, {"Yves", "0798765432"}};
    int id = 1;
    for (const auto& [name, number] : reps)
        insertRow("commercial", {{"idcommercial", 100 + id++}, {"nomcommercial", name}, {"telcommercial", number}});
    EXPECT_EQ(DestinatairesCommerciaux(), QStringList({"Jean Martin (0612345678)", "Yves (0798765432)"}));
}

class SmsAnnouncementTest : public qvtest::SmsTest {
protected:
    void SetUp() override {
        SmsTest::SetUp();
        if (IsSkipped()) return;
        setting("SMSModele", "Livraison %date% : %produits%");
        insertRow("commande", {{"idcommande", 200}, {"idclient", 10}, {"commentairecommande", ""}, {"consignesfab", ""}});
        insertRow("commande", {{"idcommande", 201}, {"idclient", 11}, {"commentairecommande", ""}, {"consignesfab", ""}});
        line(301, 200, "ALIMENT VL", 1500, "3");
        line(302, 200, "MINERAL", 250, "");
        line(303, 201, "AUTRE CLIENT", 900, "");
        line(304, 200, "PAS SUR LE PLANNING", 900, "");
        for (int p : {301, 302, 303}) insertRow("commande_planning", {{"idplanning", 100}, {"idproduit", p}});
    }
    void line(int idproduit, int idcommande, const QString& name, int quantity, const QString& silo) {
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", idcommande}, {"nomproduit", name},
                                       {"quantitecommandee", quantity}, {"silolivraison", silo}});
    }
    QDateTime at(int y, int m, int d) const { return QDateTime(QDate(y, m, d), QTime(8, 30)); }
};

TEST_P(SmsAnnouncementTest, BuildsTheAnnouncement) {
    EXPECT_EQ(AnnonceLivraison({301, 302}, at(2019, 10, 3)), "Livraison demain : 1t5 de ALIMENT VL (3), 250kg de MINERAL");
    // A date in the past leaves the blanks around the marker.
    EXPECT_EQ(AnnonceLivraison({302}, at(2019, 10, 1)), "Livraison  : 250kg de MINERAL");
    EXPECT_EQ(AnnonceLivraison({}, at(2019, 10, 3)), "");
    EXPECT_EQ(AnnonceLivraison({999}, at(2019, 10, 3)), "");

    // The client's lines on the trip only, with their ordered quantity.
    const QList<LigneAnnonce> lignes = LignesPlanningClient(10, 100);
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].idproduit, 301);
    EXPECT_EQ(lignes[0].texte, QString::fromUtf8("ALIMENT VL (1\u00A0500 kg)"));
    EXPECT_TRUE(LignesPlanningClient(10, 999).isEmpty());
}

TEST_P(SmsAnnouncementTest, QuantitiesInTheWorkstationsDecimalMark) {
    setting("SMSModele", "%produits%");
    const std::pair<int, const char*> cases[] = {{1, "X"},          {0, "X"},         {2, "2kg de X"},
                                                 {500, "500kg de X"}, {501, "0t501 de X"}, {2000, "2t de X"},
                                                 {12345, "12t345 de X"}};
    int id = 400;
    for (const auto& [q, text] : cases) {
        line(id, 200, "X", q, "");
        EXPECT_EQ(AnnonceLivraison({id}, at(2019, 10, 3)), text) << q;
        ++id;
    }
    const QString saved = KorvaneFunctions::DecimalSeparator;
    KorvaneFunctions::DecimalSeparator = ".";
    EXPECT_EQ(AnnonceLivraison({404}, at(2019, 10, 3)), "0t501 de X");
    KorvaneFunctions::DecimalSeparator = saved;
}

TEST_P(SmsAnnouncementTest, DayWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"201910011200", ""},          {"201910020000", "aujourd'hui"}, {"201910031200", "demain"},
        {"201910041200", "après-demain"}, {"201910051200", "le 5/10"},     {"201912311200", "le 31/12"},
        {"202001031200", "le 3/1/20"},
    };
    for (const auto& [date, words] : cases) EXPECT_EQ(DateSMS(date), QString::fromUtf8(words)) << date;
}

class SmsFollowUpTest : public qvtest::SmsTest {
protected:
    void SetUp() override {
        SmsTest::SetUp();
        if (IsSkipped()) return;
        sms(1, "+33612345678", "a", 4711, "2");
        sms(2, "+33612345678", "b", 12, "2");
        sms(3, "+33612345678", "c", 0, "2");   // no serial: never asked about
        sms(4, "+33612345678", "d", 55, "1");  // not waiting
        insertRow("planning_sms", {{"idsms", 1}, {"idplanning", 100}, {"idproduit", 301}, {"suivi", "2"}});
        insertRow("planning_sms", {{"idsms", 1}, {"idplanning", 100}, {"idproduit", 302}, {"suivi", "2"}});
    }
    QString planningStates() const {
        QStringList s;
        for (const QVariant& v : KorvaneData::ListFromReq("SELECT suivi FROM planning_sms ORDER BY idproduit")) s << v.toString();
        return s.join(',');
    }
};

TEST_P(SmsFollowUpTest, StoresTheReportedStatuses) {
    for (const char* eol : {"\r\n", "\n"}) {
        KorvaneData::Execute("UPDATE sms SET suivi = '2' WHERE idsms IN (1, 2)");
        KorvaneData::Execute("UPDATE planning_sms SET suivi = '2'");
        const int before = int(http.requests().size());
        http.enqueue({200, QString("#STATUS 3 4711%1#STATUS 2 12%1#STATUS 1 999%1autre chose%1").arg(eol).toLatin1()});
        SuiviSMS();
        ASSERT_EQ(http.requests().size(), before + 1);
        EXPECT_EQ(target(before), "/sms/suivi.php?exp=MOULIN&serials=4711,12");
        EXPECT_EQ(http.requests()[before].userAgent, "Korvane");
        EXPECT_EQ(suivi(1), "3") << eol;
        EXPECT_EQ(planningStates(), "3,3") << eol;
        EXPECT_EQ(suivi(2), "2");  // still waiting
        EXPECT_EQ(suivi(3), "2");
        EXPECT_EQ(suivi(4), "1");
    }
    // Asked again about the row still waiting.
    http.enqueue({200, "#STATUS ' 12\n"});
    SuiviSMS();
    EXPECT_EQ(target(2), "/sms/suivi.php?exp=MOULIN&serials=12");
    EXPECT_EQ(suivi(2), "'");  // stored as received, bound
}

// One reply's statuses are stored together: cut before the second message's
// row, the first keeps its wait too, and the next tick asks about both again.
TEST_P(SmsFollowUpTest, OneReplysStatusesAreOneCommit) {
    KorvaneFunctions::TrapErrors = false;  // the cut itself, not its report
    http.enqueue({200, "#STATUS 3 4711\r\n#STATUS 4 12\r\n"});
    {
        qvtest::FailingStatement cut(3);
        EXPECT_THROW(SuiviSMS(), KorvaneFunctions::KvError);
    }
    EXPECT_EQ(suivi(1), "2");
    EXPECT_EQ(planningStates(), "2,2");
    EXPECT_EQ(suivi(2), "2");
    http.enqueue({200, "#STATUS 3 4711\r\n#STATUS 4 12\r\n"});
    SuiviSMS();
    EXPECT_EQ(target(1), "/sms/suivi.php?exp=MOULIN&serials=4711,12");
    EXPECT_EQ(suivi(1), "3");
    EXPECT_EQ(planningStates(), "3,3");
    EXPECT_EQ(suivi(2), "4");
}

// The timer reads the reply with no one in front: a reply with a report the
// columns cannot keep is refused whole, nothing of it written, one line in
// the log naming the reply, the line, the field and what it accepts; no box,
// no error report. The next tick asks again and stores a good reply.
TEST_P(SmsFollowUpTest, ARefusedReplyWritesNothingAndIsOneLogLine) {
    const auto logText = [] {
        QFile f(KorvaneFunctions::AppLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const struct {
        QByteArray body;
        const char* said;
    } cases[] = {
        {"#STATUS 3 4711\r\n#STATUS 4 -12\r\n", "ligne 2 : champ « Numéro d'envoi (caractères 11 et suivants) », la valeur « -12 » est refusée ; il accepte un nombre entier de 0 à 4294967295"},
        {"#STATUS 3 4711\r\n#STATUS 4 12000000000\r\n", "ligne 2 : champ « Numéro d'envoi (caractères 11 et suivants) », la valeur « 12000000000 » est refusée"},
        {"#STATUS 3 4711\r\n#STATUS \x01 12\r\n", "ligne 2 : champ « Statut (caractère 9) »"},
        {"#STATUS 3 4711\r#STATUS 4 12\r", "ligne 1 : ses lignes finissent par CR, ce format les finit par CR LF ou LF"},
    };
    int asked = 0;
    for (const auto& c : cases) {
        const QString before = logText();
        http.enqueue({200, c.body});
        SuiviSMS();
        ++asked;
        EXPECT_EQ(suivi(1), "2") << c.said;
        EXPECT_EQ(planningStates(), "2,2") << c.said;
        EXPECT_EQ(suivi(2), "2") << c.said;
        const QString added = logText().mid(before.size());
        EXPECT_EQ(added.count("\r\n"), 1) << added.toStdString();
        EXPECT_TRUE(added.contains(QString::fromUtf8("Le texte de la réponse du service SMS (sms/suivi.php) est refusé, ") +
                                   QString::fromUtf8(c.said)))
            << added.toStdString();
        EXPECT_FALSE(added.contains("Erreur")) << added.toStdString();
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(http.requests().size(), asked) << "no error report sent";
    http.enqueue({200, "#STATUS 3 4711\r\n#STATUS 4 12\r\n"});
    SuiviSMS();
    EXPECT_EQ(suivi(1), "3");
    EXPECT_EQ(planningStates(), "3,3");
    EXPECT_EQ(suivi(2), "4");
}

TEST_P(SmsFollowUpTest, AsksNothingOffTickOrUnconfiguredOrWithNothingWaiting) {
    KorvaneMain::TimerMaxTick = 3;
    SuiviSMS();
    KorvaneMain::TimerMaxTick = 0;
    setting("SMSExpediteur", "");
    SuiviSMS();
    EXPECT_TRUE(http.requests().isEmpty());

    // Unreachable or empty reply: nothing changes.
    setting("SMSExpediteur", "MOULIN");
    http.enqueue({200, ""});
    SuiviSMS();
    EXPECT_EQ(suivi(1), "2");

    KorvaneData::Execute("UPDATE sms SET suivi = '1' WHERE serial <> 0");
    SuiviSMS();
    EXPECT_EQ(http.requests().size(), 1);
}

class SmsLogTest : public qvtest::SmsTest {
protected:
    void SetUp() override {
        SmsTest::SetUp();
        if (IsSkipped()) return;
        insertRow("client", {{"idclient", 11}, {"noclient", "1043"}, {"nomclient", "EARL du Lac Bleu"}, {"commune", "Plénée"},
                             {"idcommercial", 1}, {"itineraire", ""}, {"commentaire", ""}});
        insertRow("client", {{"idclient", 12}, {"noclient", "1044"}, {"nomclient", "Ferme 100%_bio"}, {"commune", "Dinan"},
                             {"idcommercial", 1}, {"itineraire", ""}, {"commentaire", ""}});
        tel(10, "0611111111", "SMS");
        tel(11, "0622222222", "");
        tel(11, "062222222", "trop court");
        tel(12, "0633333333", "");
        sms(1, "+33611111111", "Livraison demain", 1, "1", "201910011200");
        sms(2, "+33622222222", "Rappel", 2, "3", "201910011300");
        sms(3, "+33633333333", "Promo 100% garantie", 3, "2", "201910011400");
        sms(4, "+33644444444", "Lac gelé, pas de livraison", 4, "9", "201910011500");
        sms(5, "+33622222222", "It's done \\ ok", 5, "0", "201910011600");
    }
    static QList<qint32> ids(const std::optional<QList<LigneJournal>>& l) {
        QList<qint32> r;
        if (l)
            for (const LigneJournal& j : *l) r << j.idsms;
        return r;
    }
};

// "%" and "_" typed in the search are no wildcards: "L_c" finds nothing,
// "%" only what holds a "%".
TEST_P(SmsLogTest, SearchesTextAndClientNamesLiterally) {
    const std::pair<const char*, QList<qint32>> cases[] = {
        {"", {5, 4, 3, 2, 1}},
        {"   ", {5, 4, 3, 2, 1}},
        {"Lac", {5, 4, 2, 1}},  // two clients' numbers, and a text
        {"livraison", {4, 1}},  // texts only, in any case
        {"%", {3}},
        {"0%_b", {3}},          // by the client's name alone
        {"L_c", {}},
        {"It's", {5}},
        {"\\", {5}},
        {"zzz", {}},
    };
    for (const auto& [search, expected] : cases)
        EXPECT_EQ(ids(ListeSMS(QString::fromUtf8(search))), expected) << search;
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_P(SmsLogTest, RowsAsShown) {
    const std::optional<QList<LigneJournal>> l = ListeSMS("Lac");
    ASSERT_TRUE(l && l->size() == 4);
    const LigneJournal& first = l->last();
    EXPECT_EQ(first.nom, "GAEC du Lac, Lamballe");
    EXPECT_EQ(first.numero, "06 11 11 11 11");
    EXPECT_EQ(first.date, "01/10/2019 12:00");
    EXPECT_EQ(first.suivi, "1");
    EXPECT_EQ(l->at(1).nom, "");  // a number no client has
    EXPECT_EQ(GetNom("+33622222222"), QString::fromUtf8("EARL du Lac Bleu, Plénée"));
    EXPECT_EQ(GetNom("0622222222"), "");
}

// Every mobile number the name finds counts, the malformed ones too: client
// 11 has two, and 98 more make the hundred that is still searched.
TEST_P(SmsLogTest, TooManyNumbersIsRefused) {
    for (int i = 0; i < 98; ++i) tel(11, QString("06%1").arg(10000000 + i), "");
    EXPECT_TRUE(ListeSMS("Bleu").has_value());
    tel(11, "0799999999", "");
    EXPECT_FALSE(ListeSMS("Bleu").has_value());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Trop de résultats trouvés parmi les noms de clients."));
}

TEST_P(SmsLogTest, ShowsTheLatestTwoHundred) {
    for (int i = 6; i <= 210; ++i) sms(i, "+33699999999", "x", i, "1");
    const std::optional<QList<LigneJournal>> l = ListeSMS("");
    ASSERT_TRUE(l.has_value());
    ASSERT_EQ(l->size(), 200);
    EXPECT_EQ(l->first().idsms, 210);
    EXPECT_EQ(l->last().idsms, 11);
}

QV_DB_TEST_SUITE(SmsSendingTest);
QV_DB_TEST_SUITE(SmsAnnouncementTest);
QV_DB_TEST_SUITE(SmsFollowUpTest);
QV_DB_TEST_SUITE(SmsLogTest);

}  // namespace
