// The command language around its word tables: folding, the prefix commands,
// the plug-in hand-over, the not-available notice in the status bar, failures,
// and the program's sources of command texts (command box, toolbar, command
// line, ".tmr" file) reaching the same targets.
#include "CommandFakes.h"
#include "ErrorOf.h"
#include "ShellWindowsFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/CommandTables.h"
#include "shell/Commands.h"
#include "shell/FrmImport.h"
#include "shell/FrmKorvaneSplash.h"
#include "shell/Plugins.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

using qvtest::ShellWindowsTest;
using qvtest::TempEnv;

namespace {

std::string joined(const QStringList& list) { return list.join(" | ").toStdString(); }

class CommandInterpreterTest : public ShellWindowsTest {};

TEST(FoldCommandTest, FoldsCaseAccentsHyphensAndPunctuation) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"mise à jour", "miseajour"},
        {"MISE À JOUR", "miseajour"},
        {"Mise-a-Jour", "miseajour"},
        {"mise a jour", "miseajour"},
        {"optimiser base", "optimiserbase"},
        {"Mode d'emploi", "modedemploi"},
        {"ÉCRAN DE VEILLE", "ecrandeveille"},
        {"çà où ïô", "caouio"},
        {"Œuvre/ bœuf.", "uvrebuf"},  // a ligature is no letter here
        {"ajout commande 2", "ajoutcommande2"},
        {"  ", ""},
        {"!?.'/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorvaneMain::FoldCommand(QString::fromUtf8(c.text)), QString::fromUtf8(c.folded)) << c.text;
}

// No word is in two entries of its table, and the tables keep the sizes the
// users know: 240 business words with the six that run nothing.
TEST(CommandTablesTest, WordsAreUniqueAndComplete) {
    QSet<QString> exec, app;
    int appWords = 0;
    for (const auto& e : KorvaneMain::ExecWords())
        for (const QString& w : e.words) {
            const QString f = KorvaneMain::FoldCommand(w);
            EXPECT_FALSE(exec.contains(f)) << w.toStdString();
            exec.insert(f);
        }
    for (const auto& e : KorvaneMain::AppWords())
        for (const QString& w : e.words) {
            ++appWords;
            const QString f = KorvaneMain::FoldCommand(w);
            EXPECT_FALSE(app.contains(f)) << w.toStdString();
            app.insert(f);
        }
    EXPECT_EQ(appWords, 240);
    EXPECT_EQ(exec & app, QSet<QString>({"commande"}));
}

// Empty and punctuation-only texts do nothing at all; "stop" neither.
TEST_F(CommandInterpreterTest, EmptyTextsAndStopDoNothing) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    for (const char* text : {"", "   ", "!?./", "stop", "STOP"}) {
        ui->beeps = 0;
        KorvaneMain::Exec(QString::fromUtf8(text));
        EXPECT_EQ(ui->beeps, 0) << text;
        EXPECT_EQ(panel("MAIN"), "Prêt") << text;
    }
    EXPECT_TRUE(fakes.events().isEmpty()) << joined(fakes.events());
}

// Unknown texts beep and tell it in the status bar, from Exec and from AppExec
// (a ".tmr" line made of punctuation reaches AppExec and is unknown there).
TEST_F(CommandInterpreterTest, UnknownTextsAreNotAvailable) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    const struct {
        const char* text;
        bool direct;  // straight to AppExec
    } cases[] = {
        {"ajoutcommande2", false}, {"ajout commande 2", false}, {"exec", false},  {"ide", false},
        {"ideafficher", false},    {"xyz", false},              {"!!!", true},    {"son", false},
    };
    for (const auto& c : cases) {
        ui->beeps = 0;
        KorvaneMain::StatusNormal();
        if (c.direct) KorvaneMain::AppExec(c.text);
        else KorvaneMain::Exec(c.text);
        EXPECT_EQ(ui->beeps, 1) << c.text;
        EXPECT_EQ(panel("MAIN"), "Cette fonction n'est pas disponible.") << c.text;
        EXPECT_EQ(icon("ICON"), KorvaneMain::IconError1) << c.text;
        EXPECT_EQ(main->TmrStatus->interval(), 5000) << c.text;
    }
    EXPECT_TRUE(fakes.events().isEmpty()) << joined(fakes.events());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The prefix commands get the text after the prefix unchanged; the prefix
