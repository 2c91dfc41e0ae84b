// Choosing and opening the connection: addresses, database.dat and the command
// line, passwords, the embedded default, tempexec.dat and the failure prompts.
#include "DbFixture.h"
#include "HttpFake.h"
#include "data/Connection.h"
#include "data/ConnectionSettings.h"
#include "base/Conflict.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/Secrets.h"
#include "shell/ShellUtils.h"
#include "base/TextUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace KorvaneData;
using namespace KorvaneFunctions;

namespace {

class ConnectionTest : public qvtest::TempEnvTest {
protected:
    qvtest::ScopedFakeUi ui;
    int programEnds = 0;
    int choosers = 0;
    bool chooserAnswer = true;
    qvtest::FakeShellServices shell;
    qvtest::ScopedService<KorvaneFunctions::ShellServices> shellInstalled{KorvaneFunctions::services::shell, &shell};
    // No chooser window unless the test asks for it.
    qvtest::FakeConnectionWindows windows;
    qvtest::ScopedService<KorvaneFunctions::ConnectionWindows> noWindows{KorvaneFunctions::services::connectionWindows, nullptr};

    void SetUp() override {
        TrapErrors = true;
        BatchMode = false;
        LastErrorNumber = 0;
        CmdParams.clear();
        for (QString* s : {&DBType, &DBServer, &DBPort, &DBDatabase, &DBUser, &DBPassword, &DBOption, &DBName,
                           &DBConnectionString})
            s->clear();
        shell.endProgram = [this] { ++programEnds; };
    }
    void TearDown() override {
        Disconnect();
        CmdParams.clear();
    }
    void useChooser() {
        windows.showChooser = [this] {
            ++choosers;
            return chooserAnswer;
        };
        KorvaneFunctions::services::connectionWindows.install(&windows);
    }
    // database.dat in the program folder, in the Windows code page.
    void writeDatabaseDat(const QString& text) {
        QStringEncoder enc("windows-1252");
        qvtest::TempEnv::writeFile(env.home() + "database.dat", enc.encode(QString(text).replace("\n", "\r\n")));
    }
    void writeThreeConnections(const QString& set, const QString& def = "1") {
        writeDatabaseDat("[Databases]\nCount=3\nSet=" + set + "\nDefault=" + def +
                         "\nDB1=mysql://one/db1\nDB2=psql://two/db2\nDB3=MYSQL://three:3307/db3\n"
                         "[DB1]\nUser=u1\nPass=p1-plain\nOption=3\nName=Première\n"
                         "[DB2]\nUser=u2\nPass=&H" +
                         KorvaneFunctions::HexScramble("mot de passe 2") +
                         "\n[DB3]\nUser=u3\nPass=&h" + KorvaneFunctions::HexScramble("P3ss").toLower() + "\nName=Trois\n");
    }
};

// Addresses: kind in any case, server, optional port, database; file kinds keep the path.
TEST_F(ConnectionTest, ParsesAddresses) {
    const struct {
        const char* address;
        const char* type;
        const char* server;
        const char* port;
        const char* database;
    } cases[] = {
        {"mysql://srv:3307/feed", "mysql", "srv", "3307", "feed"},
        {"MySQL://srv/feed", "mysql", "srv", "", "feed"},
        {"psql://10.0.0.2:5433/usine/a", "psql", "10.0.0.2", "5433", "usine/a"},
        {"msaccess://%1\\Data\\base.mdb", "msaccess", "%1\\Data\\base.mdb", "", "(unchanged)"},
        {"sqlite:///var/lib/q.db", "sqlite", "/var/lib/q.db", "", "(unchanged)"},
    };
    for (const auto& c : cases) {
        DBDatabase = "(unchanged)";
        ASSERT_TRUE(ParseURLDB(QString::fromUtf8(c.address))) << c.address;
        EXPECT_EQ(DBType, c.type) << c.address;
        EXPECT_EQ(DBServer, c.server) << c.address;
        EXPECT_EQ(DBPort, c.port) << c.address;
        EXPECT_EQ(DBDatabase, c.database) << c.address;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(programEnds, 0);
}

// An address without "://", or a server address without its "/": the box, and the program ends.
TEST_F(ConnectionTest, MalformedAddressEndsTheProgram) {
    for (const char* address : {"mysql:/srv/feed", "mysql://srv", ""}) {
        ui->boxes.clear();
        programEnds = 0;
        EXPECT_FALSE(ParseURLDB(QString::fromUtf8(address)));
        ASSERT_EQ(ui->boxes.size(), 1) << address;
        EXPECT_EQ(ui->boxes[0].text, "Erreur dans la définition des adresses des bases de données !");
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::None);
        EXPECT_EQ(programEnds, 1);
    }
}

// Which connection opens: `Set` wins over /database; /database counts only
// when numeric; otherwise the chooser.
TEST_F(ConnectionTest, SetWinsOverDatabaseSwitch) {
    const struct {
        const char* set;
        const char* databaseSwitch;
        const char* server;  // nullptr: the chooser is shown
    } cases[] = {
        {"2", "3", "two"}, {"", "3", "three"}, {"0", "1", "one"}, {"", "abc", nullptr}, {"", "", nullptr}, {"x", "0", nullptr},
    };
    useChooser();
    for (const auto& c : cases) {
        writeThreeConnections(c.set);
        CmdParams.set("database", c.databaseSwitch);
        DBServer.clear();
        choosers = 0;
        EXPECT_TRUE(InitConnect());
        if (c.server) {
            EXPECT_EQ(DBServer, c.server) << "Set=" << c.set << " /database " << c.databaseSwitch;
            EXPECT_EQ(choosers, 0);
        } else {
            EXPECT_EQ(choosers, 1) << "Set=" << c.set << " /database " << c.databaseSwitch;
        }
    }
    chooserAnswer = false;
    writeThreeConnections("");
    CmdParams.set("database", "");
    EXPECT_FALSE(InitConnect());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Without a chooser window, the `Default` connection opens (1 when it names none).
TEST_F(ConnectionTest, WithoutChooserTheDefaultOpens) {
    writeThreeConnections("", "3");
    EXPECT_TRUE(InitConnect());
    EXPECT_EQ(DBServer, "three");
    writeThreeConnections("", "9");
    EXPECT_TRUE(InitConnect());
    EXPECT_EQ(DBServer, "one");
}

// Passwords: plain, "&H" or "&h" scrambled; /user and /pass replace the stored
// values; each password is masked from then on. The connection text never holds it.
TEST_F(ConnectionTest, PasswordsAndCommandLine) {
    const struct {
        const char* set;
        const char* user;
        const char* pass;
        const char* expectUser;
        const char* expectPass;
    } cases[] = {
        {"1", "", "", "u1", "p1-plain"},
        {"2", "", "", "u2", "mot de passe 2"},
        {"3", "", "", "u3", "P3ss"},
        {"2", "autre", "", "autre", "mot de passe 2"},
        {"3", "", "donné-en-ligne", "u3", "donné-en-ligne"},
    };
    for (const auto& c : cases) {
        writeThreeConnections(c.set);
        CmdParams.set("user", c.user);
        CmdParams.set("pass", c.pass);
        ASSERT_TRUE(InitConnect());
        EXPECT_EQ(DBUser, c.expectUser) << "Set=" << c.set;
        EXPECT_EQ(DBPassword, c.expectPass) << "Set=" << c.set;
        EXPECT_EQ(KorvaneFunctions::MaskSecrets("x " + DBPassword + " y"), "x ******** y");
        EXPECT_FALSE(DBConnectionString.contains(DBPassword)) << DBConnectionString.toStdString();
    }
    writeThreeConnections("1");
    CmdParams.set("user", "");
    CmdParams.set("pass", "");
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBOption, "3");
    EXPECT_EQ(DBName, "Première");
    EXPECT_TRUE(DBConnectionString.startsWith("DRIVER=QMYSQL;SERVER=one;DATABASE=db1;UID=u1"));
    EXPECT_FALSE(DBConnectionString.contains(";PORT="));
    writeThreeConnections("3");
    ASSERT_TRUE(InitConnect());
    EXPECT_TRUE(DBConnectionString.contains(";PORT=3307")) << DBConnectionString.toStdString();
}

// database.dat as a text editor saves it, with a byte-order mark: the
// connection is read as from the code page's file; a UTF-32 one is refused,
// saying its encoding, and the program ends without a connection.
TEST_F(ConnectionTest, DatabaseDatWithAByteOrderMark) {
    const QString dat = QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDB1=mysql://moulin:3307/usine\r\n"
                                       "[DB1]\r\nUser=meunier\r\nPass=blé-noir\r\nName=Moulin\r\n");
    const struct {
        const char* name;
        QByteArray bom;
        QStringConverter::Encoding encoding;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", QStringConverter::Utf8},
        {"UTF-16", "\xFF\xFE", QStringConverter::Utf16LE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DBServer.clear();
        qvtest::TempEnv::writeFile(env.home() + "database.dat", c.bom + QByteArray(QStringEncoder(c.encoding).encode(dat)));
        ASSERT_TRUE(InitConnect());
        EXPECT_EQ(DBServer, "moulin");
        EXPECT_EQ(DBPort, "3307");
        EXPECT_EQ(DBDatabase, "usine");
        EXPECT_EQ(DBUser, "meunier");
        EXPECT_EQ(DBPassword, "blé-noir");
        EXPECT_TRUE(ui->boxes.isEmpty());
        EXPECT_EQ(programEnds, 0);
    }

    qvtest::TempEnv::writeFile(env.home() + "database.dat", QByteArray("\xFF\xFE\x00\x00", 4) + QByteArray(QStringEncoder("UTF-32LE").encode(dat)));
    EXPECT_FALSE(InitConnect());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("UTF-32")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_EQ(programEnds, 1);
    EXPECT_NE(LastErrorNumber, 0);
}

// A password, user or address longer than the settings file gives back is
// refused with a French box naming the key (never the value), where it was
// cut and the server said "Access denied"; the same password given on the
// command line connects; the connection manager writes nothing of a list
// holding such a value.
TEST_F(ConnectionTest, AConnectionValueTooLongForTheFileIsRefused) {
    const QString longPass = QString(300, u'm');
    const auto dat = [this](const QString& address, const QString& user, const QString& pass) {
        writeDatabaseDat("[Databases]\nCount=1\nSet=1\nDB1=" + address + "\n[DB1]\nUser=" + user + "\nPass=" + pass + "\n");
    };
    const struct {
        const char* name;
        QString address, user, pass;
        const char* key;
    } cases[] = {
        {"mot de passe", "mysql://moulin/usine", "meunier", longPass, "Pass"},
        {"utilisateur", "mysql://moulin/usine", QString(255, u'u'), "p", "User"},
        {"adresse", "mysql://moulin/" + QString(260, u'b'), "meunier", "p", "DB1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dat(c.address, c.user, c.pass);
        ui->boxes.clear();
        programEnds = 0;
        LastErrorNumber = 0;
        EXPECT_FALSE(InitConnect());
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString said = ui->boxes[0].text;
        EXPECT_TRUE(said.contains(QStringLiteral("La valeur de %1").arg(QString::fromUtf8(c.key)))) << said.toStdString();
        EXPECT_TRUE(said.contains("database.dat")) << said.toStdString();
        EXPECT_FALSE(said.contains("mmmmmmmm") || said.contains("uuuuuuuu") || said.contains("bbbbbbbb")) << said.toStdString();
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information);
        EXPECT_EQ(programEnds, 1);
        EXPECT_NE(LastErrorNumber, 0);
    }

    // Unattended: one line in the log, and the run ends.
    dat("mysql://moulin/usine", "meunier", longPass);
    BatchMode = true;
    ui->boxes.clear();
    QFile::remove(AppLogPath());
    EXPECT_FALSE(InitConnect());
    EXPECT_TRUE(ui->boxes.isEmpty());
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath()));
    EXPECT_TRUE(log.contains("La valeur de Pass dans la section [DB1] du fichier database.dat a 300 caractères")) << log.toStdString();
    BatchMode = false;

    // Given with /pass, the file's password is not read: it connects whole.
    CmdParams.set("pass", longPass);
    ui->boxes.clear();
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBPassword, longPass);
    EXPECT_TRUE(ui->boxes.isEmpty());
    CmdParams.set("pass", "");

    // The manager's list: refused whole before its first value is written.
    const QByteArray before = qvtest::TempEnv::readFile(env.home() + "database.dat");
    ConnectionSettings::ManagedList list;
    list.rows = {{"mysql://moulin/usine", ""}, {"mysql://moulin/" + QString(260, u'b'), ""}};
    list.defaultRow = 0;
    try {
        ConnectionSettings::WriteManaged(list);
        ADD_FAILURE() << "a list with an address of 275 characters written";
    } catch (const KorvaneFunctions::Refusal& r) {
        EXPECT_TRUE(r.description().contains("connexion n°2")) << r.description().toStdString();
    }
    EXPECT_EQ(qvtest::TempEnv::readFile(env.home() + "database.dat"), before);
}

