// The backup against a real FTP server (pyftpdlib on loopback) and a loopback
// web service: what is packed, the FTP commands in their order, the notice's
// query, and what stays in Backup/ when the server or the service says no.
#include "DbFixture.h"
#include "FakeServices.h"
#include "FixedClock.h"
#include "FtpServer.h"
#include "MainStatusPanels.h"
#include "HttpFake.h"
#include "ZipTestSupport.h"
#include "base/AppState.h"
#include "base/HexScramble.h"
#include "base/Platform.h"
#include "base/SettingsStore.h"
#include "base/TextUtils.h"
#include "data/Kvci.h"
#include "data/SiteSettings.h"
#include "data/SplashLoadData.h"
#include "data/SqlRunner.h"
#include "data/StoredPassword.h"
#include "maintenance/Backup.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/FrmKorvaneBackup.h"

#include <QDir>
#include <QEvent>
#include <QLockFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>
#include <sqlite3.h>

using qvtest::HttpFakeRequest;
using qvtest::HttpFakeResponse;

namespace {

const QDateTime kWhen(QDate(2019, 10, 3), QTime(14, 25, 30));

// The moment of the backup, and a final pause that takes no time.
class BackupClock : public KorvaneFunctions::Clock {
public:
    QDateTime now() const override { return kWhen; }
    void sleep(int ms, bool) const override { slept += ms; }
    mutable int slept = 0;
};

class FixedMachine : public KorvaneFunctions::Machine {
public:
    QString machineIdSource() const override { return QStringLiteral("1a2b3c4d5e6f77889900aabbccddeeff"); }
};

class RecordingCommands : public KorvaneFunctions::CommandInterpreter {
public:
    void Exec(const QString& c) override { executed << c; }
    void AppExec(const QString& c) override { executed << c; }
    QStringList executed;
};

// What the service saw at the moment of each notice: the query, and whether
// the archive then on the FTP server was the local one byte for byte.
struct Notice {
    QUrlQuery query;
    bool storedEqualsLocal = false;
    QByteArray stored;
};

class BackupTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        KorvaneData::StoredPassword::SetKeyringEnabled(false);
        clockOwner.set(std::unique_ptr<KorvaneFunctions::Clock>(clock = new BackupClock));
        previousMachine = KorvaneFunctions::SetMachine(std::make_unique<FixedMachine>());
        KorvaneData::SetBaseOption("WSBaseURL", http.url());
        http.setHandler([this](const HttpFakeRequest& r) { return answer(r); });
        data = KorvaneFunctions::DataPath;
        db = env.root() + "db/";
        for (const auto& [path, bytes] : std::initializer_list<std::pair<QString, QByteArray>>{
                 {db + "ibdata1", QByteArray(200000, 'i')},
                 {db + "stock.ibd", "stock"},
                 {data + "Korvane/tempexec.dat", "SELECT 1;"},
                 {data + "Korvane/CPFR.DAT", "secret local"},
                 {data + "Korvane/sous/cpfr.dat", "kept"},
                 {data + "Settings/toolbar.dat", "[Toolbar]"},
                 {data + "Printer/bl.dat", "[Page]"},
                 {data + "quiverton.log", "[01/01/19 10:00] n°5"},
                 {data + "Ceres.log", "ceres"},
             })
            qvtest::TempEnv::writeFile(path, bytes);
        using KorvaneFunctions::SaveSetting;
        SaveSetting("Backup", "FTPServer", "127.0.0.1");
        SaveSetting("Backup", "FTPPort", QString::number(ftp.port()));
        SaveSetting("Backup", "FTPUser", qvtest::FtpServer::user());
        SaveSetting("Backup", "FTPPass", "&H" + KorvaneFunctions::HexScramble(qvtest::FtpServer::password()));
        SaveSetting("Backup", "FTPPasv", "1");
        SaveSetting("Backup", "FTPPath", "/");
        SaveSetting("Backup", "FTPPlain", "1");
        SaveSetting("Backup", "DatabasePath", db);
        for (const char* k : {"Database", "Settings", "Printer", "Log"}) SaveSetting("Backup", k, "1");
    }
    void TearDown() override {
        if (previousMachine) KorvaneFunctions::SetMachine(std::move(previousMachine));
        DbTest::TearDown();
    }

    HttpFakeResponse answer(const HttpFakeRequest& r) {
        const QUrl url(QString::fromLatin1("http://x" + r.target));
        Notice n;
        n.query = QUrlQuery(url);
        const QString name = n.query.queryItemValue("fichier", QUrl::FullyDecoded);
        n.stored = zipt::readAll(ftp.home() + "/" + name);
        const QChar kind = n.query.queryItemValue("typedonnees").at(0);
        n.storedEqualsLocal = !n.stored.isEmpty() && n.stored == zipt::readAll(Maintenance::LocalArchive(kind));
        std::lock_guard lock(m_mutex);
        notices.append(n);
        return {200, replies.isEmpty() ? QByteArray("OK") : replies.takeFirst()};
    }
    QString run(const QString& kinds = QString(), const QString& folder = QString()) {
        return Maintenance::RunBackup("Sauvegarde manuelle", kinds, folder, [this](const QString& s) { steps << s; }).error;
    }
    QStringList backupFolder() const { return QDir(data + "Backup").entryList(QDir::Files | QDir::Hidden); }
    static QStringList entries(const QByteArray& archive, const QString& at) {
        zipt::writeFile(at, archive);
        Maintenance::ClsUnzip unzip;
        unzip.ZipOpen(at);
        return unzip.FileList("|").split('|', Qt::SkipEmptyParts);
    }

    qvtest::HttpFake http;
    qvtest::FtpServer ftp{env.root() + "ftp", env.root() + "ftp.log"};
    qvtest::ScopedClock clockOwner;
    BackupClock* clock = nullptr;
    std::unique_ptr<KorvaneFunctions::Machine> previousMachine;
    RecordingCommands commands;
    qvtest::ScopedService<KorvaneFunctions::CommandInterpreter> commandsInstalled{KorvaneFunctions::services::commands, &commands};
    QString data, db;
    QStringList steps;
    QList<QByteArray> replies;
    QList<Notice> notices;
    std::mutex m_mutex;
};