// itself is found in any case.
TEST_F(CommandInterpreterTest, PrefixCommands) {
    qvtest::ScopedCommandFakes fakes;
    const struct {
        const char* text;
        const char* event;
    } cases[] = {
        {"download http://h/Doc.TXT", "call:Download(http://h/Doc.TXT)"},
        {"DOWNLOAD %1\\a>b", "call:Download(%1\\a>b)"},
        {"exec notepad > Lisez Moi.txt", "call:ExecProgram(notepad > Lisez Moi.txt)"},
        {"Exec  x", "call:ExecProgram( x)"},
        {"execclosebase setup.exe", "call:ExecCloseBase(setup.exe)"},
        {"execsqlcmd DELETE FROM x WHERE y = 'é'", "call:ExecSQLCmd(DELETE FROM x WHERE y = 'é')"},
        {"son notify", "call:Son(notify)"},
        {"Son Notify", "call:Son(Notify)"},
        // A word of the table wins over a prefix.
        {"update", "call:CheckNewVersion()"},
    };
    for (const auto& c : cases) {
        fakes.events().clear();
        KorvaneMain::Exec(QString::fromUtf8(c.text));
        EXPECT_EQ(joined(fakes.events()), c.event) << c.text;
    }
    EXPECT_EQ(ui->beeps, 0);
}

// "plugin ", "module " and "unplug " reach the plug-in procedures with the
// name as typed; "ide " hands its rest to the terminal's own commands.
TEST_F(CommandInterpreterTest, PluginCommandsAndTerminalPrefix) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    QPointer<qvtest::FakeForm> terminal;
    KorvaneMain::RegisterPlugin("VIv200", [&]() -> QWidget* {
        terminal = new qvtest::FakeTerminalForm;
        return terminal;
    });

    KorvaneMain::Exec("plugin viv200");  // names are case-sensitive
    EXPECT_EQ(terminal, nullptr);
    KorvaneMain::Exec("PLUGIN VIv200");
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(panel("MAIN"), "Chargement du module VIv200 terminé !");

    fakes.events().clear();
    ui->beeps = 0;
    KorvaneMain::Exec("IDE Afficher");
    KorvaneMain::Exec("ide effacerenreg");  // the terminal answers no: not available
    EXPECT_EQ(joined(fakes.events()), "FrmVIv200.PluginExec(Afficher) | FrmVIv200.PluginExec(effacerenreg)");
    EXPECT_EQ(ui->beeps, 1);

    KorvaneMain::Exec("unplug VIv200");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(terminal, nullptr);
    KorvaneMain::UnregisterPlugin("VIv200");

    // Without the plug-in the terminal's commands are not available.
    ui->beeps = 0;
    KorvaneMain::Exec("ide afficher");
    EXPECT_EQ(ui->beeps, 1);
}

// The command box, a toolbar button, the deferred-command timer, "/execute"
// on the command line and a ".tmr" line all reach the same window.
TEST_F(CommandInterpreterTest, EverySourceReachesTheSameTarget) {
    qvtest::ScopedCommandFakes fakes;
    const QStringList opened{"load:FrmCommande", "show:FrmCommande"};

    // The command line: the splash runs "/execute" once the main window is up.
    KorvaneFunctions::CmdParams.set("execute", "Ajout-Commande");
    auto* splash = new FrmKorvaneSplash;
    splash->show();
    splash->TmrChargement_Timer();
    QApplication::processEvents();
    EXPECT_EQ(joined(fakes.events()), joined(opened));
    QPointer<FrmKorvaneMain> main = FrmKorvaneMain::instance();
    ASSERT_NE(main, nullptr);
    KorvaneFunctions::CmdParams.set("execute", QString());

    // The command box.
    fakes.events().clear();
    main->TxtCommand->setText("AJOUT COMMANDE");
    main->TxtCommand_KeyUp(Qt::Key_Return, 0);
    EXPECT_EQ(joined(fakes.events()), joined(opened));
    EXPECT_TRUE(main->TxtCommand->text().isEmpty());

    // A toolbar button and a drop-down entry of the shipped toolbar.
    fakes.events().clear();
    QAction* entry = nullptr;
    for (QAction* a : main->findChildren<QAction*>())
        if (a->property("Tag").toString() == "ajoutcommande") entry = a;
    ASSERT_NE(entry, nullptr);
    main->Toolbar1_ButtonMenuClick(entry);
    EXPECT_EQ(joined(fakes.events()), joined(opened));
    fakes.events().clear();
    QAction* button = nullptr;
    for (QAction* a : main->Toolbar1->actions())
        if (a->property("Tag").toString() == "commandes") button = a;
    ASSERT_NE(button, nullptr);
    main->Toolbar1_ButtonClick(button);
    EXPECT_EQ(joined(fakes.events()), "load:FrmPlannings | tab:Commande | show:FrmPlannings");

    // The ".tmr" file: its lines go to AppExec, where "commande" is an order.
    fakes.events().clear();
    TempEnv::writeFile(KorvaneMain::TimerCommandFile(), "commande\r\n");
    main->TmrMax_Timer();
    EXPECT_EQ(joined(fakes.events()), joined(opened));
    QFile::remove(KorvaneMain::TimerCommandFile());

    // The new windows sit in the workspace.
    EXPECT_GE(main->mdiArea()->subWindowList().size(), 4);
    EXPECT_EQ(ui->boxes.size(), 0);
    delete splash;
}

