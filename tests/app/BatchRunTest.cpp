// The built program run as a scheduled job would run it: a separate process
// on a small SQLite site, with no display, its exit code and its log read back.
#include "SilentPort.h"
#include "DbFixture.h"
#include "ProgramRun.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"

#include <QFile>
#include <QLockFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Outcome = qvtest::ProgramOutcome;

class BatchRunTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The program opens the test database without asking.
        qvtest::TempEnv::writeFile(env.data() + "Settings/database.dat",
                                   "[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=sqlite://%DATA%\\test.db\r\n"
                                   "[DB1]\r\nUser=\r\nPass=\r\nOption=\r\nName=Essai\r\n");
        // Error reports go to a closed loopback port.
        KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    }

    static Outcome run(const QStringList& args) { return qvtest::RunProgram(args); }

    // The orders' table unreadable: a view of no table in its place, which
    // the start, making a missing table again, cannot replace.
    static void breakOrders() {
        KorvaneData::Execute("DROP TABLE commande");
        KorvaneData::Execute("CREATE VIEW commande AS SELECT * FROM nulle_part");
    }

    bool lockIsFree() {
        QLockFile lock(env.data() + "quiverton.lock");
        return lock.tryLock(0);
    }
};

// A batch command that fails ends the process with a failure code and its
// lines in the log, whether it runs from "/executebatch" (given in quotes, as
// one argument) or from a script; the instance lock is free afterwards.
TEST_P(BatchRunTest, FailingCommandsEndWithAFailureCode) {
    breakOrders();
    qvtest::TempEnv::writeFile(env.root() + "script.txt", "execsqlcmd DELETE FROM nimportequoi\r\n");
    const struct {
        QStringList args;
        const char* logged;
    } cases[] = {
        {{"/executebatch", "pbcommandes"}, "commande"},
        {{"/executebatch", "execsqlcmd DELETE FROM nimportequoi"}, "DELETE FROM nimportequoi"},
        {{"/executescript", env.root() + "script.txt"}, "DELETE FROM nimportequoi"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QFile::remove(KorvaneFunctions::AppLogPath());
        const Outcome r = run(c.args);
        ASSERT_TRUE(r.ended) << "the program did not end\n" << r.output.toStdString();
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_TRUE(r.log.contains("[SQL] ")) << r.log.toStdString();
        EXPECT_TRUE(r.log.contains(c.logged)) << r.log.toStdString();
        EXPECT_TRUE(lockIsFree());
    }
}

// With no display, a run ends even when a failure stops it before or between
// its commands: a script whose command fails before a second one (the rest
// is skipped), and a start-up that fails (a Version row that is no number)
// before the batch command or the script. Each ends with the failure's code.
TEST_P(BatchRunTest, UnattendedRunsEndAfterAFailure) {
    breakOrders();
    insertRow("tolerance", {{"idtolerance", 500}, {"quantitesup", 1}});
    qvtest::TempEnv::writeFile(env.root() + "script.txt", "pbcommandes\r\nexecsqlcmd DELETE FROM tolerance\r\n");
    const auto expectFailedRun = [&](const QStringList& args, const char* logged) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QFile::remove(KorvaneFunctions::AppLogPath());
        const Outcome r = run(args);
        ASSERT_TRUE(r.ended) << "the program did not end\n" << r.output.toStdString();
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_TRUE(r.log.contains(logged)) << r.log.toStdString();
        EXPECT_TRUE(lockIsFree());
        KorvaneData::Connect();
        EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM tolerance"), 1) << "a command after the failure ran";
    };
    expectFailedRun({"/executescript", env.root() + "script.txt"}, "commande");
    KorvaneData::SetBaseOption("Version", "x");
    expectFailedRun({"/executebatch", "execsqlcmd DELETE FROM tolerance"}, "AppConfig.SplashLoadData");
    expectFailedRun({"/executescript", env.root() + "script.txt"}, "AppConfig.SplashLoadData");
}

