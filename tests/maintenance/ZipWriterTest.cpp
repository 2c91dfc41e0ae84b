// The zip writer: the exact bytes of an archive, the deflate data it keeps,
// what FileAdd picks up and names, and that unzip and python3 read what it writes.
#include "TempEnv.h"
#include "ZipTestSupport.h"
#include "base/KvError.h"
#include "maintenance/ClsZip.h"
#include "maintenance/ZipFormat.h"

#include <QDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

using Maintenance::ClsZip;

namespace {

class ZipWriterTest : public qvtest::TempEnvTest {
protected:
    void SetUp() override {
        dir = env.root() + "z/";
        QDir().mkpath(dir);
    }
    QString dir;
};

// The one-entry archive, byte for byte: headers, DOS date and time, CRC,
// the raw deflate data of compress() without its header and trailer, the
// internal attribute 0x20, the offsets of the end record.
TEST_F(ZipWriterTest, OneEntryArchiveIsTheGoldenBytes) {
    zipt::writeFile(dir + "a.txt", "hello", QDateTime(QDate(2019, 10, 3), QTime(14, 25, 30)));
    ClsZip zip;
    ASSERT_EQ(zip.FileAdd(dir + "a.txt", 0, false), 1);
    ASSERT_TRUE(zip.WriteZip(dir + "golden.zip", false));
    const QByteArray golden = QByteArray::fromHex(
        "504b03041400000008002f73434f86a61036070000000500000005000000612e747874cb48cdc9c90700"
        "504b010214001400000008002f73434f86a610360700000005000000050000000000000020000000000000000000612e747874"
        "504b05060000000001000100330000002a0000000000");
    ASSERT_EQ(golden.size(), 115);
    EXPECT_EQ(zipt::readAll(dir + "golden.zip").toHex(), golden.toHex());
    EXPECT_EQ(zip.SizeCompressed(1), 7);
    EXPECT_EQ(zip.SizeUncompressed(1), 5);
}

// Files go through the deflater in pieces; the data must still be exactly
// what one call of compress() at the default level gives.
TEST_F(ZipWriterTest, PiecewiseDeflateEqualsCompress) {
    QByteArray random(700 * 1024, Qt::Uninitialized);
    QRandomGenerator gen(7);
    for (char& c : random) c = char(gen.bounded(256));
    QByteArray text;
    for (int i = 0; text.size() < 1500000; ++i) text += "ligne " + QByteArray::number(i * 7919 % 1000) + " du journal\r\n";
    const QList<QByteArray> contents = {QByteArray("x"), text, random, text + random + text};
    for (const QByteArray& content : contents) {
        zipt::writeFile(dir + "f.bin", content);
        ClsZip zip;
        ASSERT_EQ(zip.FileAdd(dir + "f.bin", 0, false), 1);
        ASSERT_TRUE(zip.WriteZip(dir + "f.zip", true));
        uLongf room = compressBound(uLong(content.size()));
        QByteArray z(int(room), Qt::Uninitialized);
        ASSERT_EQ(compress(reinterpret_cast<Bytef*>(z.data()), &room, reinterpret_cast<const Bytef*>(content.constData()),
                           uLong(content.size())),
                  Z_OK);
        const QByteArray raw = z.mid(2, int(room) - 6);
        const QByteArray archive = zipt::readAll(dir + "f.zip");
        EXPECT_EQ(archive.mid(30 + 5, raw.size()) == raw, true) << "size " << content.size();
        EXPECT_EQ(zip.SizeCompressed(1), raw.size());
    }
}

// An archive without entries is the end record alone, comment after it.
TEST_F(ZipWriterTest, EmptyArchiveIsTheEndRecordAndComment) {
    ClsZip zip;
    zip.SetComment("né");
    ASSERT_TRUE(zip.WriteZip(dir + "e.zip", false));
    EXPECT_EQ(zipt::readAll(dir + "e.zip").toHex(), QByteArray("504b0506000000000000000000000000000000000200") + "6ee9");
}

TEST_F(ZipWriterTest, NamesGoThroughTheCharacterTable) {
    const struct {
        QString name;
        QByteArray stored;
    } cases[] = {
        {"é.txt", "\x82.txt"}, {"º", "\xA7"}, {"ñ", "\xF1"}, {"ö¶§Ø", "\x94\x14\x15\xED"}, {"sub\\x", "sub\\x"},
    };
    for (const auto& c : cases) EXPECT_EQ(Maintenance::NameToArchive(c.name), c.stored) << c.name.toStdString();
    // Back: a table byte reads as its character, any other as Windows-1252.
    EXPECT_EQ(Maintenance::NameFromArchive("\x82t\x94"), QString("étö"));
    EXPECT_EQ(Maintenance::NameFromArchive("\xE9"), QString("é"));
    EXPECT_EQ(Maintenance::NameFromArchive("\xF1"), QString("±"));
}

TEST_F(ZipWriterTest, DosFieldsKeepTheirLowBits) {
    EXPECT_EQ(Maintenance::DosDate(QDate(2019, 10, 3)), 0x4F43);
    EXPECT_EQ(Maintenance::DosTime(QTime(14, 25, 31)), 0x732F);  // seconds halved, no rounding
    EXPECT_EQ(Maintenance::DosDate(QDate(1979, 12, 31)), quint16(0x7F << 9 | 12 << 5 | 31));
    EXPECT_EQ(Maintenance::FromDos(0x4F43, 0x732F), QDateTime(QDate(2019, 10, 3), QTime(14, 25, 30)));
    EXPECT_FALSE(Maintenance::FromDos(0, 0).isValid());
}

TEST_F(ZipWriterTest, StoredNameByPathMode) {
    const struct {
        QString path;
        int mode;
        QString current;
        QString name;
    } cases[] = {
        {"/data/Printer/bl.dat", 2, "/data", "Printer\\bl.dat"},
        {"/DATA/Printer/bl.dat", 2, "/data/", "Printer\\bl.dat"},  // folders compared without case
        {"/database/x.txt", 2, "/data", "\\database\\x.txt"},      // a sibling that begins alike keeps its path
        {"/x/y.txt", 2, "/", "x\\y.txt"},
        {"/dir/f.txt", 1, "/", "dir\\f.txt"},
        {"/dir/f.txt", 0, "/", "f.txt"},
        {"/dir/f.txt", 7, "/", "f.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClsZip::StoredName(c.path, c.mode, c.current), c.name) << c.path.toStdString() << " mode " << c.mode;
}

TEST_F(ZipWriterTest, LikeMatchesTheListingPatterns) {
    const struct {
        QString text, pattern;
        bool match;
    } cases[] = {
        {"a.txt", "*.*", true},  {"README", "*.*", false}, {"x.", "*.", true},       {"x", "*.", false},
        {"x.dat", "*.DAT", false}, {"f1.log", "f#.*", true}, {"fa.log", "f#.*", false}, {"b.dat", "[abc].dat", true},
        {"d.dat", "[a-c].dat", false}, {"d.dat", "[!a-c].dat", true}, {"ab.c", "a?.c", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ClsZip::Like(c.text, c.pattern), c.match) << c.text.toStdString() << " ~ " << c.pattern.toStdString();
}

// Patterns, recursion (a folder's files before its subfolders'), empty files,
// removal and numbering, an existing archive left alone.
TEST_F(ZipWriterTest, FileAddCollectsAndFileDelRenumbers) {
    QDir().mkpath(dir + "t/sub/deeper");
    zipt::writeFile(dir + "t/b.dat", "b");
    zipt::writeFile(dir + "t/a.dat", "a");
    zipt::writeFile(dir + "t/noext", "n");
    zipt::writeFile(dir + "t/empty.dat", "");
    zipt::writeFile(dir + "t/sub/c.dat", "c");
    zipt::writeFile(dir + "t/sub/deeper/d.DAT", "d");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir + "t");
    ClsZip zip;
    EXPECT_EQ(zip.FileAdd(dir + "t/*.dat", 2, true), 4);
    QDir::setCurrent(cwd);
    QStringList names;
    for (int i = 1; i <= zip.FileCount(); ++i) names << zip.FileName(i);
    EXPECT_EQ(names, QStringList({"a.dat", "b.dat", "empty.dat", "sub\\c.dat"}));
    EXPECT_EQ(zip.SizeUncompressed(3), 0);
    EXPECT_EQ(zip.SizeCompressed(3), 0);
    EXPECT_EQ(zip.FileName(5), "");
    EXPECT_EQ(zip.SizeCompressed(5), 0);
    EXPECT_THROW(zip.FileName(0), KorvaneFunctions::KvError);
    EXPECT_FALSE(zip.FileDel(5));
    EXPECT_TRUE(zip.FileDel(2));
    EXPECT_EQ(zip.FileName(2), "empty.dat");
    EXPECT_EQ(zip.FileAdd(dir + "t/nothing.txt", 0, false), 0);
    EXPECT_EQ(zip.FileAdd(dir + "t/noext", 0, false), 1);

    zipt::writeFile(dir + "keep.zip", "old");
    EXPECT_FALSE(zip.WriteZip(dir + "keep.zip", false));
    EXPECT_EQ(zipt::readAll(dir + "keep.zip"), "old");
    EXPECT_TRUE(zip.WriteZip(dir + "keep.zip", true));
    EXPECT_TRUE(zipt::readAll(dir + "keep.zip").startsWith("PK\x03\x04"));
}

// unzip and python3's zipfile accept what the writer makes, contents and names included.
TEST_F(ZipWriterTest, UnzipAndPythonReadTheArchive) {
    QDir().mkpath(dir + "t/Printer/sous");
    QByteArray big;
    for (int i = 0; i < 200000; ++i) big += QByteArray::number(i) + ";";
    zipt::writeFile(dir + "t/Printer/bl.dat", "[Page]\r\nHauteur=297\r\n");
    zipt::writeFile(dir + "t/Printer/sous/étiquette.dat", big);
    zipt::writeFile(dir + "t/Printer/vide.txt", "");
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(dir + "t");
    ClsZip zip;
    ASSERT_EQ(zip.FileAdd(dir + "t/Printer/*.*", 2, true), 3);
    QDir::setCurrent(cwd);
    ASSERT_TRUE(zip.WriteZip(dir + "p.zip", false));

    const zipt::Run t = zipt::run("unzip", {"-t", dir + "p.zip"});
    EXPECT_TRUE(t.out.contains("No errors detected in compressed data")) << t.out.toStdString();

    // A flat archive passes unzip -t without a single warning.
    ClsZip flat;
    flat.FileAdd(dir + "t/Printer/*.*", 0, false);
    ASSERT_TRUE(flat.WriteZip(dir + "flat.zip", false));
    const zipt::Run f = zipt::run("unzip", {"-t", dir + "flat.zip"});
    EXPECT_EQ(f.exitCode, 0) << f.out.toStdString();

    static const char* kCheck = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
for i in z.infolist():
    print(i.filename, i.file_size, i.compress_type, len(z.read(i)), i.date_time)
)";
    const zipt::Run py = zipt::python(kCheck, {dir + "p.zip"});
    ASSERT_EQ(py.exitCode, 0) << py.out.toStdString();
    const QFileInfo bl(dir + "t/Printer/bl.dat");
    const QDateTime m = bl.lastModified();
    const QString when = QString("(%1, %2, %3, %4, %5, %6)")
                             .arg(m.date().year()).arg(m.date().month()).arg(m.date().day())
                             .arg(m.time().hour()).arg(m.time().minute()).arg(m.time().second() / 2 * 2);
    EXPECT_TRUE(py.out.contains("Printer\\bl.dat 21 8 21 " + when)) << py.out.toStdString();
    // é is code page 437's 0x82: python reads the name as it was written.
    EXPECT_TRUE(py.out.contains(QString("Printer\\sous\\étiquette.dat %1 8 %1").arg(big.size()))) << py.out.toStdString();
    EXPECT_TRUE(py.out.contains("Printer\\vide.txt 0 0 0")) << py.out.toStdString();
}

}  // namespace
