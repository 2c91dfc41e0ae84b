#include "ShellWindowsFixture.h"
#include "base/Compat.h"
#include "shell/FrmKorvaneSplash.h"

#include <QFile>
#include <QLabel>
#include <QTimer>

using qvtest::ShellWindowsTest;
using qvtest::TempEnv;

namespace {

class SplashTest : public ShellWindowsTest {
protected:
    // Shows the splash and runs its loading timer once, as its first tick would.
    void runSplash() {
        splash = new FrmKorvaneSplash;
        splash->show();
        splash->TmrChargement_Timer();
        QApplication::processEvents();
    }
    void setParam(const char* key, const QString& value) { KorvaneFunctions::CmdParams.set(QString::fromLatin1(key), value); }

    QPointer<FrmKorvaneSplash> splash;
};

TEST_F(SplashTest, LoadStepFillsTheLabels) {
    data.dbType = QStringLiteral("mysql");
    FrmKorvaneSplash s;
    EXPECT_EQ(s.LblTitre->text(), "Velmara");
    EXPECT_TRUE(s.LblVersion->text().startsWith("Version 2.90.31 [ ")) << s.LblVersion->text().toStdString();
    EXPECT_FALSE(s.LblCopyright->text().startsWith("["));
    EXPECT_EQ(s.LblChargement->text(), "Initialisation...");
    EXPECT_FALSE(s.ImgLogo->pixmap().isNull());
    EXPECT_FALSE(s.ImgMySQL->isHidden());
    EXPECT_TRUE(s.ImgAccess->isHidden());
    EXPECT_TRUE(s.TmrChargement->isActive());
    EXPECT_EQ(s.TmrChargement->interval(), 1000);
    EXPECT_EQ(ui->boxes.size(), 0);
}

// Without command-line commands: connect, load, main window, upgrade; the
// process goes on in the main window.
TEST_F(SplashTest, NormalStartOpensTheMainWindow) {
    runSplash();
    EXPECT_EQ(calls, QStringList({"connect", "splashLoadData", "mainLoadSettings", "splashLoadInterf"}));
    ASSERT_NE(FrmKorvaneMain::instance(), nullptr);
    EXPECT_TRUE(FrmKorvaneMain::instance()->isVisible());
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->TmrChargement->isActive());
    EXPECT_TRUE(endCodes.isEmpty());
    EXPECT_FALSE(KorvaneFunctions::BatchMode);
}

// What the start-up did to a restore a crash had stopped is told in the bar
// once the main window shows, and only on that start.
TEST_F(SplashTest, NormalStartTellsWhatBecameOfAStoppedRestore) {
    KorvaneMain::RestoreNotice = "La restauration interrompue a été annulée";
    KorvaneMain::RestoreNoticeIcon = KorvaneFunctions::IconError2;
    runSplash();
    EXPECT_EQ(panel("MAIN"), "La restauration interrompue a été annulée");
    EXPECT_EQ(icon("ICON"), KorvaneFunctions::IconError2);
    EXPECT_TRUE(KorvaneMain::RestoreNotice.isEmpty());
}

// "/backup": the backup runs with the automatic comment and the process ends
// without a main window.
TEST_F(SplashTest, BackupRunsAndEnds) {
    setParam("backup", "1");
    runSplash();
    EXPECT_EQ(calls, QStringList({"connect", "splashLoadData", "startBackup:Sauvegarde automatique||", "end:0"}));
    EXPECT_EQ(FrmKorvaneMain::instance(), nullptr);
    EXPECT_FALSE(splash->isVisible());
}

// A backup run whose backup fails has closed its splash and shows no main
// window: with no window left to close, the run still ends, with the
// failure's code, instead of waiting unseen for ever.
TEST_F(SplashTest, BackupThatFailsStillEndsWithItsCode) {
    setParam("backup", "1");
    backup.startBackup = [](const QString&, const QString&, const QString&) {
        KorvaneFunctions::Raise(KorvaneFunctions::Err::PathNotFound, QStringLiteral("Dossier de sauvegarde introuvable"));
    };
    runSplash();
    EXPECT_EQ(endCodes, QList<int>({int(KorvaneFunctions::Err::PathNotFound)}));
    EXPECT_TRUE(log().contains("Dossier de sauvegarde introuvable")) << log().toStdString();
    EXPECT_EQ(FrmKorvaneMain::instance(), nullptr);
    EXPECT_FALSE(splash->isVisible());
}

// Until the backup window exists the hand-over is logged and the process ends all the same.
TEST_F(SplashTest, BackupWithoutBackupWindowLogsAndEnds) {
    setParam("backup", "1");
    qvtest::ScopedService noBackup(KorvaneFunctions::services::backup, nullptr);
    runSplash();
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_TRUE(log().contains("Sauvegarde automatique (fenêtre de sauvegarde absente)")) << log().toStdString();
    EXPECT_EQ(FrmKorvaneMain::instance(), nullptr);
}

