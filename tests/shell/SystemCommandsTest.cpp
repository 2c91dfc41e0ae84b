// The interpreter's workstation commands: what reaches the shell (program and
// argument vector), downloads, sounds, the wallpaper, the command-line box and
// the manual backup.
#include "FakeShell.h"
#include "HttpFake.h"
#include "ShellWindowsFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/ErrorHandler.h"
#include "base/Platform.h"
#include "shell/SystemCommands.h"

#include <QDir>
#include <QImage>
#include <QMdiArea>

using qvtest::TempEnv;

namespace {

const QStringList kTargets = {"Eteindre", "Redemarrer", "Veille", "OpenDefaultDrive", "CloseDefaultDrive", "Motus", "Son",
                              "ChangeLog", "ChangerFond", "LigneDeCommande", "Download", "ExecProgram", "ExecCloseBase", "Sauvegarde"};

class SystemCommandsTest : public qvtest::ShellWindowsTest {
protected:
    SystemCommandsTest() {
        KorvaneMain::InstallSystemCommands();
        shellServices.loadWallpaper = [] { KorvaneMain::LoadWallpaper(); };
        KorvaneFunctions::TrapErrors = true;
    }
    ~SystemCommandsTest() override {
        for (const QString& name : kTargets) KorvaneMain::CommandRegistry::remove(name);
    }
    QString app() const { return KorvaneFunctions::AppPath; }

