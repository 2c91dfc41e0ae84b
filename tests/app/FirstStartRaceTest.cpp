// Two workstations started for the first time at the same moment against one
// new, empty server database: one makes the schema while the other waits for
// it, and both end well, their work done, with nothing in their logs (before,
// the second ended on the server's "Table 'parametre' already exists", or on
// PostgreSQL on its collation made twice at once).
#include "DbFixture.h"
#include "TempEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace {

class FirstStartRaceTest : public qvtest::DbTest {
protected:
    // A workstation of its own: folders, database.dat naming the new database.
    struct Workstation {
        QTemporaryDir root;
        QProcess process;
        QString log() const { return QString::fromUtf8(qvtest::TempEnv::readFile(root.path() + "/data/quiverton.log")); }
    };

    void prepare(Workstation& w, const QString& database) const {
        const qvtest::ServerAddress srv = *qvtest::TestServer(kind());
        const QString base = w.root.path() + "/";
        for (const char* folder : {"home", "data/Settings", "config", "runtime"}) QDir().mkpath(base + folder);
        QFile::setPermissions(base + "runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qvtest::TempEnv::writeFile(base + "data/Settings/database.dat",
                                   QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=%1://%2:%3/%4\r\n"
                                                  "[DB1]\r\nUser=%5\r\nPass=%6\r\nName=Usine\r\n")
                                       .arg(kind() == qvtest::DbKind::MariaDB ? "mysql" : "psql", srv.host)
                                       .arg(srv.port)
                                       .arg(database, srv.user, srv.password)
                                       .toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        environment.insert("QUIVERTON_HOME", base + "home/");
        environment.insert("QUIVERTON_DATA", base + "data/");
        environment.insert("XDG_CONFIG_HOME", base + "config/");
        environment.insert("XDG_RUNTIME_DIR", base + "runtime");
        environment.insert("HOME", base);
        w.process.setProcessEnvironment(environment);
        w.process.setProcessChannelMode(QProcess::MergedChannels);
    }

    void exec(const QString& sql) {
        QSqlQuery q(secondConnection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // PostgreSQL's catalogue shows the connected database's tables alone.
    int tableCount(const QString& database) {
        const QString name = QStringLiteral("premier-demarrage");
        int count = -1;
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(secondConnection(), name);
            db.setDatabaseName(database);
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            const QString sql = kind() == qvtest::DbKind::MariaDB
                                    ? QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()")
                                    : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public'");
            EXPECT_TRUE(q.exec(sql) && q.next()) << q.lastError().text().toStdString();
            count = q.value(0).toInt();
            q = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return count;
    }
};

TEST_P(FirstStartRaceTest, TwoFirstStartsAtOnceBothEndWell) {
    // The tables of a fresh site, as this test's own database has them.
    const int fresh = tableCount(databaseName);
    ASSERT_GT(fresh, 50);
    // A few rounds: the two starts reach the empty database within a moment
    // of each other, the second before the first has made its schema.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString database = databaseName + QStringLiteral("_neuve%1").arg(round);
        exec(kind() == qvtest::DbKind::MariaDB ? QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(database)
                                               : QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0 "
                                                                "LC_COLLATE 'C' LC_CTYPE 'C'")
                                                     .arg(database));
        std::array<std::unique_ptr<Workstation>, 2> stations;
        for (auto& w : stations) {
            w = std::make_unique<Workstation>();
            prepare(*w, database);
        }
        for (auto& w : stations)
            w->process.start(QStringLiteral(QV_PROGRAM), {"/executebatch", "execsqlcmd DELETE FROM tolerance WHERE idtolerance = 0"});
        for (size_t i = 0; i < stations.size(); ++i) {
            Workstation& w = *stations[i];
            const bool ended = w.process.waitForFinished(120000);
            if (!ended) w.process.kill();
            EXPECT_TRUE(ended) << "workstation " << i + 1 << " never ended";
            EXPECT_EQ(w.process.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(w.process.exitCode(), 0) << "workstation " << i + 1 << ": " << w.log().toStdString()
                                               << w.process.readAll().toStdString();
            EXPECT_EQ(w.log(), "") << "workstation " << i + 1;
        }
        EXPECT_EQ(tableCount(database), fresh);
        exec(kind() == qvtest::DbKind::MariaDB ? QStringLiteral("DROP DATABASE %1").arg(database)
                                               : QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database));
    }
}

QV_SERVER_TEST_SUITE(FirstStartRaceTest);

}  // namespace
