// The built program started as a night job starts it, with no display, through
// starts that go wrong one way each: every run ends within a minute, with a
// failure code whenever something failed, and one French line saying why in
// its log, or on its standard error when the log cannot be written (a
// read-only or full data folder). Each run has folders of its own, so that
// they all run side by side.
#include "SilentPort.h"
#include "DbFixture.h"
#include "ProgramRun.h"
#include "data/SqlRunner.h"
#include "TempEnv.h"
#include "base/ErrorHandler.h"
#include "data/Connection.h"
#include "data/SiteSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// A small memory file system on a folder (root only), unmounted at the end.
class SmallDisk {
public:
    // Mounting needs root, so a refusal is kept in mounted_ rather than reported here; the cases
    // assert mounted() before they use the disk. The size is a tmpfs option: "4m" gives a disk of
    // four megabytes, small enough to fill quickly.
    SmallDisk(const QString& folder, const char* size) : path_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", 0, (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallDisk() {
        // A lazy unmount takes the folder out of the tree at once, even if something still has a
        // file open there. A plain unmount would fail as busy and leave the temporary folder
        // impossible to remove.
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    // The destructor unmounts, so a copy would unmount the same folder a second time.
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Remounting changes the flags of the disk already there and keeps its files, which is why no
    // source or type is given. The kernel refuses while a file on it is open for writing, so the
    // site must be written and closed first.
    bool makeReadOnly() { return ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
    // Written until the disk refuses another byte.
    void fill() {
        QFile filler(QFile::decodeName(path_) + "/remplissage");
        if (!filler.open(QIODevice::WriteOnly)) return;
        const QByteArray block(4096, 'x');
        // QFile buffers what it is given, so write alone can report success on a full disk. The
        // flush sends each block to the disk, and its failure ends the loop.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // The last blocks, byte by byte.
        while (filler.write("x", 1) == 1 && filler.flush()) {
        }
    }

private:
    // Kept in the file system's own encoding, so that the pointers given to mount and umount2 stay
    // valid as long as the object.
    QByteArray path_;
    bool mounted_ = false;
};

// One run of the program: its folders, what it was given, what it gave.
struct NightRun {
    // The test gives each of these a final slash, so file names are appended to them directly.
    QString root, home, data, config;
    QStringList args;
    QProcessEnvironment environment;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    // Stays -1 until runAll has collected the run.
    qint64 ms = -1;
    bool ended = false;
    // Also -1 after a crash or a kill. That differs from 0 and so satisfies a case expecting a
    // failure code; ended is what tells a killed run apart.
    int code = -1;
    QString log, output;
    // What the case holds while the program runs (a port, a lock, a disk).
    std::vector<std::shared_ptr<void>> held;
};

// Which of the two texts a case's line is looked for in: the log, or the standard error when the
// log cannot be written.
enum class Said { InLog, OnStderr };

// Rows are filled by position, and the last two fields have defaults, so a row ending with its
// line expects it in the log, at any place. A case can expect both success and a line: the
// interrupted restoration ends with 0 and still logs its reason.
struct Case {
    // Shown in the table and in failures. The full disk case is also recognised by this text after
    // the runs, so renaming it means changing that comparison too.
    const char* name;
    // Writes the case's files and gives its arguments ({root}: its folder).
    std::function<void(NightRun&)> prepare;
    QStringList args;
    bool fails;        // a failure code expected (otherwise 0)
    const char* line;  // in its one line saying why ("" for a run that must log nothing)
    Said where = Said::InLog;
    bool first = false;  // the line is the first the run says, no raw error before it
};

class UnattendedEndTest : public qvtest::DbTest {
protected:
    // Prepares one site as bytes, from which the cases make their own copies. What is set here
    // before the file is read is therefore in every copy.
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Error reports go to a closed loopback port.
        KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
        // Closed before the file is read, so that the bytes come from a database this connection
        // is no longer working on.
        KorvaneData::Disconnect();
        site = qvtest::TempEnv::readFile(databaseName);
        ASSERT_FALSE(site.isEmpty());
    }

