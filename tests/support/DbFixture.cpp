/*
 * Gives each database test a fresh database of its own, on SQLite, MariaDB or PostgreSQL, and
 * points the program's global connection settings at it. SetUp resets the program's state, copies
 * the ready schema or creates an empty database, then lets the program's own Connect open it.
 * TearDown closes the connections before it drops a server database. Databases are created and
 * dropped through one administration connection per kind of server, kept open from test to test.
 * The other functions prepare rows and constraints, or show which statements ran and how SQLite
 * plans them.
 */
#include "DbFixture.h"
#include "data/Domains.h"

#include "SchemaImages.h"

#include "data/LockCheck.h"
#include "data/Connection.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "data/SqlTokens.h"
#include "data/schema/FreshSchema.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace qvtest {

namespace {

// Gives the connection even when opening it failed; SetUp checks isOpen and reports the error.
QSqlDatabase adminConnection(DbKind kind, const ServerAddress& srv) {
    const QString name = QStringLiteral("qvtest-admin-%1").arg(QString::fromStdString(DbKindName(kind)));
    if (QSqlDatabase::contains(name)) {
        // The false keeps Qt from opening the connection by itself: a closed one gets its settings
        // again below and is then opened.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen()) return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(kind == DbKind::MariaDB ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"), name);
    db.setHostName(srv.host);
    db.setPort(srv.port);
    db.setUserName(srv.user);
    db.setPassword(srv.password);
    // PostgreSQL connects to one database and cannot drop the one it is connected to, so
    // administration goes through "postgres" and not a test's database.
    if (kind == DbKind::PostgreSQL) db.setDatabaseName(QStringLiteral("postgres"));
    db.open();
    return db;
}

void adminExec(DbKind kind, const QString& sql) {
    // Needs a configured server: the optional is dereferenced unchecked, so SQLite must not come
    // here.
    const auto srv = TestServer(kind);
    QSqlDatabase db = adminConnection(kind, *srv);
    QSqlQuery q(db);
    // A failure here does not stop the caller; SetUp checks HasFailure afterwards.
    if (!q.exec(sql)) ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
}

int g_counter = 0;

// Connections the fixture opens before giving up on a server that times out.
constexpr int kConnectAttempts = 4;

// PostgreSQL refuses to drop a database that still has sessions; FORCE ends them first.
void dropDatabase(DbKind kind, const QString& name) {
    if (kind == DbKind::MariaDB)
        adminExec(kind, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
    else
        adminExec(kind, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

}  // namespace

bool IsConnectTimeout(const QString& failure) {
    // libpq's words, and the MariaDB client's for a server that accepted the
    // connection but did not answer its handshake in time.
    return failure.contains(QLatin1String("timeout expired")) || failure.contains(QLatin1String("Connection timed out")) ||
           failure.contains(QLatin1String("reading initial communication packet"));
}

std::string DbKindName(DbKind kind) {
    switch (kind) {
    case DbKind::SQLite: return "SQLite";
    case DbKind::MariaDB: return "MariaDB";
    case DbKind::PostgreSQL: return "PostgreSQL";
    }
    return "?";
}

const char* ServerVariable(DbKind kind) {
    return kind == DbKind::MariaDB ? "QUIVERTON_TEST_MYSQL" : "QUIVERTON_TEST_PGSQL";
}

QString SqlitePlan(const QString& sql) {
    // A logged statement's values follow it in brackets: they are left out,
    // each '?' given NULL (the plan is made before any value is known).
    static const QRegularExpression logged(QStringLiteral(";\\s\\[.*\\]$"), QRegularExpression::DotMatchesEverythingOption);
    // "SELECT a FROM t WHERE b = ?; [5]" becomes "SELECT a FROM t WHERE b = ?", planned with one
    // NULL.
    QString statement = sql;
    statement.remove(logged);
    QVariantList values;
    for (const KorvaneData::sql::Token& t : KorvaneData::sql::Tokens(statement))
        if (t.kind == KorvaneData::sql::Token::Mark) values << QVariant();
    QString plan;
    for (KorvaneData::RecordSet rs = KorvaneData::OpenReq(QStringLiteral("EXPLAIN QUERY PLAN ") + statement, values); !rs.Eof(); rs.MoveNext())
        plan += rs.Field("detail").toString() + QLatin1Char('\n');
    return plan;
}

QStringList StatementsLogged(const std::function<void()>& work) {
    const QString log = KorvaneFunctions::DataPath + KorvaneFunctions::AppExeName + QStringLiteral("-sql.log");
    // Removed first, so the file holds what `work` logs and nothing from before.
    QFile::remove(log);
    KorvaneFunctions::ProcessCommandLine = QStringLiteral("/logsql");
    work();
    // Leaves the command line empty, whatever it held before the call.
    KorvaneFunctions::ProcessCommandLine.clear();
    // Takes off the start of each entry: "[time] (12) SELECT 1" becomes "SELECT 1".
    static const QRegularExpression stamp(QStringLiteral(R"(^\[[^\]]*\] \(\d+\) )"));
    QStringList out;
    // Entries end in CR LF, so a statement with plain line feeds inside stays one entry.
    for (QString line : QString::fromUtf8(TempEnv::readFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.remove(stamp);
    return out;
}

// Empty for SQLite, and for a variable that is unset, malformed or without a host. A port left out
// of the URL becomes the server's usual one, 3306 or 5432.
std::optional<ServerAddress> TestServer(DbKind kind) {
    if (kind == DbKind::SQLite) return std::nullopt;
    const QUrl url(qEnvironmentVariable(ServerVariable(kind)));
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return ServerAddress{url.userName(), url.password(), url.host(), url.port(kind == DbKind::MariaDB ? 3306 : 5432)};
}

// The tests and the program each have a DbKind of their own; the program's MySQL dialect serves
// MariaDB.
const KorvaneData::Dialect& DbTest::dialect() const {
    switch (kind()) {
    case DbKind::SQLite: return KorvaneData::DialectFor(KorvaneData::DbKind::SQLite);
    case DbKind::MariaDB: return KorvaneData::DialectFor(KorvaneData::DbKind::MySQL);
    case DbKind::PostgreSQL: return KorvaneData::DialectFor(KorvaneData::DbKind::PostgreSQL);
    }
    return KorvaneData::DialectFor(KorvaneData::DbKind::SQLite);
}

void UseTestDatabase(DbKind kind, const QString& name) {
    using namespace KorvaneData;
    // All settings are cleared first, as each kind fills different ones and a value left from
    // another database would mix with them.
    DBUser.clear();
    DBPassword.clear();
    DBPort.clear();
    DBDatabase.clear();
    DBOption.clear();
    DBName.clear();
    if (kind == DbKind::SQLite) {
        DBType = QStringLiteral("sqlite");
        // For SQLite the file's path goes in DBServer, and DBDatabase stays empty.
        DBServer = name;
    } else {
        // The server's variable must be set: SetUp has skipped the test before this when it is
        // not.
        const ServerAddress srv = *TestServer(kind);
        DBType = kind == DbKind::MariaDB ? QStringLiteral("mysql") : QStringLiteral("psql");
        DBServer = srv.host;
        DBPort = QString::number(srv.port);
        DBDatabase = name;
        DBUser = srv.user;
        DBPassword = srv.password;
    }
    DBConnectionString = DBType + QStringLiteral("://") + DBServer + QLatin1Char('/') + DBDatabase;
}

void DbTest::useTestDatabase() { UseTestDatabase(kind(), databaseName); }

// These are globals of the program, shared by the tests of one process, so each test starts by
// resetting them.
void DbTest::SetUp() {
    using namespace KorvaneFunctions;
    TrapErrors = true;
    BatchMode = false;
    LastErrorNumber = 0;
    PendingErrorReport.clear();
    ProcessCommandLine.clear();
    CmdParams.clear();
    // Counts the requests to end the program instead of ending the test process.
    shellServices.endProgram = [this] { ++programEnds; };

    if (kind() == DbKind::SQLite) {
        databaseName = env.data() + QStringLiteral("test.db");
        CopyFreshSchema(kind(), databaseName);
    } else {
        // A variable that is not set skips the test, while one that names an unreachable server
        // fails it, so a broken server does not pass for an absent one.
        const auto srv = TestServer(kind());
        if (!srv)
            GTEST_SKIP() << ServerVariable(kind()) << " is not set: " << DbKindName(kind())
                         << " tests skipped (./test.sh starts the servers and sets it)";
        if (!adminConnection(kind(), *srv).isOpen())
            FAIL() << "cannot reach the " << DbKindName(kind()) << " test server: "
                   << adminConnection(kind(), *srv).lastError().text().toStdString();
        // Process 812's third number gives "qvt_812_3": the id separates test programs running at
        // once, the counter the tests within one.
        databaseName = QStringLiteral("qvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++g_counter);
        // The name holds this process's id: one already there is a stopped run's, on a server kept between runs.
        dropDatabase(kind(), databaseName);
        // Without a schema to copy, an empty database is created with a fixed character set.
        // PostgreSQL needs template0 for this, as other templates refuse an encoding or collation
        // different from their own.
        if (!CopyFreshSchema(kind(), databaseName)) {
            if (kind() == DbKind::MariaDB)
                adminExec(kind(), QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(databaseName));
            else
                adminExec(kind(), QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C'")
                                      .arg(databaseName));
        }
        // TearDown also runs after a skip or a failed SetUp; it drops a database just when this is
        // set.
        m_created = true;
    }
    // Turns the failures recorded by adminExec into a stop, before Connect can run on a database
    // that is not there.
    ASSERT_FALSE(HasFailure()) << "no fresh " << DbKindName(kind()) << " database";
    useTestDatabase();
    // The real Connect opens the copy of the run's fresh schema or, without one,
    // fills the empty database (or makes the new file) at schema 290. A server
    // busy with the other tests of the run (four at once on two cores) may not
    // answer within the program's connection timeout: that connection is tried
    // again, a few times, instead of failing a test that has not started.
    for (int attempt = 1;; ++attempt) {
        {
            const KorvaneData::lockcheck::Pause fixture;  // the test's database, made ready before the test
            KorvaneData::Connect();
        }
        // Only a timeout shown in the last box is tried again. Success, the fourth attempt, a
        // failure without a box and any other error leave the loop.
        if (KorvaneData::DBConnection().isOpen() || attempt == kConnectAttempts || ui->boxes.isEmpty() ||
            !IsConnectTimeout(ui->boxes.last().text))
            break;
        // What the failed attempt left is cleared, so the next check reads the new attempt's box
        // and a later success starts clean.
        ui->boxes.clear();
        KorvaneFunctions::LastErrorNumber = 0;
        KorvaneFunctions::PendingErrorReport.clear();
    }
    ASSERT_TRUE(KorvaneData::DBConnection().isOpen())
        << "no connection: " << (ui->boxes.isEmpty() ? std::string("(no box)") : ui->boxes.last().text.toStdString());
    // Boxes shown while connecting are not the test's: it starts with an empty list.
    ui->boxes.clear();
}

void DbTest::TearDown() {
    // Connections are closed before the drop, so that none is still using the database.
    KorvaneData::Disconnect();
    if (!m_second.isEmpty()) {
        // The temporary handle ends with this statement; one still alive at removeDatabase would
        // make Qt warn that the connection is in use.
        QSqlDatabase::database(m_second, false).close();
        QSqlDatabase::removeDatabase(m_second);
    }
    if (m_created) dropDatabase(kind(), databaseName);
    KorvaneFunctions::BatchMode = false;
    KorvaneFunctions::ProcessCommandLine.clear();
    KorvaneFunctions::CmdParams.clear();
}

// Inserts a row after the parents it refers to. For each reference of the table it looks up the
// key, and calls itself for a parent that does not exist, so that parent's own parents come first.
void DbTest::insertRow(const QString& table, const QList<std::pair<QString, QVariant>>& values) {
    // The parent rows the database requires and the test did not build.
    for (const KorvaneData::SiteReference& r : KorvaneData::SiteReferences()) {
        if (r.table != table) continue;
        // A column the test leaves out counts as 0, so a parent with key 0 is made for it. A
        // column given as NULL refers to nothing and needs no parent.
        QVariant key = 0;  // the column's default
        for (const auto& [col, value] : values)
            if (col.compare(r.column, Qt::CaseInsensitive) == 0) key = value;
        if (key.isNull()) continue;
        if (!m_buildParents ||
            KorvaneData::GetCount(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(r.parent, r.parentColumn), {key}) > 0)
            continue;
        // MariaDB gives the next number for a 0 key unless told otherwise.
        const bool zero = kind() == DbKind::MariaDB && key.toLongLong() == 0;
        // The session's mode is saved and put back around the parent's insert. In nested calls the
        // inner one restores a mode that still has the option, and the outermost restores the
        // original.
        const QString mode = zero ? KorvaneData::GetStringValue(QStringLiteral("SELECT @@SESSION.sql_mode"), QString()) : QString();
        if (zero) KorvaneData::Execute(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_AUTO_VALUE_ON_ZERO')"));
        insertRow(r.parent, {{r.parentColumn, key}});
        if (zero) KorvaneData::Execute(QStringLiteral("SET SESSION sql_mode = ?"), {mode});
    }
    // Values are bound, not written into the text: columns a and b give "INSERT INTO t (a, b)
    // VALUES (?, ?)".
    QStringList cols, marks;
    QVariantList params;
    for (const auto& [col, value] : values) {
        cols << col;
        marks << QStringLiteral("?");
        params << value;
    }
    // A row as a site may hold it: what an earlier program let in is no typing to refuse.
    const KorvaneData::StoredAsFound asFound;
    KorvaneData::Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols.join(", "), marks.join(", ")), params);
}

// Lets a test store rows whose parents are missing, and stops insertRow from building them.
void DbTest::withoutKeptReferences() {
    if (!m_buildParents) return;  // already so
    m_buildParents = false;
    if (kind() == DbKind::SQLite) {
        // SQLite switches the check off for this connection; the servers have the constraints
        // themselves dropped, which lasts as long as the test's database.
        KorvaneData::Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        return;
    }
    // MariaDB and PostgreSQL name the same constraint with different words in ALTER TABLE.
    for (const KorvaneData::SiteReference& r : KorvaneData::SiteReferences())
        KorvaneData::Execute(QStringLiteral("ALTER TABLE %1 DROP %2 %3")
                                 .arg(r.table, kind() == DbKind::MariaDB ? QStringLiteral("FOREIGN KEY") : QStringLiteral("CONSTRAINT"), r.name));
}

// Empties the tables that the seed script fills, found by reading the script itself, so a table
// added there is covered without a change here.
void DbTest::withoutSeedRows() {
    QFile f(QStringLiteral(":/data/seed.sql"));
    f.open(QIODevice::ReadOnly);
    QStringList tables;
    for (const KorvaneData::SqlStatement& st : KorvaneData::SeedStatements(QString::fromUtf8(f.readAll()), KorvaneData::SeedValues())) {
        // The third word of "INSERT INTO parametre ..." is the table; one with several seed
        // statements is listed once.
        const QString table = st.sql.section(QLatin1Char(' '), 2, 2);
        if (!tables.contains(table)) tables << table;
    }
    // The 'Version' row of parametre stays; the other listed tables are emptied fully, including
    // rows the test added.
    for (const QString& table : tables)
        KorvaneData::Execute(table == QLatin1String("parametre") ? QStringLiteral("DELETE FROM parametre WHERE nomparam <> 'Version'")
                                                                 : QStringLiteral("DELETE FROM ") + table);
}

// A connection beside the program's own to the same database. It is opened at the first call,
// given again by later ones and closed in TearDown.
QSqlDatabase DbTest::secondConnection() {
    if (!m_second.isEmpty()) return QSqlDatabase::database(m_second, false);
    m_second = QStringLiteral("qvtest-second-%1").arg(++g_counter);
    QSqlDatabase db;
    if (kind() == DbKind::SQLite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_second);
        db.setDatabaseName(databaseName);
        db.open();
        // Opened here and not by Connect, so the dialect's preparation of a connection is applied
        // by hand.
        dialect().prepareConnection(db);
        return db;
    }
    const ServerAddress srv = *TestServer(kind());
    db = QSqlDatabase::addDatabase(kind() == DbKind::MariaDB ? QStringLiteral("QMYSQL") : QStringLiteral("QPSQL"), m_second);
    db.setHostName(srv.host);
    db.setPort(srv.port);
    db.setUserName(srv.user);
    db.setPassword(srv.password);
    db.setDatabaseName(databaseName);
    db.open();
    return db;
}

}  // namespace qvtest
