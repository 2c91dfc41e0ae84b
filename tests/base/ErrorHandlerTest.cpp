// The trapped-error chain: one box, one log entry with a line per procedure,
// one report to the web service, and the batch exit code.
#include "FakeServices.h"
#include "FakeUi.h"
#include "FixedClock.h"
#include "HttpFake.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/Conflict.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/TextUtils.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace KorvaneFunctions;

namespace {

// A test fixture with a private data folder, scripted boxes, a fixed clock and
// the web service on a loopback fake.
class ErrorChain : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2019, 3, 5), QTime(14, 7, 9))));
        report.wsUrl = [this](const QString& path) { return http.url(path); };
        report.dbUser = QStringLiteral("meunier");
        ComputerName = QStringLiteral("POSTE1");
        BatchMode = false;
        LastErrorNumber = 0;
        PendingErrorReport.clear();
    }
    void TearDown() override {
        m_clock.restore();
        BatchMode = false;
        TrapErrors = true;
        LastErrorNumber = 0;
    }
    QStringList logLines() const {
        return QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath())).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    qvtest::HttpFake http;
    qvtest::ScopedClock m_clock;
    qvtest::FakeErrorReport report;
    qvtest::ScopedService<KorvaneFunctions::ErrorReportServices> reportInstalled{KorvaneFunctions::services::errorReport, &report};
};

// D fails, C passes it up, the event handler E ends the chain.
int ProcD(int a, const QString& b) {
    return Trap("Module.ProcD", Propagate, {a, b}, [&]() -> int { KorvaneFunctions::Raise(1234, QStringLiteral("Division par zéro")); });
}
int ProcC() {
    return Trap("Module.ProcC", Propagate, {}, [&] { return ProcD(1, QStringLiteral("x")) + 1; });
}
void BtnOK_Click() {
    Trap("FrmTest.BtnOK_Click", Report, {}, [&] { ProcC(); });
}

}  // namespace

TEST_F(ErrorChain, ThreeDeepGivesOneBoxOneEntryOneReport) {
    BtnOK_Click();

    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Erreur n°1234 :\n\nDivision par zéro"));
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);

    const QStringList expected = {QString::fromUtf8("[ 05/03/19 14:07 ] [n°1234] Division par zéro"),
                                  "Module.ProcD(1,x)", "Module.ProcC", "FrmTest.BtnOK_Click"};
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(LastErrorNumber, KorvaneFunctions::Err::PassUpMarker);
    EXPECT_TRUE(PendingErrorReport.isEmpty());

    ASSERT_TRUE(http.waitForRequests(1, 5000));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].userAgent, "Korvane");
    const QString report = expected.join("\r\n") + "\r\n";
    EXPECT_EQ(QString::fromLatin1(requests[0].target),
              "/logerror/?computername=POSTE1&dbuser=meunier&error=" + URLEncode(report));
}

// A refusal (another workstation's work made the save moot) raised two traps
// deep: the user reads its text in an information box, with no error number;
// nothing reaches the log or the error service, and the next real failure is
// reported alone.
TEST_F(ErrorChain, RefusalIsAnInformationNeitherLoggedNorReported) {
    const QString text = QString::fromUtf8("Ce planning vient d'être supprimé par un autre poste.");
    Trap("FrmTest.BtnOK_Click", Report, {}, [&] {
        Trap("Module.Save", Propagate, {7}, [&] { throw KorvaneFunctions::Refusal(3197, text); });
    });
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, text);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(PendingErrorReport.isEmpty());

    BtnOK_Click();
    ASSERT_TRUE(http.waitForRequests(1, 5000));
    const auto requests = http.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_FALSE(QUrl::fromPercentEncoding(requests[0].target).contains("Module.Save"));
    EXPECT_EQ(logLines().size(), 4);
}

TEST_F(ErrorChain, BatchModeShowsNothingAndSetsExitCode) {
    BatchMode = true;
    BtnOK_Click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(logLines().size(), 4);
    EXPECT_TRUE(http.waitForRequests(1, 5000));
    // The pass-up marker cannot be an exit code: it must still read as a failure.
    EXPECT_EQ(LastErrorNumber, KorvaneFunctions::Err::PassUpMarker);
    EXPECT_EQ(BatchExitCode(), 1);

    LastErrorNumber = 0;
    EXPECT_EQ(BatchExitCode(), 0);
    Trap("FrmTest.Direct", Report, {}, [] { KorvaneFunctions::Raise(13, QStringLiteral("Type incompatible")); });
    EXPECT_EQ(BatchExitCode(), 13);
}

TEST_F(ErrorChain, PassUpMarkerAloneWritesOnlyItsLine) {
    Trap("FrmTest.Outer", Report, {QVariant(7), QVariant(), QStringLiteral("z")},
         [] { throw KorvaneFunctions::KvError(KorvaneFunctions::Err::PassUpMarker, QString()); });
    EXPECT_TRUE(ui->boxes.isEmpty());
    // A missing optional argument logs as an empty text between its commas.
    EXPECT_EQ(logLines(), QStringList{"FrmTest.Outer(7,,z)"});
    EXPECT_TRUE(http.waitForRequests(1, 5000));
}

