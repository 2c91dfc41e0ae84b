// The About box offscreen: what it shows, what its buttons open, and the
// underline that follows the mouse over the link.
#include "FakeShell.h"
#include "TempEnv.h"
#include "maintenance/FrmKorvaneAbout.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// Minor and revision are joined as plain decimals, with no separator and no zero padding: 90 and 0
// give "900", 1 and 5 give "15".
TEST(AboutBoxTest, VersionLineWritesMinorAndRevisionTogether) {
    struct Case {
        int major, minor, revision;
        const char* shown;
    } cases[] = {{2, 90, 31, "Version 2.9031"}, {2, 90, 0, "Version 2.900"}, {3, 1, 5, "Version 3.15"}};
    for (const Case& c : cases) EXPECT_EQ(FrmKorvaneAbout::VersionLine(c.major, c.minor, c.revision), c.shown);
}

TEST(AboutBoxTest, ShowsNameVersionAndFourCreditLines) {
    qvtest::TempEnv env;
    FrmKorvaneAbout w;
    EXPECT_EQ(w.windowTitle(), "A propos...");
    EXPECT_EQ(w.LblTitle->text(), "Korvane™ Velmara");
    EXPECT_EQ(w.LblVersion->text(), "Version 2.9031");
    EXPECT_FALSE(w.LblCopyright->text().isEmpty());
    const QStringList lines = w.LblTexte->text().split("\r\n");
    // Stops here on a wrong count, since the indexing below needs four entries; a trailing "\r\n"
    // would add an empty fifth.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Korvane : librairies CommonDialog et StatusBar");
    EXPECT_EQ(lines[2], "Planning : contrôles SGrid 2 et ImageList");
    EXPECT_EQ(lines[1], lines[3]);
    EXPECT_TRUE(lines[1].startsWith("     "));
    EXPECT_FALSE(w.LblTexte->text().endsWith("\n"));
}

// The shell's answers are never examined: a missing change list brings no box.
TEST(AboutBoxTest, ButtonsOpenTheChangeListAndTheSite) {
    qvtest::TempEnv env;
    qvtest::ScopedFakeShell shell;
    shell->openResult = false;
    FrmKorvaneAbout w;
    w.BtnChangelog->click();
    w.BtnLink_Click();
    // Both requests must be recorded although each was answered with false; the assert also guards
    // the two indexes below.
    ASSERT_EQ(shell->opened.size(), 2);
    EXPECT_TRUE(shell->opened[0].endsWith("/changelog.txt"));
    EXPECT_TRUE(shell->opened[1].startsWith("https://"));
    // The link's caption is itself the address opened, so the two must change together.
    EXPECT_EQ(shell->opened[1], w.BtnLink->text());
}

TEST(AboutBoxTest, LinkUnderlinedWhileTheMouseIsOverIt) {
    qvtest::TempEnv env;
    FrmKorvaneAbout w;
    w.show();
    QCoreApplication::processEvents();
    // sendEvent delivers synchronously and leaves ownership with the caller, so the event can live
    // on the stack and the font can be checked right after each call.
    const auto move = [](QWidget* target) {
        QMouseEvent e(QEvent::MouseMove, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    EXPECT_FALSE(w.BtnLink->font().underline());
    move(w.BtnLink);
    EXPECT_TRUE(w.BtnLink->font().underline());
    // No Leave event is sent: a move received by the window itself must clear the underline.
    move(&w);
    EXPECT_FALSE(w.BtnLink->font().underline());
    move(w.BtnLink);
    EXPECT_TRUE(w.BtnLink->font().underline());
    // Closes while the link is still underlined; the earlier show() gives the visibility check its
    // meaning.
    w.BtnFermer->click();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