    // The site of a run: its embedded database and the database.dat naming it.
    void writeSite(const QString& data, const QString& address = QStringLiteral("sqlite://%DATA%\\site.db"), const QString& user = QString()) {
        qvtest::TempEnv::writeFile(data + "site.db", site);
        writeDat(data, address, user);
    }
    // Writes a file with a single connection, DB1. The value of Set chooses it: "1" takes DB1,
    // while "0" leaves none chosen, which two of the cases rely on.
    static void writeDat(const QString& data, const QString& address, const QString& user, const QString& set = QStringLiteral("1")) {
        // The three values go in with one call to arg, which fills the places in a single pass; a
        // percent sign followed by a digit inside a value is not taken for another place.
        qvtest::TempEnv::writeFile(data + "Settings/database.dat",
                                   QStringLiteral("[Databases]\r\nCount=1\r\nSet=%1\r\nDefault=1\r\nDB1=%2\r\n[DB1]\r\nUser=%3\r\nPass=essai\r\nOption=\r\nName=Essai\r\n")
                                       .arg(set, address, user)
                                       .toUtf8());
    }

    // Starts the run without waiting for it. The channels stay separate because the standard error
    // alone is compared with the expected line.
    static void start(NightRun& r) {
        r.process = std::make_unique<QProcess>();
        r.process->setProcessEnvironment(r.environment);
        r.process->setProcessChannelMode(QProcess::SeparateChannels);
        r.clock.start();
        r.process->start(QStringLiteral(QV_PROGRAM), r.args);
    }

    // Every run started side by side, a few at a time; one still running after
    // a minute is killed and counts as never ended.
    static void runAll(std::vector<NightRun>& runs) {
        // A limit on the load: with six running, the seventh starts on the pass after one of them
        // has been collected.
        constexpr int atOnce = 6;
        // Counted from each run's own start, so time spent waiting for a turn does not use up its
        // minute.
        constexpr qint64 limitMs = 60000;
        size_t next = 0;
        int running = 0;
        std::vector<bool> done(runs.size(), false);
        size_t finished = 0;
        while (finished < runs.size()) {
            while (running < atOnce && next < runs.size()) {
                start(runs[next++]);
                ++running;
            }
            QCoreApplication::processEvents();
            // Stops at next because the runs beyond it have not been started and have no process
            // yet.
            for (size_t i = 0; i < next; ++i) {
                NightRun& r = runs[i];
                if (done[i]) continue;
                // A short wait, so that one slow run does not hold up the others. QProcess also
                // takes in the child's output while it waits, which keeps a talkative run from
                // blocking on a full pipe. With six running, a pass lasts about 60 ms at most, and
                // the times shown are exact to about that.
                r.process->waitForFinished(10);
                const bool over = r.process->state() == QProcess::NotRunning;
                if (!over && r.clock.elapsed() < limitMs) continue;
                // over is not read again after the kill: the process has stopped by then, but the
                // run must still count as never ended.
                if (!over) {
                    r.process->kill();
                    r.process->waitForFinished(5000);
                }
                r.ms = r.clock.elapsed();
                r.ended = over;
                // exitCode means something only after a normal exit, so a crash or a kill gives -1
                // instead.
                r.code = r.process->exitStatus() == QProcess::NormalExit ? r.process->exitCode() : -1;
                r.output = QString::fromLocal8Bit(r.process->readAllStandardError());
                // Read before held is cleared: for the cases on a memory disk, the data folder's
                // content goes away with the disk.
                r.log = QString::fromUtf8(qvtest::TempEnv::readFile(r.data + "quiverton.log"));
                // Releases the port, lock or disk of this run as soon as it is over, without
                // waiting for the others.
                r.held.clear();
                done[i] = true;
                --running;
                ++finished;
            }
        }
    }