    qvtest::ScopedFakeShell shell;
};

struct ShellCase {
    const char* command;
    QStringList expected;  // "%A" stands for the program folder
    bool startResult = true;
    int exitCode = 0;
};

// Each command word and prefix, with the exact program and argument vector it
// hands to the shell; nothing ever goes through a shell string.
TEST_F(SystemCommandsTest, CommandsReachTheShellAsArgumentVectors) {
    TempEnv::writeFile(app() + "lisezmoi.txt", "x");
    const ShellCase cases[] = {
        {"eteindre", {"wait:systemctl|poweroff"}},
        {"SHUTDOWN", {"wait:systemctl|poweroff"}},
        {"redémarrer", {"wait:systemctl|reboot"}},
        {"reboot", {"wait:systemctl|reboot"}},
        // refused by systemd: the classic command, once
        {"eteindre", {"wait:systemctl|poweroff", "start:shutdown|-h|now"}, true, 1},
        {"restart", {"wait:systemctl|reboot", "start:shutdown|-r|now"}, false},
        {"mettre en veille", {"start:xdg-screensaver|activate"}},
        {"Éjecter lecteur CD", {"start:eject"}},
        {"ouvrir cd", {"start:eject"}},
        {"avaler", {"start:eject|-t"}},
        {"fermer lecteur cd", {"start:eject|-t"}},
        {"nouveautés", {"open:%Achangelog.txt"}},
        {"exec %1\\outil.sh>--mode rapide \"deux mots\">/tmp", {"startIn:%Aoutil.sh|--mode|rapide|deux mots@/tmp"}},
        {"exec %1/outil.sh", {"startIn:%Aoutil.sh@"}},
        // a blank around ">" stays part of the program name; the parameters are split
        {"exec gestion > fiche.txt", {"startIn:gestion |fiche.txt@"}},
        // metacharacters are plain characters of one argument
        {"exec sh>-c 'id';reboot", {"startIn:sh|-c|'id';reboot@"}},
        {"EXEC gedit; rm -rf ~>$(id) `id`", {"startIn:gedit; rm -rf ~|$(id)|`id`@"}},
        // a document or an address opens in its own program
        {"exec %1\\lisezmoi.txt", {"open:%Alisezmoi.txt"}},
        {"exec https://korvane.example/doc", {"open:https://korvane.example/doc"}},
        {"exec ", {}},
    };
    for (const ShellCase& c : cases) {
        qvtest::ScopedFakeShell caseShell;
        caseShell->startResult = c.startResult;
        caseShell->exitCode = c.exitCode;
        KorvaneMain::Exec(QString::fromUtf8(c.command));
        QStringList expected = c.expected;
        expected.replaceInStrings("%A", app());
        EXPECT_EQ(caseShell->calls(), expected) << c.command;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SystemCommandsTest, MotusPlaysFiveTones) {
    KorvaneMain::Exec("motus");
    EXPECT_EQ(ui->tones, (QList<std::pair<int, int>>{{220, 300}, {220, 300}, {440, 300}, {220, 300}, {220, 300}}));
}

TEST_F(SystemCommandsTest, SoundsPlayThroughTheFirstPlayerFound) {
    TempEnv::writeFile(app() + "notify.dat", "RIFF....WAVE");
    {
        qvtest::ScopedPath path({"aplay", "paplay"});
        KorvaneMain::Exec("son notify");
    }
    {
        qvtest::ScopedPath path({"aplay"});
        KorvaneMain::Exec("SON notify");
    }
    {
        qvtest::ScopedPath path({});  // no player: silence, no message
        KorvaneMain::Exec("son notify");
    }
    EXPECT_EQ(shell->calls(), QStringList({"start:paplay|" + app() + "notify.dat", "start:aplay|" + app() + "notify.dat"}));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // A sound without its file: the settings-file warning, nothing played.
    qvtest::ScopedPath path({"paplay"});
    KorvaneMain::Exec("son absent");
    EXPECT_EQ(shell->calls().size(), 2);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("absent.dat")) << ui->boxes[0].text.toStdString();
}

// An installed program: a bare name is looked up in PATH; a path must be an
// executable file (not a folder, not a plain file).
TEST(FindProgram, NameInPathOrExecutableFile) {
    qvtest::ScopedPath path({"mailer"});
    const QString bin = path.folder();
    TempEnv::writeFile(bin + "notes.txt", "text");
    const struct {
        QString program;
        QString expected;
    } cases[] = {
        {"mailer", bin + "mailer"},
        {bin + "mailer", bin + "mailer"},
        {"absent", ""},
        {bin + "absent", ""},
        {bin + "notes.txt", ""},
        {bin, ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KorvaneFunctions::FindProgram(c.program), c.expected) << c.program.toStdString();
}

TEST_F(SystemCommandsTest, CommandLineBoxRunsItsAnswer) {
    ui->inputs = {QString("éteindre"), std::nullopt, QString()};
    KorvaneMain::Exec("ligne de commande");
    KorvaneMain::Exec("commande");  // cancelled
    KorvaneMain::Exec("command");   // empty answer
    EXPECT_EQ(ui->prompts, QStringList(3, "Commande à exécuter : "));
    EXPECT_EQ(ui->inputTitles, QStringList(3, "Ligne de commande"));
    EXPECT_EQ(shell->calls(), QStringList({"wait:systemctl|poweroff"}));
    EXPECT_TRUE(appCommands.isEmpty());
}

// The raw bytes as served: NUL, CR LF, bytes above 127, no line break added,
// nothing left of a longer older file.
TEST_F(SystemCommandsTest, DownloadWritesRawBytesAndTruncates) {
    const QByteArray body("PK\x03\x04\x00\xff\xe9\r\n\x80 fin", 15);
    qvtest::HttpFake http;
    http.setHandler([&](const qvtest::HttpFakeRequest&) { return qvtest::HttpFakeResponse{200, body}; });
    TempEnv::writeFile(app() + "fiche.pdf", QByteArray(4000, 'x'));

    KorvaneMain::Exec("download " + http.url("docs/fiche.pdf"));
    EXPECT_EQ(TempEnv::readFile(app() + "fiche.pdf"), body);

    KorvaneMain::Exec("Download " + http.url("docs/fiche.pdf") + ">copie.bin");  // relative: in the program folder
    EXPECT_EQ(TempEnv::readFile(app() + "copie.bin"), body);
    KorvaneMain::Exec("download " + http.url("docs/fiche.pdf") + ">%1\\autre.bin");
    EXPECT_EQ(TempEnv::readFile(app() + "autre.bin"), body);
    const QString absolute = env.root() + "absolu.bin";
    KorvaneMain::Exec("download " + http.url("x") + ">" + absolute);
    EXPECT_EQ(TempEnv::readFile(absolute), body);
    ASSERT_EQ(http.requests().size(), 4);
    EXPECT_EQ(http.requests()[0].target, "/docs/fiche.pdf");
    EXPECT_EQ(http.requests()[0].userAgent, "Quiverton");

    // Two ">": nothing, not even a request or a message.
    KorvaneMain::Exec("download " + http.url("a") + ">b>c");
    EXPECT_EQ(http.requests().size(), 4);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A download that fails is reported as a failure of the command (box, status,
// error number for a batch run), and the file already there stays whole: an
// address that cannot be read, a server error, a missing document.
TEST_F(SystemCommandsTest, FailedDownloadKeepsTheFile) {
    qvtest::HttpFake http;
    http.setHandler([](const qvtest::HttpFakeRequest& r) {
        if (r.target == "/absent.pdf") return qvtest::HttpFakeResponse{404, "<html>Not Found</html>"};
        return qvtest::HttpFakeResponse{500, "<html>Erreur interne</html>"};
    });
    auto main = openMain();
    const struct {
        QString address;
        const char* why;
    } cases[] = {
        {qvtest::HttpFake::closedPortUrl("f"), "("},
        {http.url("absent.pdf"), "(HTTP 404)"},
        {http.url("panne.pdf"), "(HTTP 500)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        ui->boxes.clear();
        TempEnv::writeFile(app() + "fiche.pdf", "ancien contenu");
        EXPECT_THROW(KorvaneMain::Exec("download " + c.address + ">fiche.pdf"), KorvaneFunctions::KvError);
        EXPECT_EQ(TempEnv::readFile(app() + "fiche.pdf"), "ancien contenu");
        EXPECT_EQ(QDir(app()).entryList({"fiche.pdf*"}, QDir::Files | QDir::Hidden), QStringList{"fiche.pdf"});
        EXPECT_EQ(panel("MAIN"), "Le téléchargement a échoué");
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_TRUE(ui->boxes[0].text.contains("Le téléchargement a échoué " + QString(c.why))) << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(ui->boxes[0].text.contains(c.address)) << ui->boxes[0].text.toStdString();
        EXPECT_NE(KorvaneFunctions::BatchExitCode(), 0);
    }
}

TEST_F(SystemCommandsTest, DownloadStatusTexts) {
    qvtest::HttpFake http;
    http.enqueue({200, "abc"});
    auto main = openMain();
    KorvaneMain::Exec("download " + http.url("f.txt"));
    EXPECT_EQ(panel("MAIN"), "Téléchargement terminé !");
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconOK);
}

// A target that cannot be written is a failure of the command (box, log), not a silent loss.
TEST_F(SystemCommandsTest, DownloadIntoAMissingFolderFails) {
    qvtest::HttpFake http;
    http.enqueue({200, "abc"});
    EXPECT_THROW(KorvaneMain::Exec("download " + http.url("f") + ">absent/f.bin"), KorvaneFunctions::KvError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("absent/f.bin"));
}

TEST_F(SystemCommandsTest, WallpaperIsChosenStoredAndShown) {
    auto main = openMain();
    const QBrush own = main->mdiArea()->background();
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString file = app() + "Wallpaper/champ.png";
    QDir().mkpath(app() + "Wallpaper");
    ASSERT_TRUE(picture.save(file));

    ui->openFiles = {file};
    KorvaneMain::Exec("changer fond");
    ASSERT_EQ(ui->fileRequests.size(), 1);
    EXPECT_EQ(ui->fileRequests[0].title, "Choisissez un fichier image");
    EXPECT_EQ(ui->fileRequests[0].directory, app() + "Wallpaper");
    EXPECT_EQ(ui->fileRequests[0].fileName, QString());
    EXPECT_EQ(KorvaneFunctions::GetSetting("Main", "Wallpaper"), file);
    const QImage shown = main->mdiArea()->background().textureImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixel(2, 2), QColor(Qt::red).rgb());
    // Around the picture: the window's own colour.
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1), own.color().rgb());

    // Cancelled: nothing changes; the stored file is offered next time.
    KorvaneMain::Exec("image de fond");
    EXPECT_EQ(ui->fileRequests[1].fileName, file);
    EXPECT_EQ(KorvaneFunctions::GetSetting("Main", "Wallpaper"), file);

    // The stored file deleted: an empty name in the Wallpaper folder.
    QFile::remove(file);
    KorvaneMain::Exec("changerfond");
    EXPECT_EQ(ui->fileRequests[2].fileName, QString());

    // An empty setting takes the picture away.
    KorvaneFunctions::SaveSetting("Main", "Wallpaper", QString());
    KorvaneMain::LoadWallpaper();
    EXPECT_EQ(main->mdiArea()->background(), own);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SystemCommandsTest, WallpaperThatIsNoPictureIsReportedAfterTheOtherSteps) {
    auto main = openMain();
    const QBrush own = main->mdiArea()->background();
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(app() + "bleu.png"));
    KorvaneFunctions::SaveSetting("Main", "Wallpaper", app() + "bleu.png");
    KorvaneMain::LoadWallpaper();
    ASSERT_FALSE(main->mdiArea()->background().textureImage().isNull());

