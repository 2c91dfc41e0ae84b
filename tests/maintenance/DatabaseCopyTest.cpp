// The database archive's copy on each engine, made while another connection
// writes, loaded into a fresh database with the engine's own tools: every
// table is there with the row count backup.ini gives, and what the other
// connection wrote in one transaction is there whole or not at all.
#include "DbFixture.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/IniFile.h"
#include "data/Connection.h"
#include "data/Kvci.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/DatabaseCopy.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <sqlite3.h>

namespace {

class DatabaseCopyTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(QDir().mkpath(KorvaneFunctions::DataPath + "Backup"));
    }
    void TearDown() override {
        if (!m_fresh.isEmpty()) {
            QSqlDatabase::removeDatabase("copy-check");
            QSqlQuery(secondConnection()).exec("DROP DATABASE " + m_fresh);
        }
        DbTest::TearDown();
    }

    // One save of the other workstation: a raw material and a depot of one
    // number, in one transaction.
    void otherSave(QSqlDatabase& db) {
        const QString name = QStringLiteral("Wsave%1").arg(++m_saves);
        QSqlQuery q(db);
        ASSERT_TRUE(db.transaction()) << db.lastError().text().toStdString();
        q.prepare("INSERT INTO mp (nommp) VALUES (?)");
        q.addBindValue(name);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        q.prepare("INSERT INTO depot (nomdepot) VALUES (?)");
        q.addBindValue(name);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        ASSERT_TRUE(db.commit());
    }

    // The archive's entries extracted into a folder of their own.
    QString extract(const QString& archive) {
        const QString folder = env.root() + "extracted/";
        QDir(folder).removeRecursively();
        Maintenance::ClsUnzip unzip;
        EXPECT_TRUE(unzip.ZipOpen(archive));
        EXPECT_TRUE(unzip.ExtractAllFiles(folder, false, true));
        return folder;
    }

    // The copy loaded into a new database of the test server (the SQLite copy
    // is one already), opened as "copy-check".
    QSqlDatabase load(const QString& folder) {
        if (kind() == qvtest::DbKind::SQLite) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "copy-check");
            db.setDatabaseName(folder + QFileInfo(databaseName).fileName());
            EXPECT_TRUE(db.open());
            KorvaneData::kvci::Register(*static_cast<sqlite3* const*>(db.driver()->handle().constData()));
            m_fresh.clear();
            return db;
        }
        const qvtest::ServerAddress srv = *qvtest::TestServer(kind());
        m_fresh = QStringLiteral("qvcopy_%1").arg(QCoreApplication::applicationPid());
        QSqlQuery admin(secondConnection());
        admin.exec("DROP DATABASE IF EXISTS " + m_fresh);
        EXPECT_TRUE(admin.exec("CREATE DATABASE " + m_fresh)) << admin.lastError().text().toStdString();
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        if (kind() == qvtest::DbKind::MariaDB) {
            e.insert("MYSQL_PWD", srv.password);
            tool.setProcessEnvironment(e);
            tool.setStandardInputFile(folder + "database.sql");
            tool.start("mariadb", {"--user=" + srv.user, "--host=" + srv.host, "--port=" + QString::number(srv.port), m_fresh});
        } else {
            e.insert("PGPASSWORD", srv.password);
            tool.setProcessEnvironment(e);
            tool.start("pg_restore", {"--no-owner", "--no-acl", "-h", srv.host, "-p", QString::number(srv.port), "-U", srv.user, "-d", m_fresh,
                                      folder + "database.pgdump"});
        }
        EXPECT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        QSqlDatabase db = QSqlDatabase::addDatabase(kind() == qvtest::DbKind::MariaDB ? "QMYSQL" : "QPSQL", "copy-check");
        db.setHostName(srv.host);
        db.setPort(srv.port);
        db.setUserName(srv.user);
        db.setPassword(srv.password);
        db.setDatabaseName(m_fresh);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        return db;
    }

    static qint64 count(QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) return -1;
        return q.value(0).toLongLong();
    }

    int m_saves = 0;
    QString m_fresh;
};

