// The zip reader: round trips with the writer, archives of python3's zipfile
// and zip, the names it refuses, damaged entries that replace nothing, and
// its events.
#include "TempEnv.h"
#include "ZipTestSupport.h"
#include "base/KvError.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/ClsZip.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using Maintenance::ClsUnzip;
using Maintenance::ClsZip;

namespace {

class ZipReaderTest : public qvtest::TempEnvTest {
protected:
    void SetUp() override {
        dir = env.root() + "z/";
        QDir().mkpath(dir);
        unzip.ZipError = [this](int n, const QString& m) { errors << QString("%1 %2").arg(n).arg(m); };
        unzip.Status = [this](const QString& s) { statuses << s; };
    }
    void pyZip(const QString& path, const QStringList& specs) {
        const zipt::Run r = zipt::makeArchive(path, specs);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    }
    // Every file below a folder, relative, with its content.
    static QMap<QString, QByteArray> tree(const QString& root) {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            out[QDir(root).relativeFilePath(f)] = zipt::readAll(f);
        }
        return out;
    }
    QString dir;
    QStringList errors, statuses;  // before the reader, which reports its closing
    ClsUnzip unzip;
};

// Written by ClsZip from a tree, read back with and without paths.
TEST_F(ZipReaderTest, RoundTripWithAndWithoutPaths) {
    QDir().mkpath(dir + "src/Settings/sub");
    zipt::writeFile(dir + "src/Settings/toolbar.dat", "[Toolbar]\r\n");
    zipt::writeFile(dir + "src/Settings/sub/toolbar.dat", "autre");
    zipt::writeFile(dir + "src/Settings/vide.dat", "");
    zipt::writeFile(dir + "src/Settings/été.dat", QByteArray(300000, 'e'));
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir + "src");
    ClsZip zip;
    ASSERT_EQ(zip.FileAdd(dir + "src/Settings/*.*", 2, true), 4);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(zip.WriteZip(dir + "s.zip", false));

    ASSERT_TRUE(unzip.ZipOpen(dir + "s.zip"));
    EXPECT_EQ(unzip.FileCount(), 3);  // the empty file is left out
    EXPECT_EQ(unzip.FileList(";"), "Settings\\toolbar.dat;Settings\\été.dat;Settings\\sub\\toolbar.dat");
    EXPECT_EQ(unzip.FileUncompressedSize(2), 300000);
    EXPECT_EQ(unzip.FileName(0), "");
    EXPECT_EQ(unzip.FileName(4), "");  // the end record counts four
    EXPECT_THROW(unzip.FileName(5), KorvaneFunctions::KvError);
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "out", true, false));
    QMap<QString, QByteArray> expected = tree(dir + "src");
    expected.remove("Settings/vide.dat");
    EXPECT_EQ(tree(dir + "out"), expected);
    EXPECT_EQ(statuses.first(), "Ouverture du Zip (s.zip)");
    EXPECT_TRUE(statuses.contains("Extraction ...\\Settings\\sub\\toolbar.dat"));
    EXPECT_EQ(statuses.last(), "Extraction terminée");

    // Without paths the files land side by side; the second toolbar.dat
    // meets the first.
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "flat", false, false));
    EXPECT_EQ(errors, QStringList({"11 Le fichier " + dir + "flat\\toolbar.dat existe déjà"}));
    EXPECT_EQ(zipt::readAll(dir + "flat/toolbar.dat"), "[Toolbar]\r\n");
    errors.clear();
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "flat", false, true));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(zipt::readAll(dir + "flat/toolbar.dat"), "autre");
    EXPECT_EQ(zipt::readAll(dir + "flat/été.dat"), QByteArray(300000, 'e'));

    unzip.ZipClose();
    EXPECT_FALSE(unzip.ZipIsOpen());
    EXPECT_EQ(unzip.FileCount(), 3);  // the last directory read still answers
    EXPECT_EQ(unzip.FileName(1), "Settings\\toolbar.dat");
    EXPECT_FALSE(unzip.ExtractAllFiles(dir + "again", true, false));
    EXPECT_EQ(errors.last(), "3 Il n'y a pas de fichier Zip ouvert");
}

