// The restore of the site's database on each engine, from an archive made as
// the backup makes it: the copy takes the site's place whole, or the site
// stays as it was; never while another workstation is connected to it; never
// from another engine's archive, nor from a server's copied files.
#include "BackupArchive.h"
#include "DbFixture.h"
#include "LegacySchema.h"
#include "RowsOf.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/IniFile.h"
#include "data/Connection.h"
#include "data/DataHooks.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Upgrade.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/ClsZip.h"
#include "maintenance/DatabaseRestore.h"
#include "maintenance/Restore.h"
#include "stock/StockSubsystem.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <stdexcept>

namespace {

class DatabaseRestoreTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("parametre", {{"idparam", 9001}, {"nomparam", "Restauration"}, {"valeurparam", "sauvegardé"}});
        insertRow("parametre", {{"idparam", 9002}, {"nomparam", "Autre poste"}, {"valeurparam", "vide"}});
        for (int i = 0; i < 20; ++i) insertRow("mp", {{"idmp", 100 + i}, {"nommp", QString("Sauvegardée %1").arg(i)}});
        archive = env.root() + "database.zip";
        const qvws::ArchiveMade made = qvws::MakeDatabaseArchive(archive);
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        saved = state();
        // The site since the backup.
        KorvaneData::Execute("UPDATE parametre SET valeurparam = 'après' WHERE idparam = 9001");
        for (int i = 0; i < 5; ++i) insertRow("mp", {{"idmp", 200 + i}, {"nommp", QString("Depuis %1").arg(i)}});
        current = state();
        ASSERT_NE(saved, current);
    }
    void TearDown() override {
        Maintenance::BeforeRestoreStep({});
        DbTest::TearDown();
    }

    static QStringList state() {
        return qvtest::RowsOf("SELECT nomparam, valeurparam FROM parametre WHERE idparam > 9000 ORDER BY idparam") +
               qvtest::RowsOf("SELECT COUNT(*) FROM mp");
    }
    bool restore(QString* why = nullptr) { return Maintenance::RestoreDatabase(archive, QFileInfo(databaseName).path(), why); }

    // What a restore may leave behind: databases beside the site's, work folders.
    QStringList leftovers() {
        QStringList out;
        if (kind() == qvtest::DbKind::MariaDB)
            out = qvtest::RowsOf("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME LIKE ?", {databaseName + "\\_%"});
        else if (kind() == qvtest::DbKind::PostgreSQL)
            out = qvtest::RowsOf("SELECT datname FROM pg_database WHERE datname LIKE ?", {databaseName + "\\_%"});
        QStringList folders{KorvaneFunctions::DataPath};
        if (kind() == qvtest::DbKind::SQLite) folders << QFileInfo(databaseName).path() + "/";
        for (const QString& folder : folders)
            for (const QString& f : QDir(folder).entryList({".restauration-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                out << folder + f;
        out.removeDuplicates();
        return out;
    }

    // The archive rebuilt with one change made to its files.
    void rework(const std::function<void(const QString& folder)>& change) {
        const QString folder = env.root() + "reworked/";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        Maintenance::ClsUnzip unzip;
        ASSERT_TRUE(unzip.ZipOpen(archive));
        ASSERT_TRUE(unzip.ExtractAllFiles(folder, false, true));
        unzip.ZipClose();
        change(folder);
        Maintenance::ClsZip zip;
        zip.FileAdd(folder + "*.*", 0, false);
        QFile::remove(archive);
        ASSERT_TRUE(zip.WriteZip(archive, true));
    }

    QString archive;
    QStringList saved, current;
};

TEST_P(DatabaseRestoreTest, TheCopyTakesTheSitesPlace) {
    QString why;
    ASSERT_TRUE(restore(&why)) << why.toStdString();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    EXPECT_EQ(state(), saved);
    EXPECT_EQ(leftovers(), QStringList());
    // The planner knows the restored tables from the start.
    if (kind() == qvtest::DbKind::PostgreSQL) {
        EXPECT_EQ(qvtest::RowsOf("SELECT relname FROM pg_stat_user_tables WHERE relname = 'parametre' AND last_analyze IS NULL"), QStringList());
    }
    // The restored site takes writes as any.
    KorvaneData::Execute("UPDATE parametre SET valeurparam = 'repris' WHERE idparam = 9001");
    EXPECT_EQ(qvtest::RowsOf("SELECT valeurparam FROM parametre WHERE idparam = 9001"), QStringList{"repris"});
}

// Another workstation connected (on SQLite, another process with the file
// open, which writes): refused, naming it, and nothing of the site or of
// what the other wrote is lost. Once it has left, the restore goes through.
TEST_P(DatabaseRestoreTest, RefusedWhileAnotherWorkstationIsConnected) {
    QProcess other;
    QSqlDatabase second;
    QString expectedName;
    if (kind() == qvtest::DbKind::SQLite) {
        static const char* script = R"(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
c.execute("UPDATE parametre SET valeurparam = 'autre poste' WHERE idparam = 9002")
c.commit()
print("open", flush=True)
sys.stdin.read()
)";
        other.start("/usr/bin/python3", {"-c", script, databaseName});
        ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
        expectedName = "python3";
    } else {
        second = secondConnection();
        QSqlQuery q(second);
        ASSERT_TRUE(q.exec("UPDATE parametre SET valeurparam = 'autre poste' WHERE idparam = 9002"));
        expectedName = "127.0.0.1";
    }
    const QStringList before = state();
    ASSERT_TRUE(before.contains("Autre poste|autre poste"));
    QString why;
    EXPECT_FALSE(restore(&why));
    EXPECT_TRUE(why.startsWith("La base de données ne peut pas être restaurée tant que d'autres postes y sont connectés : ")) << why.toStdString();
    EXPECT_TRUE(why.contains(expectedName)) << why.toStdString();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(leftovers(), QStringList());

    if (kind() == qvtest::DbKind::SQLite) {
        other.closeWriteChannel();
        ASSERT_TRUE(other.waitForFinished(30000));
    } else {
        second.close();
    }
    ASSERT_TRUE(restore(&why)) << why.toStdString();
    EXPECT_EQ(state(), saved);
}

// The user sees each step go by with what is done of it, and Escape during
// the load (SQLite: the check) stops the restore with the site as it was.
TEST_P(DatabaseRestoreTest, ShowsItsStepsAndStopsWhenAsked) {
    const QString stopAt = kind() == qvtest::DbKind::SQLite ? "Vérification de la copie restaurée" : "Chargement de la sauvegarde dans une nouvelle base";
    QStringList steps;
    qint64 extracted = 0, extractedOf = 0;
    const auto watch = [&](bool stop) {
        return [&, stop](const QString& step, qint64 done, qint64 total) {
            if (!steps.contains(step)) steps << step;
            if (step == "Extraction de la sauvegarde") {
                extracted = done;
                extractedOf = total;
            }
            return !(stop && step == stopAt);
        };
    };
    QString why;
    EXPECT_FALSE(Maintenance::RestoreDatabase(archive, QFileInfo(databaseName).path(), &why, watch(true)));
    EXPECT_EQ(why, "La restauration a été interrompue ; la base de données est restée telle qu'elle était.");
    EXPECT_TRUE(steps.contains(stopAt)) << steps.join(", ").toStdString();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    EXPECT_EQ(state(), current);
    EXPECT_EQ(leftovers(), QStringList());

    steps.clear();
    ASSERT_TRUE(Maintenance::RestoreDatabase(archive, QFileInfo(databaseName).path(), &why, watch(false))) << why.toStdString();
    const QStringList expected = kind() == qvtest::DbKind::SQLite
                                     ? QStringList{"Extraction de la sauvegarde", "Vérification de la copie restaurée", "Mise en place de la base restaurée"}
                                     : QStringList{"Extraction de la sauvegarde", stopAt, "Vérification de la copie restaurée", "Mise en place de la base restaurée"};
    EXPECT_EQ(steps, expected);
    EXPECT_GT(extractedOf, 0);
    EXPECT_LE(extracted, extractedOf);
    EXPECT_EQ(state(), saved);
}

// Stopped before each of its steps (an exception, as a failure there would
// raise): the site is the one it was, or, once the swap is done, the whole
// copy; a later restore finds nothing in its way. (An SQLite file's swap
// killed at each of its steps: EmbeddedRestoreCrashTest.)
class DatabaseRestoreCutTest : public DatabaseRestoreTest {};

TEST_P(DatabaseRestoreCutTest, CutAtAnyStepLeavesOneWholeSite) {
    int before = 0, after = 0;
    for (int stop = 1;; ++stop) {
        SCOPED_TRACE(stop);
        ASSERT_LT(stop, 20) << "the restore never ends";
        KorvaneData::Execute("UPDATE parametre SET valeurparam = 'après' WHERE idparam = 9001");
        int calls = 0;
        Maintenance::BeforeRestoreStep([&] {
            if (++calls == stop) throw std::runtime_error("coupure");
        });
        bool cut = false;
        try {
            restore();
        } catch (const std::runtime_error&) {
            cut = true;
        }
        Maintenance::BeforeRestoreStep({});
        ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
        const QStringList now = state();
        if (!cut) {
            EXPECT_EQ(now, saved);
            break;
        }
        if (now.contains("Restauration|après")) {
            ++before;
            EXPECT_EQ(now, current);
        } else {
            ++after;
            EXPECT_EQ(now, saved) << "neither the site as it was nor the copy";
        }
    }
    EXPECT_GT(before, 2);
    QString why;
    ASSERT_TRUE(restore(&why)) << why.toStdString();
    EXPECT_EQ(state(), saved);
    EXPECT_EQ(leftovers(), QStringList());
}

// Archives that cannot be this site's: refused with why, the site untouched.
TEST_P(DatabaseRestoreTest, RefusesWhatIsNotThisSitesCopy) {
    const QString mine = kind() == qvtest::DbKind::MariaDB ? "mariadb" : kind() == qvtest::DbKind::PostgreSQL ? "postgresql" : "sqlite";
    const QString another = mine == "mariadb" ? "postgresql" : "mariadb";
    const QString dataEntry = another == "mariadb" ? "database.sql=-- dump" : "database.pgdump=PGDMP";
    const struct {
        const char* what;
        QStringList entries;  // an archive of these, or the real one reworked
        std::function<void(const QString&)> change;
        QString refusal;
    } cases[] = {
        {"another engine's dump", {"backup.ini=[Backup]\r\nEngine=" + another + "\r\nSchema=290\r\n", dataEntry}, {},
         "Cette sauvegarde est celle d'une base "},
        {"a server's copied files, undescribed", {"ibdata1=pages", "mp.ibd=pages", "mp.frm=table"}, {},
         "Cette sauvegarde ne contient pas de copie restaurable de la base de données"},
        {"a newer program's copy", {}, [](const QString& f) { KorvaneFunctions::IniFile::write(f + "backup.ini", "Backup", "Schema", "999"); },
         "Cette sauvegarde a été faite par une version plus récente du logiciel"},
        {"a copy short of rows", {}, [](const QString& f) { KorvaneFunctions::IniFile::write(f + "backup.ini", "Rows", "mp", "999999"); },
         "La copie restaurée a "},
    };
    const QString real = archive;
    const QByteArray realBytes = zipt::readAll(real);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zipt::writeFile(real, realBytes);
        if (c.change) {
            rework(c.change);
        } else {
            archive = env.root() + "other.zip";
            const zipt::Run made = zipt::makeArchive(archive, c.entries);
            ASSERT_EQ(made.exitCode, 0) << made.out.toStdString();
        }
        QString why;
        EXPECT_FALSE(restore(&why));
        EXPECT_TRUE(why.startsWith(c.refusal)) << why.toStdString();
        EXPECT_TRUE(why.contains("La base de données est restée telle qu'elle était") || why.contains("la base de données est restée telle qu'elle était") ||
                    why.startsWith("Cette sauvegarde ne contient pas"))
            << why.toStdString();
        ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
        EXPECT_EQ(state(), current);
        EXPECT_EQ(leftovers(), QStringList());
        archive = real;
    }
}