// A server connection with no user is never opened under an account nobody
// gave (the drivers take root, or the system's user name, for an empty one):
// the start asks for a user when someone is there, and ends saying none was
// given otherwise; Connect itself refuses such a connection. An embedded
// database needs no user.
TEST_F(ConnectionTest, NoServerConnectionWithoutAUser) {
    const auto dat = [this](const char* set) {
        writeDatabaseDat(QStringLiteral("[Databases]\nCount=3\nSet=%1\nDB1=mysql://one/db1\nDB2=psql://two/db2\nDB3=sqlite://%DATA%\\base.db\n"
                                        "[DB1]\nUser=\nPass=p1\nName=Première\n[DB2]\nUser=  \nName=Deux\n[DB3]\nUser=\n")
                             .arg(QString::fromLatin1(set)));
    };
    const struct {
        const char* set;
        bool batch;
        std::optional<QString> typed;  // the answer to the input box, when one is asked
        bool started;
        const char* user;
    } cases[] = {
        {"1", false, QStringLiteral("meunier"), true, "meunier"},
        {"2", false, QStringLiteral(" meunier "), true, "meunier"},
        {"1", false, std::nullopt, false, ""},
        {"2", false, QStringLiteral("   "), false, ""},
        {"1", true, QStringLiteral("jamais lu"), false, ""},
        {"3", false, std::nullopt, true, ""},
        {"3", true, std::nullopt, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Set=") + c.set + (c.batch ? " batch" : ""));
        dat(c.set);
        BatchMode = c.batch;
        ui->inputs = {c.typed};
        ui->prompts.clear();
        ui->boxes.clear();
        QFile::remove(AppLogPath());
        EXPECT_EQ(InitConnect(), c.started);
        if (c.started) {
            EXPECT_EQ(DBUser, c.user);
        }
        const bool server = QByteArray(c.set) != "3";
        // Asked only of someone who can answer, and only for a server.
        EXPECT_EQ(ui->prompts.size(), server && !c.batch ? 1 : 0) << ui->prompts.join(' ').toStdString();
        if (server && !c.started) {
            const QString said = c.batch ? QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath())) : ui->boxes.value(0).text;
            EXPECT_TRUE(said.contains("Aucun utilisateur n'est donné pour la connexion à « " + DBName + " »")) << said.toStdString();
            EXPECT_NE(LastErrorNumber, 0);
        }
        LastErrorNumber = 0;
    }

    // Connect, whoever set the connection: refused before the driver is asked.
    BatchMode = true;
    DBType = "mysql";
    DBServer = "127.0.0.1";
    DBPort = "9";
    DBDatabase = "essai";
    DBUser.clear();
    QFile::remove(AppLogPath());
    Connect();
    EXPECT_FALSE(DBConnection().isOpen());
    EXPECT_EQ(programEnds, 1);
    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath()));
    EXPECT_TRUE(log.contains("Aucun utilisateur n'est donné pour la connexion")) << log.toStdString();
    BatchMode = false;
}

