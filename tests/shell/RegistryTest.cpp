/*
 * Checks the text store that stands in for the Windows registry, then the saving and restoring of
 * window positions on top of it. The store cases write, read and delete values through RegWrite,
 * RegRead and RegDelete. The window cases give SaveWindowPos a widget of known geometry, then have
 * LoadWindowPos apply the saved values to a second widget. The two calls meet only through the
 * value-name prefix, so both must get the same one. The key also depends on the global RegAppName,
 * which the fixture sets for each test.
 */
#include "QtPrinters.h"
#include "TempEnv.h"
#include "base/AppState.h"
#include "shell/Registry.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace KorvaneFunctions;
using namespace KorvaneMain;

namespace {

class RegistryTest : public qvtest::TempEnvTest {
protected:
    // RegAppName is a global, and one test below empties it. Saving it here and putting it back in
    // TearDown keeps that from reaching later tests.
    void SetUp() override { m_savedName = RegAppName; RegAppName = "Quiverton"; }
    void TearDown() override { RegAppName = m_savedName; }
    // The path repeats the name given in SetUp, so this helper finds nothing that was saved under
    // another RegAppName.
    static QString value(const char* name) { return RegRead(HKEY_CURRENT_USER, "Software\\Korvane\\Quiverton", name); }

private:
    QString m_savedName;
};

}  // namespace

TEST_F(RegistryTest, TextValuesRoundTrip) {
    const QString key = "Software\\Korvane\\Quiverton\\Options";
    EXPECT_TRUE(RegWrite(HKEY_CURRENT_USER, key, "Decimales", ","));
    // Key and value names ignore case, and a trailing backslash on the key makes no difference.
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, "software\\KORVANE\\quiverton\\options\\", "decimales"), ",");
    EXPECT_EQ(RegRead(HKEY_LOCAL_MACHINE, key, "Decimales"), "");  // another root, another key
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, key, "Absente"), "");

    // An empty value is stored as one blank, and read back so.
    EXPECT_TRUE(RegWrite(HKEY_CURRENT_USER, key, "Vide", ""));
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, key, "Vide"), " ");

    // A text value ends at its first NUL.
    EXPECT_TRUE(RegWrite(HKEY_CURRENT_USER, key, "Nul", QString("avant") + QChar(0) + "après"));
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, key, "Nul"), "avant");

    // Deletion ignores case as well and takes only the named value: "Vide" in the same key must
    // survive.
    RegDelete(HKEY_CURRENT_USER, key, "DECIMALES");
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, key, "Decimales"), "");
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, key, "Vide"), " ");
    EXPECT_TRUE(QFileInfo::exists(env.config() + "Korvane/registry.conf"));
    EXPECT_EQ(RegistryPath(), env.config() + "Korvane/registry.conf");
}

TEST_F(RegistryTest, WindowPositionComesBackInTwips) {
    QWidget w;
    w.setGeometry(100, 120, 400, 300);
    SaveWindowPos(&w, "FrmMP");
    // Positions are stored at 15 twips to the pixel: 100 x 15 = 1500, 120 x 15 = 1800, 400 x 15 =
    // 6000, 300 x 15 = 4500. State 0 is a normal window.
    EXPECT_EQ(value("FrmMPWindowState"), "0");
    EXPECT_EQ(value("FrmMPLeft"), "1500");
    EXPECT_EQ(value("FrmMPTop"), "1800");
    EXPECT_EQ(value("FrmMPWidth"), "6000");
    EXPECT_EQ(value("FrmMPHeight"), "4500");

    QWidget other;
    other.setGeometry(0, 0, 50, 50);
    LoadWindowPos(&other, "FrmMP");
    EXPECT_EQ(other.geometry(), QRect(100, 120, 400, 300));
    EXPECT_EQ(other.windowState() & Qt::WindowMaximized, Qt::WindowStates());
}

