// The SQL console on every engine: typed lines and the transcript they give,
// "!" and ".", files run with "load", failures, and the transcript's limit.
#include "DbFixture.h"
#include "QtPrinters.h"
#include "datawindows/FrmKorvaneSQL.h"
#include "data/SqlConsole.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "shell/FrmKorvaneMain.h"
#include "base/Secrets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include "QtWarnings.h"

#include <gtest/gtest.h>
#include <optional>

using KorvaneData::SqlConsole;

namespace {

class SqlConsoleTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneData::Execute("CREATE TABLE essai_console (id INTEGER, v VARCHAR(20))");
    }
    // A script file in the program folder, where "load" finds it by name.
    void writeScript(const QString& name, const QString& text) {
        qvtest::TempEnv::writeFile(env.home() + name, text.toUtf8());
    }
    int rows() { return KorvaneData::GetCount("SELECT COUNT(*) FROM essai_console"); }
};

const QString kBreak = "\n\nSQL > ";

// Each typed line, and what it adds to the transcript. An expected text ending
// with "…" is compared up to there (the engine's own error text follows).
TEST_P(SqlConsoleTest, TranscriptOfTypedLines) {
    const struct {
        QString typed;
        QString added;
        bool cleared;
    } lines[] = {
        {"!", "", false},  // nothing ran before
        {".", "", false},
        {"", "", false},
        {"INSERT INTO essai_console VALUES (1, 'a'), (2, 'b'), (3, 'c')",
         "INSERT INTO essai_console VALUES (1, 'a'), (2, 'b'), (3, 'c')\n3 enregistrements affectés" + kBreak, true},
        {"UPDATE essai_console SET v = 'z' WHERE id = 2", "UPDATE essai_console SET v = 'z' WHERE id = 2\n1 enregistrement affecté" + kBreak, true},
        {"UPDATE essai_console SET v = 'y' WHERE id = 99", "UPDATE essai_console SET v = 'y' WHERE id = 99\n" + kBreak, true},
        {"SELECT * FROM essai_console", "SELECT * FROM essai_console\n" + kBreak, true},  // a query shows no count
        {"!", "SELECT * FROM essai_console\n" + kBreak, true},
        {"DELETE FROM essai_console WHERE id > 1", "DELETE FROM essai_console WHERE id > 1\n2 enregistrements affectés" + kBreak, true},
        {".", "DELETE FROM essai_console WHERE id > 1\n" + kBreak, true},
        {"SELEC * FROM essai_console", "SELEC * FROM essai_console\nErreur : …", false},
        {"!", "SELEC * FROM essai_console\nErreur : …", false},
        {"load absent.sql", "load absent.sql\nErreur : fichier introuvable\n" + kBreak, false},
        {"LOAD ", "LOAD \nErreur : fichier introuvable\n" + kBreak, false},
    };
    SqlConsole console;
    EXPECT_EQ(console.Transcript(), "SQL > ");
    for (const auto& line : lines) {
        const QString before = console.Transcript();
        const SqlConsole::Outcome out = console.Run(line.typed);
        ASSERT_TRUE(console.Transcript().startsWith(before)) << line.typed.toStdString();
        const QString added = console.Transcript().mid(before.size());
        if (line.added.endsWith(QStringLiteral("…"))) {
            EXPECT_TRUE(added.startsWith(line.added.chopped(1))) << line.typed.toStdString() << " → " << added.toStdString();
            EXPECT_TRUE(added.endsWith(kBreak)) << added.toStdString();
            EXPECT_GT(added.size(), line.added.size() + kBreak.size()) << "no description: " << added.toStdString();
            EXPECT_TRUE(out.failed);
        } else {
            EXPECT_EQ(added, line.added) << line.typed.toStdString();
            EXPECT_FALSE(out.failed) << line.typed.toStdString();
        }
        EXPECT_EQ(out.clearCommand, line.cleared) << line.typed.toStdString();
        EXPECT_FALSE(out.close);
    }
    EXPECT_EQ(rows(), 1);
    for (const char* word : {"exit", "EXIT", "Exit"}) EXPECT_TRUE(console.Run(word).close);
    // Statement failures go to the transcript only.
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath()));
}

// "load": every line runs, echoed after "FILE > ", and the counts add up; a
// failing line stops the file there and its earlier counts are not shown.
TEST_P(SqlConsoleTest, RunsFiles) {
    writeScript("ajout.sql", "INSERT INTO essai_console VALUES (1, 'é')\r\n"
                             "INSERT INTO essai_console VALUES (2, 'b'), (3, 'c')\r\n"
                             "UPDATE essai_console SET v = 'x' WHERE id = 0\r\n");
    writeScript("casse.sql", "INSERT INTO essai_console VALUES (4, 'd')\nINSERT INTO absente VALUES (1)\nINSERT INTO essai_console VALUES (5, 'e')\n");
    SqlConsole console;
    console.Run("load ajout.sql");
    EXPECT_EQ(console.Transcript(), "SQL > load ajout.sql\n"
                                    "FILE > INSERT INTO essai_console VALUES (1, 'é')\n"
                                    "FILE > INSERT INTO essai_console VALUES (2, 'b'), (3, 'c')\n"
                                    "FILE > UPDATE essai_console SET v = 'x' WHERE id = 0\n"
                                    "3 enregistrements affectés" + kBreak);
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT v FROM essai_console WHERE id = 1", ""), "é");

    const int start = console.Transcript().size();
    const auto out = console.Run("load casse.sql");
    const QString added = console.Transcript().mid(start);
    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(out.clearCommand);
    EXPECT_TRUE(added.startsWith("load casse.sql\nFILE > INSERT INTO essai_console VALUES (4, 'd')\n"
                                 "FILE > INSERT INTO absente VALUES (1)\nErreur : "))
        << added.toStdString();
    EXPECT_FALSE(added.contains("(5, 'e')"));
    EXPECT_FALSE(added.contains("affecté"));
    EXPECT_EQ(rows(), 4);
}

