#pragma once
// A fresh database at schema 290 for each test, on every engine:
//
//   class MpTest : public qvtest::DbTest {};
//   TEST_P(MpTest, FindsByName) {
//       insertRow("mp", {{"idmp", 1}, {"nommp", "BLÉ"}});
//       EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM mp WHERE nommp = ?", {"ble"}), 1);
//   }
//   QV_DB_TEST_SUITE(MpTest);   // MpTest.FindsByName/SQLite, .../MariaDB, .../PostgreSQL
//
// SQLite runs on a temporary file; MariaDB and PostgreSQL on a new, uniquely
// named database of the servers named by QUIVERTON_TEST_MYSQL and
// QUIVERTON_TEST_PGSQL ("mysql://user:pass@127.0.0.1:port"; ./test.sh starts
// them), dropped afterwards. Each starts as a copy of a schema built once per
// run and engine (SchemaImages.h). Without the variable the test is skipped with a
// message. The database is the shared connection (DBConnection()), opened by
// the real Connect. Each test also gets a TempEnv and a FakeUi; an "end of the
// program" asked by the code is counted in programEnds instead.
#include "FakeServices.h"
#include "FakeUi.h"
#include "TempEnv.h"
#include "data/Dialect.h"

#include <QSqlDatabase>
#include <QVariant>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

namespace qvtest {

enum class DbKind { SQLite, MariaDB, PostgreSQL };

std::string DbKindName(DbKind kind);
// Test names show the engine, not its bytes.
inline void PrintTo(DbKind kind, std::ostream* os) { *os << DbKindName(kind); }

struct DbKindParamName {
    std::string operator()(const ::testing::TestParamInfo<DbKind>& info) const { return DbKindName(info.param); }
};

inline auto AllDbKinds() { return ::testing::Values(DbKind::SQLite, DbKind::MariaDB, DbKind::PostgreSQL); }
inline auto ServerDbKinds() { return ::testing::Values(DbKind::MariaDB, DbKind::PostgreSQL); }

// The suite on all three engines; tests are named .../SQLite, .../MariaDB, .../PostgreSQL.
#define QV_DB_TEST_SUITE(Suite) INSTANTIATE_TEST_SUITE_P(Db, Suite, ::qvtest::AllDbKinds(), ::qvtest::DbKindParamName())
// The suite on the two servers only.
#define QV_SERVER_TEST_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, ::qvtest::ServerDbKinds(), ::qvtest::DbKindParamName())

// A test server's address, from its environment variable.
struct ServerAddress {
    QString user, password, host;
    int port = 0;
};
std::optional<ServerAddress> TestServer(DbKind kind);
// Whether a connection's failure (its error text) is a server that did not
// answer in time, as a loaded machine's may: the fixture tries it again.
bool IsConnectTimeout(const QString& failure);
// The variable that names the server of a kind.
const char* ServerVariable(DbKind kind);
// The connection settings Connect opens: a database of the test server of
// that kind (the file, for SQLite). A child process reaches its parent's
// test database this way.
void UseTestDatabase(DbKind kind, const QString& name);
// SQLite's plan of a statement on the current connection, one step a line
// (a statement as StatementsLogged gives it too, its values left out).
QString SqlitePlan(const QString& sql);
// The statements work sends, as the /logsql trace writes them (each with its
// values in brackets when it has some), without their time stamps.
QStringList StatementsLogged(const std::function<void()>& work);

class DbTest : public ::testing::TestWithParam<DbKind> {
protected:
    void SetUp() override;
    void TearDown() override;

    DbKind kind() const { return GetParam(); }
    const KorvaneData::Dialect& dialect() const;

    // INSERT of one row with bound values: insertRow("mp", {{"idmp", 1}, {"nommp", "BLÉ"}}).
    // A row naming a parent the database requires (KorvaneData::SiteReferences:
    // trip, client, order, order line, batch) that the test did not build gets a
    // bare parent row of that number first.
    void insertRow(const QString& table, const QList<std::pair<QString, QVariant>>& values);
    // The database as a site made before the engine kept references: rows
    // may name a trip, client, order, order line or batch that is not there (the
    // constraints dropped; on SQLite, not enforced on the shared connection),
    // and insertRow builds no parent.
    void withoutKeptReferences();
    // Deletes the rows a new site starts with (seed.sql), all but the row
    // Version of parametre, for tests that want those tables to themselves.
    // The key counters stay where the seed left them.
    void withoutSeedRows();
    // Another connection of our own to the test database (not the shared one).
    QSqlDatabase secondConnection();
    // The connection parameters of the test database, set again (after a test changed them).
    void useTestDatabase();

    TempEnv env;
    ScopedFakeUi ui;
    int programEnds = 0;
    // The shell as the data layer sees it: the end of the program is counted,
    // the status texts go to the bar (when a test has a main window) unless
    // a test records them.
    FakeShellServices shellServices;
    ScopedService<KorvaneFunctions::ShellServices> shellInstalled{KorvaneFunctions::services::shell, &shellServices};
    QString databaseName;  // server database name, or the SQLite file path

private:
    bool m_created = false;
    bool m_buildParents = true;
    QString m_second;
};

}  // namespace qvtest