// python3's zipfile: stored and deflated entries, "/" separators, a folder
// entry and an empty file left out, ":" made "_"; the dates read back.
TEST_F(ZipReaderTest, ReadsPythonArchives) {
    pyZip(dir + "py.zip", {"docs/=", "docs/a.txt=alpha", "docs/vide.txt=", "b@stored=bravo", "note:d.txt=charlie"});
    ASSERT_TRUE(unzip.ZipOpen(dir + "py.zip"));
    EXPECT_EQ(unzip.FileList("|"), "docs\\a.txt|b|note:d.txt");
    EXPECT_EQ(unzip.FileDateAndTime(1), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 6)));
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "out", true, false));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(tree(dir + "out"), (QMap<QString, QByteArray>{{"docs/a.txt", "alpha"}, {"b", "bravo"}, {"note_d.txt", "charlie"}}));
}

// zip's archives carry extra fields in every header; they are read past.
TEST_F(ZipReaderTest, ReadsZipArchives) {
    QDir().mkpath(dir + "src/sub");
    zipt::writeFile(dir + "src/one.txt", QByteArray(5000, 'x'));
    zipt::writeFile(dir + "src/sub/two.txt", "two");
    const zipt::Run r = zipt::run("zip", {"-q", "-r", "-6", dir + "x.zip", "one.txt", "sub"}, dir + "src");
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    ASSERT_TRUE(unzip.ZipOpen(dir + "x.zip"));
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "out", true, false));
    EXPECT_EQ(tree(dir + "out"), tree(dir + "src"));
}

// Names that would lead out of the destination are refused (error 14) and
// nothing lands outside it; the harmless entry beside them is extracted.
TEST_F(ZipReaderTest, RefusesNamesThatLeaveTheDestination) {
    QDir().mkpath(dir + "dest");
    QDir().mkpath(dir + "outside");
    QFile::link(dir + "outside", dir + "dest/lien");
    pyZip(dir + "evil.zip", {"../evil1.txt=x", "/abs.txt=x", "C:\\evil2.txt=x", "a/../../evil3.txt=x", "..\\evil4.txt=x",
                             "\\evil5.txt=x", "lien/evil6.txt=x", "ok.txt=fine"});
    ASSERT_TRUE(unzip.ZipOpen(dir + "evil.zip"));
    EXPECT_FALSE(unzip.CheckAllFiles());
    EXPECT_FALSE(unzip.ExtractAllFiles(dir + "dest", true, true));
    EXPECT_EQ(errors.filter(QRegularExpression("^14 ")).size(), 2 * 6 + 1) << errors.join("\n").toStdString();
    EXPECT_EQ(tree(dir + "outside"), (QMap<QString, QByteArray>{}));
    EXPECT_EQ(tree(dir + "dest"), (QMap<QString, QByteArray>{{"ok.txt", "fine"}}));
    EXPECT_EQ(tree(env.root()).keys().filter(QRegularExpression("evil\\d\\.txt")), QStringList());
    // Without paths a name is reduced to its last part, which stays inside.
    errors.clear();
    EXPECT_FALSE(unzip.ExtractAllFiles(dir + "flat", false, true));
    EXPECT_EQ(tree(dir + "outside"), (QMap<QString, QByteArray>{}));
    EXPECT_EQ(tree(dir + "flat").keys(), QStringList({"evil6.txt", "ok.txt"}));

    const struct {
        QString name;
        bool refused;
    } cases[] = {{"a\\b.txt", false}, {"a..b", false}, {"..", true}, {"x\\..", true}, {"d:x", true}, {"/x", true}, {"ab:c", false}};
    for (const auto& c : cases) EXPECT_EQ(!ClsUnzip::RefusedName(c.name).isEmpty(), c.refused) << c.name.toStdString();
}