// A blank line of a file is executed too; on MariaDB it fails ("Query was empty").
TEST_P(SqlConsoleTest, BlankLineOfAFileIsExecuted) {
    writeScript("blanc.sql", "INSERT INTO essai_console VALUES (1, 'a')\n\nINSERT INTO essai_console VALUES (2, 'b')\n");
    SqlConsole console;
    // The blank line goes to the driver as it stands, which Qt notes.
    std::optional<qvtest::ExpectQtWarning> emptyQuery(std::in_place, "QSqlQuery::exec: empty query");
    const auto out = console.Run("load blanc.sql");
    emptyQuery.reset();
    EXPECT_TRUE(console.Transcript().contains("FILE > INSERT INTO essai_console VALUES (1, 'a')\nFILE > \n"));
    if (kind() == qvtest::DbKind::MariaDB) {
        EXPECT_TRUE(out.failed);
        EXPECT_TRUE(console.Transcript().contains("FILE > \nErreur : ")) << console.Transcript().toStdString();
        EXPECT_EQ(rows(), 1);
    } else {
        EXPECT_EQ(out.failed, !console.Transcript().contains("2 enregistrements affectés")) << console.Transcript().toStdString();
    }
}

// A long file run keeps the transcript near 64000 characters: the oldest part
// goes 1999 characters at a time, and the end is intact.
TEST_P(SqlConsoleTest, LongFileRunTrimsTheTranscript) {
    QString script;
    const QString line = "SELECT 1 /* " + QString(150, QChar('x')) + " */";
    for (int i = 0; i < 600; ++i) script += line + "\n";
    script += "INSERT INTO essai_console VALUES (7, 'fin')\n";
    writeScript("long.sql", script);
    SqlConsole console;
    console.Run("load long.sql");
    const QString& t = console.Transcript();
    EXPECT_LE(t.size(), SqlConsole::TranscriptLimit + 2 * (line.size() + 8) + 64);
    EXPECT_GT(t.size(), SqlConsole::TranscriptLimit - SqlConsole::TranscriptDrop);
    EXPECT_FALSE(t.startsWith("SQL > load long.sql"));
    EXPECT_TRUE(t.endsWith("FILE > INSERT INTO essai_console VALUES (7, 'fin')\n1 enregistrement affecté" + kBreak))
        << t.right(200).toStdString();
}

// The window: Enter or "OK" runs the command, the box empties after a success,
// keeps its text (and beeps) after a failure; "exit" closes the window.
TEST_P(SqlConsoleTest, Window) {
    QPointer<FrmKorvaneSQL> w = new FrmKorvaneSQL;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    EXPECT_EQ(w->TxtResult->toPlainText(), "SQL > ");
    w->TxtExec->setText("INSERT INTO essai_console VALUES (1, 'a')");
    w->BtnExec->click();
    EXPECT_EQ(w->TxtExec->text(), "");
    EXPECT_EQ(w->TxtResult->toPlainText(), "SQL > INSERT INTO essai_console VALUES (1, 'a')\n1 enregistrement affecté" + kBreak);
    EXPECT_EQ(ui->beeps, 0);
    w->TxtExec->setText("INSERT INTO absente VALUES (1)");
    emit w->TxtExec->returnPressed();
    EXPECT_EQ(w->TxtExec->text(), "INSERT INTO absente VALUES (1)");
    EXPECT_TRUE(w->TxtResult->toPlainText().contains("\nErreur : "));
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(w->TxtResult->toPlainText(), w->Console().Transcript());
    w->TxtExec->setText("Exit");
    w->BtnExec->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// In the main window's workspace "exit" takes the console's frame away with
// it: no empty frame stays behind, and "sql" then opens one console again.
TEST_P(SqlConsoleTest, ExitInTheWorkspaceClosesTheFrame) {
    auto main = std::make_unique<FrmKorvaneMain>();
    main->show();
    QApplication::processEvents();
    for (int opening = 0; opening < 2; ++opening) {
        DataWindows::ShowSQLConsole();
        QApplication::processEvents();
        const QList<QMdiSubWindow*> frames = main->MdiArea->subWindowList();
        ASSERT_EQ(frames.size(), 1);
        auto* console = qobject_cast<FrmKorvaneSQL*>(frames[0]->widget());
        ASSERT_TRUE(console);
        console->TxtExec->setText("exit");
        console->BtnExec->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->MdiArea->subWindowList().isEmpty());
    }
    main.reset();
    QApplication::processEvents();
}

// A failure's text shown in the transcript never carries a known password.
TEST_P(SqlConsoleTest, FailureTextIsMasked) {
    KorvaneFunctions::RegisterSecret("motdepasse-console");
    SqlConsole console;
    console.Run("SELECT * FROM \"motdepasse-console\"");
    EXPECT_FALSE(console.Transcript().section('\n', 1).contains("motdepasse-console")) << console.Transcript().toStdString();
}

QV_DB_TEST_SUITE(SqlConsoleTest);

}  // namespace