// With the connection windows there, the user and the password a server
// connection lacks are asked together: the user alone was asked, and the
// connection refused every time for want of a password.
TEST_F(ConnectionTest, AMissingUserIsAskedWithItsPassword) {
    writeDatabaseDat(QStringLiteral("[Databases]\nCount=1\nSet=1\nDB1=mysql://one/db1\n[DB1]\nUser=\nName=Première\n"));
    QStringList asked;
    windows.askLogin = [&](const QString& target, QString& user, QString& password) {
        asked << target + "|" + user + "|" + password;
        user = QStringLiteral(" meunier ");
        password = QStringLiteral("farine");
        return true;
    };
    KorvaneFunctions::services::connectionWindows.install(&windows);
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(asked, QStringList({"Première||"}));
    EXPECT_EQ(DBUser, "meunier");
    EXPECT_EQ(DBPassword, "farine");
    EXPECT_TRUE(ui->prompts.isEmpty());

    // Cancelled: the start ends, saying why.
    windows.askLogin = [](const QString&, QString&, QString&) { return false; };
    DBUser.clear();
    DBPassword.clear();
    EXPECT_FALSE(InitConnect());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("Aucun utilisateur n'est donné pour la connexion à « Première »")) << ui->boxes[0].text.toStdString();
    KorvaneFunctions::services::connectionWindows.install(nullptr);
}