TEST_P(DatabaseCopyTest, ArchiveMadeWhileAnotherWorkstationWritesLoadsWhole) {
    QSqlDatabase other = secondConnection();
    ASSERT_TRUE(other.isOpen());
    for (int i = 0; i < 300; ++i) otherSave(other);
    ASSERT_FALSE(HasFatalFailure());
    // The other workstation saves in bursts whenever the backup lets events through.
    QTimer writer;
    QObject::connect(&writer, &QTimer::timeout, [&] {
        for (int i = 0; i < 10; ++i) otherSave(other);
    });
    writer.start(0);
    QStringList steps;
    // And at each step of the backup: between the snapshot's counts and the
    // dump's start too.
    ASSERT_TRUE(Maintenance::MakeArchive('B', QString(), nullptr, [&](const QString& step, qint64, qint64) {
        if (steps.value(steps.size() - 1) != step) steps << step;
        for (int i = 0; i < 10; ++i) otherSave(other);
        return true;
    }));
    writer.stop();
    EXPECT_TRUE(steps.contains("Copie de la base de données...")) << steps.join(" | ").toStdString();
    const int savedInAll = m_saves;

    const QString folder = extract(Maintenance::LocalArchive('B'));
    const KorvaneFunctions::IniFile ini(folder + "backup.ini");
    const QString engines[] = {"sqlite", "mariadb", "postgresql"};
    EXPECT_EQ(ini.value("Backup", "Engine", ""), engines[int(kind())]);
    EXPECT_EQ(ini.value("Backup", "Schema", ""), KorvaneData::GetBaseOption("Version", ""));
    EXPECT_EQ(ini.value("Backup", "Made", "").size(), 14);
    EXPECT_EQ(Maintenance::CheckDatabaseCopy(folder, {}), "");

    // Every table of the site, as many rows in the loaded copy as backup.ini says.
    QStringList tables;
    {
        QSqlQuery q(KorvaneData::DBConnection());
        ASSERT_TRUE(q.exec(dialect().tableListSql()));
        while (q.next()) tables << q.value(0).toString();
    }
    tables.removeIf([](const QString& t) { return t.startsWith("sqlite_"); });
    QStringList inIni;
    for (const KorvaneFunctions::IniEntry& e : ini.section("Rows")) inIni << e.key;
    tables.sort();
    inIni.sort();
    EXPECT_EQ(inIni, tables);
    QSqlDatabase copy = load(folder);
    ASSERT_TRUE(copy.isOpen());
    for (const KorvaneFunctions::IniEntry& e : ini.section("Rows"))
        EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM " + e.key), e.value.toLongLong()) << e.key.toStdString();
    // One snapshot: each save of the other workstation is in it whole.
    const qint64 materials = count(copy, "SELECT COUNT(*) FROM mp WHERE SUBSTR(nommp, 1, 5) = 'Wsave'");
    EXPECT_EQ(count(copy, "SELECT COUNT(*) FROM depot WHERE SUBSTR(nomdepot, 1, 5) = 'Wsave'"), materials);
    EXPECT_GE(materials, 300);
    EXPECT_LE(materials, savedInAll);
    copy.close();
}

// The client tool missing from the workstation: the backup says so in French,
// makes nothing and keeps the previous archive.
TEST_P(DatabaseCopyTest, MissingToolMakesNothing) {
    if (kind() == qvtest::DbKind::SQLite) GTEST_SKIP() << "the embedded database needs no tool";
    zipt::writeFile(Maintenance::LocalArchive('B'), "previous");
    const QByteArray path = qgetenv("PATH");
    const auto back = qScopeGuard([&] { qputenv("PATH", path); });
    QDir().mkpath(env.root() + "emptybin");
    qputenv("PATH", (env.root() + "emptybin").toLocal8Bit());
    const Maintenance::BackupOutcome out = Maintenance::RunBackup("Sauvegarde manuelle", "B", "", [](const QString&) {});
    const QString tool = kind() == qvtest::DbKind::MariaDB ? "mariadb-dump (paquet mariadb-client)" : "pg_dump (paquet postgresql-client)";
    EXPECT_TRUE(out.error.startsWith("La sauvegarde de la base de données a besoin du programme " + tool + ", absent de ce poste"))
        << out.error.toStdString();
    EXPECT_EQ(zipt::readAll(Maintenance::LocalArchive('B')), "previous");
    EXPECT_EQ(QDir(KorvaneFunctions::DataPath + "Backup").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"database.zip"});
}

