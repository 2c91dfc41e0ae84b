// The restore's extraction on real folders and real archives: hostile
// archives and links already in the destination. Either every file of the
// archive takes its place, or every file stays as it was; nothing is written
// or made outside the destination.
#include "TempEnv.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/KvError.h"
#include "data/Connection.h"
#include "data/schema/FreshSchema.h"
#include "maintenance/ClsZip.h"
#include "maintenance/Restore.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using zipt::shown;
using zipt::tree;

struct Case {
    const char* what;
    const char* kind;
    std::function<void(const QString& dest, const QString& outside)> prepare;
    QStringList entries;
    bool restored;
    // What the destination holds afterwards, besides what prepare left that
    // the restore does not replace.
    QMap<QString, QString> changed;
};

// A link planted in the destination, pointing outside.
std::function<void(const QString&, const QString&)> link(const QString& name, const QString& target) {
    return [=](const QString& dest, const QString& outside) { ASSERT_TRUE(QFile::link(outside + target, dest + name)); };
}

TEST(RestoreTest, ReplacesEverythingOrNothingAndNeverGoesThroughALink) {
    const Case cases[] = {
        {"a plain archive", "Param", {}, {"Settings/toolbar.dat=nouveau", "Korvane/options.dat=options"}, true,
         {{"Settings/toolbar.dat", "nouveau"}, {"Korvane", "/"}, {"Korvane/options.dat", "options"}}},
        {"print models", "Impr.", {}, {"Printer/neuf.dat=neuf"}, true, {{"Printer", "/"}, {"Printer/neuf.dat", "neuf"}}},
        {"a link to a file outside", "Param", link("Settings/fichierlien.txt", "cible.txt"),
         {"Settings/fichierlien.txt=restauré", "Settings/toolbar.dat=nouveau"}, true,
         {{"Settings/fichierlien.txt", "restauré"}, {"Settings/toolbar.dat", "nouveau"}}},
        {"a link to a folder outside", "Impr.", link("Printer", ""),
         {"Printer/bl.dat=modèle", "Printer/sous/eti.dat=étiquette"}, false, {}},
        {"a file, then a folder of the same name", "Param", {}, {"Settings/toolbar.dat=nouveau", "Settings/lk=fichier", "Settings/lk/x=dedans"},
         false, {}},
        {"a folder, then a file of the same name", "Param", {}, {"Settings/toolbar.dat=nouveau", "Settings/lk/x=dedans", "Settings/lk=fichier"},
         false, {}},
        {"a link entry", "Param", {}, {"Settings/toolbar.dat=nouveau", "Settings/raccourci@link=../../outside/cible.txt"}, false, {}},
        {"a place taken by a folder", "Impr.",
         [](const QString& dest, const QString&) { ASSERT_TRUE(QDir().mkpath(dest + "Printer/bl.dat")); },
         {"Printer/neuf.dat=neuf", "Printer/bl.dat=modèle"}, false, {}},
        // A settings or print-model restore writes the files of its own folders only.
        {"settings with the live database", "Param", {}, {"Settings/toolbar.dat=nouveau", "quiverton.db=remplacée"}, false, {}},
        {"settings with a print model", "Param", {}, {"Settings/toolbar.dat=nouveau", "Printer/bl.dat=modèle"}, false, {}},
        {"settings with the post-code base", "Param", {}, {"Settings/toolbar.dat=nouveau", "korvane/CPFR.DAT=codes"}, false, {}},
        {"print models with a setting", "Impr.", {}, {"Printer/bl.dat=modèle", "Settings/toolbar.dat=nouveau"}, false, {}},
        {"settings with a log", "Param", {}, {"Settings/toolbar.dat=nouveau", "Ceres.log=journal"}, false, {}},
    };
    qvtest::TempEnv env;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = env.root() + QString("case%1/").arg(++n);
        const QString dest = root + "dest/", outside = root + "outside/";
        qvtest::TempEnv::writeFile(dest + "Settings/toolbar.dat", "ancien");
        qvtest::TempEnv::writeFile(outside + "cible.txt", "dehors");
        if (c.prepare) c.prepare(dest, outside);
        const QMap<QString, QString> destBefore = tree(dest), outsideBefore = tree(outside);
        const zipt::Run made = zipt::makeArchive(root + "restore.zip", c.entries);
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();

        KorvaneFunctions::DataPath = dest;
        bool restored = false;
        EXPECT_NO_THROW(restored = Maintenance::ExtractRestore(c.kind, root + "restore.zip", dest));
        EXPECT_EQ(restored, c.restored);
        EXPECT_EQ(shown(tree(outside)), shown(outsideBefore));
        QMap<QString, QString> expected = destBefore;
        if (c.restored) expected.insert(c.changed);
        EXPECT_EQ(shown(tree(dest)), shown(expected));
    }
}