// An archive of an older site (only MariaDB sites have an upgrade chain): the
// copy is brought to the program's schema before it takes the site's place,
// so an upgrade that fails leaves the site as it was.
class OlderArchiveRestoreTest : public DatabaseRestoreTest {
protected:
    struct BreakStep final : KorvaneData::upgrade::ActionProbe {
        int version = 0;
        KorvaneData::upgrade::ActionProbe* previous = KorvaneData::upgrade::SetActionProbe(this);
        ~BreakStep() override { KorvaneData::upgrade::SetActionProbe(previous); }
        void ActionRan(int v, int) override {
            if (v == version) throw KorvaneFunctions::KvError(KorvaneFunctions::Err::Internal, QStringLiteral("panne simulée"));
        }
    };
    // The stock conversion of the chain is the stock subsystem's own.
    Stock::StockSubsystem stock;
    qvtest::ScopedService<KorvaneData::StockServices> stockInstalled{KorvaneData::services::stock, &stock};
};

TEST_P(OlderArchiveRestoreTest, IsUpgradedBeforeItTakesTheSitesPlace) {
    // The site's archive when it was at version 250.
    ASSERT_TRUE(qvtest::MakeLegacyDatabase());
    KorvaneData::Execute("INSERT INTO parametre (idparam, nomparam, descparam, typeparam, valeurparam) VALUES (9001, 'Restauration', '', '3', 'ancienne')");
    const QString older = env.root() + "older.zip";
    const qvws::ArchiveMade made = qvws::MakeDatabaseArchive(older);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The chain's goods list, empty.
    qvtest::TempEnv::writeFile(env.home() + "polvandre.sql", QByteArray());
    // The site at the program's version again.
    QString why;
    ASSERT_TRUE(restore(&why)) << why.toStdString();
    ASSERT_EQ(state(), saved);

    {
        BreakStep broken;
        broken.version = 262;
        EXPECT_FALSE(Maintenance::RestoreDatabase(older, QString(), &why));
    }
    EXPECT_TRUE(why.startsWith("Cette sauvegarde a été faite par une version plus ancienne du logiciel (schéma 250) et n'a pas pu être mise à jour : "))
        << why.toStdString();
    EXPECT_TRUE(why.endsWith("la base de données est restée telle qu'elle était.")) << why.toStdString();
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen());
    EXPECT_EQ(KorvaneData::DBDatabase, databaseName);
    EXPECT_EQ(state(), saved);
    EXPECT_EQ(KorvaneData::GetBaseOption("Version", ""), "290");
    EXPECT_EQ(leftovers(), QStringList());

    ASSERT_TRUE(Maintenance::RestoreDatabase(older, QString(), &why)) << why.toStdString();
    EXPECT_EQ(KorvaneData::GetBaseOption("Version", ""), "290");
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE idparam = 9001", QString()), "ancienne");
    EXPECT_EQ(leftovers(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Db, OlderArchiveRestoreTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

QV_DB_TEST_SUITE(DatabaseRestoreTest);
QV_SERVER_TEST_SUITE(DatabaseRestoreCutTest);

}  // namespace