// A copy that lost rows or a table, or was cut short, is refused by the check.
TEST_P(DatabaseCopyTest, CheckFindsWhatTheCopyLacks) {
    insertRow("mp", {{"nommp", "Blé"}});
    ASSERT_TRUE(Maintenance::MakeArchive('B', QString()));
    const QString folder = extract(Maintenance::LocalArchive('B'));
    ASSERT_EQ(Maintenance::CheckDatabaseCopy(folder, {}), "");
    const QByteArray ini = zipt::readAll(folder + "backup.ini");
    const qint64 rows = KorvaneData::GetCount("SELECT COUNT(*) FROM mp");
    const struct {
        const char* what;
        QByteArray from, to;
        QString why;
    } cases[] = {
        {"a row more in the snapshot", "mp=" + QByteArray::number(rows), "mp=" + QByteArray::number(rows + 1),
         QStringLiteral("La table mp compte %1 lignes dans la copie au lieu de %2.").arg(rows).arg(rows + 1)},
        {"a table the copy lacks", "[Rows]", "[Rows]\r\nabsente=0", "La table absente manque à la copie de la base de données."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray changed = ini;
        ASSERT_TRUE(changed.contains(c.from));
        changed.replace(c.from, c.to);
        zipt::writeFile(folder + "backup.ini", changed);
        EXPECT_EQ(Maintenance::CheckDatabaseCopy(folder, {}), c.why);
    }
    if (kind() == qvtest::DbKind::MariaDB) {
        zipt::writeFile(folder + "backup.ini", ini);
        QByteArray dump = zipt::readAll(folder + "database.sql");
        dump.truncate(dump.lastIndexOf("-- Dump completed"));
        zipt::writeFile(folder + "database.sql", dump);
        EXPECT_EQ(Maintenance::CheckDatabaseCopy(folder, {}), "La copie de la base de données est incomplète.");
    }
}

QV_DB_TEST_SUITE(DatabaseCopyTest);

// The rows of a dump are its INSERT statements' tuples, on the statement's
// line or each on a line of its own, whatever the values hold: quotes,
// escaped quotes, parentheses, semicolons, backslashes, line ends.
TEST(MariaDbDumpTest, CountsEachTableRows) {
    QByteArray text =
        "-- MariaDB dump\n"
        "CREATE TABLE `mp` (\n  `idmp` int(11) NOT NULL\n);\n"
        "INSERT INTO `mp` VALUES (1,'Bl\\'e (tendre)',NULL),(2,'a\\\\',0x28),(3,')(\\n','')"
        ";\n"
        "INSERT INTO `mp` VALUES\n(4,'x;',1),\n(5,'(',2),\n(6,'\\'',3);\n"
        "CREATE TABLE `vide` (\n  `id` int\n);\n"
        "DELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER `t` AFTER INSERT ON `vide` FOR EACH ROW BEGIN\n"
        "INSERT INTO `mp` VALUES (9,'journal',0);\nEND */;;\nDELIMITER ;\n"
        "CREATE TABLE `a``b` (\n  `id` int\n);\n"
        "INSERT INTO `a``b` VALUES (1);\n"
        "-- Dump completed on 2026-12-17 23:00:00\n";
    QBuffer buffer(&text);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const Maintenance::DumpContents c = Maintenance::ReadMariaDbDump(buffer);
    EXPECT_EQ(c.tables, (QSet<QString>{"mp", "vide", "a`b"}));
    EXPECT_EQ(c.rows.value("mp"), 6);
    EXPECT_EQ(c.rows.value("vide"), 0);
    EXPECT_EQ(c.rows.value("a`b"), 1);
    EXPECT_TRUE(c.complete);

    QByteArray cut = text.left(text.indexOf("-- Dump completed"));
    QBuffer cutBuffer(&cut);
    ASSERT_TRUE(cutBuffer.open(QIODevice::ReadOnly));
    EXPECT_FALSE(Maintenance::ReadMariaDbDump(cutBuffer).complete);
}

}  // namespace