    TempEnv::writeFile(app() + "faux.jpg", "pas une image");
    KorvaneFunctions::SaveSetting("Main", "Wallpaper", app() + "faux.jpg");
    EXPECT_THROW(KorvaneMain::LoadWallpaper(), KorvaneFunctions::KvError);
    // The old picture went before the failure was reported.
    EXPECT_EQ(main->mdiArea()->background(), own);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Image incorrecte"));
    EXPECT_TRUE(log().contains("KorvaneMain.LoadWallpaper"));
}

TEST_F(SystemCommandsTest, ManualBackupIsHandedToTheBackupWindow) {
    auto main = openMain();
    KorvaneMain::Exec("sauvegarde");
    EXPECT_TRUE(calls.contains("startBackup:Sauvegarde manuelle||"));
    EXPECT_TRUE(main->isVisible());

    // A failing backup still gives the main window back.
    backup.startBackup = [&](const QString&, const QString&, const QString&) {
        EXPECT_FALSE(main->isVisible());
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, "disque plein");
    };
    EXPECT_THROW(KorvaneMain::Exec("backup"), KorvaneFunctions::KvError);
    EXPECT_TRUE(main->isVisible());

    // No backup window in the program: the usual notice.
    backup.hasWindow = false;
    ui->boxes.clear();
    KorvaneMain::Exec("sauve");
    EXPECT_EQ(panel("MAIN"), "Cette fonction n'est pas disponible.");
}

