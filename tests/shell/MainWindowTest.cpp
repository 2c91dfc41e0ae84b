#include "ShellWindowsFixture.h"
#include "base/Compat.h"
#include "shell/Registry.h"
#include "shell/WindowProcs.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using qvtest::ShellWindowsTest;
using qvtest::TempEnv;

namespace {

QByteArray ansi(const char* text) { return KorvaneFunctions::Codec::ToAnsi(QString::fromUtf8(text)); }

// A strip of `count` 8 × 8 squares, each a different colour.
void writeIconStrip(const QString& path, int count) {
    QImage strip(8 * count, 8, QImage::Format_ARGB32);
    QPainter p(&strip);
    for (int i = 0; i < count; ++i) p.fillRect(8 * i, 0, 8, 8, QColor::fromHsv(i * 40 % 360, 255, 200));
    p.end();
    strip.save(path, "PNG");
}

// The toolbar's buttons (separators included) in order, the command box excluded.
QList<QAction*> toolbarButtons(FrmKorvaneMain* main) {
    QList<QAction*> out;
    for (QAction* a : main->Toolbar1->actions())
        if (a->isVisible()) out << a;
    return out;
}

class MainWindowTest : public ShellWindowsTest {};

// The toolbar follows toolbar.dat: captions, styles, images, command texts,
// drop-down menus only on style 5, missing fields as empty or 0.
TEST_F(MainWindowTest, ToolbarIsBuiltFromItsFiles) {
    writeIconStrip(env.home() + "icons.dat", 3);
    TempEnv::writeFile(env.home() + "toolbar.dat", ansi("[Icons]\r\nWidth=8\r\nHeight=8\r\nCount=3\r\n"
                                                          "[Buttons]\r\nCount=5\r\n"
                                                          "Button1=Commandes|5|1|commandes\r\n"
                                                          "Button2=|3|0|\r\n"
                                                          "Button3=Planning|0|2|planning\r\n"
                                                          "Button4=Nu\r\n"
                                                          "Button5=Matières|0|3|mp\r\n"
                                                          "[Menu1]\r\nCount=2\r\nCommand1=Nouvelle commande|ajoutcommande\r\n"
                                                          "Command2=Modifier|modifcommande\r\n"
                                                          "[Menu3]\r\nCount=1\r\nCommand1=Caché|cache\r\n"));
    auto main = openMain();
    ASSERT_EQ(ui->boxes.size(), 0) << ui->boxes.value(0).text.toStdString();
    ASSERT_EQ(main->ImgLstToolbar.size(), 3);
    EXPECT_EQ(main->ImgLstToolbar[1].size(), QSize(8, 8));
    EXPECT_EQ(main->ImgLstToolbar[1].toImage().pixelColor(4, 4).rgb(), QColor::fromHsv(40, 255, 200).rgb());

    const QList<QAction*> buttons = toolbarButtons(main);
    ASSERT_EQ(buttons.size(), 5);
    EXPECT_EQ(buttons[0]->text(), "Commandes");
    EXPECT_EQ(buttons[0]->property("Tag").toString(), "commandes");
    EXPECT_TRUE(buttons[1]->isSeparator());
    EXPECT_EQ(buttons[3]->text(), "Nu");
    EXPECT_EQ(buttons[3]->property("Tag").toString(), "");
    EXPECT_TRUE(buttons[3]->icon().isNull());
    EXPECT_EQ(buttons[4]->text(), "Matières");

    ASSERT_NE(buttons[0]->menu(), nullptr);
    const QList<QAction*> entries = buttons[0]->menu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Nouvelle commande");
    // A normal button keeps its entries out of reach.
    EXPECT_EQ(buttons[2]->menu(), nullptr);

    entries[0]->trigger();
    buttons[2]->trigger();
    buttons[3]->trigger();  // an empty command text is handed over too
    EXPECT_EQ(commands, QStringList({"ajoutcommande", "planning", ""}));
}

// A style that is no number stops the toolbar there and the loading sequence
// with it: one error box, no status bar.
TEST_F(MainWindowTest, BadToolbarLineStopsTheLoading) {
    writeIconStrip(env.home() + "icons.dat", 1);
    TempEnv::writeFile(env.home() + "toolbar.dat", "[Icons]\r\nWidth=8\r\nHeight=8\r\nCount=1\r\n[Buttons]\r\nCount=3\r\n"
                                                   "Button1=Un|0|1|un\r\nButton2=Deux|x|1|deux\r\nButton3=Trois|0|1|trois\r\n");
    auto main = openMain();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Erreur n°13")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(toolbarButtons(main).size(), 1);
    EXPECT_TRUE(KorvaneMain::MainStatusBar().isNull());
    EXPECT_FALSE(calls.contains("mainLoadSettings"));
    EXPECT_TRUE(log().contains("FrmKorvaneMain.MakeToolbar\r\nFrmKorvaneMain.MDIForm_Load"));
}

// The shipped toolbar builds without a box, every button has its icon and a
// command, and its icons are the 24 × 24 cells of the shipped strip.
TEST_F(MainWindowTest, ShippedToolbarIsComplete) {
    auto main = openMain();
    ASSERT_EQ(ui->boxes.size(), 0) << ui->boxes.value(0).text.toStdString();
    int buttons = 0;
    for (QAction* a : toolbarButtons(main)) {
        if (a->isSeparator()) continue;
        ++buttons;
        EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        EXPECT_FALSE(a->property("Tag").toString().isEmpty()) << a->text().toStdString();
        if (a->menu()) {
            for (QAction* e : a->menu()->actions()) EXPECT_FALSE(e->property("Tag").toString().isEmpty());
        }
    }
    EXPECT_GE(buttons, 12);
    // The restore has an entry of its own (it was only inside "Sauvegarde distante").
    QStringList entries;
    for (QAction* a : toolbarButtons(main))
        if (a->menu())
            for (QAction* e : a->menu()->actions()) entries << e->text() + "|" + e->property("Tag").toString();
    EXPECT_TRUE(entries.contains("Restauration|restauration")) << entries.join(", ").toStdString();
    EXPECT_EQ(main->ImgLstToolbar.value(0).size(), QSize(24, 24));
    EXPECT_EQ(main->ImgLstStatus.size(), 21);
    for (int i = 1; i < 21; ++i) EXPECT_FALSE(main->ImgLstStatus[i].isNull()) << i;
    EXPECT_EQ(panel("MAIN"), "Prêt");
    EXPECT_EQ(KorvaneMain::MainStatusBar()->keys(), QStringList({"ICON", "MAIN", "PLUGIN", "PGB", "UPDATE", "CLOCK"}));
    EXPECT_TRUE(main->windowTitle().startsWith("Korvane™ Velmara"));
}

TEST_F(MainWindowTest, TitleCarriesTheConnectionName) {
    data.dbName = QStringLiteral("Moulin de Brécy");
    auto main = openMain();
    EXPECT_EQ(main->windowTitle(), "Moulin de Brécy - Korvane™ Velmara v2.9031");
    EXPECT_EQ(KorvaneMain::MainTitle(QString()), "Korvane™ Velmara v2.9031");
}

// Every tick hands each line of the ".tmr" file, trimmed and empty lines
// included, to AppExec; the tick counter goes 0..9 then back to 0.
TEST_F(MainWindowTest, TimerFileLinesReachTheDispatcherAtEveryTick) {
    QList<int> ticks;
    data.mainTimerMax = [&](int tick) { ticks << tick; };
    KorvaneFunctions::SaveSetting("Main", "InternetAutoConnect", "0");
    auto main = openMain();
    main->TmrMax_Timer();  // no file yet: nothing handed over
    EXPECT_TRUE(appCommands.isEmpty());
    TempEnv::writeFile(KorvaneMain::TimerCommandFile(), ansi("  suivisms \r\n\r\nimprimerstocks\r\n"));
    for (int i = 0; i < 11; ++i) main->TmrMax_Timer();
    EXPECT_EQ(appCommands.size(), 33);
    EXPECT_EQ(appCommands.mid(0, 3), QStringList({"suivisms", "", "imprimerstocks"}));
    EXPECT_EQ(appCommands.mid(30, 3), QStringList({"suivisms", "", "imprimerstocks"}));
    EXPECT_EQ(ticks, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    EXPECT_EQ(main->TmrMax->interval(), 30000);
    EXPECT_TRUE(main->TmrMax->isActive());
}

// The update service is asked at each tick only while its last answer was 0;
// a newer release shows the notice, a failure code ends the asking too.
TEST_F(MainWindowTest, UpdateCheckStopsOnceAnswered) {
    struct Case {
        const char* autoConnect;
        QList<qint32> answers;
        int expectedAsks;
        bool notice;
    };
    const Case cases[] = {
        {"1", {0, 0, 29032}, 3, true},
        {"1", {-1}, 1, false},
        {"1", {29031}, 1, false},
        {"0", {29032}, 0, false},
    };
    // The update service answers in turn, then 0.
    struct Answers final : KorvaneFunctions::UpdateServices {
        QList<qint32> answers;
        int asks = 0;
        qint32 GetNewVersion(QString& text) override {
            text = "http://127.0.0.1:9/krvnupdate.exe";
            return answers.value(asks++, 0);
        }
    };
    for (const Case& c : cases) {
        KorvaneMain::NewestRelease = 0;
        KorvaneFunctions::SaveSetting("Main", "InternetAutoConnect", c.autoConnect);
        Answers update;
        update.answers = c.answers;
        qvtest::ScopedService installed(KorvaneFunctions::services::update, &update);
        auto main = openMain();
        for (int i = 0; i < 5; ++i) main->TmrMax_Timer();
        EXPECT_EQ(update.asks, c.expectedAsks) << c.autoConnect;
        EXPECT_EQ(icon("UPDATE") == KorvaneMain::IconDownload, c.notice);
        if (c.notice) {
            EXPECT_EQ(panel("MAIN"), "Une nouvelle version du produit est disponible.");
        }
        delete main;
    }
}

// Parked windows keep the main window open, with the exact message.
TEST_F(MainWindowTest, ClosingIsRefusedWhileWindowsAreParked) {
    struct Case {
        int parked;
        const char* message;
    };
    const Case cases[] = {
        {1, "Une fenêtre a été réduite dans la barre de droite mais pas fermée."},
        {3, "Plusieurs fenêtres ont été réduites dans la barre de droite mais pas fermées."},
    };
    for (const Case& c : cases) {
        auto main = openMain();
        for (int i = 0; i < c.parked; ++i) {
            auto* editor = new QWidget;
            editor->setObjectName("FrmCommande");
            KorvaneMain::ShowChildForm(editor);
            KorvaneMain::FormFrame(editor)->showMinimized();
            KorvaneMain::SaveWindow(editor, "Commande " + QString::number(i));
        }
        ASSERT_EQ(KorvaneMain::ParkedWindowCount(), c.parked);
        const int beeps = ui->beeps;
        EXPECT_FALSE(main->close());
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(panel("MAIN"), QString::fromUtf8(c.message));
        EXPECT_EQ(icon("ICON"), KorvaneMain::IconError1);
        EXPECT_EQ(main->TmrStatus->interval(), 20000);
        EXPECT_EQ(ui->beeps, beeps + 1);
        EXPECT_TRUE(endCodes.isEmpty());
        delete main;
    }
}

// A close with nothing parked saves the position, closes the other windows,
// disconnects and ends the process: 0 normally, the batch code in batch mode.
TEST_F(MainWindowTest, ClosingEndsTheProcess) {
    for (bool batch : {false, true}) {
        endCodes.clear();
        calls.clear();
        auto main = openMain();
        main->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidget> other = new QWidget;
        other->setObjectName("FrmMP");
        KorvaneMain::ShowForm(other);
        KorvaneFunctions::BatchMode = batch;
        KorvaneFunctions::LastErrorNumber = batch ? 5 : 0;
        EXPECT_TRUE(main->close());
        QApplication::processEvents();
        EXPECT_TRUE(main.isNull());
        EXPECT_TRUE(other.isNull() || !other->isVisible());
        EXPECT_TRUE(calls.contains("disconnect"));
        EXPECT_EQ(endCodes, QList<int>({batch ? 5 : 0}));
        EXPECT_TRUE(KorvaneMain::MainStatusBar().isNull());
        KorvaneFunctions::BatchMode = false;
    }
}

// Size and place come back after a restart (saved on close, read on load).
TEST_F(MainWindowTest, PositionComesBackAfterRestart) {
    auto main = openMain();
    main->setWindowState(Qt::WindowNoState);
    main->setGeometry(120, 90, 900, 600);
    QApplication::processEvents();
    const QRect before = main->geometry();
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->close();
    QApplication::processEvents();
    ASSERT_TRUE(main.isNull());
    auto again = openMain();
    EXPECT_EQ(again->geometry().size(), before.size());
    EXPECT_EQ(again->geometry().topLeft(), before.topLeft());
    EXPECT_FALSE(again->isMaximized());
}

// A timed message returns to "Prêt"; duration 0 stops a pending return.
TEST_F(MainWindowTest, StatusTextReturnsToReady) {
    auto main = openMain();
    KorvaneMain::StatusText("Planning enregistré", KorvaneMain::IconSave1, 40);
    EXPECT_EQ(panel("MAIN"), "Planning enregistré");
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconSave1);
    QElapsedTimer t;
    t.start();
    while (panel("MAIN") != "Prêt" && t.elapsed() < 3000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(panel("MAIN"), "Prêt");
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconBlank);
    EXPECT_FALSE(main->TmrStatus->isActive());

    KorvaneMain::StatusText("Un", 3, 5000);
    KorvaneMain::StatusText("Reste", 9, 0);
    EXPECT_FALSE(main->TmrStatus->isActive());
    main->TmrStatus_Timer();  // a late tick still brings back the normal text
    EXPECT_EQ(panel("MAIN"), "Prêt");
}

// A database newer than the program shows the warning wherever "Prêt" would be.
TEST_F(MainWindowTest, NewerDatabaseShowsTheUpdateWarning) {
    data.dbVersion = 291;
    auto main = openMain();
    const QString warning = "Attention, vous devez mettre à jour le produit pour que celui-ci fonctionne correctement !";
    EXPECT_EQ(panel("MAIN"), warning);
    EXPECT_EQ(icon("ICON"), KorvaneMain::IconError1);
    KorvaneMain::StatusText("Enregistré", 1, 10);
    main->TmrStatus_Timer();
    EXPECT_EQ(panel("MAIN"), warning);
}

TEST_F(MainWindowTest, ProgressGauge) {
    struct Case {
        double in;
        double clamped;
        int bars;
    };
    const Case cases[] = {{50, 50, 8}, {100, 100, 17}, {150, 100, 17}, {-5, 0, 0}, {3, 3, 1}, {0, 0, 0}};
    auto main = openMain();
    for (const Case& c : cases) {
        double v = c.in;
        KorvaneMain::StatusProgress(v);
        EXPECT_EQ(v, c.clamped) << c.in;
        EXPECT_EQ(panel("PGB"), QString(c.bars, '|')) << c.in;
    }
    KorvaneMain::StatusNormal();
    EXPECT_EQ(panel("PGB"), "");
}

// Without a main window (tests, batch runs) the status procedures do nothing.
TEST_F(MainWindowTest, StatusProceduresWithoutMainWindow) {
    ASSERT_EQ(FrmKorvaneMain::instance(), nullptr);
    double v = 150;
    KorvaneMain::StatusText("x", 1, 10);
    KorvaneMain::StatusProgress(v);
    KorvaneMain::StatusPlugin("x");
    KorvaneMain::StatusDownload();
    KorvaneMain::StatusNormal();
    KorvaneMain::ShowComment("x");
    EXPECT_EQ(v, 150);
    EXPECT_EQ(ui->boxes.size(), 0);
}

TEST_F(MainWindowTest, PluginPanelAndClock) {
    auto main = openMain();
    KorvaneMain::StatusPlugin("Terminal connecté");
    EXPECT_EQ(panel("PLUGIN"), "Terminal connecté");
    EXPECT_EQ(icon("PLUGIN"), KorvaneMain::IconPhone1);
    KorvaneMain::StatusPlugin("");
    EXPECT_EQ(icon("PLUGIN"), KorvaneMain::IconBlank);
    main->TmrTimeDate_Timer();
    EXPECT_TRUE(QDateTime::fromString(panel("CLOCK"), "dd/MM/yyyy HH:mm:ss").isValid()) << panel("CLOCK").toStdString();
}

// A click strictly inside the UPDATE panel starts the update command.
TEST_F(MainWindowTest, UpdatePanelClick) {
    auto main = openMain();
    const QRect r = KorvaneMain::MainStatusBar()->panelRect("UPDATE");
    ASSERT_GT(r.width(), 2);
    main->PctStatus_MouseUp(1, 0, (r.left() + 1) * 15.0, 30);
    EXPECT_EQ(commands, QStringList({"mise à jour"}));
    main->PctStatus_MouseUp(1, 0, r.left() * 15.0, 30);
    main->PctStatus_MouseUp(1, 0, (r.left() + r.width()) * 15.0, 30);
    main->PctStatus_MouseUp(1, 0, KorvaneMain::MainStatusBar()->panelRect("MAIN").center().x() * 15.0, 30);
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(MainWindowTest, CommentPanel) {
    KorvaneFunctions::SaveSetting("Main", "CommentLength", "20000");
    auto main = openMain();
    EXPECT_EQ(main->TmrCommentaire->interval(), 20000);
    KorvaneMain::ShowComment("Premier");
    KorvaneMain::ShowComment("Second");
    EXPECT_TRUE(main->PctCommentaire->isVisible());
    EXPECT_EQ(main->LblCommentaire->text(), "Second");
    EXPECT_TRUE(main->TmrCommentaire->isActive());
    main->BtnCommentaire_Click();
    EXPECT_FALSE(main->PctCommentaire->isVisible());
    EXPECT_FALSE(main->TmrCommentaire->isActive());
    KorvaneMain::ShowComment("Encore");
    KorvaneMain::ShowComment("");
    EXPECT_FALSE(main->PctCommentaire->isVisible());
    // A comment of blanks and line breaks shows no empty strip: it hides one shown.
    for (const char* blank : {" ", "\r\n", " \r\n\r\n\t"}) {
        KorvaneMain::ShowComment("Encore");
        KorvaneMain::ShowComment(blank);
        EXPECT_FALSE(main->PctCommentaire->isVisible()) << blank;
    }
}

// Enter runs the box's text and empties the box.
TEST_F(MainWindowTest, CommandBoxRunsItsText) {
    auto main = openMain();
    auto* box = main->findChild<QLineEdit*>("TxtCommand");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    box->setText("ajout commande");
    main->TxtCommand_KeyUp(Qt::Key_A, 0);
    EXPECT_TRUE(commands.isEmpty());
    main->TxtCommand_KeyUp(Qt::Key_Return, 0);
    EXPECT_EQ(commands, QStringList({"ajout commande"}));
    EXPECT_EQ(box->text(), "");
}

// The deferred-command timer runs its tag once.
TEST_F(MainWindowTest, DeferredCommandTimer) {
    auto main = openMain();
    EXPECT_FALSE(main->TmrExec->isActive());
    main->TmrExec->setProperty("Tag", "planning");
    main->TmrExec->start();
    main->TmrExec_Timer();
    EXPECT_FALSE(main->TmrExec->isActive());
    EXPECT_EQ(commands, QStringList({"planning"}));
}

// Workstation settings read when the window loads.
TEST_F(MainWindowTest, WorkstationSettings) {
    KorvaneFunctions::SaveSetting("Main", "FormBackColor", "&HE68A10H&");
    KorvaneFunctions::SaveSetting("Main", "AutoPosForm", "0");
    KorvaneFunctions::SaveSetting("Main", "FlashOnError", "0");
    KorvaneFunctions::SaveSetting("Database", "LoadPostalCode", "0");
    int postal = -1;
    data.setLoadPostalCode = [&](bool on) { postal = on; };
    auto main = openMain();
    EXPECT_EQ(main->MdiArea->background().color(), QColor(0x10, 0x8A, 0xE6));
    EXPECT_TRUE(KorvaneMain::AutoPosFormOff);
    EXPECT_FALSE(KorvaneMain::FlashOnErrorOn);
    EXPECT_EQ(postal, 0);
    KorvaneFunctions::SaveSetting("Main", "AutoPosForm", "1");
    KorvaneFunctions::SaveSetting("Main", "FlashOnError", "1");
    delete main;
    main = openMain();
    EXPECT_FALSE(KorvaneMain::AutoPosFormOff);
    EXPECT_TRUE(KorvaneMain::FlashOnErrorOn);
}

}  // namespace