// The MariaDB test server with no user given: no connection opens, where the
// driver alone would log in as the system's user (root).
TEST_F(ConnectionTest, TheServerIsNeverReachedWithoutAUser) {
    const std::optional<qvtest::ServerAddress> server = qvtest::TestServer(qvtest::DbKind::MariaDB);
    if (!server) GTEST_SKIP() << "no MariaDB test server (QUIVERTON_TEST_MYSQL)";
    BatchMode = true;
    DBType = "mysql";
    DBServer = server->host;
    DBPort = QString::number(server->port);
    DBDatabase = "mysql";
    DBUser.clear();
    DBPassword.clear();
    Connect();
    EXPECT_FALSE(DBConnection().isOpen()) << "connected as " << GetStringValue("SELECT CURRENT_USER()", "").toStdString();
    BatchMode = false;
}

// A failure inside Connect names the connection in the log and the report,
// never its password: not as an argument, not even as a mask, and a password of
// two characters no more than a long one.
TEST_F(ConnectionTest, ConnectFailureShowsNoPassword) {
    qvtest::HttpFake http;
    qvtest::FakeErrorReport reporting;
    reporting.wsUrl = [&http](const QString& path) { return http.url(path); };
    qvtest::ScopedService<KorvaneFunctions::ErrorReportServices> reportInstalled{KorvaneFunctions::services::errorReport, &reporting};
    DBType = "sqlite";
    DBServer = env.data() + "base.db";
    DBUser = "jean";
    const QString password = "é!";
    DBPassword = password;
    // A tempexec.dat that cannot be read fails the opening past its prompts.
    QDir().mkpath(env.home() + "Korvane/tempexec.dat");
    Trap("FrmTest.Connexion", Report, {}, [] { Connect(); });

    const QString log = QString::fromUtf8(qvtest::TempEnv::readFile(AppLogPath()));
    EXPECT_TRUE(log.contains("\r\nKorvaneData.Connect(")) << log.toStdString();
    EXPECT_TRUE(log.contains(",jean,")) << log.toStdString();
    EXPECT_FALSE(log.contains(password)) << log.toStdString();
    EXPECT_FALSE(log.contains("********")) << log.toStdString();
    ASSERT_TRUE(http.waitForRequests(1, 5000));
    const QByteArray report = http.requests()[0].target;
    EXPECT_TRUE(report.contains(URLEncode(",jean,").toLatin1())) << report.toStdString();
    EXPECT_FALSE(report.contains(URLEncode(password).toLatin1())) << report.toStdString();
}