// "execclosebase ": No leaves everything as it was; Yes closes the connection
// before the program starts, then closes the main window.
TEST_F(SystemCommandsTest, ExecCloseBaseAsksThenDisconnectsStartsAndCloses) {
    auto main = openMain();
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    KorvaneMain::Exec("execclosebase gestion>fiche.txt");
    EXPECT_NE(panel("MAIN"), "Cette fonction n'est pas disponible.");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Ouvrir un programme");
    EXPECT_EQ(ui->boxes[0].text, "Pour lancer ce programme, le logiciel doit être fermé.\n\nQuitter le programme ?");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_TRUE(shell->calls().isEmpty());
    EXPECT_FALSE(calls.contains("disconnect"));
    EXPECT_TRUE(main->isVisible());

    QStringList startedWhenDisconnected{"-"};
    data.disconnect = [&] {
        calls << "disconnect";
        if (startedWhenDisconnected == QStringList{"-"}) startedWhenDisconnected = shell->calls();
    };
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    KorvaneMain::Exec("execclosebase gestion>fiche.txt");
    EXPECT_EQ(startedWhenDisconnected, QStringList());
    EXPECT_EQ(shell->calls(), QStringList({"startIn:gestion|fiche.txt@"}));
    QApplication::processEvents();
    EXPECT_TRUE(!main || !main->isVisible());
}

TEST(SystemCommandsParseTest, ArgumentsSplitAtGreaterThan) {
    const QString app = "/opt/qv/";
    auto d = KorvaneMain::ParseDownloadArgument("https://x.example/a/b.pdf", app);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.target, "/opt/qv/b.pdf");
    d = KorvaneMain::ParseDownloadArgument("nom-sans-barre", app);
    EXPECT_EQ(d.target, "/opt/qv/nom-sans-barre");  // the whole address
    EXPECT_FALSE(KorvaneMain::ParseDownloadArgument(QString(), app).valid);
    EXPECT_FALSE(KorvaneMain::ParseDownloadArgument("a>b>c", app).valid);

    const auto p = KorvaneMain::ParseExecArgument("%1\\a>b>c>d", app);
    EXPECT_EQ(p.file, "/opt/qv/a");
    EXPECT_EQ(p.arguments, QStringList({"b"}));
    EXPECT_EQ(p.folder, "c");  // the first three pieces only
}

}  // namespace