// "aide" types F1 where the user works, which opens the help there.
TEST_F(CommandInterpreterTest, HelpSendsF1) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    struct Spy : QObject {
        int f1 = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) ++f1;
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    KorvaneMain::Exec("Aide");
    QApplication::processEvents();
    qApp->removeEventFilter(&spy);
    EXPECT_GE(spy.f1, 1);
    EXPECT_EQ(ui->beeps, 0);
    EXPECT_TRUE(fakes.events().isEmpty());
}

// "quitter" closes the main window (which ends the process); "optimiserquitter"
// optimises first.
TEST_F(CommandInterpreterTest, QuitWords) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    KorvaneMain::Exec("optimiser-quitter");
    EXPECT_EQ(joined(fakes.events()), "call:OptimiserBase()");
    EXPECT_EQ(endCodes, QList<int>({0}));
    EXPECT_TRUE(calls.contains("disconnect"));
}

// A failure inside a target ends the command with one box; the chain names the
// dispatcher and the interpreter with the command text; the toolbar ends it.
TEST_F(CommandInterpreterTest, FailureInATargetIsReportedOnce) {
    qvtest::ScopedCommandFakes fakes;
    auto main = openMain();
    KorvaneMain::CommandRegistry::add(KorvaneMain::targets::StocksExcel, [] { KorvaneFunctions::Raise(KorvaneFunctions::Err::FileAccess, "Erreur d'accès au fichier"); });
    QAction fake;
    fake.setProperty("Tag", "Stocks Excel");
    main->Toolbar1_ButtonClick(&fake);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Erreur d'accès au fichier"));
    EXPECT_TRUE(log().contains("AppFunctions.AppExec")) << log().toStdString();
    EXPECT_TRUE(log().contains("KorvaneMain.Exec")) << log().toStdString();
    EXPECT_TRUE(log().contains("Stocks Excel")) << log().toStdString();
}

// A shared window comes back while it is open and is made again once the
// user closed it; new windows are one per command.
TEST_F(CommandInterpreterTest, SharedAndNewWindows) {
    qvtest::ScopedCommandFakes fakes(true);
    auto main = openMain();
    KorvaneMain::Exec("depot");
    KorvaneMain::Exec("dépôts");
    EXPECT_EQ(fakes.forms().size(), 1);
    KorvaneMain::FormFrame(fakes.forms()[0])->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fakes.forms().size(), 0);
    KorvaneMain::Exec("depot");
    EXPECT_EQ(fakes.forms().size(), 1);

    KorvaneMain::Exec("ajoutcommande");
    KorvaneMain::Exec("ajoutcommande");
    EXPECT_EQ(fakes.forms().size(), 3);

    // The shell's own import window: shown once, the same on the next command.
    KorvaneMain::Exec("Importer");
    QWidget* import = KorvaneMain::CommandRegistry::loadedForm("FrmImport");
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->windowTitle(), "Importation de données");
    EXPECT_NE(import->findChild<QCheckBox*>("ChkIDe"), nullptr);
    EXPECT_EQ(import->findChild<QPushButton*>("BtnImporter")->text(), "&Importer");
    KorvaneMain::Exec("import");
    EXPECT_EQ(KorvaneMain::CommandRegistry::loadedForm("FrmImport"), import);
    EXPECT_TRUE(import->isVisible());
}

// The registry refuses what it does not know and calls of the wrong shape.
TEST(CommandRegistryTest, MissingAndMisshapenTargets) {
    qvtest::ScopedCommandFakes fakes;
    KorvaneMain::CommandRegistry::remove("StocksExcel");
    EXPECT_FALSE(KorvaneMain::CommandRegistry::has("StocksExcel"));
    EXPECT_EQ(qvtest::ErrorOf([] { KorvaneMain::CommandRegistry::call(KorvaneMain::targets::StocksExcel); }), 438);
    EXPECT_EQ(qvtest::ErrorOf([] { KorvaneMain::CommandRegistry::callNamed<const QString&>("CleanStocks", QString("x")); }),
              KorvaneFunctions::Err::TypeMismatch);
    EXPECT_EQ(qvtest::ErrorOf([] { KorvaneMain::CommandRegistry::sharedForm("FrmNulle"); }), 438);
    // A window without the procedure asked for.
    QWidget plain;
    EXPECT_EQ(qvtest::ErrorOf([&] { KorvaneMain::CallByNameBool(&plain, "Modif", 3); }), 438);
    qvtest::FakeForm form("FrmX");
    EXPECT_EQ(qvtest::ErrorOf([&] { KorvaneMain::CallByNameBool(&form, "ModifCommande", 3); }), 438);  // returns nothing
    EXPECT_TRUE(KorvaneMain::CallByNameBool(&form, "Modif", 3));
}

}  // namespace