// A window closed maximised must come back maximised, and restore to where it was.
TEST_F(RegistryTest, MaximisedWindowKeepsItsLastNormalGeometry) {
    QWidget w;
    w.setGeometry(60, 80, 320, 240);
    w.show();
    const QRect normal = w.geometry();
    w.showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.isMaximized());
    // If maximising left the geometry as it was, the checks below could not tell the normal
    // geometry from the current one.
    ASSERT_NE(w.geometry(), normal);
    // With an empty prefix the values are named plainly "WindowState", "Left" and so on.
    SaveWindowPos(&w, "");
    EXPECT_EQ(value("WindowState"), "2");
    EXPECT_EQ(value("Left"), QString::number(normal.x() * 15));
    EXPECT_EQ(value("Width"), QString::number(normal.width() * 15));

    QWidget again;
    LoadWindowPos(&again, "");
    EXPECT_EQ(again.geometry(), normal);
    EXPECT_TRUE(again.windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(RegistryTest, LoadWindowPosWithoutSavedValuesLeavesTheWindowAlone) {
    QWidget w;
    w.setGeometry(10, 20, 200, 100);
    LoadWindowPos(&w, "Jamais");
    EXPECT_EQ(w.geometry(), QRect(10, 20, 200, 100));

    // A partial set (an older or damaged store) is no better than none.
    RegWrite(HKEY_CURRENT_USER, "Software\\Korvane\\Quiverton", "PartielLeft", "150");
    // Top, Width and Height are missing here, so the saved state 2 must be ignored too and the
    // window stays unmaximised.
    RegWrite(HKEY_CURRENT_USER, "Software\\Korvane\\Quiverton", "PartielWindowState", "2");
    LoadWindowPos(&w, "Partiel");
    EXPECT_EQ(w.geometry(), QRect(10, 20, 200, 100));
    EXPECT_FALSE(w.windowState().testFlag(Qt::WindowMaximized));
}

// A position saved on a larger screen, or on a screen no longer there, comes
// back within this one's available area (the tests' screen is 1366x768);
// a size that had to be cut takes the whole area, maximised.
TEST_F(RegistryTest, SavedPositionComesBackOnTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(available.size(), QSize(1366, 768));
    // Position and size are fitted separately. The second-screen case keeps its 800 width and
    // moves left to 1366 - 800 = 566. "Taller only" loses height, 900 to 768, which forces top 0,
    // while left 300 and width 900 stay; the cut alone makes it maximised.
    const struct {
        const char* what;
        QRect saved;
        QRect expected;
        bool maximised;
    } cases[] = {
        {"fits", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600), false},
        {"1600x1000, saved on a larger screen", QRect(100, 100, 1600, 1000), QRect(0, 0, 1366, 768), true},
        {"on a second screen to the right", QRect(2000, 50, 800, 600), QRect(566, 50, 800, 600), false},
        {"above and left of the screen", QRect(-500, -300, 640, 480), QRect(0, 0, 640, 480), false},
        {"taller only", QRect(300, 10, 900, 900), QRect(300, 0, 900, 768), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget saved;
        saved.setGeometry(c.saved);
        SaveWindowPos(&saved, "Petit");
        QWidget again;
        LoadWindowPos(&again, "Petit");
        EXPECT_EQ(again.geometry(), c.expected);
        EXPECT_EQ(again.windowState().testFlag(Qt::WindowMaximized), c.maximised);
    }
}

TEST_F(RegistryTest, NoApplicationNameFallsBackToTheProgramFile) {
    RegAppName.clear();
    QWidget w;
    w.setGeometry(1, 2, 30, 40);
    SaveWindowPos(&w, "");
    // SaveWindowPos fills the empty global itself, then writes under that name; height 40 x 15
    // gives 600.
    EXPECT_EQ(RegAppName, KorvaneFunctions::AppExeName);
    EXPECT_EQ(RegRead(HKEY_CURRENT_USER, "Software\\Korvane\\" + KorvaneFunctions::AppExeName, "Height"), "600");
}