// A kind that is none of ours: a box at once, then the opening fails in Connect.
TEST_F(ConnectionTest, UnknownKindFailsInConnect) {
    writeDatabaseDat("[Databases]\nCount=1\nSet=1\nDB1=oracle://srv/db\n");
    ASSERT_TRUE(InitConnect());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Format de base de données inconnu !");
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    Connect();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_TRUE(ui->boxes[1].text.startsWith("Une erreur de connexion s'est produite :\n"));
    EXPECT_TRUE(ui->boxes[1].text.endsWith("\n\nSouhaitez-vous ouvrir le gestionnaire de connexions ?"));
    EXPECT_EQ(ui->boxes[1].buttons, KorvaneFunctions::MsgButtons::YesNo);
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(DBConnection().isOpen());
}

// With no database.dat of its own, the shipped one opens an embedded SQLite
// database in the data folder, made at schema 290, without a question.
TEST_F(ConnectionTest, ShippedDefaultIsAnEmbeddedDatabase) {
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBType, "sqlite");
    EXPECT_EQ(DBServer, env.data() + "quiverton.db");
    EXPECT_EQ(DBName, "Base locale");
    Connect();
    ASSERT_TRUE(DBConnection().isOpen());
    EXPECT_TRUE(QFileInfo::exists(env.data() + "quiverton.db"));
    EXPECT_EQ(GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = 'Version'", ""), "290");
    EXPECT_EQ(KorvaneData::CurrentDialect().kind(), KorvaneData::DbKind::SQLite);
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Write-ahead log, normal sync (1), on the new file and on one an older
    // build left with a rollback journal.
    auto expectWal = [] {
        EXPECT_EQ(GetStringValue("PRAGMA journal_mode", ""), "wal");
        EXPECT_EQ(GetCount("PRAGMA synchronous"), 1);
    };
    expectWal();
    // A second start opens the same file as it is.
    Execute("INSERT INTO mp (nommp) VALUES ('Orge')");
    Disconnect();
    {
        QSqlDatabase old = QSqlDatabase::addDatabase("QSQLITE", "older-build");
        old.setDatabaseName(env.data() + "quiverton.db");
        ASSERT_TRUE(old.open());
        QSqlQuery q(old);
        ASSERT_TRUE(q.exec("PRAGMA journal_mode=DELETE") && q.next());
        EXPECT_EQ(q.value(0).toString(), "delete");
    }
    QSqlDatabase::removeDatabase("older-build");
    Connect();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE nommp = 'Orge'"), 1);
    expectWal();
}

