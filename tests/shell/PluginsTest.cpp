#include "FakeTerminal.h"
#include "ShellWindowsFixture.h"
#include "base/Compat.h"
#include "shell/Plugins.h"

#include <QTimer>
#include <QWidget>

using qvtest::ShellWindowsTest;
using qvtest::TempEnv;

namespace {

class PluginsTest : public ShellWindowsTest {
protected:
    PluginsTest() {
        FakeTerminal::inits = 0;
        FakeTerminal::answer.clear();
        KorvaneMain::RegisterPlugin("VIv200", [] { return new FakeTerminal; });
        TempEnv::writeFile(env.home() + "plugins.dat",
                           KorvaneFunctions::Codec::ToAnsi("[Plugins]\r\nCount=1\r\nPlugin1=VIv200\r\nErrorMessage=\\nFin.\r\n"
                                                 "[VIv200]\r\nLoadingMessage=Connexion au terminal...\r\n"
                                                 "UnloadMessage=Arrêt du terminal...\r\nErrorMessage=Terminal :\\n\r\n"));
        main = new FrmKorvaneMain;
    }
    ~PluginsTest() override {
        KorvaneMain::UnloadPlugin("VIv200");
        KorvaneMain::UnregisterPlugin("VIv200");
    }
    QPointer<FrmKorvaneMain> main;
};

// Loading shows the section's message, runs Init, reports the end; unloading
// shows its own messages and destroys the window.
TEST_F(PluginsTest, LoadAndUnloadMessages) {
    KorvaneMain::LoadPlugin("VIv200");
    EXPECT_EQ(FakeTerminal::inits, 1);
    EXPECT_EQ(panel("MAIN"), "Chargement du module VIv200 terminé !");
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconOK);
    QPointer<QWidget> window = KorvaneMain::GetFrmByName("VIv200");
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());  // a plug-in works in the background

    KorvaneMain::UnloadPlugin("VIv200");
    EXPECT_EQ(panel("MAIN"), "Déchargement du module VIv200 terminé !");
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(ui->boxes.size(), 0);
}

// The loading message shows with the wait icon while the plug-in loads.
TEST_F(PluginsTest, LoadingMessageShowsWhileLoading) {
    QString seen;
    int seenIcon = -1;
    QTimer::singleShot(0, [&] {
        seen = panel("MAIN");
        seenIcon = icon("ICON");
    });
    KorvaneMain::LoadPlugin("VIv200");  // its pause lets the single shot look at the bar
    EXPECT_EQ(seen, "Connexion au terminal...");
    EXPECT_EQ(seenIcon, KorvaneMain::IconWait1);
}

// An Init failure shows one box: the plug-in's message, the text, the general
// message, "\n" as line breaks; the module still reports as loaded.
TEST_F(PluginsTest, InitFailureShowsTheMessages) {
    FakeTerminal::answer = "port /dev/ttyS0 absent";
    KorvaneMain::LoadPlugin("VIv200");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Terminal :\nport /dev/ttyS0 absent\nFin.");
    EXPECT_EQ(ui->boxes[0].title, "Erreur de chargement");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(panel("MAIN"), "Chargement du module VIv200 terminé !");
}

// Names are case-sensitive; an unknown name is silently ignored.
TEST_F(PluginsTest, UnknownNamesAreIgnored) {
    for (const char* name : {"viv200", "Balance", ""}) {
        KorvaneMain::LoadPlugin(name);
        KorvaneMain::UnloadPlugin(name);
    }
    EXPECT_EQ(FakeTerminal::inits, 0);
    EXPECT_EQ(panel("MAIN"), "Prêt");
    EXPECT_EQ(ui->boxes.size(), 0);
}

// Start-up loading follows plugins.dat unless the workstation disabled it.
TEST_F(PluginsTest, LoadPluginsFollowsTheSettings) {
    KorvaneFunctions::SaveSetting("Plugins", "Disabled", "1");
    main->LoadPlugins();
    EXPECT_EQ(FakeTerminal::inits, 0);
    EXPECT_EQ(panel("MAIN"), "Prêt");

    KorvaneFunctions::SaveSetting("Plugins", "Disabled", "0");
    main->LoadPlugins();
    EXPECT_EQ(FakeTerminal::inits, 1);
    EXPECT_EQ(panel("MAIN"), "Chargement des modules additionnels terminé !");
    EXPECT_EQ(main->TmrStatus->interval(), 2000);
}

// A count that is no number is a failure of LoadPlugins: nothing loads.
TEST_F(PluginsTest, BadCountFails) {
    TempEnv::writeFile(env.home() + "plugins.dat", "[Plugins]\r\nCount=deux\r\nPlugin1=VIv200\r\n");
    bool failed = false;
    try {
        main->LoadPlugins();
    } catch (const KorvaneFunctions::KvError&) {
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(FakeTerminal::inits, 0);
    EXPECT_TRUE(log().contains("FrmKorvaneMain.LoadPlugins"));
}

// The shipped plugins.dat loads nothing on a new site.
TEST_F(PluginsTest, ShippedFileLoadsNothing) {
    QFile::remove(env.home() + "plugins.dat");
    main->LoadPlugins();
    EXPECT_EQ(FakeTerminal::inits, 0);
    EXPECT_EQ(ui->boxes.size(), 0);
}

}  // namespace