// Every kind, in the order B, S, P, L whatever the order asked; the commands
// USER, PASS, CWD, PASV, TYPE I, STOR, then DELE only after the service's "OK";
// the stored bytes are the local archive's; nothing is left on the server, and
// each archive stays in Backup/, the last good one of its kind.
TEST_P(BackupTest, SendsEveryKindAndDeletesAfterOK) {
    ASSERT_GT(ftp.port(), 0) << "pyftpdlib did not start";
    EXPECT_EQ(run("LPSB"), "");
    EXPECT_EQ(steps, QStringList({"Optimisation de la base de données...", "Compression des données...", "Connexion au serveur...",
                                  "Envoi des données en cours...", "Sauvegarde distante effectuée avec succès !"}));
    EXPECT_EQ(commands.executed, QStringList({"optimiser base", "son notify"}));
    EXPECT_EQ(clock->slept, 3000);
    ASSERT_TRUE(ftp.waitFor("QUIT"));

    const QString base = "1a2b-3c4d_20191003142530";
    QStringList wanted;
    for (const QString& c : ftp.commands())
        if (!c.startsWith("PWD") && !c.startsWith("QUIT")) wanted << c;
    EXPECT_EQ(wanted, QStringList({"USER sauve", "PASS", "CWD /", "PASV", "TYPE I", "STOR " + base + "_b.zip", "DELE " + base + "_b.zip",
                                   "PASV", "STOR " + base + "_s.zip", "DELE " + base + "_s.zip", "PASV", "STOR " + base + "_p.zip",
                                   "DELE " + base + "_p.zip", "PASV", "STOR " + base + "_l.zip", "DELE " + base + "_l.zip"}));

    ASSERT_EQ(notices.size(), 4);
    const QStringList kinds = {"B", "S", "P", "L"};
    for (int i = 0; i < 4; ++i) {
        const Notice& n = notices[i];
        EXPECT_TRUE(n.storedEqualsLocal) << kinds[i].toStdString();
        EXPECT_EQ(n.query.queryItemValue("typedonnees"), kinds[i]);
        EXPECT_EQ(n.query.queryItemValue("fichier"), base + "_" + kinds[i].toLower() + ".zip");
    }
    // The query exactly, keys in order, comment and name encoded.
    const QString first = QString::fromLatin1(http.requests()[0].target);
    EXPECT_EQ(first, "/backup/?idpc=1A2B-3C4D&logiciel=quiverton&dateheure=20191003142530&version=29031&commentaire=" +
                         KorvaneFunctions::URLEncode("Sauvegarde manuelle") + "&typedonnees=B&fichier=" +
                         KorvaneFunctions::URLEncode(base + "_b.zip"));
    EXPECT_EQ(http.requests()[0].userAgent, "Korvane");

    // The open site database, not the files of the folder a site still names.
    EXPECT_EQ(entries(notices[0].stored, env.root() + "b.zip"), QStringList({QFileInfo(databaseName).fileName(), "backup.ini"}));
    // cpfr.dat directly in Korvane/ stays home, whatever its case; the one in a subfolder goes.
    EXPECT_EQ(entries(notices[1].stored, env.root() + "s.zip"),
              QStringList({"Korvane\\tempexec.dat", "Korvane\\sous\\cpfr.dat", "Settings\\toolbar.dat"}));
    EXPECT_EQ(entries(notices[2].stored, env.root() + "p.zip"), QStringList({"Printer\\bl.dat"}));
    EXPECT_EQ(entries(notices[3].stored, env.root() + "l.zip"), QStringList({"quiverton.log", "Ceres.log"}));
    EXPECT_EQ(backupFolder(), QStringList({"database.zip", "log.zip", "printer.zip", "settings.zip"}));
    EXPECT_EQ(QDir(ftp.home()).entryList(QDir::Files), QStringList());
}

