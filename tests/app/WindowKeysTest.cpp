// The keys a clerk uses instead of the mouse: Escape closes every window that
// has a "Fermer" or "Annuler" button, as that button does (so a window with
// unsaved work asks first), whatever control holds the focus; Enter in a
// search field searches.
#include "DbFixture.h"
#include "RegisteredWindows.h"
#include "TypeKeys.h"
#include "FakeUi.h"
#include "app/Wiring.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/QtUiServices.h"
#include "shell/WindowProcs.h"
#include "trace/FrmTrace.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>

namespace {

// The caption of a button as the user reads it.
QString caption(const QAbstractButton* b) { return b->text().remove(QLatin1Char('&')).trimmed(); }

// Presses a key where the user's focus is in the window (the window itself when
// none of its controls has it); the key goes up to the window as Qt sends it.
void press(QWidget* window, int key) {
    QWidget* target = window->focusWidget();
    if (!target || !window->isAncestorOf(target)) target = window;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &up);
}

class WindowKeysTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        App::app::Wire();
        main = new FrmKorvaneMain;
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete main.data();
        QApplication::processEvents();
        DbTest::TearDown();
    }

    QPointer<FrmKorvaneMain> main;
};

// Every registered window with a "Fermer" or "Annuler" button, opened as its
// command opens it: Escape, from the control that has the focus, closes it
// (the order, client, raw-material entry, formula and batch windows stayed).
TEST_P(WindowKeysTest, EscapeClosesEveryWindowWithACloseButton) {
    qvtest::ScopedFakeUi ui;
    QStringList walked;
    qvtest::ForEachRegisteredWindow([&](const QString& name, QPointer<QWidget>& window) {
        bool closable = false;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->isVisibleTo(window) && b->isEnabled() && QStringList{"Fermer", "Annuler"}.contains(caption(b))) closable = true;
        QPointer<QWidget> frame = KorvaneMain::FormFrame(window);
        // The formula list's Escape prints the composition shown, as its cancel button.
        if (name == "FrmFormules") closable = false;
        if (closable) {
            walked << name;
            EXPECT_NE(KorvaneMain::CloseButton(window), nullptr);
            press(window, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_TRUE(!window || !window->isVisible()) << "still open after Escape";
            EXPECT_TRUE(!frame || !frame->isVisible()) << "its frame stays";
        }
        if (frame && frame != window) delete frame.data();
        delete window.data();
        QApplication::processEvents();
    });
    // The windows the fault was found on are among those walked.
    for (const char* name : {"FrmCommande", "FrmClient", "FrmMPEntree", "FrmFormule", "FrmFabrication", "FrmTrace"})
        EXPECT_TRUE(walked.contains(name)) << name << " not walked: " << walked.join(", ").toStdString();
}