// A damaged entry raises error 5, writes nothing and leaves the file it
// would have replaced as it was; extraction goes on with the next entry.
TEST_F(ZipReaderTest, DamagedEntryReplacesNothing) {
    zipt::writeFile(dir + "a.txt", QByteArray(4000, 'a') + "fin");
    zipt::writeFile(dir + "b.txt", "bravo");
    ClsZip zip;
    zip.FileAdd(dir + "a.txt", 0, false);
    zip.FileAdd(dir + "b.txt", 0, false);
    ASSERT_TRUE(zip.WriteZip(dir + "d.zip", false));
    QByteArray bytes = zipt::readAll(dir + "d.zip");
    bytes[30 + 5 + 3] = char(bytes[30 + 5 + 3] ^ 0x55);
    zipt::writeFile(dir + "d.zip", bytes);
    QDir().mkpath(dir + "out");
    zipt::writeFile(dir + "out/a.txt", "ancien");

    ASSERT_TRUE(unzip.ZipOpen(dir + "d.zip"));
    EXPECT_FALSE(unzip.CheckAllFiles());
    EXPECT_EQ(errors, QStringList({"5 Erreur de checksum dans a.txt"}));
    errors.clear();
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "out", false, true));
    EXPECT_EQ(errors, QStringList({"5 Erreur de checksum dans " + dir + "out\\a.txt"}));
    EXPECT_EQ(zipt::readAll(dir + "out/a.txt"), "ancien");
    EXPECT_EQ(zipt::readAll(dir + "out/b.txt"), "bravo");
    EXPECT_EQ(QDir(dir + "out").entryList(QDir::Files | QDir::Hidden), QStringList({"a.txt", "b.txt"}));  // no leftover
}

// A method other than stored and deflate: error 4 with the local name, skipped.
TEST_F(ZipReaderTest, UnknownMethodIsSkipped) {
    pyZip(dir + "m.zip", {"bz.txt@bzip2=compressed otherwise", "ok.txt=fine"});
    ASSERT_TRUE(unzip.ZipOpen(dir + "m.zip"));
    EXPECT_TRUE(unzip.ExtractAllFiles(dir + "out", true, false));
    EXPECT_EQ(errors, QStringList({"4 La méthode de compression pour bz.txt n'est pas supportée"}));
    EXPECT_EQ(tree(dir + "out").keys(), QStringList({"ok.txt"}));
}

TEST_F(ZipReaderTest, OpeningWhatIsNoArchive) {
    EXPECT_THROW(unzip.FileName(1), KorvaneFunctions::KvError);  // nothing read yet
    EXPECT_FALSE(unzip.ZipOpen(dir + "absent.zip"));
    zipt::writeFile(dir + "texte.zip", "ceci n'est pas un zip");
    EXPECT_FALSE(unzip.ZipOpen(dir + "texte.zip"));
    EXPECT_FALSE(unzip.ZipIsOpen());
    zipt::writeFile(dir + "vide.zip", "");
    EXPECT_FALSE(unzip.ZipOpen(dir + "vide.zip"));
    EXPECT_EQ(errors, QStringList({"10 Le fichier " + dir + "absent.zip n'existe pas",
                                   "2 Le fichier " + dir + "texte.zip n'est pas un fichier Zip",
                                   "2 Le fichier " + dir + "vide.zip n'est pas un fichier Zip"}));
    // An archive without entries opens, lists nothing.
    ClsZip none;
    ASSERT_TRUE(none.WriteZip(dir + "none.zip", false));
    EXPECT_TRUE(unzip.ZipOpen(dir + "none.zip"));
    EXPECT_EQ(unzip.FileCount(), 0);
    EXPECT_EQ(unzip.FileList(";"), "");
}

// Cancel in the first Progress stops after the first entry, without "Extraction terminée".
TEST_F(ZipReaderTest, ProgressAndCancel) {
    pyZip(dir + "p.zip", {"a.txt=1", "b.txt=2", "c.txt=3", "d.txt=4"});
    ASSERT_TRUE(unzip.ZipOpen(dir + "p.zip"));
    QList<int> seen;
    unzip.Progress = [&](int p, bool& cancel) {
        seen << p;
        cancel = true;
    };
    EXPECT_FALSE(unzip.ExtractAllFiles(dir + "out", true, false));
    EXPECT_EQ(seen, QList<int>({25}));
    EXPECT_EQ(tree(dir + "out").keys(), QStringList({"a.txt"}));
    EXPECT_FALSE(statuses.contains("Extraction terminée"));

    seen.clear();
    unzip.Progress = [&](int p, bool&) { seen << p; };
    EXPECT_TRUE(unzip.ExtractSingleFile(3, dir + "one", true, false));
    EXPECT_EQ(seen, QList<int>({100, 100, 100, 100}));
    EXPECT_EQ(tree(dir + "one").keys(), QStringList({"c.txt"}));
}

}  // namespace
