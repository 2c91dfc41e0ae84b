// A workstation on a 1366x768 screen (the tests' screen): the main window
// with a task bar and its own title bar takes what is left, and every window
// a command word opens keeps its buttons in reach; a size saved on a larger
// screen is not given back beyond the room a window has.
#include "DbFixture.h"
#include "app/Wiring.h"
#include "base/SettingsStore.h"
#include "rawmaterials/FrmMP.h"
#include "shell/CommandRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/WindowProcs.h"
#include "shell/WindowSize.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// What a desktop takes from the screen: its task bar and the main window's title bar.
constexpr int kTaskBar = 40;
constexpr int kTitleBar = 30;

class SmallScreenTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_EQ(screen.size(), QSize(1366, 768));
        main = new FrmKorvaneMain;
        main->showNormal();
        main->setGeometry(screen.adjusted(0, kTitleBar, 0, -kTaskBar));
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete main.data();
        QApplication::processEvents();
        DbTest::TearDown();
    }

    // Where a button can be brought into sight: inside the workspace once it
    // is scrolled as far as it goes, inside the screen for a window of its own,
    // or anywhere in a scroll area of the window's.
    static bool inReach(QWidget* window, QAbstractButton* button) {
        for (QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr)) return true;
        const QRect rect(button->mapTo(window->window(), QPoint(0, 0)), button->size());
        if (window->isWindow())
            return QGuiApplication::primaryScreen()->availableGeometry().contains(rect.translated(window->geometry().topLeft()));
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        // Not cut by its own frame,
        if (!sub->contentsRect().contains(QRect(button->mapTo(sub, QPoint(0, 0)), button->size()))) return false;
        // and in the workspace's scrolled extent.
        QMdiArea* area = sub->mdiArea();
        const QRect inArea(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        const QScrollBar* h = area->horizontalScrollBar();
        const QScrollBar* v = area->verticalScrollBar();
        const QRect reachable(-h->value(), -v->value(), area->viewport()->width() + h->maximum(),
                              area->viewport()->height() + v->maximum());
        return reachable.contains(inArea);
    }

    QPointer<FrmKorvaneMain> main;
};

// Every registered window, opened as its command opens it: its buttons in
// reach, and its frame no larger than the workspace unless its controls need
// more (then the workspace scrolls to them), and never smaller than they need;
// no column of its lists narrower than its header's text.
TEST_P(SmallScreenTest, EveryWindowKeepsItsButtonsInReach) {
    const QSize room = main->mdiArea()->contentsRect().size();
    for (const QString& name : KorvaneMain::CommandRegistry::names()) {
        QPointer<QWidget> window;
        try {
            window = KorvaneMain::CommandRegistry::newForm(name);
        } catch (...) {
            continue;  // a procedure, not a window
        }
        if (!window) continue;
        SCOPED_TRACE(name.toStdString());
        KorvaneMain::ShowForm(window);
        QApplication::processEvents();
        if (!window || !window->isVisible()) continue;  // closed itself: nothing to pick on a fresh site
        // (Controls at fixed places follow the window's size: what they need is not known from them.)
        if (!window->isWindow() && window->layout()) {
            const QSize outer = KorvaneMain::OuterSize(*window);
            const QSize least = KorvaneMain::LeastSize(*window) + (outer - window->size());
            EXPECT_LE(outer.width(), std::max(room.width(), least.width()));
            EXPECT_LE(outer.height(), std::max(room.height(), least.height()));
            // Nor smaller than its controls need: they would overlap.
            EXPECT_GE(outer.width(), least.width());
            EXPECT_GE(outer.height(), least.height());
        }
        // No list's column header cut.
        QList<QHeaderView*> headers;
        for (QTreeView* list : window->findChildren<QTreeView*>()) headers << list->header();
        for (QTableView* list : window->findChildren<QTableView*>()) headers << list->horizontalHeader();
        for (QHeaderView* header : headers) {
            if (!header->isVisibleTo(window)) continue;
            for (int c = 0; c < header->count(); ++c)
                if (!header->isSectionHidden(c) && header->sectionSize(c) > 0) {
                    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c))
                        << header->parentWidget()->objectName().toStdString() << " column "
                        << header->model()->headerData(c, Qt::Horizontal).toString().toStdString();
                }
        }
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(window) && qobject_cast<QPushButton*>(button)) {
                EXPECT_TRUE(inReach(window, button)) << button->objectName().toStdString();
            }
        QWidget* frame = KorvaneMain::FormFrame(window);
        const bool own = frame == window.data();
        delete window.data();
        if (!own) delete frame;
        QApplication::processEvents();
    }
}

// A size saved on a larger screen comes back no larger than the workspace.
TEST_P(SmallScreenTest, StoredSizeIsCutToTheWorkspace) {
    KorvaneFunctions::SaveSetting("MP", "Width", QString::number(1600 * KorvaneMain::TwipsPerPixel));
    KorvaneFunctions::SaveSetting("MP", "Height", QString::number(1000 * KorvaneMain::TwipsPerPixel));
    QPointer<QWidget> card = KorvaneMain::CommandRegistry::newForm("FrmMP");
    KorvaneMain::ShowForm(card);
    QApplication::processEvents();
    ASSERT_TRUE(card);
    QWidget* frame = KorvaneMain::FormFrame(card);
    const QRect view = main->mdiArea()->contentsRect();
    EXPECT_LE(frame->width(), view.width());
    EXPECT_LE(frame->height(), view.height());
    EXPECT_EQ(main->mdiArea()->verticalScrollBar()->maximum(), 0);
    delete card.data();
    delete frame;
}

// A dialog whose controls need more than the screen scrolls inside a frame
// that fits, its OK button among the controls.
TEST_P(SmallScreenTest, DialogTallerThanTheScreenScrolls) {
    QDialog dialog(main);
    auto* layout = new QVBoxLayout(&dialog);
    auto* tall = new QWidget(&dialog);
    tall->setMinimumSize(500, 1000);
    layout->addWidget(tall);
    auto* ok = new QPushButton("OK", &dialog);
    ok->setObjectName("BtnOK");
    layout->addWidget(ok);
    dialog.show();
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dialog.frameGeometry())) << dialog.frameGeometry().height();
    EXPECT_EQ(dialog.findChild<QPushButton*>("BtnOK"), ok);
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(ok));
    EXPECT_TRUE(ok->isVisibleTo(&dialog));
    // A dialog that fits is left as designed.
    QDialog small(main);
    auto* smallLayout = new QVBoxLayout(&small);
    smallLayout->addWidget(new QPushButton("OK", &small));
    small.show();
    QApplication::processEvents();
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Db, SmallScreenTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());
