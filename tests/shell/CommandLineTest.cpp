// The command line: switches, values, the .cmd file, and what turns trapping off.
#include "FakeUi.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "shell/Startup.h"

#include <QLockFile>
#include <gtest/gtest.h>

using namespace KorvaneFunctions;
using namespace KorvaneMain;

namespace {

struct LineCase {
    const char* line;
    const char* cmdFile;  // first line of quiverton.cmd, or nullptr for no file
    std::map<std::string, std::string> expected;
    const char* box;  // expected box text, or nullptr
};

const LineCase kLines[] = {
    {"/execute ajoutcommande", nullptr, {{"execute", "ajoutcommande"}}, nullptr},
    // Switches are compared in lower case; the value keeps its case.
    {"/EXECUTE AjoutCommande", nullptr, {{"execute", "AjoutCommande"}}, nullptr},
    {"/execute", nullptr, {{"execute", ""}}, "Erreur dans la ligne de commande : /execute"},
    {"/safemode /EXECUTEBATCH", nullptr, {{"safemode", "1"}, {"executebatch", ""}},
     "Erreur dans la ligne de commande : /executebatch"},
    // Two blanks: the value is the empty word and the command word is ignored.
    {"/execute  ajoutcommande", nullptr, {{"execute", ""}}, nullptr},
    {"/executescript /tmp/my script.txt", nullptr, {{"executescript", "/tmp/my"}}, nullptr},
    // A value-taking switch swallows the next switch.
    {"/execute /safemode", nullptr, {{"execute", "/safemode"}, {"safemode", "0"}}, nullptr},
    {"/backup /database 3 /user bob /pass s3cret", nullptr,
     {{"backup", "1"}, {"database", "3"}, {"user", "bob"}, {"pass", "s3cret"}}, nullptr},
    {"unknown words /are ignored", nullptr, {{"execute", ""}, {"safemode", "0"}}, nullptr},
    // The .cmd file is read only for an empty command line.
    {"", "/execute fromcmd", {{"execute", "fromcmd"}}, nullptr},
    {"/safemode", "/execute fromcmd", {{"execute", ""}, {"safemode", "1"}}, nullptr},
    {"", "", {{"execute", ""}}, nullptr},
};

}  // namespace

TEST(CommandLine, ParsesSwitchesAndValues) {
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.line);
        qvtest::TempEnv env;
        qvtest::ScopedFakeUi ui;
        if (c.cmdFile) qvtest::TempEnv::writeFile(env.home() + "quiverton.cmd", QByteArray(c.cmdFile) + "\r\n");
        ProcessCommandLine = QString::fromUtf8(c.line);
        ParseCommandLine();
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(CmdParams.value(QString::fromStdString(key)).toStdString(), value) << key;
        // Every key is always present.
        for (const char* key : {"safemode", "backup", "database", "user", "pass", "execute", "executebatch", "executescript"})
            EXPECT_TRUE(CmdParams.contains(QString::fromLatin1(key))) << key;
        if (c.box) {
            ASSERT_EQ(ui->boxes.size(), 1);
            EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8(c.box));
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
        } else {
            EXPECT_TRUE(ui->boxes.isEmpty());
        }
    }
}

