#include "ShellWindowsFixture.h"
#include "base/BrowseFolder.h"
#include "shell/PrinterOffset.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageLayout>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using qvtest::ShellWindowsTest;

namespace {

class WindowProcsTest : public ShellWindowsTest {
protected:
    WindowProcsTest() {
        main = new FrmKorvaneMain;
        main->show();
        QApplication::processEvents();
    }
    static QWidget* editor(const char* name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        w->resize(300, 200);
        return w;
    }
    void park(QWidget* w, const QString& label) {
        KorvaneMain::ShowChildForm(w);
        KorvaneMain::FormFrame(w)->showMinimized();
        KorvaneMain::SaveWindow(w, label);
    }
    QAction* sideButton(int i) { return main->ToolbarReduit->actions().value(i); }

    QPointer<FrmKorvaneMain> main;
};

// Every window prepared by InitForm is registered and gets the hand cursor.
TEST_F(WindowProcsTest, InitFormRegistersTheWindow) {
    QWidget form;
    form.setObjectName("FrmCamion");
    auto* ok = new QPushButton("OK", &form);
    ok->setObjectName("BtnOK");
    KorvaneMain::InitForm(&form);
    EXPECT_TRUE(KorvaneMain::FormRegistry::forms().contains(&form));
    EXPECT_EQ(ok->cursor().shape(), Qt::PointingHandCursor);
}

// New editors land at the workspace's top-left corner unless placing is off.
TEST_F(WindowProcsTest, ShowChildFormPlacesEditors) {
    for (bool off : {false, true}) {
        KorvaneMain::AutoPosFormOff = off;
        QWidget* w = editor("FrmCommande");
        w->move(70, 50);
        KorvaneMain::ShowChildForm(w);
        QWidget* frame = KorvaneMain::FormFrame(w);
        ASSERT_NE(qobject_cast<QMdiSubWindow*>(frame), nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(frame->pos() == QPoint(0, 0), !off);
    }
    KorvaneMain::AutoPosFormOff = false;
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 2);
}

// ShowForm on an open shared window brings the same one forward.
TEST_F(WindowProcsTest, ShowFormKeepsOneInstance) {
    QWidget* depot = editor("FrmDepot");
    KorvaneMain::ShowForm(depot);
    KorvaneMain::ShowChildForm(editor("FrmCommande"));
    KorvaneMain::ShowForm(depot);
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 2);
    EXPECT_EQ(main->MdiArea->activeSubWindow(), KorvaneMain::FormFrame(depot));
}

// A window that takes its stored size as it is shown (as the raw-material window does).
class SizedOnShow : public QWidget {
public:
    explicit SizedOnShow(const QSize& stored) : m_stored(stored) { resize(300, 200); }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (m_done) return;
        m_done = true;
        KorvaneMain::FormFrame(this)->resize(m_stored);
    }

private:
    QSize m_stored;
    bool m_done = false;
};

