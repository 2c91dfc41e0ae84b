// The terminal as the program runs it: loaded by the shell's plug-in loader
// from plugins.dat, its window's timer polling a real serial line (a pty) on
// which the terminal simulator calls. Hidden, it keeps listening; unloaded,
// it stops.
#include "TerminalFixture.h"
#include "TerminalSimulator.h"
#include "base/AppState.h"
#include "base/TextUtils.h"
#include "shell/Plugins.h"
#include "terminal/FrmVIv200.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

using KorvaneData::GetCount;

QByteArray weighing(int n, int lot, int nomp, int prevu, int pese) {
    return QString::asprintf("%06d\t1\t14/12/2026\t09:%02d\t%02d\t%02d\t%d\t%05d.000\t%05d.000\t0\r\n", n, n % 40, lot % 50, nomp,
                             lot, prevu, pese)
        .toLatin1();
}

class TerminalPluginTest : public qvtest::TerminalTest {
protected:
    void SetUp() override {
        TerminalTest::SetUp();
        if (IsSkipped()) return;
        Terminal::InstallTerminalPlugin();
        sim = std::make_unique<qvtest::TerminalSimulator>();
        KorvaneData::Execute("DELETE FROM mp");
        mp(5, "Blé");
        mp(6, "Orge");
        setOption("NoDernierePesee", "100");
    }
    void TearDown() override {
        if (window) delete window.data();
        KorvaneMain::UnregisterPlugin("VIv200");
        QApplication::processEvents();
        TerminalTest::TearDown();
    }
    void pluginsFile(const QByteArray& device) {
        qvtest::TempEnv::writeFile(env.home() + "plugins.dat",
                                   "[Plugins]\r\nCount=1\r\nPlugin1=VIv200\r\n\r\n[VIv200]\r\nDevice=" + device +
                                       "\r\nSleepTime=30\r\nSleepTime2=30\r\nBufferSize=64\r\nInterval=20\r\n");
    }
    // The operator calls; true once the terminal has been disconnected.
    bool served() {
        sim->call();
        for (int i = 0; i < 300; ++i) {
            KorvaneFunctions::Pause(20, true);
            if (sim->received().disconnects == 1) return true;
        }
        return false;
    }
    std::unique_ptr<qvtest::TerminalSimulator> sim;
    QPointer<FrmVIv200> window;
};

TEST_P(TerminalPluginTest, LoadedListensHiddenStopsWhenUnloaded) {
    fab(7, "Vache");
    line(7, 5, 600);
    line(7, 6, 400);
    pluginsFile(sim->device().toLocal8Bit());
    KorvaneMain::LoadPlugins();
    window = qobject_cast<FrmVIv200*>(KorvaneMain::GetFrmByName("VIv200"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->portOpen());
    EXPECT_TRUE(window->TmrInput->isActive());
    EXPECT_EQ(window->TmrInput->interval(), 20);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QDir(KorvaneFunctions::AppPath + "Logs").exists());

    sim->setJournal(weighing(101, 7, 5, 600, 598) + weighing(102, 7, 6, 400, 401));
    ASSERT_TRUE(served());
    for (int i = 0; i < 100 && GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE statut = '2'") < 2; ++i)
        KorvaneFunctions::Pause(20, true);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse WHERE statut = '2'"), 2);
    EXPECT_EQ(GetCount("SELECT SUM(quantitepesee) FROM fab_mp WHERE idfab = 7"), 999);
    EXPECT_EQ(sim->received().formulaTransfers.size(), 1);

    // Hidden by its close box: still listening.
    window->show();
    window->close();
    EXPECT_FALSE(window->isVisible());
    sim->clear();
    sim->setJournal(weighing(103, 8, 5, 100, 100));
    ASSERT_TRUE(served());
    for (int i = 0; i < 100 && GetCount("SELECT COUNT(*) FROM pesee_melangeuse") < 3; ++i) KorvaneFunctions::Pause(20, true);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM pesee_melangeuse"), 3);

    // Unloaded: the line is closed and a call goes unanswered.
    window->BtnFermer->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    sim->clear();
    sim->call();
    KorvaneFunctions::Pause(300, true);
    EXPECT_EQ(sim->received().disconnects, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// A line that does not open: the failure is reported once, the window goes,
// and the loader shows no loading error of its own (Init answers empty).
TEST_P(TerminalPluginTest, LineThatDoesNotOpen) {
    pluginsFile(QDir::tempPath().toLocal8Bit() + "/no-such-terminal");
    KorvaneMain::LoadPlugin("VIv200");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_NE(ui->boxes[0].title, "Erreur de chargement");
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = qobject_cast<FrmVIv200*>(KorvaneMain::GetFrmByName("VIv200"));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->portOpen());
}

QV_DB_TEST_SUITE(TerminalPluginTest);

}  // namespace