// /debug turns trapping off only from the real command line, and only as a whole word.
TEST(CommandLine, DebugSwitches) {
    struct Case {
        QStringList args;
        const char* cmdFile;
        bool trap;
        bool debugFab;
    } cases[] = {
        {{"/debug"}, nullptr, false, false},
        {{"/DEBUG"}, nullptr, false, false},
        {{"/debugfab"}, nullptr, true, true},
        {{}, "/debug /execute x", true, false},
        {{"/execute", "x"}, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        qvtest::TempEnv env;
        qvtest::ScopedFakeUi ui;
        if (c.cmdFile) qvtest::TempEnv::writeFile(env.home() + "quiverton.cmd", c.cmdFile);
        EXPECT_TRUE(Main(c.args));
        EXPECT_EQ(TrapErrors, c.trap);
        EXPECT_EQ(KorvaneFunctions::DebugFab, c.debugFab);
        KorvaneMain::InstanceLock()->unlock();
        TrapErrors = true;
    }
}

TEST(Startup, SetsPathsAndTables) {
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    ASSERT_TRUE(Main({}));
    EXPECT_EQ(AppPath, env.home());
    EXPECT_EQ(CommonPath, env.home() + "Common/");
    EXPECT_EQ(DataPath, env.data());
    EXPECT_EQ(KorvaneFunctions::RegAppName, "Quiverton");
    ASSERT_EQ(KorvaneFunctions::AppTables.size(), 52);
    EXPECT_EQ(KorvaneFunctions::AppTables.first(), "bl");
    EXPECT_EQ(KorvaneFunctions::AppTables.last(), "val");
    EXPECT_TRUE(DecimalSeparator == "," || DecimalSeparator == ".");
    KorvaneMain::InstanceLock()->unlock();
}

// A second instance is refused, unless started for a backup.
TEST(Startup, SecondInstance) {
    qvtest::TempEnv env;
    qvtest::ScopedFakeUi ui;
    QLockFile other(env.data() + "quiverton.lock");
    ASSERT_TRUE(other.tryLock(0));

    EXPECT_FALSE(Main({}));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, QString::fromUtf8("Une instance du logiciel est déjà en cours d'exécution"));
    EXPECT_EQ(ui->boxes[0].title, "Application active");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);

    ui->boxes.clear();
    EXPECT_TRUE(Main({"/backup"}));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // Any value of MultiInstance but "0" lets a second instance run.
    SaveSetting("Main", "MultiInstance", "oui");
    EXPECT_TRUE(Main({}));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Each argument the process got is one word: a command given in quotes reaches
// its switch whole. A line read from the ".cmd" file is still cut at blanks.
TEST(CommandLine, ArgumentsKeepTheirBounds) {
    struct Case {
        QStringList args;
        const char* cmdFile;
        const char* key;
        const char* value;
    } cases[] = {
        {{"/executebatch", "execsqlcmd DELETE FROM nimportequoi"}, nullptr, "executebatch",
         "execsqlcmd DELETE FROM nimportequoi"},
        {{"/EXECUTESCRIPT", "/tmp/mon script.txt", "/safemode"}, nullptr, "executescript", "/tmp/mon script.txt"},
        {{"/execute", "a /safemode", "/backup"}, nullptr, "safemode", "0"},
        {{"/execute", "a /safemode", "/backup"}, nullptr, "backup", "1"},
        {{}, "/executebatch execsqlcmd DELETE FROM x", "executebatch", "execsqlcmd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join('|').toStdString());
        qvtest::TempEnv env;
        qvtest::ScopedFakeUi ui;
        if (c.cmdFile) qvtest::TempEnv::writeFile(env.home() + "quiverton.cmd", c.cmdFile);
        EXPECT_TRUE(Main(c.args));
        EXPECT_EQ(CmdParams.value(c.key), QString::fromUtf8(c.value));
        // Batch mode is known from the command line, before anything connects.
        EXPECT_EQ(BatchMode, !CmdParams.value("executebatch").isEmpty());
        BatchMode = false;
        KorvaneMain::InstanceLock()->unlock();
    }
}

// A batch, script or backup run started with no display at all (a scheduled
// job on a server) takes the offscreen platform instead of aborting; a display,
// a chosen platform or an interactive start leave Qt's own choice.
TEST(Startup, HeadlessWithoutDisplay) {
    const char* const names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QByteArray saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        had[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
    }
    struct Case {
        const char* env[3];  // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM; nullptr: unset
        QStringList args;
        bool headless;
    } cases[] = {
        {{nullptr, nullptr, nullptr}, {"/executebatch", "pbcommandes"}, true},
        {{nullptr, nullptr, nullptr}, {"/EXECUTESCRIPT", "/tmp/a.txt"}, true},
        {{nullptr, nullptr, nullptr}, {"/backup"}, true},
        {{"", "", ""}, {"/backup"}, true},
        {{nullptr, nullptr, nullptr}, {"/execute", "planning"}, false},
        {{nullptr, nullptr, nullptr}, {}, false},
        {{":0", nullptr, nullptr}, {"/backup"}, false},
        {{nullptr, "wayland-0", nullptr}, {"/backup"}, false},
        {{nullptr, nullptr, "xcb"}, {"/backup"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        for (int i = 0; i < 3; ++i) {
            if (c.env[i]) qputenv(names[i], c.env[i]);
            else qunsetenv(names[i]);
        }
        EXPECT_EQ(ChooseHeadlessPlatform(c.args), c.headless);
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.headless ? QByteArray("offscreen") : QByteArray(c.env[2]));
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i]) qputenv(names[i], saved[i]);
        else qunsetenv(names[i]);
    }
}