// Among other windows, a shared window or a new editor lands inside the
// visible workspace at its own size; one larger than the workspace keeps its
// title bar in sight at the top-left corner, its size unchanged.
TEST_F(WindowProcsTest, WindowsOpenInsideTheWorkspace) {
    main->resize(1000, 700);
    QApplication::processEvents();
    const QRect view = main->MdiArea->viewport()->rect();
    const struct {
        bool shared;
        bool autoPosOff;
        QSize size;
        QPoint expected;  // where a window larger than the workspace goes; (-1, -1): anywhere inside
    } cases[] = {
        {true, false, view.size() - QSize(60, 50), {-1, -1}},
        {false, true, view.size() - QSize(60, 50), {-1, -1}},
        {true, false, view.size() + QSize(100, 80), {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shared);
        KorvaneMain::AutoPosFormOff = c.autoPosOff;
        for (const char* name : {"FrmCamion", "FrmDepot", "FrmChauffeur"}) {
            QWidget* other = editor(name);
            other->setAttribute(Qt::WA_DeleteOnClose);
            KorvaneMain::ShowForm(other);
        }
        QApplication::processEvents();
        auto* w = new SizedOnShow(c.size);
        w->setObjectName("FrmMP");
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (c.shared) KorvaneMain::ShowForm(w);
        else KorvaneMain::ShowChildForm(w);
        QApplication::processEvents();
        const QRect frame = KorvaneMain::FormFrame(w)->geometry();
        EXPECT_EQ(frame.size(), c.size);
        if (c.expected.x() < 0)
            EXPECT_TRUE(view.contains(frame)) << frame.x() << "," << frame.y() << " in " << view.width() << "x" << view.height();
        else
            EXPECT_EQ(frame.topLeft(), c.expected);
        main->MdiArea->closeAllSubWindows();
        QApplication::processEvents();
    }
    KorvaneMain::AutoPosFormOff = false;
}

// A window takes its frame with it when it closes: by its own button, after
// a box shown while it loaded, whether it is deleted on closing or kept (a
// shared window, whose frame comes back with it); a refused close keeps both.
TEST_F(WindowProcsTest, ClosingAWindowLeavesNoFrame) {
    struct Window : QWidget {
        bool refuse = false;
        void closeEvent(QCloseEvent* e) override { e->setAccepted(!refuse); }
    };
    auto shownFrames = [&] {
        int n = 0;
        for (QMdiSubWindow* sub : main->MdiArea->subWindowList()) n += sub->isVisible() ? 1 : 0;
        return n;
    };
    auto* editor = new Window;
    editor->setObjectName("FrmMPEntree");
    editor->setAttribute(Qt::WA_DeleteOnClose);
    KorvaneFunctions::MsgBox("Aucun dépôt par défaut", KorvaneFunctions::MsgIcon::Exclamation);  // while it loads
    KorvaneMain::ShowChildForm(editor);
    QApplication::processEvents();
    ASSERT_EQ(shownFrames(), 1);
    editor->close();
    QApplication::processEvents();
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 0);

    QPointer<Window> shared = new Window;
    shared->setObjectName("FrmKorvaneOptions");
    KorvaneMain::ShowForm(shared);
    KorvaneMain::FormFrame(shared)->showMaximized();
    shared->refuse = true;
    shared->close();
    QApplication::processEvents();
    EXPECT_EQ(shownFrames(), 1);
    shared->refuse = false;
    shared->close();
    QApplication::processEvents();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shownFrames(), 0);
    KorvaneMain::ShowForm(shared);
    QApplication::processEvents();
    EXPECT_EQ(shownFrames(), 1);
    EXPECT_EQ(main->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(shared->isVisible());
}

// A frame holds its window at the size the window gave itself, whether its
// controls stand at fixed places (no size hint) or in a layout, and never
// below what its controls need; a stored size below that is not given back.
TEST_F(WindowProcsTest, FramesHoldTheirWindows) {
    main->resize(1400, 900);
    QApplication::processEvents();
    auto* placed = editor("FrmTrace");
    (new QLineEdit(placed))->setGeometry(8, 8, 300, 22);
    (new QPushButton("Fermer", placed))->setGeometry(700, 450, 100, 30);
    placed->resize(820, 500);
    KorvaneMain::ShowChildForm(placed);
    QApplication::processEvents();
    EXPECT_EQ(placed->size(), QSize(820, 500));

    auto* laidOut = editor("FrmPlannings");
    auto* list = new QLineEdit(laidOut);
    list->setMinimumSize(500, 400);
    (new QVBoxLayout(laidOut))->addWidget(list);
    laidOut->resize(300, 200);  // less than its list needs
    KorvaneMain::ShowChildForm(laidOut);
    QApplication::processEvents();
    EXPECT_GE(laidOut->width(), 500);
    EXPECT_GE(laidOut->height(), 400);

    const QSize before = KorvaneMain::OuterSize(*laidOut);
    KorvaneFunctions::SaveSetting("Essai", "Width", "1500");  // 100 pixels
    KorvaneFunctions::SaveSetting("Essai", "Height", QString::number((before.height() + 50) * KorvaneMain::TwipsPerPixel));
    KorvaneMain::ApplyStoredSize(*laidOut, "Essai", "Essai.Form_Load");
    EXPECT_EQ(KorvaneMain::OuterSize(*laidOut), QSize(before.width(), before.height() + 50));
}

