// Check, repair and optimisation of the tables, the compaction of the local
// file, one typed statement, orphan order lines and the key counters, on every
// engine through the real commands.
#include "DbFixture.h"
#include "data/Connection.h"
#include "data/Identifiers.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "base/AppState.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "base/ErrorHandler.h"
#include "shell/StatusBar.h"
#include "shell/Startup.h"
#include "shelldb/DbMaintenance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace KorvaneData;
using namespace KorvaneFunctions;
using KorvaneFunctions::MsgIcon;

namespace {

class DbMaintenanceTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneMain::AppInit();  // AppTables
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN", "PGB"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        savedSeparator = KorvaneFunctions::DecimalSeparator;
        KorvaneMain::CommandRegistry::clear();
        KorvaneMain::InstallCommands();
        ShellDb::InstallMaintenanceCommands();
    }
    void TearDown() override {
        KorvaneMain::MainStatusBar() = savedBar;
        KorvaneFunctions::DecimalSeparator = savedSeparator;
        KorvaneMain::CommandRegistry::clear();
        DbTest::TearDown();
    }

    QString status() const { return bar->panelText("MAIN"); }
    int statusIcon() const { return bar->panelIcon("ICON"); }
    QString log() const { return QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath())); }
    int count(const QString& sql) { return GetCount(sql); }

    // The MariaDB server's own file of a table, when the test can reach it.
    QString serverFile(const QString& table, const QString& extension) {
        const QString dir = GetStringValue("SELECT @@datadir", QString());
        return QDir(dir).filePath(databaseName + "/" + table + extension);
    }

    QWidget surface;
    QPointer<KorvaneMain::StatusPanels> bar, savedBar;
    QString savedSeparator;
};

// ---------------------------------------------------------------- check and repair

// A sound database: nothing shown but the status text, nothing logged; an
// engine without the statement only says so.
TEST_P(DbMaintenanceTest, CheckAndRepairOfASoundDatabase) {
    const struct {
        const char* command;
        QString mariadb, sqlite, postgresql;
    } cases[] = {
        {"verifier", "Analyse terminée, aucun problème trouvé", "Analyse terminée, aucun problème trouvé",
         "Format de base de données non pris en charge !"},
        {"Analyser la base", "Analyse terminée, aucun problème trouvé", "Analyse terminée, aucun problème trouvé",
         "Format de base de données non pris en charge !"},
        {"reparer", "Réparation terminée, aucun problème trouvé", "Format de base de données non pris en charge !",
         "Format de base de données non pris en charge !"},
    };
    for (const auto& c : cases) {
        bar->setPanelText("MAIN", QString());
        KorvaneMain::Exec(QString::fromUtf8(c.command));
        const QString expected = kind() == qvtest::DbKind::MariaDB ? c.mariadb
                                 : kind() == qvtest::DbKind::SQLite ? c.sqlite
                                                                    : c.postgresql;
        EXPECT_EQ(status(), expected) << c.command;
        EXPECT_EQ(statusIcon(), expected.startsWith("Format") ? 7 : 9) << c.command;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_FALSE(log().contains("CHECK TABLE"));
}

// A damaged data file: the check finds two errors, then (the table now marked
// as crashed) a warning too; the repair rebuilds it with one warning; a new
// check finds nothing.
TEST_P(DbMaintenanceTest, CheckAndRepairOfADamagedTableOnMariaDB) {
    if (kind() != qvtest::DbKind::MariaDB) GTEST_SKIP() << "MyISAM data files are MariaDB's";
    Execute("ALTER TABLE tolerance ENGINE=MyISAM");
    for (int i = 1; i <= 3; ++i) insertRow("tolerance", {{"quantitesup", i * 1000}, {"variationinf", 1}, {"variationsup", 2}});
    Execute("FLUSH TABLES tolerance");
    QFile data(serverFile("tolerance", ".MYD"));
    if (!data.exists() || !data.open(QIODevice::ReadWrite))
        GTEST_SKIP() << "the test server's data folder is not reachable from here: " << data.fileName().toStdString();
    ASSERT_TRUE(data.resize(10));
    data.close();

    const QString prefix = "error - " + databaseName + ".tolerance : ";
    KorvaneMain::Exec("verifier base");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, MsgIcon::Critical);
    EXPECT_EQ(ui->boxes[0].title, KorvaneFunctions::AppTitle);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("2 erreurs ont été trouvées :\n\n" + prefix + "Size of datafile is:")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.endsWith("\n" + prefix + "Corrupt")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(status(), "Analyse terminée, 2 erreurs et 0 avertissement(s)");
    EXPECT_EQ(statusIcon(), 7);
    // The dated statement and its findings, in the application log.
    const QString text = log();
    EXPECT_TRUE(text.contains("CHECK TABLE bl, boni_client, boni_op, ") && text.contains(", tolerance, val;\n\n" + prefix + "Size of datafile is:"))
        << text.toStdString();

    KorvaneMain::Exec("verifier");
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_TRUE(ui->boxes[1].text.contains("\nwarning - " + databaseName + ".tolerance : Table is marked as crashed"));
    EXPECT_EQ(status(), "Analyse terminée, 2 erreurs et 1 avertissement(s)");

    KorvaneMain::Exec("reparer");
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[2].icon, MsgIcon::Exclamation);
    EXPECT_EQ(ui->boxes[2].text,
              "Un avertissement a été généré :\n\nwarning - " + databaseName + ".tolerance : Number of rows changed from 3 to 0");
    EXPECT_EQ(status(), "Réparation terminée, un avertissement");
    EXPECT_EQ(statusIcon(), 6);
    EXPECT_TRUE(log().contains("REPAIR TABLE bl, "));

    KorvaneMain::Exec("verifier");
    EXPECT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(status(), "Analyse terminée, aucun problème trouvé");
}