    // The first line of what the run said, without its date.
    static QString firstLine(const QString& text) {
        // For example "[ 14/12/2026 09:41 ] Commande inconnue : motinconnu" gives "Commande
        // inconnue : motinconnu". A line without the stamp is kept whole, one left blank is passed
        // over, and a text with nothing else gives an empty string.
        for (QString line : text.split(QRegularExpression(QStringLiteral("\r?\n")))) {
            line.remove(QRegularExpression(QStringLiteral("^(quiverton : )?\\[ [^\\]]* \\] ")));
            if (!line.trimmed().isEmpty()) return line.trimmed();
        }
        return QString();
    }

    // The bytes of the prepared database, read once in SetUp and then written out again for each
    // case that needs a working site.
    QByteArray site;
};

// The runs, each with the reason it must give. A read-only or full data folder
// is a small memory disk (as root; the tests run as root in CI): the log
// cannot be written there, so the reason goes to the standard error.
TEST_P(UnattendedEndTest, EveryUnattendedEndSaysWhyWithItsCode) {
    const bool root = ::geteuid() == 0;
    // The table is built before the folders exist, so paths carry {root}, replaced when each run's
    // arguments are set.
    const QString script = QStringLiteral("{root}script.txt");
    // Returns the preparation rather than doing it: the lines are captured by value because it is
    // called later, once the run has its folders.
    const auto withScript = [this](const QByteArray& lines) {
        return [this, lines](NightRun& r) {
            writeSite(r.data);
            qvtest::TempEnv::writeFile(r.root + "script.txt", lines);
        };
    };
    const auto siteOnly = [this](NightRun& r) { writeSite(r.data); };
    // Prepares a database.dat naming a server on this machine, with no site.db. Without listening
    // the server cannot be reached; with it, the connection is taken but nothing answers.
    const auto serverSite = [](const char* kind, bool listening, const QString& user) {
        return [kind, listening, user](NightRun& r) {
            auto port = std::make_shared<qvtest::SilentPort>(listening);
            writeDat(r.data, QStringLiteral("%1://127.0.0.1:%2/essai").arg(QString::fromLatin1(kind)).arg(port->port()), user);
            // Held until the run is over, so that the port keeps behaving as the case wants. The
            // shared pointer to void still destroys the object by its real type.
            r.held.push_back(port);
        };
    };
    // The command used where the fault lies elsewhere. On a good site it succeeds and logs
    // nothing, as the case "lot qui réussit" checks, so a failure comes from what the case
    // prepared.
    const QStringList batch{"/executebatch", "execsqlcmd DELETE FROM tolerance"};

    // The expected line is searched for as a part of what was said, so a row may give just its
    // stable piece: a failing command is recognised by "DELETE FROM nimportequoi", whatever the
    // database adds around it.
    const std::vector<Case> cases = {
        {"script absent", siteOnly, {"/executescript", "{root}absent.txt"}, true, "Le fichier de script spécifié n'existe pas : "},
        {"script dans un dossier absent", siteOnly, {"/executescript", "{root}absent/script.txt"}, true, "Le fichier de script spécifié n'existe pas : "},
        {"script qui est un dossier",
         [this](NightRun& r) {
             writeSite(r.data);
             QDir().mkpath(r.root + "dossier");
         },
         {"/executescript", "{root}dossier"}, true, "Le script spécifié n'est pas un fichier : "},
        // A file the system refuses to read (no permission bits refuse root).
        {"script illisible", siteOnly, {"/executescript", "/proc/self/mem"}, true, "Erreur de lecture du fichier : /proc/self/mem"},
        {"script sans nom", siteOnly, {"/executescript"}, true, "Erreur dans la ligne de commande : /executescript"},
        {"lot sans commande", siteOnly, {"/executebatch"}, true, "Erreur dans la ligne de commande : /executebatch"},
        {"mot inconnu en lot", siteOnly, {"/executebatch", "motinconnu"}, true, "Commande inconnue : motinconnu"},
        {"mot inconnu dans un script", withScript("motinconnu\r\n"), {"/executescript", script}, true, "Commande inconnue : motinconnu"},
        {"mot inconnu après une commande", withScript("execsqlcmd DELETE FROM tolerance\r\nmotinconnu\r\n"), {"/executescript", script}, true,
         "Commande inconnue : motinconnu"},
        {"commande qui échoue en lot", siteOnly, {"/executebatch", "execsqlcmd DELETE FROM nimportequoi"}, true, "DELETE FROM nimportequoi"},
        {"commande qui échoue dans un script", withScript("execsqlcmd DELETE FROM nimportequoi\r\n"), {"/executescript", script}, true,
         "DELETE FROM nimportequoi"},
        {"database.dat illisible",
         [](NightRun& r) { qvtest::TempEnv::writeFile(r.data + "Settings/database.dat", QByteArray("\x00\xff\x13garbage\x01\r\n[[[=\xfe", 18)); },
         batch, true, "Aucune base de données n'est définie dans le fichier database.dat"},
        {"aucune connexion choisie",
         [](NightRun& r) { writeDat(r.data, QStringLiteral("sqlite://%DATA%\\site.db"), QString(), QStringLiteral("0")); }, batch, true,
         "Aucune connexion n'est choisie"},
        {"adresse de base incorrecte", [](NightRun& r) { writeDat(r.data, QStringLiteral("nimportequoi"), QString()); }, batch, true,
         "Erreur dans la définition des adresses des bases de données !"},
        {"connexion absente de database.dat",
         [](NightRun& r) { writeDat(r.data, QStringLiteral("sqlite://%DATA%\\site.db"), QString(), QStringLiteral("0")); },
         {"/database", "7", "/executebatch", "execsqlcmd DELETE FROM tolerance"}, true, "Erreur dans la définition des adresses des bases de données !"},
        {"format de base inconnu", [](NightRun& r) { writeDat(r.data, QStringLiteral("oracle://127.0.0.1/essai"), QStringLiteral("essai")); }, batch,
         true, "Format de base de données inconnu"},
        {"base qui est un dossier",
         [](NightRun& r) {
             // Something does exist at the path the address names, but it is a folder: this tests
             // another answer than a missing database.
             QDir().mkpath(r.data + "site.db");
             writeDat(r.data, QStringLiteral("sqlite://%DATA%\\site.db"), QString());
         },
         batch, true, "n'est pas un fichier de base de données"},
        {"base qui n'en est pas une",
         [](NightRun& r) {
             // A file of a plausible size without the SQLite header, so it is found and opened but
             // cannot be read as a database.
             qvtest::TempEnv::writeFile(r.data + "site.db", QByteArray(8192, 'z'));
             writeDat(r.data, QStringLiteral("sqlite://%DATA%\\site.db"), QString());
         },
         batch, true, "Impossible de se connecter au serveur"},
        {"serveur MariaDB injoignable", serverSite("mysql", false, QStringLiteral("essai")), batch, true,
         "Impossible de se connecter au serveur '127.0.0.1'"},
        {"serveur MariaDB muet", serverSite("mysql", true, QStringLiteral("essai")), batch, true, "Impossible de se connecter au serveur '127.0.0.1'"},
        {"serveur PostgreSQL injoignable", serverSite("psql", false, QStringLiteral("essai")), batch, true,
         "Impossible de se connecter au serveur '127.0.0.1'"},
        {"serveur PostgreSQL muet", serverSite("psql", true, QStringLiteral("essai")), batch, true, "Impossible de se connecter au serveur '127.0.0.1'"},
        {"MariaDB sans utilisateur", serverSite("mysql", true, QString()), batch, true, "Aucun utilisateur n'est donné pour la connexion à « Essai »"},
        {"PostgreSQL sans utilisateur", serverSite("psql", true, QString()), batch, true,
         "Aucun utilisateur n'est donné pour la connexion à « Essai »"},
        {"instance déjà lancée",
         [this](NightRun& r) {
             writeSite(r.data);
             // The test process itself holds the lock, standing for a first instance that is alive
             // while the run starts. Letting go of the object removes the lock file.
             auto lock = std::make_shared<QLockFile>(r.data + "quiverton.lock");
             EXPECT_TRUE(lock->tryLock(0));
             r.held.push_back(lock);
         },
         batch, true, "Une instance du logiciel est déjà en cours d'exécution"},
        {"verrou d'une instance arrêtée",
         [this](NightRun& r) {
             writeSite(r.data);
             // A lock whose program has ended without removing it: a lock
             // file as Qt writes it, naming a process that is gone.
             QProcess gone;
             gone.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
             ASSERT_TRUE(gone.waitForStarted(5000));
             // Read while the process runs, as QProcess gives 0 once it has finished. The wait
             // that follows also reaps it, so that the number no longer names a process.
             const qint64 pid = gone.processId();
             ASSERT_TRUE(gone.waitForFinished(5000));
             const QString path = r.data + "quiverton.lock";
             QByteArray contents;
             {
                 QLockFile lock(path);
                 ASSERT_TRUE(lock.tryLock(0));
                 // Read inside the block, because QLockFile deletes its file when it is destroyed.
                 contents = qvtest::TempEnv::readFile(path);
             }
             // The first line of the lock file is the process number. Everything from the first
             // line break on is kept, so "4242\nname\nhost" becomes the ended process's number
             // followed by the same name and host.
             contents = QByteArray::number(pid) + contents.mid(contents.indexOf('\n'));
             qvtest::TempEnv::writeFile(path, contents);
         },
         batch, false, ""},
        {"dossier des données qui est un fichier",
         [](NightRun& r) {
             // The folder is still empty at this point, so rmdir can remove it and a plain file
             // can take its name. No log can be made beneath a file, hence the standard error.
             QDir().rmdir(r.data);
             qvtest::TempEnv::writeFile(r.root + "data", "pas un dossier");
         },
         batch, true, "le chemin des données n'est pas un dossier", Said::OnStderr},
        {"dossier des données en lecture seule",
         [this, root](NightRun& r) {
             // Permission bits do not stop root, which needs a disk that is really read-only;
             // another user is stopped by a folder without the write bit.
             if (root) {
                 auto disk = std::make_shared<SmallDisk>(r.data, "4m");
                 ASSERT_TRUE(disk->mounted());
                 // Written after the mount, which would hide anything put in the folder earlier,
                 // and before the remount, which refuses new files.
                 writeSite(r.data);
                 ASSERT_TRUE(disk->makeReadOnly());
                 r.held.push_back(disk);
             } else {
                 writeSite(r.data);
                 QFile::setPermissions(r.data, QFile::ReadOwner | QFile::ExeOwner);
             }
         },
         batch, true, "le dossier des données est en lecture seule", Said::OnStderr},
        {"dossier des données plein",
         [this, root](NightRun& r) {
             // Without root nothing is prepared. The run is still started, and its result is set
             // aside after the table line is printed.
             if (!root) return;
             auto disk = std::make_shared<SmallDisk>(r.data, "4m");
             ASSERT_TRUE(disk->mounted());
             writeSite(r.data);
             // Filled last, so that the site is complete and what fails is the program's own
             // writing.
             disk->fill();
             r.held.push_back(disk);
         },
         batch, true, "le disque du dossier des données est plein", Said::OnStderr},
        {"version de la base illisible",
         [this](NightRun& r) {
             writeSite(r.data);
             // The fixture's own database is put aside while the connection is turned to the run's
             // copy, then put back, as the fixture still works with it. No run has been started
             // yet, so nothing else has the copy open.
             const QString tests = KorvaneData::DBServer;
             KorvaneData::DBServer = r.data + "site.db";
             KorvaneData::Connect();
             KorvaneData::SetBaseOption("Version", "x");
             KorvaneData::Disconnect();
             KorvaneData::DBServer = tests;
         },
         batch, true, "La version de la base de données (« x ») n'est pas un nombre : le programme ne peut pas travailler sur cette base.",
         Said::InLog, true},
        {"restauration interrompue illisible",
         [this](NightRun& r) {
             // The data folder ends with a slash, so the restoration folder lies inside it. Its
             // journal cannot be parsed, yet the site is whole: the run is expected to say so and
             // still do its work.
             writeSite(r.data);
             qvtest::TempEnv::writeFile(r.data + ".restauration-1/journal", "{ pas du json");
             qvtest::TempEnv::writeFile(r.data + ".restauration-1/travail/site.db", "x");
         },
         batch, false, "La restauration interrompue n'a pu être ni terminée ni annulée"},
        // The site's web service is a closed port: the check cannot be made.
        {"recherche de mise à jour sans serveur", siteOnly, {"/executebatch", "miseajour"}, true,
         "Impossible de contacter le serveur de mises à jour."},
        {"lot qui réussit", siteOnly, batch, false, ""},
        {"script qui réussit", withScript("execsqlcmd DELETE FROM tolerance\r\n"), {"/executescript", script}, false, ""},
    };

    // Declared before the runs, so destroyed after them: disks still held when the test stops
    // early are unmounted before their folders are removed.
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    // Given its full size at once, with each run at the index of its case; the two lists are read
    // together to the end.
    std::vector<NightRun> runs(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        NightRun& r = runs[i];
        folders.push_back(std::make_unique<QTemporaryDir>());
        r.root = folders.back()->path() + "/";
        r.home = r.root + "home/";
        r.data = r.root + "data/";
        r.config = r.root + "config/";
        for (const QString& f : {r.home, r.data, r.config}) QDir().mkpath(f);
        {
            SCOPED_TRACE(c.name);
            c.prepare(r);
            // An ASSERT inside a preparation only leaves that function, so the failure is looked
            // for here to stop the test before a half-prepared run is started.
            ASSERT_FALSE(HasFatalFailure());
        }
        for (const QString& a : c.args) r.args << QString(a).replace(QStringLiteral("{root}"), r.root);
        r.environment = QProcessEnvironment::systemEnvironment();
        // A night job has no display, and the platform chosen for the tests must not reach the
        // program either, or it would start in conditions the job does not have.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) r.environment.remove(name);
        r.environment.insert("QUIVERTON_HOME", r.home);
        r.environment.insert("QUIVERTON_DATA", r.data);
        r.environment.insert("XDG_CONFIG_HOME", r.config);
        QDir().mkpath(r.root + "runtime");
        // The runtime folder must be open to its owner alone; Qt otherwise warns on the standard
        // error, where some cases look for their reason.
        QFile::setPermissions(r.root + "runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        r.environment.insert("XDG_RUNTIME_DIR", r.root + "runtime");
        r.environment.insert("HOME", r.root);
    }

    QElapsedTimer total;
    total.start();
    // Started once all the cases are prepared, since preparing can change the test's own
    // connection.
    runAll(runs);

    std::printf("\n%-40s %5s %7s  %s\n", "cas", "code", "ms", "ligne");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const NightRun& r = runs[i];
        const QString said = c.where == Said::OnStderr ? r.output : r.log;
        std::printf("%-40s %5d %7lld  %s\n", c.name, r.code, static_cast<long long>(r.ms), qPrintable(firstLine(said)));
        // The table line is still printed, but nothing is checked: without root the disk was never
        // filled and the run had no site.
        if (!root && QByteArray(c.name) == "dossier des données plein") {
            std::printf("  (sans les droits de root : pas de petit disque à remplir, cas non vérifié)\n");
            continue;
        }
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(r.ended) << "did not end within a minute\n" << r.output.toStdString() << r.log.toStdString();
        if (c.fails) EXPECT_NE(r.code, 0) << r.output.toStdString() << r.log.toStdString();
        else EXPECT_EQ(r.code, 0) << r.output.toStdString() << r.log.toStdString();
        // An empty line stands for a run with nothing to report, and it is the log that must be
        // empty; the standard error is not checked.
        if (QByteArray(c.line).isEmpty()) {
            EXPECT_EQ(r.log, "");
        } else {
            EXPECT_TRUE(firstLine(said).contains(QString::fromUtf8(c.line)) || said.contains(QString::fromUtf8(c.line)))
                << "said: " << said.toStdString() << "\nlog: " << r.log.toStdString() << "\nstderr: " << r.output.toStdString();
            // The reason is told once, not lost among repeats.
            EXPECT_FALSE(firstLine(said).isEmpty());
            // Equality rather than a search: such a case gives its whole sentence, final stop
            // included, and an error logged ahead of it makes the check fail.
            if (c.first) {
                EXPECT_EQ(firstLine(said), QString::fromUtf8(c.line)) << "said: " << said.toStdString();
            }
        }
    }
    std::printf("total %lld ms\n", static_cast<long long>(total.elapsed()));
}