// Parked editors: one button each, tags never shared; "Afficher tout"
// restores them last first; a closed window's button goes at its first click.
TEST_F(WindowProcsTest, SideBarParksAndRestores) {
    QWidget* a = editor("FrmCommande");
    QWidget* b = editor("FrmPlanning");
    QWidget* c = editor("FrmFabrication");
    park(a, "Commande 12");
    park(b, "Voyage 4");
    park(c, "Fabrication 9");
    ASSERT_EQ(main->ToolbarReduit->actions().size(), 4);
    EXPECT_EQ(sideButton(0)->property("Key").toString(), "#AFFTOUT");
    EXPECT_EQ(sideButton(1)->toolTip(), "Commande 12");
    EXPECT_FALSE(KorvaneMain::FormFrame(a)->isVisible());
    EXPECT_FALSE(KorvaneMain::FormFrame(a)->isMinimized());
    const QStringList tags = {a->property("Tag").toString(), b->property("Tag").toString(), c->property("Tag").toString()};
    EXPECT_EQ(QSet<QString>(tags.begin(), tags.end()).size(), 3);
    EXPECT_EQ(sideButton(2)->property("Key").toString(), "#FRM" + tags[1]);

    // A window not minimised is not parked.
    KorvaneMain::SaveWindow(a, "Commande 12");
    EXPECT_EQ(main->ToolbarReduit->actions().size(), 4);

    main->ToolbarReduit_ButtonClick(sideButton(2));
    EXPECT_TRUE(KorvaneMain::FormFrame(b)->isVisible());
    EXPECT_EQ(main->ToolbarReduit->actions().size(), 3);

    delete KorvaneMain::FormFrame(c);  // closed while parked
    main->ToolbarReduit_ButtonClick(sideButton(2));
    EXPECT_EQ(main->ToolbarReduit->actions().size(), 2);

    park(b, "Voyage 4");
    main->ToolbarReduit_ButtonClick(sideButton(0));
    EXPECT_EQ(main->ToolbarReduit->actions().size(), 1);
    EXPECT_TRUE(KorvaneMain::FormFrame(a)->isVisible());
    EXPECT_TRUE(KorvaneMain::FormFrame(b)->isVisible());
    EXPECT_EQ(KorvaneMain::ParkedWindowCount(), 0);
}

TEST_F(WindowProcsTest, EnableAndDisableField) {
    QLineEdit field;
    KorvaneMain::DisableField(&field);
    EXPECT_FALSE(field.isEnabled());
    const QColor face = field.palette().color(QPalette::Base);
    KorvaneMain::EnableField(&field);
    EXPECT_TRUE(field.isEnabled());
    EXPECT_NE(field.palette().color(QPalette::Base), face);
    KorvaneMain::EnableField(nullptr);
}

TEST_F(WindowProcsTest, SepCutsAtEveryBar) {
    struct Case {
        const char* text;
        QStringList parts;
    };
    const Case cases[] = {{"", {}}, {"un", {"un"}}, {"a||b", {"a", "", "b"}}, {"a|", {"a", ""}}};
    for (const Case& c : cases) EXPECT_EQ(KorvaneMain::Sep(c.text), c.parts) << c.text;
}

// Creating a folder two levels below an existing one; nothing of the path
// existing gives the failure box.
TEST_F(WindowProcsTest, CreateFolderPath) {
    const QString target = env.root() + "Sauvegardes/2026/janvier";
    EXPECT_TRUE(KorvaneFunctions::CreateFolderPath(target));
    EXPECT_TRUE(QDir(target).exists());
    EXPECT_TRUE(KorvaneFunctions::CreateFolderPath(target));  // already there
    qvtest::TempEnv::writeFile(env.root() + "fichier", "x");
    EXPECT_FALSE(KorvaneFunctions::CreateFolderPath(env.root() + "fichier/dessous"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Impossible de créer le répertoire de destination.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
}

// A typed folder that does not exist: Yes creates it, the user then confirms
// it; No leaves the choice open; cancel gives the empty text.
TEST_F(WindowProcsTest, BrowseFolderOffersToCreate) {
    const QString typed = env.root() + "Base/Nouvelle";
    ui->folders = {typed, typed};
    ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
    QString name;
    EXPECT_EQ(KorvaneFunctions::BrowseFolder(nullptr, env.root(), "Choisissez un dossier", -1, true, false, true, false,
                                               false, name),
              QDir::cleanPath(typed));
    EXPECT_EQ(name, "Nouvelle");
    EXPECT_EQ(ui->boxes.value(0).text, "Le répertoire spécifié n'existe pas !\nVoulez-vous le créer ?");

    ui->boxes.clear();
    ui->folders = {env.root() + "Autre"};
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    EXPECT_EQ(KorvaneFunctions::BrowseFolder(nullptr, "", "Choisissez un dossier", -1, true, false, true, false, false, name),
              "");
    EXPECT_FALSE(QDir(env.root() + "Autre").exists());
    EXPECT_EQ(name, "");
}

TEST_F(WindowProcsTest, PrintingOffsetFromThePageLayout) {
    double x = -1, y = -1;
    KorvaneMain::PrintingOffsetOf(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()), x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 20, 10, 20), QPageLayout::Point,
                       QMarginsF(12, 18, 12, 18));
    KorvaneMain::PrintingOffsetOf(layout, x, y);
    EXPECT_NEAR(x, 12 * 25.4 / 72, 1e-9);
    EXPECT_NEAR(y, 18 * 25.4 / 72, 1e-9);
    KorvaneMain::GetPrintingOffset(x, y);  // whatever printer the machine has, never fails
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
}

}  // namespace