// The former Access kind: "%1\" is the program folder; a missing file is made
// at schema 290; a file that is no SQLite database is refused plainly.
TEST_F(ConnectionTest, AccessAddressIsAnSQLiteFile) {
    writeDatabaseDat("[Databases]\nCount=1\nSet=1\nDB1=msaccess://%1\\Base\\korvane.mdb\n");
    QDir().mkpath(env.home() + "Base");
    ASSERT_TRUE(InitConnect());
    EXPECT_EQ(DBServer, env.home() + "Base/korvane.mdb");
    Connect();
    ASSERT_TRUE(DBConnection().isOpen());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = 'Version'"), 1);
    Disconnect();

    qvtest::TempEnv::writeFile(env.home() + "Base/korvane.mdb", QByteArray("Standard Jet DB\0\0\0 not sqlite at all", 38));
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    Connect();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains("n'est pas une base de données SQLite")) << ui->boxes[0].text.toStdString();
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(qvtest::TempEnv::readFile(env.home() + "Base/korvane.mdb").left(15), "Standard Jet DB");
}

// --- On every engine ------------------------------------------------------------

class TempExecTest : public qvtest::DbTest {
protected:
    QString tempExecPath() { return env.home() + "Korvane/tempexec.dat"; }
    void writeTempExec(const QStringList& lines, const QString& path = QString()) {
        qvtest::TempEnv::writeFile(path.isEmpty() ? tempExecPath() : path, (lines.join("\r\n") + "\r\n").toLatin1());
    }
};

// tempexec.dat runs once on the next connection, skips blank lines, then goes.
TEST_P(TempExecTest, RunsOnceThenGoes) {
    writeTempExec({"INSERT INTO mp (idmp, nommp) VALUES (10, 'a')", "   ", "",
                   "UPDATE mp SET prix = '9' WHERE idmp = 10"},
                  env.home() + "Korvane/TempExec.DAT");
    Connect();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(GetStringValue("SELECT prix FROM mp WHERE idmp = 10", ""), "9");
    EXPECT_FALSE(QFileInfo::exists(env.home() + "Korvane/TempExec.DAT"));
    Connect();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM mp WHERE idmp = 10"), 1);
}

// A failing line stops the run: the file keeps that line and the ones after
// it, so the lines already run are never run twice.
TEST_P(TempExecTest, FailureKeepsOnlyLinesNotYetRun) {
    writeTempExec({"INSERT INTO mp (idmp, nommp) VALUES (20, 'a')", "INSERT INTO mp (idmp, nommp) VALUES (21, 'b')",
                   "INSERT INTO nosuchtable VALUES (1)", "INSERT INTO mp (idmp, nommp) VALUES (22, 'c')"});
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    Connect();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Une erreur de connexion s'est produite :\n"));
    EXPECT_EQ(programEnds, 1);
    EXPECT_EQ(QString::fromLatin1(qvtest::TempEnv::readFile(tempExecPath())),
              "INSERT INTO nosuchtable VALUES (1)\r\nINSERT INTO mp (idmp, nommp) VALUES (22, 'c')\r\n");

    // Mended, the file finishes on the next connection.
    writeTempExec({"INSERT INTO mp (idmp, nommp) VALUES (23, 'd')", "INSERT INTO mp (idmp, nommp) VALUES (22, 'c')"});
    Connect();
    EXPECT_FALSE(QFileInfo::exists(tempExecPath()));
    EXPECT_EQ(GetInList("SELECT idmp FROM mp WHERE idmp >= 20 ORDER BY idmp"), "20,21,22,23");
}