// MariaDB writes "Error" (capital E) for a table it cannot open: that is an
// error, not "no problem found".
TEST_P(DbMaintenanceTest, CheckCountsAMissingTableAsAnError) {
    if (kind() != qvtest::DbKind::MariaDB) GTEST_SKIP() << "MariaDB's CHECK TABLE";
    Execute("DROP TABLE val");
    ShellDb::VerifierBase();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Une erreur a été trouvée :\n\nError - " + databaseName + ".val : Table '" + databaseName +
                                     ".val' doesn't exist");
    EXPECT_EQ(status(), "Analyse terminée, une erreur et 0 avertissement(s)");
}

// SQLite: an index that no longer matches its table is found by the check.
TEST_P(DbMaintenanceTest, CheckFindsABrokenIndexOnSQLite) {
    if (kind() != qvtest::DbKind::SQLite) GTEST_SKIP() << "SQLite's integrity check";
    for (int i = 1; i <= 2; ++i) insertRow("tolerance", {{"quantitesup", i * 1000}});
    Disconnect();
    {
        QSqlDatabase db = secondConnection();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("PRAGMA writable_schema = ON"));
        // The index now claims another column than the one its entries hold.
        ASSERT_TRUE(q.exec("UPDATE sqlite_schema SET sql = replace(sql, '(quantitesup)', '(variationsup)') "
                           "WHERE type = 'index' AND tbl_name = 'tolerance'"));
        ASSERT_EQ(q.numRowsAffected(), 1);
        db.close();
    }
    Connect();
    ShellDb::VerifierBase();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ui->boxes[0].text.contains("\nerror - tolerance : ")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(status().startsWith("Analyse terminée, ") && status().endsWith(" et 0 avertissement(s)")) << status().toStdString();
    EXPECT_EQ(statusIcon(), 7);
    EXPECT_TRUE(log().contains("pragma_integrity_check"));
}

// ---------------------------------------------------------------- optimisation