// Active mode sends PORT instead of PASV.
TEST_P(BackupTest, ActiveModeUsesPort) {
    KorvaneFunctions::SaveSetting("Backup", "FTPPasv", "0");
    EXPECT_EQ(run("P"), "");
    ASSERT_TRUE(ftp.waitFor("QUIT"));
    EXPECT_TRUE(ftp.commands().contains("PORT") || !ftp.commands().filter(QRegularExpression("^PORT ")).isEmpty());
    EXPECT_TRUE(ftp.commands().filter("PASV").isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].storedEqualsLocal);
}

// A reply that does not begin with "OK" stops the backup: that kind and the
// ones after it stay in Backup/, nothing is deleted on the server.
TEST_P(BackupTest, RefusedNoticeKeepsTheArchives) {
    const struct {
        QByteArray reply;
        QString message;
    } cases[] = {
        {"Quota d\xe9pass\xe9", "Quota dépassé"},  // the service writes Windows-1252
        {"ok", "ok"},  // compared exactly
        {"", "Connexion au serveur impossible"},
    };
    for (const auto& c : cases) {
        notices.clear();
        replies = {"OK suite", c.reply};
        EXPECT_EQ(run("SPL"), c.message);
        EXPECT_EQ(notices.size(), 2);
        EXPECT_EQ(backupFolder(), QStringList({"log.zip", "printer.zip", "settings.zip"})) << c.reply.toStdString();
        EXPECT_TRUE(ftp.waitFor("QUIT"));
        EXPECT_EQ(ftp.commands().filter("DELE").size(), 1);
        EXPECT_EQ(QDir(ftp.home()).entryList(QDir::Files).size(), 1);  // the refused one
        QFile::remove(env.root() + "ftp.log");
        for (const QString& f : QDir(ftp.home()).entryList(QDir::Files)) QFile::remove(ftp.home() + "/" + f);
    }
}