QV_DB_TEST_SUITE(TempExecTest);

// --- Failure prompts (servers) -----------------------------------------------------

class ConnectPromptTest : public qvtest::DbTest {
protected:
    int managers = 0;
    qvtest::FakeConnectionWindows windows;
    qvtest::ScopedService<KorvaneFunctions::ConnectionWindows> windowsInstalled{KorvaneFunctions::services::connectionWindows, &windows};
    void SetUp() override {
        DbTest::SetUp();
        windows.showManager = [this] { ++managers; };
    }
};

// Server unreachable: Abandonner/Réessayer/Ignorer, "Réessayer" first; Retry
// connects again, Ignore opens the manager and ends.
TEST_P(ConnectPromptTest, UnreachableServerAsksToRetry) {
    Disconnect();
    DBServer = "127.0.0.1";
    DBPort = QString::number(qvtest::HttpFake::closedPort());
    ui->answers = {KorvaneFunctions::MsgAnswer::Retry, KorvaneFunctions::MsgAnswer::Ignore};
    Connect();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text,
              "Impossible de se connecter au serveur '127.0.0.1'. Cliquer sur Ignorer pour ouvrir le gestionnaire de connexions.");
    EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::AbortRetryIgnore);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::None);
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(programEnds, 1);

    // Abort ends without the manager.
    ui->answers = {KorvaneFunctions::MsgAnswer::Abort};
    Connect();
    EXPECT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(programEnds, 2);

    // In batch mode nobody can answer: no endless retrying.
    KorvaneFunctions::BatchMode = true;
    Connect();
    EXPECT_EQ(programEnds, 3);
    KorvaneFunctions::BatchMode = false;

    useTestDatabase();
    Connect();
    EXPECT_TRUE(DBConnection().isOpen());
}

// The manager closed, the user chooses a connection again: the one chosen is
// tried, where closing the manager ended the program.
TEST_P(ConnectPromptTest, TheManagerClosedGoesBackToTheChoice) {
    Disconnect();
    DBServer = "127.0.0.1";
    DBPort = QString::number(qvtest::HttpFake::closedPort());
    int choices = 0;
    windows.showChooser = [&] {
        ++choices;
        useTestDatabase();
        return true;
    };
    ui->answers = {KorvaneFunctions::MsgAnswer::Ignore};
    Connect();
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(choices, 1);
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(DBConnection().isOpen());
}

// A refused login (MariaDB 1045): its own question; other failures (an unknown
// database) the generic one with the server's text.
TEST_P(ConnectPromptTest, RefusedLoginAndOtherFailures) {
    Disconnect();
    if (kind() == qvtest::DbKind::MariaDB) {
        DBPassword = "wrong-password";
        ui->answers = {KorvaneFunctions::MsgAnswer::Yes};
        Connect();
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].text,
                  "La connexion a été refusée, vous devez vérifier votre nom d'utilisateur et votre mot de passe. "
                  "Souhaitez-vous ouvrir le gestionnaire de connexions ?");
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
        EXPECT_EQ(ui->boxes[0].buttons, KorvaneFunctions::MsgButtons::YesNo);
        EXPECT_EQ(managers, 1);
        EXPECT_EQ(programEnds, 1);
        useTestDatabase();
    }
    ui->boxes.clear();
    DBDatabase = "qvt_no_such_database";
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    Connect();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Une erreur de connexion s'est produite :\n"));
    EXPECT_TRUE(ui->boxes[0].text.contains("qvt_no_such_database")) << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(ui->boxes[0].text.contains(DBPassword));
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Question);
    EXPECT_EQ(managers, kind() == qvtest::DbKind::MariaDB ? 1 : 0);
}

QV_SERVER_TEST_SUITE(ConnectPromptTest);

}  // namespace