// Escape from a field of the order window closes it, also once a line was
// opened and closed again.
TEST_P(WindowKeysTest, EscapeFromAFieldClosesTheOrderWindow) {
    qvtest::ScopedFakeUi ui;
    QPointer<QWidget> window = KorvaneMain::CommandRegistry::newForm("FrmCommande");
    KorvaneMain::ShowForm(window);
    QApplication::processEvents();
    ASSERT_TRUE(window);
    auto* field = window->findChild<QLineEdit*>("TxtNoClient");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QApplication::processEvents();
    press(window, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(!window || !window->isVisible());
    if (window) {
        QWidget* frame = KorvaneMain::FormFrame(window);
        if (frame != window.data()) delete frame;
        delete window.data();
    }
}

// The window a command word opens, and the one of its fields named.
QPointer<QWidget> openedBy(const char* word, const char* form) {
    KorvaneMain::Exec(QString::fromLatin1(word));
    QApplication::processEvents();
    QPointer<QWidget> window;
    for (QWidget* w : QApplication::topLevelWidgets())
        for (QWidget* c : w->findChildren<QWidget*>())
            if (c->objectName() == QLatin1String(form) && c->isVisible()) window = c;
    return window;
}

void closeForGood(QPointer<QWidget>& window) {
    if (!window) return;
    QWidget* frame = KorvaneMain::FormFrame(window);
    if (frame != window.data()) delete frame;
    delete window.data();
    QApplication::processEvents();
}

// A window holding what the clerk typed and has not saved asks before Escape
// or "Fermer" closes it: the client, batch and contract windows closed and
// lost it. "Non" keeps the window and the text; "Oui" closes it.
TEST_P(WindowKeysTest, TypedWorkIsAskedAboutBeforeClosing) {
    qvtest::ScopedFakeUi ui;
    const struct {
        const char* word;
        const char* form;
        const char* field;
    } windows[] = {{"ajoutclient", "FrmClient", "TxtNom"}, {"ajoutfabrication", "FrmFabrication", "TxtDesignation"},
                   {"ajoutcontrat", "FrmContrat", "TxtPrix"}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.form);
        QPointer<QWidget> window = openedBy(w.word, w.form);
        ASSERT_TRUE(window);
        auto* field = window->findChild<QLineEdit*>(QString::fromLatin1(w.field));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        qvtest::TypeKeys(field, QStringLiteral("12"));
        ASSERT_EQ(field->text(), "12");
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            // The question as the clerk meets it (the real box, over its window), then "Non".
            std::unique_ptr<KorvaneFunctions::UiServices> fake = KorvaneFunctions::SetUi(KorvaneMain::MakeQtUiServices());
            QTimer::singleShot(500, [&] {
                EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("%1-question.png").arg(w.form))));
                if (QWidget* box = QApplication::activeModalWidget()) QMetaObject::invokeMethod(box, "reject");
            });
            press(window, Qt::Key_Escape);
            QApplication::processEvents();
            KorvaneFunctions::SetUi(std::move(fake));
            ASSERT_TRUE(window && window->isVisible());
        }
        ui->boxes.clear();
        ui->answers = {KorvaneFunctions::MsgAnswer::No};
        press(window, Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
        EXPECT_TRUE(ui->boxes[0].text.contains("n'est pas enregistré")) << ui->boxes[0].text.toStdString();
        ASSERT_TRUE(window && window->isVisible()) << "closed although the clerk kept it";
        EXPECT_EQ(field->text(), "12");
        // Fermer asks the same.
        ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
        window->findChild<QPushButton*>("BtnFermer")->click();
        QApplication::processEvents();
        EXPECT_EQ(ui->boxes.size(), 2);
        EXPECT_TRUE(!window || !window->isVisible());
        closeForGood(window);
    }
}

// A window opened by its command word takes the keys: the formula window's
// fields had no focus, what was typed went to the command box and Escape did
// nothing.
TEST_P(WindowKeysTest, ACommandWordsWindowHasItsFirstFieldFocused) {
    qvtest::ScopedFakeUi ui;
    for (const auto& [word, form] : {std::pair{"ajoutformule", "FrmFormule"}, std::pair{"ajoutclient", "FrmClient"},
                                     std::pair{"ajoutfabrication", "FrmFabrication"}}) {
        SCOPED_TRACE(word);
        QPointer<QWidget> window = openedBy(word, form);
        ASSERT_TRUE(window);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_TRUE(window->isAncestorOf(focused)) << focused->objectName().toStdString();
        press(window, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(!window || !window->isVisible()) << "Escape did not close it";
        closeForGood(window);
    }
}

// Enter in the explorer's searched text searches, as "Chercher" does.
TEST_P(WindowKeysTest, EnterInTheExplorerSearchSearches) {
    qvtest::ScopedFakeUi ui;
    QPointer<QWidget> window = KorvaneMain::CommandRegistry::newForm("FrmTrace");
    KorvaneMain::ShowForm(window);
    QApplication::processEvents();
    auto* trace = qobject_cast<FrmTrace*>(window.data());
    ASSERT_NE(trace, nullptr);
    ASSERT_NE(trace->CmbRecherche->lineEdit(), nullptr);
    trace->CmbRecherche->setFocus();
    trace->CmbRecherche->setEditText("introuvable 123");
    QApplication::processEvents();
    ASSERT_TRUE(trace->explorer.searchText.isEmpty());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(trace->CmbRecherche->lineEdit(), &enter);
    QApplication::processEvents();
    // The search ran on the text typed (it reads the window's options first).
    EXPECT_EQ(trace->explorer.searchText, "introuvable 123");
    QWidget* frame = KorvaneMain::FormFrame(window);
    if (frame != window.data()) delete frame;
    delete window.data();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Db, WindowKeysTest, ::testing::Values(qvtest::DbKind::SQLite), ::qvtest::DbKindParamName());