// An upload the server refuses is not announced; the archive stays and the user is told.
TEST_P(BackupTest, FailedUploadSendsNoNotice) {
    qvtest::FtpServer readOnly(env.root() + "ro", env.root() + "ro.log", "elr");
    KorvaneFunctions::SaveSetting("Backup", "FTPPort", QString::number(readOnly.port()));
    const QString message = run("SP");
    EXPECT_TRUE(message.startsWith("L'envoi de la sauvegarde a échoué : ")) << message.toStdString();
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_EQ(backupFolder(), QStringList({"printer.zip", "settings.zip"}));
}

// No server, or a server that will not do TLS when plain FTP was not allowed:
// no connection, and the password never leaves in clear.
TEST_P(BackupTest, NoConnection) {
    KorvaneFunctions::SaveSetting("Backup", "FTPPort", QString::number(qvtest::HttpFake::closedPort()));
    EXPECT_EQ(run("P"), "Connexion au serveur impossible !");
    EXPECT_EQ(backupFolder(), QStringList({"printer.zip"}));

    KorvaneFunctions::SaveSetting("Backup", "FTPPort", QString::number(ftp.port()));
    KorvaneFunctions::DeleteSetting("Backup", "FTPPlain");
    EXPECT_EQ(run("P"), "Connexion au serveur impossible !");
    EXPECT_TRUE(ftp.waitFor("AUTH TLS"));
    EXPECT_FALSE(ftp.commands().contains("PASS"));
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_P(BackupTest, NothingToBackUp) {
    for (const char* k : {"Database", "Settings", "Printer", "Log"}) KorvaneFunctions::SaveSetting("Backup", k, "0");
    qvtest::TempEnv::writeFile(data + "Backup/log.zip", "old");
    EXPECT_EQ(run(), "Aucune donnée à sauvegarder.");
    EXPECT_EQ(backupFolder(), QStringList({"log.zip"}));  // nothing deleted
    // The site's database needs no folder: the open one is copied.
    KorvaneFunctions::SaveSetting("Backup", "Database", "1");
    KorvaneFunctions::SaveSetting("Backup", "DatabasePath", "");
    KorvaneFunctions::SaveSetting("Backup", "FTPServer", "");
    EXPECT_EQ(run(), "");
    EXPECT_EQ(backupFolder(), QStringList({"database.zip", "log.zip"}));  // the old one kept
    EXPECT_TRUE(ftp.commands().isEmpty());
    // "L" without the application log makes no archive, and still succeeds.
    QFile::remove(data + "quiverton.log");
    EXPECT_EQ(run("L"), "");
    EXPECT_TRUE(http.requests().isEmpty());
}

// The window: the error box titled "Sauvegarde", the window gone afterwards.
TEST_P(BackupTest, WindowShowsTheOutcome) {
    for (const char* k : {"Database", "Settings", "Printer", "Log"}) KorvaneFunctions::SaveSetting("Backup", k, "0");
    Maintenance::BackupWindow window;
    window.StartBackup("Sauvegarde automatique", "", "");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Aucune donnée à sauvegarder.");
    EXPECT_EQ(ui->boxes[0].title, "Sauvegarde");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
}

// The window is painted with each step's text before the work of the step
// runs, which holds the event loop (the window came out black).
TEST_P(BackupTest, WindowIsPaintedBeforeEachStep) {
    for (const char* k : {"Database", "Printer", "Log"}) KorvaneFunctions::SaveSetting("Backup", k, "0");
    KorvaneFunctions::SaveSetting("Backup", "FTPServer", "");
    class Painted : public QObject {
    public:
        QStringList texts;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) texts << static_cast<QLabel*>(watched)->text();
            return false;
        }
    } painted;
    FrmKorvaneBackup window;
    window.LblBackup->installEventFilter(&painted);
    window.StartBackup("Sauvegarde manuelle", "S", "");
    EXPECT_TRUE(painted.texts.contains("Initialisation...")) << painted.texts.join(" | ").toStdString();
    EXPECT_TRUE(painted.texts.contains("Compression des données...")) << painted.texts.join(" | ").toStdString();
}