// With no display nobody answers the connection box, whose default is to try
// again: a run whose server does not answer ends with a failure code and a
// log line within the connection's timeout, whether batch or script. So does
// a switch given without its command.
TEST_P(BatchRunTest, UnattendedRunsEndWhenNobodyCanAnswer) {
    qvtest::TempEnv::writeFile(env.root() + "script.txt", "execsqlcmd DELETE FROM tolerance\r\n");
    const qvtest::SilentPort refused(false);
    const qvtest::SilentPort silent(true);
    const struct {
        int port;  // of the site's MariaDB server; 0: the test database
        QStringList args;
        const char* logged;
    } cases[] = {
        // Ended before any connection, on the test database.
        {0, {"/executebatch"}, "Erreur dans la ligne de commande : /executebatch"},
        {0, {"/safemode", "/executescript"}, "Erreur dans la ligne de commande : /executescript"},
        {refused.port(), {"/executebatch", "execsqlcmd DELETE FROM tolerance"}, "Impossible de se connecter au serveur '127.0.0.1'"},
        {refused.port(), {"/executescript", env.root() + "script.txt"}, "Impossible de se connecter au serveur '127.0.0.1'"},
        {silent.port(), {"/executebatch", "execsqlcmd DELETE FROM tolerance"}, "Impossible de se connecter au serveur '127.0.0.1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString() + " " + std::to_string(c.port));
        if (c.port != 0)
            qvtest::TempEnv::writeFile(env.data() + "Settings/database.dat",
                                       QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=mysql://127.0.0.1:%1/essai\r\n"
                                                      "[DB1]\r\nUser=essai\r\nPass=essai\r\nOption=\r\nName=Essai\r\n")
                                           .arg(c.port)
                                           .toUtf8());
        QFile::remove(KorvaneFunctions::AppLogPath());
        const Outcome r = run(c.args);
        ASSERT_TRUE(r.ended) << "the program did not end\n" << r.output.toStdString();
        EXPECT_EQ(r.code, 1) << r.output.toStdString();
        EXPECT_TRUE(r.log.contains(c.logged)) << r.log.toStdString();
        EXPECT_TRUE(lockIsFree());
    }
}

// A command that succeeds ends with 0 and logs nothing, with no display either.
TEST_P(BatchRunTest, SucceedingCommandEndsWithZero) {
    insertRow("tolerance", {{"idtolerance", 500}, {"quantitesup", 1}});
    const Outcome r = run({"/executebatch", "execsqlcmd DELETE FROM tolerance"});
    ASSERT_TRUE(r.ended) << r.output.toStdString();
    EXPECT_EQ(r.code, 0) << r.output.toStdString();
    EXPECT_EQ(r.log, "");
    KorvaneData::Connect();
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM tolerance"), 0);
}

// A file an unattended import refuses: one line in the log naming the file,
// the line and the field, an end that is not 0, and no account reset.
TEST_P(BatchRunTest, RefusedFileEndsWithOneLineAndAFailureCode) {
    insertRow("client", {{"idclient", 10}, {"noclient", "1042"}, {"nomclient", "Client"}, {"itineraire", ""}, {"commentaire", ""}});
    insertRow("echange_client", {{"idechange", 800}, {"idclient", 10}, {"idmp", 1}, {"quantiteechange", 3000}, {"quantiterestante", 2000}});
    KorvaneData::SetBaseOption("CeresDossier", env.root());
    qvtest::TempEnv::writeFile(env.root() + "cerascii/assolce.csv", "1042;XBLE;&H10;01/07/2019\r\n");
    QFile::remove(KorvaneFunctions::AppLogPath());
    const Outcome r = run({"/executebatch", "ceresimportsoldescereales"});
    ASSERT_TRUE(r.ended) << r.output.toStdString();
    EXPECT_NE(r.code, 0) << r.output.toStdString();
    const QStringList lines = r.log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << r.log.toStdString();
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8("Le fichier « assolce.csv » est refusé, ligne 1 : champ « Solde en tonnes (champ 3) », "
                                                    "la valeur « &H10 » est refusée")))
        << r.log.toStdString();
    KorvaneData::Connect();
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantiterestante FROM echange_client WHERE idechange = 800"), 2000);
}

INSTANTIATE_TEST_SUITE_P(Db, BatchRunTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());

}  // namespace