// "/executebatch": batch mode, the command, then the main window closes and
// ends the process with the last error number; a script given too never runs.
TEST_F(SplashTest, ExecuteBatchEndsWithTheBatchExitCode) {
    struct Case {
        qint32 error;
        int code;
    };
    for (const Case& c : {Case{0, 0}, Case{53, 53}}) {
        endCodes.clear();
        commands.clear();
        TempEnv::writeFile(env.root() + "script.txt", "un\r\n");
        setParam("executebatch", "optimiserbase");
        setParam("executescript", env.root() + "script.txt");
        interpreter.exec = [&](const QString& cmd) {
            commands << cmd;
            EXPECT_TRUE(KorvaneFunctions::BatchMode);
            KorvaneFunctions::LastErrorNumber = c.error;
        };
        runSplash();
        EXPECT_EQ(commands, QStringList({"optimiserbase"}));
        EXPECT_EQ(endCodes, QList<int>({c.code}));
        EXPECT_TRUE(calls.contains("disconnect"));
        EXPECT_EQ(ui->boxes.size(), 0);
        delete splash;
        KorvaneFunctions::BatchMode = false;
        calls.clear();
    }
}

// A batch command that fails still closes the main window, once its failure
// is in the log, and ends the process with the failure's code: a scheduled job
// gets its exit code instead of a program left open.
TEST_F(SplashTest, FailingBatchCommandStillEnds) {
    struct Case {
        bool passedUp;  // raised inside a procedure that traps and passes it up
        int code;
    };
    for (const Case& c : {Case{false, 53}, Case{true, 1}}) {
        SCOPED_TRACE(c.passedUp);
        endCodes.clear();
        calls.clear();
        setParam("executebatch", "pbcommandes");
        interpreter.exec = [&](const QString&) {
            if (!c.passedUp) KorvaneFunctions::Raise(53, "Fichier introuvable");
            KorvaneFunctions::Trap("AppData.CorrigerPbCommandes", KorvaneFunctions::Propagate, {},
                                   [] { KorvaneFunctions::Raise(53, "Fichier introuvable"); });
        };
        runSplash();
        EXPECT_EQ(endCodes, QList<int>({c.code}));
        EXPECT_TRUE(calls.contains("disconnect"));
        EXPECT_TRUE(!FrmKorvaneMain::instance() || !FrmKorvaneMain::instance()->isVisible());
        EXPECT_EQ(ui->boxes.size(), 0);
        EXPECT_TRUE(log().contains("[n°53] Fichier introuvable")) << log().toStdString();
        EXPECT_TRUE(log().contains("FrmKorvaneSplash.TmrChargement_Timer"));
        delete splash;
        KorvaneFunctions::BatchMode = false;
        QFile::remove(KorvaneFunctions::AppLogPath());
    }
}

// "/execute" runs first, then each script line (empty ones included), then the end.
TEST_F(SplashTest, ExecuteThenScriptThenEnd) {
    TempEnv::writeFile(env.root() + "script.txt", KorvaneFunctions::Codec::ToAnsi("planning\r\n\r\ndépôt\r\n"));
    setParam("execute", "about");
    setParam("executescript", env.root() + "script.txt");
    runSplash();
    EXPECT_EQ(commands, QStringList({"about", "planning", "", "dépôt"}));
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_FALSE(calls.contains("disconnect"));  // the main window's closing steps do not run
}

// A missing script is no error: the program goes on with a status message.
TEST_F(SplashTest, MissingScriptLeavesTheProgramRunning) {
    setParam("execute", "about");
    setParam("executescript", env.root() + "absent.txt");
    runSplash();
    EXPECT_EQ(commands, QStringList({"about"}));
    EXPECT_TRUE(endCodes.isEmpty());
    EXPECT_EQ(panel("MAIN"), "Le fichier de script spécifié n'existe pas");
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconError1);
    EXPECT_EQ(FrmKorvaneMain::instance()->TmrStatus->interval(), 5000);
    EXPECT_EQ(ui->boxes.size(), 0);
}

// A failing start-up data load stops the sequence with its box; the splash stays.
TEST_F(SplashTest, FailedDataLoadStopsTheSequence) {
    data.splashLoadData = [] { KorvaneFunctions::Raise(3021, "Aucun enregistrement"); };
    runSplash();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Aucun enregistrement"));
    EXPECT_EQ(FrmKorvaneMain::instance(), nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->LblChargement->text(), "Chargement des données...");
    EXPECT_TRUE(log().contains("FrmKorvaneSplash.TmrChargement_Timer"));
}

// Without the data layer's upgrade step, the shell loads the plug-ins itself, except in safe mode.
TEST_F(SplashTest, WithoutUpgradeStepThePluginsStillLoad) {
    qvtest::ScopedService noData(KorvaneFunctions::services::data, nullptr);
    runSplash();
    EXPECT_TRUE(log().contains("SplashLoadInterf")) << log().toStdString();
    EXPECT_EQ(ui->boxes.size(), 0);
}

}  // namespace