// A fresh embedded database at path, with one marked setting.
void freshDatabase(const QString& path, const QString& mark) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restore-fresh");
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        KorvaneData::DialectFor(KorvaneData::DbKind::SQLite).prepareConnection(db);
        KorvaneData::CreateFreshSchema(KorvaneData::DialectFor(KorvaneData::DbKind::SQLite), db);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("INSERT INTO parametre (idparam, nomparam, valeurparam) VALUES (9001, 'Restauration', '" + mark + "')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("restore-fresh");
}

QString markIn(const QString& path) {
    QString mark;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restore-read");
        db.setDatabaseName(path);
        if (db.open()) KorvaneData::DialectFor(KorvaneData::DbKind::SQLite).prepareConnection(db);
        QSqlQuery q(db);
        if (q.exec("SELECT valeurparam FROM parametre WHERE idparam = 9001") && q.next()) mark = q.value(0).toString();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase("restore-read");
    return mark;
}

// The embedded database's files are the restore's, every other file of the folder as it was.
QMap<QString, QString> besideTheDatabase(QMap<QString, QString> files) {
    for (const char* f : {"test.db", "test.db-wal", "test.db-shm"}) files.remove(f);
    return files;
}

// A database archive made by an earlier run of the program holds that run's
// lock and logs (an archive made before they were left out). Restored into
// the data folder, it replaces the database and nothing of the running
// program: its lock still refuses a second instance, and the log lines
// written since the backup stay.
TEST(RestoreTest, KeepsTheRunningProgramsLockAndLogs) {
    qvtest::TempEnv env;
    const QString data = KorvaneFunctions::DataPath;
    // No connection: the archive's database goes into the folder given.
    const QString type = std::exchange(KorvaneData::DBType, QString());
    const auto back = qScopeGuard([type] { KorvaneData::DBType = type; });
    // The lock of a run that has ended: its process is gone.
    QProcess ended;
    ended.start("true", {});
    ASSERT_TRUE(ended.waitForStarted(10000));
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(10000));
    const QString deadLock = QString("%1\nquiverton\n%2\n").arg(pid).arg(QSysInfo::machineHostName());

    QLockFile running(KorvaneFunctions::InstanceLockPath());
    ASSERT_TRUE(running.tryLock(0));
    const QByteArray lockBefore = zipt::readAll(KorvaneFunctions::InstanceLockPath());
    qvtest::TempEnv::writeFile(data + "quiverton.log", "[14/12/26 08:00] avant\r\n[14/12/26 09:00] depuis la sauvegarde\r\n");
    qvtest::TempEnv::writeFile(data + "Ceres.log", "envoi de ce matin");
    freshDatabase(data + "test.db", "actuelle");
    const QMap<QString, QString> before = tree(data);

    const QString made = env.root() + "made/";
    QDir().mkpath(made);
    freshDatabase(made + "test.db", "sauvegardée");
    qvtest::TempEnv::writeFile(made + "quiverton.lock", deadLock.toUtf8());
    qvtest::TempEnv::writeFile(made + "quiverton.log", "[14/12/26 08:00] avant");
    qvtest::TempEnv::writeFile(made + "Ceres.log", "ancien");
    const QString archive = env.root() + "Base.zip";
    Maintenance::ClsZip zip;
    zip.FileAdd(made + "*.*", 0, false);
    ASSERT_TRUE(zip.WriteZip(archive, true));
    QString why;
    EXPECT_TRUE(Maintenance::ExtractRestore("Base", archive, data, &why)) << why.toStdString();
    EXPECT_EQ(markIn(data + "test.db"), "sauvegardée");
    EXPECT_EQ(shown(besideTheDatabase(tree(data))), shown(besideTheDatabase(before)));
    EXPECT_EQ(zipt::readAll(KorvaneFunctions::InstanceLockPath()), lockBefore);
    QLockFile second(KorvaneFunctions::InstanceLockPath());
    EXPECT_FALSE(second.tryLock(0)) << "a second instance would start";
}