// SQLite alone, because the site is copied as a file. The server cases need no real server: they
// use ports opened by the test.
INSTANTIATE_TEST_SUITE_P(Db, UnattendedEndTest, ::testing::Values(qvtest::DbKind::SQLite), qvtest::DbKindParamName());

// A MariaDB site of an older version whose upgrade stops on a step it cannot
// take (a table the step alters is a view there): the run ends with a failure
// code and the reason in its log, and its command does not run on the
// half-upgraded site.
class UnattendedUpgradeTest : public qvtest::DbTest {};

TEST_P(UnattendedUpgradeTest, AnUpgradeThatStopsEndsTheRun) {
    const qvtest::ServerAddress server = *qvtest::TestServer(kind());
    KorvaneData::SetBaseOption("WSBaseURL", "http://127.0.0.1:9/");
    // An older number than the program's, so that the run begins with an upgrade.
    KorvaneData::SetBaseOption("Version", "250");
    // The witness row: the command given to the run would delete it, so its presence afterwards
    // shows that the command did not run.
    insertRow("tolerance", {{"idtolerance", 500}, {"quantitesup", 1}});
    // Lets the table be dropped even if others refer to it. The view then takes its name, so that
    // reads find something there but an ALTER TABLE is refused.
    KorvaneData::Execute("SET FOREIGN_KEY_CHECKS = 0");
    KorvaneData::Execute("DROP TABLE formule");
    KorvaneData::Execute("CREATE VIEW formule AS SELECT 1 AS idformule");
    KorvaneData::Execute("SET FOREIGN_KEY_CHECKS = 1");
    qvtest::TempEnv::writeFile(env.data() + "Settings/database.dat",
                               QStringLiteral("[Databases]\r\nCount=1\r\nSet=1\r\nDefault=1\r\nDB1=mysql://%1:%2/%3\r\n"
                                              "[DB1]\r\nUser=%4\r\nPass=%5\r\nOption=\r\nName=Essai\r\n")
                                   .arg(server.host)
                                   .arg(server.port)
                                   .arg(databaseName, server.user, server.password)
                                   .toUtf8());
    // Removed so that what is read afterwards was written by this run alone.
    QFile::remove(KorvaneFunctions::AppLogPath());
    const qvtest::ProgramOutcome r = qvtest::RunProgram({"/executebatch", "execsqlcmd DELETE FROM tolerance"});
    EXPECT_TRUE(r.ended) << r.output.toStdString();
    EXPECT_NE(r.code, 0) << r.output.toStdString() << r.log.toStdString();
    // The reason must be logged under the step where the upgrade stopped; a failure code from some
    // other cause would not satisfy this.
    EXPECT_TRUE(r.log.contains("AppConfig.SplashLoadInterf")) << r.log.toStdString();
    std::printf("mise à jour qui s'arrête : code %d, %s\n", r.code, qPrintable(r.log.section(QLatin1Char('\n'), 0, 0).trimmed()));
    KorvaneData::Connect();
    // One means the witness row is still there; zero would mean that the run went on to its
    // command after the failed upgrade.
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM tolerance"), 1) << "the command ran on the half-upgraded site";
}

// MariaDB alone: the address and the foreign key switch are written for that server.
INSTANTIATE_TEST_SUITE_P(Db, UnattendedUpgradeTest, ::testing::Values(qvtest::DbKind::MariaDB), qvtest::DbKindParamName());

}  // namespace
