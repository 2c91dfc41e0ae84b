// The build's copy of the shipped files into the program folder: new and
// updated shipped files arrive, a file changed there since it was shipped
// (by hand or otherwise) is never overwritten.
#include "CopyShipped.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using qvtest::TempEnv;

namespace {

class ShippedFilesTest : public qvtest::TempEnvTest {
protected:
    QString share() const { return env.root() + "share/"; }
    QString program() const { return env.root() + "program/"; }
    void ship(const char* rel, const QByteArray& bytes) { TempEnv::writeFile(share() + rel, bytes); }
    QByteArray installed(const char* rel) const { return TempEnv::readFile(program() + rel); }
    void rebuild() { ASSERT_TRUE(qvtest::CopyShipped(share(), program())); }
};

// One folder through several builds: each step changes the shipped or the
// installed files, then rebuilds, and says what the program folder holds.
TEST_F(ShippedFilesTest, RebuildKeepsChangedFiles) {
    ship("database.dat", "Set=1\n");
    ship("Printer/bl.ini", "Marge=10\n");
    rebuild();
    EXPECT_EQ(installed("database.dat"), "Set=1\n");
    EXPECT_EQ(installed("Printer/bl.ini"), "Marge=10\n");

    // Edited by hand in the program folder: the next builds leave it alone,
    // even when the shipped file changes too.
    TempEnv::writeFile(program() + "database.dat", "Set=\n");
    rebuild();
    EXPECT_EQ(installed("database.dat"), "Set=\n");
    ship("database.dat", "Set=1\nDefault=1\n");
    rebuild();
    EXPECT_EQ(installed("database.dat"), "Set=\n");

    // Untouched since shipped: updated; a new shipped file arrives.
    ship("Printer/bl.ini", "Marge=12\n");
    ship("Icons/ok.png", "PNG");
    rebuild();
    EXPECT_EQ(installed("Printer/bl.ini"), "Marge=12\n");
    EXPECT_EQ(installed("Icons/ok.png"), "PNG");

    // Put back to what is shipped, it follows the shipped file again.
    TempEnv::writeFile(program() + "database.dat", "Set=1\nDefault=1\n");
    rebuild();
    ship("database.dat", "Set=2\n");
    rebuild();
    EXPECT_EQ(installed("database.dat"), "Set=2\n");

    // Deleted from the program folder: shipped again.
    QFile::remove(program() + "Printer/bl.ini");
    rebuild();
    EXPECT_EQ(installed("Printer/bl.ini"), "Marge=12\n");
}

// A program folder filled before the copy kept its record (or by someone
// else): a file that differs from the shipped one is not known to be ours and
// is kept; an identical one is adopted and follows later updates.
TEST_F(ShippedFilesTest, UnrecordedFilesAreKeptUnlessIdentical) {
    ship("database.dat", "Set=1\n");
    ship("options.dat", "A=1\n");
    TempEnv::writeFile(program() + "database.dat", "Set=2\n");
    TempEnv::writeFile(program() + "options.dat", "A=1\n");
    rebuild();
    EXPECT_EQ(installed("database.dat"), "Set=2\n");
    ship("options.dat", "A=2\n");
    rebuild();
    EXPECT_EQ(installed("options.dat"), "A=2\n");
    EXPECT_EQ(installed("database.dat"), "Set=2\n");
}

}  // namespace