// MariaDB optimises the tables (a MyISAM table with deleted rows gives its
// space back); PostgreSQL vacuums and analyses them.
TEST_P(DbMaintenanceTest, OptimisationOnTheServers) {
    if (kind() == qvtest::DbKind::SQLite) GTEST_SKIP() << "SQLite compacts its file (below)";
    if (kind() == qvtest::DbKind::MariaDB) {
        Execute("ALTER TABLE tolerance ENGINE=MyISAM");
        for (int i = 1; i <= 40; ++i) insertRow("tolerance", {{"quantitesup", i}});
        Execute("DELETE FROM tolerance WHERE quantitesup <= 30");
        auto dataFree = [] {
            return GetCount("SELECT DATA_FREE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'tolerance'");
        };
        ASSERT_GT(dataFree(), 0);
        KorvaneMain::Exec("optimiser base");
        EXPECT_EQ(dataFree(), 0);
    } else {
        auto reltuples = [] { return GetCount("SELECT CAST(reltuples AS integer) FROM pg_class WHERE relname = 'tolerance'"); };
        ASSERT_EQ(reltuples(), -1);  // never analysed
        KorvaneMain::Exec("optimiser base");
        EXPECT_GE(reltuples(), 0);
    }
    EXPECT_EQ(status(), "Compactage terminé !");
    EXPECT_EQ(statusIcon(), 9);
    EXPECT_EQ(count("SELECT COUNT(*) FROM parametre WHERE nomparam = 'Version'"), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The local file is compacted into a copy that replaces it in one rename: a
// watcher never finds the path missing, the file shrinks, the data stay.
TEST_P(DbMaintenanceTest, CompactionReplacesTheFileAtomically) {
    if (kind() != qvtest::DbKind::SQLite) GTEST_SKIP() << "the local database file";
    const QString filler(2000, QChar('x'));
    {
        KorvaneData::Transaction fill;  // one flush of the file, not one per row
        for (int i = 0; i < 600; ++i) insertRow("parametre", {{"nomparam", "Filler" + QString::number(i)}, {"valeurparam", filler}});
        fill.Commit();
    }
    Execute("DELETE FROM parametre WHERE nomparam LIKE 'Filler%'");
    // The pages are in the file itself, not only in its write-ahead log.
    Execute("PRAGMA wal_checkpoint(TRUNCATE)");
    const int rows = count("SELECT COUNT(*) FROM parametre");
    const qint64 before = QFileInfo(databaseName).size();
    struct stat st{};
    ::stat(databaseName.toLocal8Bit().constData(), &st);
    const ino_t oldInode = st.st_ino;

    std::atomic<bool> done{false};
    std::atomic<int> missing{0}, looks{0};
    const std::string path = databaseName.toStdString();
    std::thread watcher([&] {
        while (!done) {
            struct stat s{};
            if (::stat(path.c_str(), &s) != 0 || s.st_size == 0) ++missing;
            ++looks;
        }
    });
    // The watcher must be looking before the compaction starts, however busy the machine.
    while (looks == 0) std::this_thread::yield();
    KorvaneMain::Exec("compacter");
    done = true;
    watcher.join();

    EXPECT_EQ(missing, 0) << "after " << looks << " looks";
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(ui->boxes.isEmpty()) << (ui->boxes.isEmpty() ? "" : ui->boxes[0].text.toStdString());
    EXPECT_EQ(status(), "Compactage terminé !");
    EXPECT_EQ(statusIcon(), 9);
    EXPECT_LT(QFileInfo(databaseName).size(), before / 2);  // 1.2 MB of deleted rows given back
    ::stat(databaseName.toLocal8Bit().constData(), &st);
    EXPECT_NE(st.st_ino, oldInode);
    // Connected again, to the same data, and whole.
    ASSERT_TRUE(DBConnection().isOpen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM parametre"), rows);
    EXPECT_EQ(GetStringValue("PRAGMA integrity_check", QString()), "ok");
    EXPECT_EQ(QDir(QFileInfo(databaseName).path()).entryList({"*.compact"}, QDir::Files), QStringList());
}

// The compacted file is shared as the original was: same permissions, owner
// and group (other workstations' users reach it through them).
TEST_P(DbMaintenanceTest, CompactionKeepsModeAndOwner) {
    if (kind() != qvtest::DbKind::SQLite) GTEST_SKIP() << "the local database file";
    const QByteArray path = QFile::encodeName(databaseName);
    // Another owner can only be given by root; otherwise the mode alone is shown.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::getuid();
    const gid_t group = root ? 65534 : ::getgid();
    for (const mode_t mode : {mode_t(0664), mode_t(0640)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
        ASSERT_EQ(::chown(path.constData(), owner, group), 0);
        struct stat before {};
        ASSERT_EQ(::stat(path.constData(), &before), 0);

        ShellDb::OptimiserBase();
        EXPECT_TRUE(ui->boxes.isEmpty()) << (ui->boxes.isEmpty() ? "" : ui->boxes[0].text.toStdString());
        EXPECT_EQ(status(), "Compactage terminé !");
        struct stat after {};
        ASSERT_EQ(::stat(path.constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino);  // the compacted copy took its place
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, owner);
        EXPECT_EQ(after.st_gid, group);
    }
    EXPECT_EQ(GetStringValue("PRAGMA integrity_check", QString()), "ok");
}

// When the file cannot be replaced (a journal of another program beside it),
// the original stays byte for byte, the connection comes back, the box says
// why and the status does not claim success.
TEST_P(DbMaintenanceTest, FailedCompactionLeavesTheOriginal) {
    if (kind() != qvtest::DbKind::SQLite) GTEST_SKIP() << "the local database file";
    insertRow("tolerance", {{"quantitesup", 1234}});
    auto hash = [&] {
        QFile f(databaseName);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    Disconnect();
    const QByteArray original = hash();
    Connect();
    QFile journal(databaseName + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();

    ShellDb::OptimiserBase();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Erreur durant la procédure de compactage de la base :\nN° de l'erreur : 75\nDescription : \n"))
        << ui->boxes[0].text.toStdString();
    EXPECT_NE(status(), "Compactage terminé !");
    ASSERT_TRUE(DBConnection().isOpen());
    EXPECT_EQ(count("SELECT COUNT(*) FROM tolerance WHERE quantitesup = 1234"), 1);
    QFile::remove(databaseName + "-journal");
    Disconnect();
    EXPECT_EQ(hash(), original);
    Connect();
    EXPECT_EQ(QDir(QFileInfo(databaseName).path()).entryList({"*.compact"}, QDir::Files), QStringList());
}

// ---------------------------------------------------------------- execsqlcmd

TEST_P(DbMaintenanceTest, ExecSqlCommand) {
    insertRow("tolerance", {{"idtolerance", 500}, {"quantitesup", 1}});
    // The statement is the text after the prefix, as typed.
    KorvaneMain::Exec("EXECSQLCMD UPDATE tolerance SET quantitesup = 7 WHERE idtolerance = 500");
    EXPECT_EQ(count("SELECT quantitesup FROM tolerance WHERE idtolerance = 500"), 7);
    EXPECT_TRUE(ui->boxes.isEmpty());

    // A failure shows its own box and goes no further.
    EXPECT_NO_THROW(KorvaneMain::Exec("execsqlcmd UPDATE nosuchtable SET x = 1"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Erreur d'exécution SQL");
    EXPECT_EQ(ui->boxes[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Erreur n°")) << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains("\n\n"));
    EXPECT_TRUE(ui->boxes[0].text.contains("nosuchtable")) << ui->boxes[0].text.toStdString();
    EXPECT_NE(KorvaneFunctions::LastErrorNumber, 0);
    // Logged too, for the runs where no box is shown.
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(KorvaneFunctions::AppLogPath()));
    EXPECT_TRUE(log.contains("[SQL] UPDATE nosuchtable SET x = 1\r\n")) << log.toStdString();
}

// ---------------------------------------------------------------- orphan order lines

TEST_P(DbMaintenanceTest, OrphanOrderLines) {
    KorvaneFunctions::DecimalSeparator = ",";
    insertRow("commande", {{"idcommande", 1}, {"idclient", 1}});
    insertRow("commande_produit", {{"idproduit", 10}, {"idcommande", 1}, {"nomproduit", "GARDÉ"}, {"quantitecommandee", 1000}});
    insertRow("commande_produit", {{"idproduit", 11}, {"idcommande", 1}, {"nomproduit", "GARDÉ AUSSI"}, {"quantitecommandee", 1000}});

    // None: a status text only.
    KorvaneMain::Exec("pbcommandes");
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(status(), "Aucun problème en commande.");
    EXPECT_EQ(statusIcon(), 9);

    withoutKeptReferences();  // lines of a site made before orders were kept
    insertRow("commande_produit", {{"idproduit", 20}, {"idcommande", 99}, {"nomproduit", "VL 18"}, {"quantitecommandee", 2500},
                                   {"silolivraison", "S3"}});
    insertRow("commande_produit", {{"idproduit", 21}, {"idcommande", 99}, {"nomproduit", "PORC CROISS"}, {"quantitecommandee", 12000}});
    insertRow("commande_produit", {{"idproduit", 22}, {"idcommande", 98}, {"nomproduit", "AG"}, {"quantitecommandee", 750}});
    const QStringList details{"\nCommande n°99, produit n°20 : 2,5t VL 18, livraison dans S3", "\nCommande n°99, produit n°21 : 12t PORC CROISS",
                              "\nCommande n°98, produit n°22 : 0,75t AG"};

    // No (also the default button): nothing deleted, no status text.
    bar->setPanelText("MAIN", QString());
    ShellDb::CorrigerPbCommandes();
    ASSERT_EQ(ui->boxes.size(), 1);
    const qvtest::ShownBox box = ui->boxes[0];
    EXPECT_EQ(box.title, "Résoudre problème de commandes");
    EXPECT_EQ(box.icon, MsgIcon::Question);
    EXPECT_EQ(box.buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_TRUE(box.text.startsWith("3 produits(s) sans commande trouvé(s), en voici le détail.\n\nSouhaitez-vous les supprimer ?\n\n"))
        << box.text.toStdString();
    int length = int(QString("3 produits(s) sans commande trouvé(s), en voici le détail.\n\nSouhaitez-vous les supprimer ?\n").size());
    for (const QString& d : details) {
        EXPECT_TRUE(box.text.contains(d)) << d.toStdString();
        length += int(d.size());
    }
    EXPECT_EQ(box.text.size(), length);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_produit"), 5);
    EXPECT_EQ(status(), QString());

    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    KorvaneMain::Exec("pbcommande");
    EXPECT_EQ(status(), "3 produit(s) supprimé(s).");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_produit"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_produit WHERE idcommande = 1"), 2);
}

// ---------------------------------------------------------------- key counters

// Counters left past the largest key go back to it plus one; the next row
// really gets that key.
TEST_P(DbMaintenanceTest, AutoIncrementCountersRepaired) {
    for (int id : {1, 2, 120, 121, 122}) insertRow("tolerance", {{"idtolerance", id}, {"quantitesup", id}});
    insertRow("tolerance", {{"quantitesup", 0}});  // moves the counter past 122
    Execute("DELETE FROM tolerance WHERE idtolerance > 120");
    for (int id : {1, 2, 3, 40}) insertRow("camion", {{"idcamion", id}, {"nomcamion", "C" + QString::number(id)}});
    Execute("DELETE FROM camion WHERE idcamion = 40");
    ASSERT_GT(GetAutoIncrement("tolerance", "idtolerance"), 121);

    KorvaneMain::Exec("Corriger auto-increment");
    EXPECT_EQ(status(), "Correction terminée !");
    EXPECT_EQ(statusIcon(), 9);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetAutoIncrement("tolerance", "idtolerance"), 121);
    insertRow("tolerance", {{"quantitesup", 5}});
    EXPECT_EQ(count("SELECT idtolerance FROM tolerance WHERE quantitesup = 5"), 121);
    insertRow("camion", {{"nomcamion", "NOUVEAU"}});
    EXPECT_EQ(count("SELECT idcamion FROM camion WHERE nomcamion = 'NOUVEAU'"), 4);
}

TEST(DbMaintenanceLists, CounterListIsTheReorderListWithoutFourTables) {
    const auto& reorder = ShellDb::OptimizeTables();
    const auto& counters = ShellDb::AutoIncrementTables();
    EXPECT_EQ(reorder.size(), 55);
    EXPECT_EQ(counters.size(), 51);
    for (const char* t : {"client_coord", "commande_mp_produit", "fab_famille", "pesee_melangeuse"})
        EXPECT_FALSE(std::any_of(counters.begin(), counters.end(), [&](const auto& p) { return p.first == QLatin1String(t); })) << t;
    EXPECT_EQ(counters.first(), std::make_pair(QString("bl"), QString("idbl")));
    EXPECT_EQ(counters.last(), std::make_pair(QString("val"), QString("idval")));
}

QV_DB_TEST_SUITE(DbMaintenanceTest);

}  // namespace