TEST_F(ErrorChain, TrapOffLetsTheFailureThrough) {
    TrapErrors = false;
    EXPECT_THROW(BtnOK_Click(), KorvaneFunctions::KvError);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(ErrorChain, SecretsNeverReachLogOrReport) {
    KorvaneFunctions::RegisterSecret(QStringLiteral("Tr3sSecret"));
    Trap("KorvaneData.Connect", Report, {QStringLiteral("mysql"), QStringLiteral("Tr3sSecret")},
         [] { KorvaneFunctions::Raise(5, QStringLiteral("refusé pour Tr3sSecret")); });
    const QByteArray log = qvtest::TempEnv::readFile(AppLogPath());
    EXPECT_FALSE(log.contains("Tr3sSecret"));
    EXPECT_TRUE(log.contains("KorvaneData.Connect(mysql,********)"));
    ASSERT_TRUE(http.waitForRequests(1, 5000));
    EXPECT_FALSE(http.requests()[0].target.contains("Tr3sSecret"));
}

TEST_F(ErrorChain, UnreachableServiceDoesNotBlock) {
    report.wsUrl = [](const QString& path) { return qvtest::HttpFake::closedPortUrl(path); };
    BtnOK_Click();
    EXPECT_EQ(logLines().size(), 4);
}

TEST_F(ErrorChain, LogFileFormats) {
    LogFile("Ceres", "a", false, true);
    LogFile("Ceres", "b", true, false);
    LogFile("Ceres", "c", true, false);
    EXPECT_EQ(qvtest::TempEnv::readFile(env.data() + "Ceres.log"), QByteArray("[ 05/03/2019 14:07:09 ] ab\r\nc\r\n"));

    // A missing subfolder fails and the failure goes up to the caller's chain.
    EXPECT_THROW(LogFile("Logs\\jour", "x", true, false), KorvaneFunctions::KvError);
    QDir().mkpath(env.data() + "Logs");
    LogFile("Logs\\jour", "x", true, false);
    EXPECT_EQ(qvtest::TempEnv::readFile(env.data() + "Logs/jour.log"), QByteArray("x\r\n"));
}

TEST_F(ErrorChain, LogMsgBoxAndAppError) {
    LogMsgBox("Type inconnu", "Erreur", "Saisie");
    AppError("Fichier introuvable : toolbar.dat");
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].title, "Erreur");
    EXPECT_EQ(ui->boxes[1].text, QString::fromUtf8("Erreur d'application :\n\nFichier introuvable : toolbar.dat"));
    EXPECT_EQ(logLines(), (QStringList{"[Saisie] Type inconnu", "[ 05/03/2019 14:07:09 ] Fichier introuvable : toolbar.dat"}));
}

// "On Error Resume Next": the failure is logged with its number and the
// procedure, its number is kept, and the caller carries on without a box.
TEST_F(ErrorChain, ResumeNextLogsTheFailureAndCarriesOn) {
    QStringList ran;
    const bool completed = ResumeNext("FrmKorvaneMain.Form_Resize", [&] {
        ran << QStringLiteral("before");
        KorvaneFunctions::Raise(380, QStringLiteral("Valeur de propriété non valide"));
        ran << QStringLiteral("after");
    });
    ran << QStringLiteral("next statement");

    EXPECT_FALSE(completed);
    EXPECT_EQ(ran, QStringList({"before", "next statement"}));
    EXPECT_EQ(LastErrorNumber, 380);
    EXPECT_TRUE(ui->boxes.isEmpty());
    const QStringList expected = {QString::fromUtf8("[ 05/03/19 14:07 ] [n°380] Valeur de propriété non valide"),
                                  QString::fromUtf8("FrmKorvaneMain.Form_Resize : erreur ignorée, exécution poursuivie")};
    EXPECT_EQ(logLines(), expected);

    // A body that ends normally leaves no trace and the number alone.
    LastErrorNumber = 0;
    EXPECT_TRUE(ResumeNext("FrmKorvaneMain.Form_Resize", [&] { ran << QStringLiteral("quiet"); }));
    EXPECT_EQ(LastErrorNumber, 0);
    EXPECT_EQ(logLines(), expected);
}

// A failure a Trap below already reported (box, log lines) is stepped over
// with one more line naming where execution went on; the log folder missing
// still never stops the caller.
TEST_F(ErrorChain, ResumeNextOverAReportedFailureAndAnUnwritableLog) {
    ResumeNext("FrmTest.Form_Load", [] { ProcC(); });
    ASSERT_EQ(ui->boxes.size(), 1);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], "Module.ProcC");
    EXPECT_EQ(lines[3], QString::fromUtf8("[ 05/03/19 14:07 ] FrmTest.Form_Load : erreur ignorée, exécution poursuivie"));
    EXPECT_EQ(LastErrorNumber, KorvaneFunctions::Err::PassUpMarker);

    DataPath = env.root() + QStringLiteral("missing/folder/");
    EXPECT_NO_THROW(ResumeNext("FrmTest.Form_Unload", [] { KorvaneFunctions::Raise(75, QStringLiteral("Erreur d'accès")); }));
    EXPECT_EQ(LastErrorNumber, 75);
}