// The window's bar follows the size done; "Annuler" stops the backup where it
// stands: the previous archive stays as it was, nothing else is left, nothing is sent.
TEST_P(BackupTest, CancelKeepsThePreviousArchive) {
    for (const char* k : {"Settings", "Printer", "Log"}) KorvaneFunctions::SaveSetting("Backup", k, "0");
    for (int i = 0; i < 200; ++i) KorvaneData::Execute("INSERT INTO mp (nommp) VALUES (?)", {QStringLiteral("MP %1").arg(i)});
    qvtest::TempEnv::writeFile(data + "Backup/database.zip", "previous");
    FrmKorvaneBackup window;
    QStringList bar;
    int reports = 0;
    // Pressed once the copy has begun and the bar has shown a size.
    class Watch : public QObject {
    public:
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && onPaint) onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        if (!window.BarBackup->format().isEmpty()) bar << window.BarBackup->format();
        if (window.BarBackup->format().contains(" sur ") && ++reports == 1)
            window.BtnAnnuler->click();
    };
    window.BarBackup->installEventFilter(&watch);
    window.StartBackup("Sauvegarde manuelle", "B", "");
    ASSERT_EQ(ui->boxes.size(), 1) << bar.join(" | ").toStdString();
    EXPECT_EQ(ui->boxes[0].text, "Sauvegarde interrompue à votre demande. Les sauvegardes précédentes sont gardées.");
    EXPECT_EQ(zipt::readAll(data + "Backup/database.zip"), "previous");
    EXPECT_EQ(backupFolder(), QStringList{"database.zip"});
    EXPECT_TRUE(http.requests().isEmpty());
    EXPECT_FALSE(bar.filter(" sur ").isEmpty()) << bar.join(" | ").toStdString();
}