// The database file is a link: the restored file takes the link's place,
// and what it pointed at stays as it was.
TEST(RestoreTest, ADatabaseLinkIsReplacedNeverWrittenThrough) {
    qvtest::TempEnv env;
    // No connection: the archive's database goes into the folder given.
    const QString type = std::exchange(KorvaneData::DBType, QString());
    const auto back = qScopeGuard([type] { KorvaneData::DBType = type; });
    const QString data = env.root() + "dest/", outside = env.root() + "outside/";
    QDir().mkpath(data);
    QDir().mkpath(outside);
    freshDatabase(outside + "cible.db", "dehors");
    const QByteArray outsideBefore = zipt::readAll(outside + "cible.db");
    ASSERT_TRUE(QFile::link(outside + "cible.db", data + "test.db"));
    const QString made = env.root() + "made/";
    QDir().mkpath(made);
    freshDatabase(made + "test.db", "sauvegardée");
    const QString archive = env.root() + "Base.zip";
    Maintenance::ClsZip zip;
    zip.FileAdd(made + "test.db", 0, false);
    ASSERT_TRUE(zip.WriteZip(archive, true));
    KorvaneFunctions::DataPath = data;
    QString why;
    EXPECT_TRUE(Maintenance::ExtractRestore("Base", archive, data, &why)) << why.toStdString();
    EXPECT_FALSE(QFileInfo(data + "test.db").isSymLink());
    EXPECT_EQ(markIn(data + "test.db"), "sauvegardée");
    EXPECT_EQ(zipt::readAll(outside + "cible.db"), outsideBefore);
}

// How far an archive may expand: within the free space of its disk, and
// beyond a few megabytes not absurdly (a zip bomb).
TEST(RestoreTest, SizeLimits) {
    using Maintenance::RestoreSizeRefusal;
    const qint64 mb = 1024 * 1024;
    const struct {
        qint64 archive, expanded, free;
        const char* refusal;
    } cases[] = {
        {10 * mb, 40 * mb, 1000 * mb, ""},
        {10 * mb, 40 * mb, -1, ""},  // free space unknown
        {10 * mb, 40 * mb, 39 * mb, "La sauvegarde occupe 40 Mo une fois décompressée, le disque n'a que 39 Mo de libres"},
        {100 * 1024, 60 * mb, 1000 * mb, ""},  // small enough whatever the ratio
        {mb, 150 * mb, 1000 * mb, ""},
        {mb, 1024 * mb, 100000 * mb, "La sauvegarde est anormale : 1024 Mo une fois décompressée pour une archive de 1024 Ko"},
        {0, 65 * mb, 1000 * mb, "La sauvegarde est anormale : 65 Mo une fois décompressée pour une archive de 0 Ko"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RestoreSizeRefusal(c.archive, c.expanded, c.free), QString::fromUtf8(c.refusal)) << c.archive << " " << c.expanded;
}

// A 1 MB archive of 1 GiB, and one whose directory claims a gigabyte for a
// few bytes: refused with the reason, before anything is inflated or written.
TEST(RestoreTest, BombsAreRefusedBeforeAnythingIsWritten) {
    static const char* bomb = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("Settings/toolbar.dat", "w") as f:
        block = bytes(1 << 20)
        for _ in range(1024): f.write(block)
)";
    // The sizes in both headers say 1 GiB; the content is 5 bytes.
    static const char* liar = R"(
import sys, struct, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Settings/toolbar.dat", "petit")
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<I", data, 22, 1 << 30)
central = data.rfind(b"PK\x01\x02")
struct.pack_into("<I", data, central + 24, 1 << 30)
open(sys.argv[1], "wb").write(bytes(data))
)";
    qvtest::TempEnv env;
    for (const char* script : {bomb, liar}) {
        const QString dest = env.root() + "dest/";
        qvtest::TempEnv::writeFile(dest + "Settings/toolbar.dat", "ancien");
        const QString archive = env.root() + "restore.zip";
        const zipt::Run made = zipt::python(script, {archive});
        ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
        ASSERT_LT(QFileInfo(archive).size(), 2 * 1024 * 1024);
        KorvaneFunctions::DataPath = dest;
        QString why;
        EXPECT_FALSE(Maintenance::ExtractRestore("Param", archive, dest, &why));
        EXPECT_TRUE(why.startsWith("La sauvegarde est anormale : 1024 Mo")) << why.toStdString();
        EXPECT_EQ(shown(tree(dest)), shown({{"Settings", "/"}, {"Settings/toolbar.dat", "ancien"}}));
    }
}

}  // namespace
