// The program ends only when someone asks it to: a command word that hides,
// replaces or restarts the main window, or opens and closes a window of its
// own, run while a window holds what the user typed, leaves the application's
// event loop running and the typed text where it was.
#include "DbFixture.h"
#include "FakeShell.h"
#include "app/Program.h"
#include "data/SiteSettings.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/Startup.h"
#include "shell/WindowProcs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>

namespace {

// Sees the request to end the event loop that Qt makes by itself once its last
// visible window has closed.
class QuitWatch : public QObject {
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) seen = true;
        return false;
    }
};

class ProgramLifeTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The program's own set-up, as main runs it.
        ASSERT_EQ(App::app::SetUpProgram().toStdString(), "");
        // The maker's service does not answer: the update check ends at once.
        KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
        main = new FrmKorvaneMain;
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (w != main.data()) delete w;
        delete main.data();
        QApplication::processEvents();
        DbTest::TearDown();
    }

    // Runs `body` from the application's event loop, as the program runs a
    // command; true when the loop still runs once the events it left are
    // handled: nothing asked Qt to end the process.
    static bool loopLivesThrough(const std::function<void()>& body) {
        constexpr int alive = 42;
        QuitWatch watch;
        QCoreApplication::instance()->installEventFilter(&watch);
        QTimer::singleShot(0, [&] {
            body();
            QTimer::singleShot(300, [] { QCoreApplication::exit(alive); });
        });
        const int code = QApplication::exec();
        QCoreApplication::instance()->removeEventFilter(&watch);
        return code == alive && !watch.seen;
    }

    // The window the command word opens, with a text typed in its field.
    QPointer<QWidget> openAndType(const QString& word, const QString& field, const QString& text) {
        const QList<QWidget*> before = KorvaneMain::FormRegistry::forms();
        KorvaneMain::Exec(word);
        QApplication::processEvents();
        for (QWidget* w : KorvaneMain::FormRegistry::forms()) {
            if (before.contains(w) || w == main.data()) continue;
            if (auto* line = w->findChild<QLineEdit*>(field)) line->setText(text);
            else if (auto* plain = w->findChild<QPlainTextEdit*>(field)) plain->setPlainText(text);
            else continue;
            return w;
        }
        return nullptr;
    }

    static QString typed(QWidget* window, const QString& field) {
        if (auto* line = window->findChild<QLineEdit*>(field)) return line->text();
        if (auto* plain = window->findChild<QPlainTextEdit*>(field)) return plain->toPlainText();
        return QString();
    }

    qvtest::ScopedFakeShell shell;  // the machine is never shut down nor restarted
    QPointer<FrmKorvaneMain> main;
};

TEST_P(ProgramLifeTest, CommandsThatHideOrReplaceTheMainWindowLeaveTheProgramRunning) {
    const struct {
        const char* word;
        const char* field;
    } windows[] = {
        {"ajoutclient", "TxtNom"},
        {"ajoutcommande", "TxtCommentaire"},
        {"ajoutfabrication", "TxtDesignation"},
        {"ajoutformule", "TxtNomFormule"},
    };
    const char* commands[] = {
        "sauvegarde",          // hides the main window while the backup's window shows
        "sauvegardedistante",  // the maintenance window, opened, then closed below
        "veille", "redemarrer", "eteindre", "miseajour",
        "execclosebase true",  // declined: the program is not closed
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.word);
        const QString text = QStringLiteral("Saisi avant « %1 »").arg(QString::fromLatin1(w.word));
        const QPointer<QWidget> window = openAndType(QString::fromLatin1(w.word), QString::fromLatin1(w.field), text);
        ASSERT_FALSE(window.isNull()) << "no window with " << w.field;
        for (const char* command : commands) {
            SCOPED_TRACE(command);
            ui->answers = {KorvaneFunctions::MsgAnswer::OK};
            if (QByteArray(command).startsWith("execclosebase")) ui->answers = {KorvaneFunctions::MsgAnswer::No};
            const bool lives = loopLivesThrough([&] {
                KorvaneMain::Exec(QString::fromLatin1(command));
                QApplication::processEvents();
                // A window of its own that the command opened, closed by the user.
                for (QWidget* opened : KorvaneMain::FormRegistry::forms())
                    if (opened->objectName() == QLatin1String("FrmKorvaneUpdate")) KorvaneMain::FormFrame(opened)->close();
            });
            EXPECT_TRUE(lives) << "the program ended";
            ASSERT_FALSE(main.isNull()) << "the main window was closed";
            ASSERT_FALSE(window.isNull()) << "the window was closed";
            EXPECT_TRUE(main->isVisible());
            EXPECT_EQ(typed(window, QString::fromLatin1(w.field)), text);
        }
        EXPECT_TRUE(shell->calls().contains("wait:systemctl|reboot")) << shell->calls().join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Db, ProgramLifeTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