// At the end the status bar says what was saved and where; a backup without
// the site's data says so in a warning that names the box to tick; off-site
// settings never filled in (the shipped placeholder, or no server) are said to
// be so, and no connection is tried: the archives wait in Backup/.
TEST_P(BackupTest, OutcomeSaysWhatWasSavedAndWhere) {
    using KorvaneFunctions::SaveSetting;
    qvtest::MainStatusPanels bar{true};
    const QString kept = "Sauvegarde enregistrée dans " + data + "Backup/ : ";
    const QString notConfigured = " ; sauvegarde distante non configurée (Options de la fenêtre Maintenance)";
    const QString untickedDatabase = "Les données du logiciel n'ont pas été sauvegardées : la base de données n'est pas cochée dans les "
                                     "choix de sauvegarde.\n\nCochez « Base de données : » dans la fenêtre Maintenance (commande "
                                     "« sauvegardedistante ») (la base de ce poste est " +
                                     QFileInfo(databaseName).absoluteFilePath() + "), puis cliquez sur OK.";
    const QString database = "base de données « " + QFileInfo(databaseName).fileName() + " » (fichier local)";
    const struct {
        const char* what;
        const char* database;
        QString folder;
        QString server;
        QString status;
        QString warning;
        QStringList left;
    } cases[] = {
        {"a new site", "0", db, KorvaneData::DefaultFTPServer, kept + "paramètres, fichiers d'imprimante, journal" + notConfigured,
         untickedDatabase, {"log.zip", "printer.zip", "settings.zip"}},
        {"no server", "0", db, "", kept + "paramètres, fichiers d'imprimante, journal" + notConfigured, untickedDatabase,
         {"log.zip", "printer.zip", "settings.zip"}},
        {"a site database and no folder", "1", "", KorvaneData::DefaultFTPServer,
         kept + database + ", paramètres, fichiers d'imprimante, journal" + notConfigured, "",
         {"database.zip", "log.zip", "printer.zip", "settings.zip"}},
        {"all sent", "1", db, "127.0.0.1",
         "Sauvegarde envoyée au serveur 127.0.0.1 : " + database + ", paramètres, fichiers d'imprimante, journal", "",
         {"database.zip", "log.zip", "printer.zip", "settings.zip"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        SaveSetting("Backup", "Database", c.database);
        SaveSetting("Backup", "DatabasePath", c.folder);
        SaveSetting("Backup", "FTPServer", c.server);
        Maintenance::BackupWindow window;
        window.StartBackup("Sauvegarde automatique", "", "");
        EXPECT_EQ(bar.panels->panelText("MAIN"), c.status);
        QStringList boxes;
        for (const qvtest::ShownBox& b : ui->boxes) boxes << b.text;
        EXPECT_EQ(boxes, c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        if (!ui->boxes.isEmpty()) {
            EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Exclamation);
            EXPECT_EQ(ui->boxes[0].title, "Sauvegarde");
        }
        EXPECT_EQ(backupFolder(), c.left);
    }
    ASSERT_TRUE(ftp.waitFor("QUIT"));
    EXPECT_EQ(ftp.commands().filter("USER").size(), 1) << "one connection, for the configured server only";
}

// The embedded database, written through its log, goes in as one consistent
// file without the log beside it, and that file alone gives the same rows.
// Nothing else of its folder goes in: the data folder's logs and the running
// program's lock are the workstation's, not the site's.
TEST_P(BackupTest, WalDatabaseGoesInAsOneConsistentFile) {
    const QFileInfo file(databaseName);
    QLockFile running(KorvaneFunctions::InstanceLockPath());
    ASSERT_TRUE(running.tryLock(0));
    ASSERT_TRUE(QFileInfo::exists(data + "quiverton.log"));
    for (int i = 0; i < 50; ++i) KorvaneData::Execute("INSERT INTO mp (nommp) VALUES (?)", {QStringLiteral("MP %1").arg(i)});
    ASSERT_GT(QFileInfo(databaseName + "-wal").size(), 0) << "the rows should still be in the log";
    const QString names = "SELECT COUNT(*) || ':' || GROUP_CONCAT(nommp, ',') FROM (SELECT nommp FROM mp ORDER BY idmp)";
    const QString before = KorvaneData::GetStringValue(names, "");

    ASSERT_TRUE(QDir().mkpath(data + "Backup"));
    ASSERT_TRUE(Maintenance::MakeArchive('B', file.absolutePath() + "/"));
    const QString archive = Maintenance::LocalArchive('B');
    const QStringList stored = entries(zipt::readAll(archive), env.root() + "check.zip");
    EXPECT_EQ(stored, QStringList({file.fileName(), "backup.ini"}));

    const QString restored = env.root() + "restored/";
    Maintenance::ClsUnzip unzip;
    ASSERT_TRUE(unzip.ZipOpen(archive));
    ASSERT_TRUE(unzip.ExtractAllFiles(restored, false, true));
    QString after;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "restored-backup");
        db.setDatabaseName(restored + file.fileName());
        ASSERT_TRUE(db.open());
        // The file's text columns compare through the program's collation.
        const QVariant handle = db.driver()->handle();
        ASSERT_EQ(KorvaneData::kvci::Register(*static_cast<sqlite3* const*>(handle.constData())), SQLITE_OK);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(names) && q.next()) << q.lastError().text().toStdString();
        after = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase("restored-backup");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Db, BackupTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

}  // namespace
