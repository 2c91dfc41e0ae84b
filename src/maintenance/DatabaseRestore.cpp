/*
 * Replaces the site's database with the one held in a backup archive, leaving the live one in
 * place until the new one has been checked. RestoreDatabase turns a RestoreFailure into false and
 * a text; restoreDatabase sorts the archive's entries, reads its description and goes on to the
 * server or the SQLite path. Both refuse while others are connected, prepare the copy beside the
 * site's, pass it through checkCopy, then close the shared connection and swap. On a server the
 * swap is a rename; for SQLite it goes through SwapFilesIn, under locks taken on the site's file.
 */
#include "maintenance/DatabaseRestore.h"

#include "base/AppState.h"
#include "base/IniFile.h"
#include "base/KvError.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/Services.h"
#include "data/Connection.h"
#include "data/Dialect.h"
#include "data/Upgrade.h"
#include "data/schema/SchemaDef.h"
#include "maintenance/ClsUnzip.h"
#include "maintenance/Restore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <optional>
#include <utility>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace Maintenance {

namespace {

// The three names are compared with entry names already turned to lower case, so they must stay in
// lower case here. They are the names under which the copy routines write.
const QString kIniEntry = QStringLiteral("backup.ini");
const QString kMariaDbEntry = QStringLiteral("database.sql");
const QString kPostgresEntry = QStringLiteral("database.pgdump");
const QString kNotRestorable = QStringLiteral(
    "Cette sauvegarde ne contient pas de copie restaurable de la base de données : elle a été faite en copiant les fichiers "
    "du serveur, qu'aucun serveur ne peut reprendre. Restaurez une sauvegarde plus récente.");
const QString kLeftAsItWas = QStringLiteral("la base de données est restée telle qu'elle était");

// A refusal or a failure, told to the user; the site is as it was.
struct RestoreFailure {
    QString why;
};
// Messages from servers and tools end up in front of the user, so they pass through MaskSecrets
// here. As the function does not return, toolPath can end on a call to it without a return of its
// own.
[[noreturn]] void fail(const QString& why) { throw RestoreFailure{KorvaneFunctions::MaskSecrets(why)}; }

void step() { RestoreStep(); }

bool isServer(const QString& engine) { return engine == QLatin1String("mariadb") || engine == QLatin1String("postgresql"); }

// ---------------------------------------------------------------------------
// Connections of our own, beside the shared one.

int g_links = 0;

// A connection to a database of the site's server (database empty: none
// chosen, MariaDB), closed and removed when it goes.
class ServerLink {
public:
    // Qt keeps connections by name and replaces one that is added again under the same name. The
    // counter gives each link a name of its own, as several are open together during a restore:
    // the administration link, one to the new database, one for the list of sessions.
    explicit ServerLink(const QString& database) : m_name(QStringLiteral("restauration#%1").arg(++g_links)) {
        const KorvaneData::Dialect* d = KorvaneData::DialectForType(KorvaneData::DBType);
        QSqlDatabase db = QSqlDatabase::addDatabase(d->driver(), m_name);
        d->setTarget(db, {KorvaneData::DBServer, KorvaneData::DBPort, database, KorvaneData::DBUser, KorvaneData::DBPassword,
                          KorvaneData::DBOption});
        db.setConnectOptions(d->connectOptions(KorvaneData::DBOption));
        if (!db.open()) fail(QStringLiteral("Connexion au serveur impossible : ") + db.lastError().text());
    }
    // The handle lives in an inner block so that it is gone before removeDatabase. The false
    // argument keeps Qt from opening the connection again just to close it.
    ~ServerLink() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    ServerLink(const ServerLink&) = delete;
    ServerLink& operator=(const ServerLink&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Values are bound to the question marks in order. A failure to prepare or to run raises
    // RestoreFailure, so a query that is returned has run. It belongs to this link's connection
    // and must not be used after the link is gone.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q(db());
        q.setForwardOnly(true);
        bool ok = q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (ok) ok = q.exec();
        if (!ok) fail(q.lastError().text());
        return q;
    }
    // Gives the first column of the first row, and an invalid variant, which converts to 0 or an
    // empty text, when there is no row.
    QVariant value(const QString& sql, const QVariantList& values = {}) const {
        QSqlQuery q = run(sql, values);
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
};

// The statement run as it stands (a statement PostgreSQL will not prepare).
void runPlain(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) fail(q.lastError().text());
}

bool mariaDb() { return KorvaneData::DBType == QLatin1String("mysql"); }

// Database and table names cannot be bound as values, so they are written into the statement. The
// quotes are added without doubling any inside the name, which is why CheckIdentifier comes first.
QString quoted(const QString& name) {
    KorvaneData::CheckIdentifier(name);
    return mariaDb() ? QLatin1Char('`') + name + QLatin1Char('`') : QLatin1Char('"') + name + QLatin1Char('"');
}

// A database named after the site's, within the engines' 63 characters.
QString besideSite(const QString& suffix) { return KorvaneData::DBDatabase.left(63 - suffix.size()) + suffix; }

// The shared connection's own session on the server, left out of the others.
qint64 sharedSession() {
    const QSqlDatabase db = KorvaneData::DBConnection();
    // -1 stands for no session: server identifiers are positive, so the comparison in
    // serverSessions then leaves nobody out.
    if (!db.isOpen()) return -1;
    QSqlQuery q(db);
    if (!q.exec(mariaDb() ? QStringLiteral("SELECT CONNECTION_ID()") : QStringLiteral("SELECT pg_backend_pid()")) || !q.next()) return -1;
    return q.value(0).toLongLong();
}

// Lists the sessions on the site's database other than the program's own. Two have to be left out:
// the link opened here to ask, excluded in the statement, and the shared connection, excluded by
// its identifier, without which the program would refuse its own restore.
QList<ConnectedWorkstation> serverSessions() {
    const qint64 own = sharedSession();
    QList<ConnectedWorkstation> out;
    if (mariaDb()) {
        ServerLink link{QString()};
        QSqlQuery q = link.run(QStringLiteral("SELECT ID, HOST, USER, COMMAND FROM information_schema.PROCESSLIST WHERE DB = ? "
                                              "AND ID <> CONNECTION_ID() AND COMMAND NOT IN ('Daemon', 'Binlog Dump')"),
                               {KorvaneData::DBDatabase});
        while (q.next())
            if (q.value(0).toLongLong() != own) out << ConnectedWorkstation{q.value(1).toString(), q.value(2).toString(), QString()};
    } else {
        // A PostgreSQL connection needs some database; "postgres" is used so that this link is not
        // itself a session on the site's.
        ServerLink link(QStringLiteral("postgres"));
        // The host name is null unless the server looks names up, so the address comes next; a
        // local socket has neither and is shown as 'local'. The filter on backend_type leaves out
        // the server's own workers.
        QSqlQuery q = link.run(QStringLiteral("SELECT pid, COALESCE(client_hostname, host(client_addr), 'local'), usename, application_name "
                                              "FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid() "
                                              "AND backend_type = 'client backend'"),
                               {KorvaneData::DBDatabase});
        while (q.next())
            if (q.value(0).toLongLong() != own)
                out << ConnectedWorkstation{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    }
    return out;
}

// ---------------------------------------------------------------------------
// The SQLite file's lockers, as the kernel lists its POSIX locks.

struct Inode {
    unsigned major = 0, minor = 0;
    quint64 number = 0;
};

// Gives nothing for a file that does not exist, such as a -shm file while no write-ahead log is in
// use; lockersOf then just leaves that path out.
std::optional<Inode> inodeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    // The kernel's list names files by device and inode, not by path, so these three numbers are
    // what the lines of /proc/locks can be compared with.
    return Inode{::major(st.st_dev), ::minor(st.st_dev), quint64(st.st_ino)};
}

// The processes (other than this one) holding a lock on one of the files.
QSet<qint64> lockersOf(const QStringList& paths) {
    QList<Inode> inodes;
    for (const QString& p : paths)
        if (const auto i = inodeOf(p)) inodes << *i;
    QSet<qint64> pids;
    QFile locks(QStringLiteral("/proc/locks"));
    // With no file to look for, or when the list cannot be read, the answer is an empty set. The
    // list is this machine's own, so processes of other machines do not appear in it.
    if (inodes.isEmpty() || !locks.open(QIODevice::ReadOnly)) return pids;
    // "1: POSIX  ADVISORY  READ 12345 08:01:1234567 128 128"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // A process waiting for a lock is listed with "->" in the second field, which moves the
        // other fields by one. It holds nothing yet, so the line is skipped.
        if (f.size() < 6 || f.value(1) == "->") continue;
        const qint64 pid = f[4].toLongLong();
        const QList<QByteArray> id = f[5].split(':');
        // The kernel shows -1 as process number for locks that belong to an open file and not to a
        // process; such lines name nobody. The program's own locks are left out as well.
        if (id.size() != 3 || pid <= 0 || pid == qint64(::getpid())) continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        // Device numbers are hexadecimal and the inode is decimal: 08:01:1234567 reads as major 8,
        // minor 1, inode 1234567. Reading the inode in base 16 would match no file or a wrong one.
        const Inode seen{id[0].toUInt(&ok1, 16), id[1].toUInt(&ok2, 16), id[2].toULongLong(&ok3)};
        if (!ok1 || !ok2 || !ok3) continue;
        for (const Inode& i : std::as_const(inodes))
            if (i.major == seen.major && i.minor == seen.minor && i.number == seen.number) pids.insert(pid);
    }
    return pids;
}

ConnectedWorkstation processOf(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QFile comm(proc + QStringLiteral("comm"));
    // The process may end between the reading of the lock list and this call. The name is then
    // empty, but its number is still shown, and the user stays empty if the folder is gone.
    QString program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    program += QStringLiteral(", processus %1").arg(pid);
    QString user;
    struct stat st {};
    // The folder of a process under /proc belongs to the user it runs as, so its owner gives the
    // user name.
    if (::stat(QFile::encodeName(proc).constData(), &st) == 0) {
        if (const passwd* pw = ::getpwuid(st.st_uid)) user = QString::fromLocal8Bit(pw->pw_name);
    }
    return {KorvaneFunctions::SysMachine().computerName(), user, program};
}

// The locks a connection of SQLite holds: its shared lock on the file's
// lock bytes, and on the shared memory's read marks and "DMS" byte while it
// has the write-ahead log open.
constexpr off_t kSqliteLockBytes = 0x40000000;
// SQLite's pending byte, its reserved byte and the 510 bytes of its shared range make 512, so the
// lock covers 0x40000000 to 0x400001FF. These bytes can be locked even when the file is shorter
// than that.
constexpr off_t kSqliteLockLength = 512;
constexpr off_t kShmLocks = 120;
// Eight lock bytes at 120 to 127 and the "DMS" byte at 128 make 9.
constexpr off_t kShmLockLength = 9;

// The file and its shared memory locked for writing, as no connection of
// SQLite can be open meanwhile (one opening meanwhile is told the database
// is busy); let go when it goes. Only once this process's own connections
// to the file are closed: closing a descriptor of a file drops every lock
// the process holds on it.
class SqliteFileLock {
public:
    // Both locks are needed: a connection using a write-ahead log can be seen through the shared
    // memory, one without it through the file. If the second is refused, the first is held until
    // the object is destroyed.
    bool take(const QString& file) {
        return lock(file, kSqliteLockBytes, kSqliteLockLength) && lock(file + QStringLiteral("-shm"), kShmLocks, kShmLockLength);
    }
    ~SqliteFileLock() {
        for (int fd : m_fds) ::close(fd);
    }
    SqliteFileLock() = default;
    SqliteFileLock(const SqliteFileLock&) = delete;
    SqliteFileLock& operator=(const SqliteFileLock&) = delete;

private:
    bool lock(const QString& path, off_t start, off_t length) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT;  // no such file: no one has it open
        // Noted before the lock is tried, so that the destructor closes the descriptor even when
        // the lock is refused.
        m_fds << fd;
        struct flock l {};
        l.l_type = F_WRLCK;
        l.l_whence = SEEK_SET;
        l.l_start = start;
        l.l_len = length;
        // F_SETLK does not wait: with a conflicting lock held by another process it fails at once,
        // and the restore is refused instead of hanging.
        return ::fcntl(fd, F_SETLK, &l) == 0;
    }
    QList<int> m_fds;
};

QString othersRefusal(const QList<ConnectedWorkstation>& others) {
    QStringList names;
    for (const ConnectedWorkstation& w : others) names << DescribeWorkstation(w);
    // One workstation often has several sessions, which give the same description; each is named
    // once.
    names.removeDuplicates();
    return QStringLiteral("La base de données ne peut pas être restaurée tant que d'autres postes y sont connectés : %1. "
                          "Faites-les quitter le logiciel, puis recommencez ; %2.")
        .arg(names.join(QStringLiteral(" ; ")), kLeftAsItWas);
}

void refuseWhileOthers(const QList<ConnectedWorkstation>& others) {
    if (!others.isEmpty()) fail(othersRefusal(others));
}

// ---------------------------------------------------------------------------
// Checks of the copy.

// Every table and column the copy has (lower case), on a connection to it.
QMap<QString, QSet<QString>> columnsOf(const QSqlDatabase& db, const QString& engine) {
    QString sql;
    if (engine == QLatin1String("mariadb"))
        sql = QStringLiteral("SELECT LOWER(TABLE_NAME), LOWER(COLUMN_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()");
    else if (engine == QLatin1String("postgresql"))
        sql = QStringLiteral("SELECT LOWER(table_name), LOWER(column_name) FROM information_schema.columns WHERE table_schema = current_schema()");
    else
        sql = QStringLiteral("SELECT LOWER(m.name), LOWER(p.name) FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table'");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql)) fail(q.lastError().text());
    QMap<QString, QSet<QString>> out;
    while (q.next()) out[q.value(0).toString()].insert(q.value(1).toString());
    return out;
}

// The copy is the database the archive describes: the version it says, the
// tables and columns of a fresh database of that version (when it is the
// program's), each table's rows of the snapshot.
void checkCopy(const QSqlDatabase& db, const QString& engine, const DatabaseArchiveInfo& info, bool described,
               const RestoreProgress& progress) {
    const QString stepText = QStringLiteral("Vérification de la copie restaurée");
    QSqlQuery v(db);
    // When the copy has no such row, the version is taken as the program's own, so the full
    // comparison of tables and columns below applies to it.
    int version = KorvaneFunctions::ProgramVersion;
    if (v.exec(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = 'Version'")) && v.next()) version = v.value(0).toInt();
    v.finish();
    // Checked only when the archive came with a description; without one there is no announced
    // version to compare with.
    if (described && version != info.schema)
        fail(QStringLiteral("La copie restaurée est de la version %1 du schéma, la sauvegarde annonçait la version %2 ; %3.")
                 .arg(version)
                 .arg(info.schema)
                 .arg(kLeftAsItWas));
    if (version > KorvaneFunctions::ProgramVersion)
        fail(QStringLiteral("Cette sauvegarde a été faite par une version plus récente du logiciel (schéma %1) : installez-la sur ce poste "
                            "avant de restaurer ; %2.")
                 .arg(version)
                 .arg(kLeftAsItWas));
    const QMap<QString, QSet<QString>> columns = columnsOf(db, engine);
    // ProjectSchema gives the tables of the program's own version only. An older copy may rightly
    // lack some of them, so it is not compared here. Tables or columns that the copy has in
    // addition are accepted.
    if (version == KorvaneFunctions::ProgramVersion) {
        for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
            const auto have = columns.constFind(t.name.toLower());
            if (have == columns.constEnd())
                fail(QStringLiteral("La copie restaurée n'a pas la table %1 ; %2.").arg(t.name, kLeftAsItWas));
            for (const KorvaneData::schema::Column& c : t.columns)
                if (!have->contains(c.name.toLower()))
                    fail(QStringLiteral("La copie restaurée n'a pas la colonne %1.%2 ; %3.").arg(t.name, c.name, kLeftAsItWas));
        }
    }
    qint64 done = 0;
    for (auto it = info.rows.constBegin(); it != info.rows.constEnd(); ++it) {
        // The name comes from the archive's ini file and goes unquoted into the statement below,
        // so it must first be a plain identifier and one of the tables found in the copy.
        if (!KorvaneData::IsIdentifier(it.key()) || !columns.contains(it.key()))
            fail(QStringLiteral("La copie restaurée n'a pas la table %1 ; %2.").arg(it.key(), kLeftAsItWas));
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + it.key()) || !q.next()) fail(q.lastError().text());
        const qint64 n = q.value(0).toLongLong();
        // The counts must be equal: 40 rows announced and 39 found refuse the copy. With an empty
        // map, as after an upgrade, the loop does nothing and only version, tables and columns are
        // checked.
        if (n != it.value())
            fail(QStringLiteral("La copie restaurée a %1 lignes dans la table %2, la sauvegarde en comptait %3 ; %4.")
                     .arg(n)
                     .arg(it.key())
                     .arg(it.value())
                     .arg(kLeftAsItWas));
        // The stop is asked for after each table, so an interruption waits at most for the count
        // under way.
        if (progress && !progress(stepText, ++done, info.rows.size())) fail(QStringLiteral("La restauration a été interrompue ; ") + kLeftAsItWas + QLatin1Char('.'));
    }
}

// ---------------------------------------------------------------------------
// The client programs.

struct ToolRun {
    // -1 stays when the program crashed or was killed, so callers only need to compare with 0.
    int exitCode = -1;
    QString errors;
};

// The names are tried in order and the first program found is used. The message names the first
// one, which is the preferred one.
QString toolPath(const QStringList& names, const QString& package) {
    for (const QString& n : names)
        if (const QString p = KorvaneFunctions::FindProgram(n); !p.isEmpty()) return p;
    fail(QStringLiteral("Le programme %1 est introuvable sur ce poste : installez le paquet %2 pour restaurer cette sauvegarde ; %3.")
             .arg(names.first(), package, kLeftAsItWas));
}

// Runs the program (an argument vector; the password in its environment,
// never on its command line), input fed to its standard input when given.
// tick is told the bytes fed and each line of its error output; false from
// it ends the program and the restore.
ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env, const QString& input,
                const std::function<bool(qint64 fed, const QString& line)>& tick) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    p.setArguments(arguments);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(30000)) fail(QStringLiteral("Le programme %1 n'a pas pu démarrer : %2").arg(program, p.errorString()));
    ToolRun run;
    QByteArray pending;
    bool stopped = false;
    const auto readErrors = [&] {
        pending += p.readAllStandardError();
        // Error output comes in blocks; whole lines go to tick, and an unfinished one waits in
        // pending. The tick gets -1 here because a line says nothing about the bytes fed.
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
            const QString line = QString::fromLocal8Bit(pending.left(end));
            // The limit is tested before adding, so the text may pass 4000 characters by one line.
            // Later lines still go to tick, which loadPostgres needs for its count of tables.
            if (run.errors.size() < 4000) run.errors += line + QLatin1Char('\n');
            if (!tick(-1, line)) stopped = true;
        }
    };
    if (!input.isEmpty()) {
        QFile in(input);
        if (!in.open(QIODevice::ReadOnly)) fail(in.errorString());
        qint64 fed = 0;
        while (!stopped && !in.atEnd() && p.state() == QProcess::Running) {
            // write() only queues the data in memory. Without this limit the whole dump would be
            // read into the queue faster than the program takes it; with it, the queue stays under
            // 5 MiB, as one chunk of 1 MiB is added only below 4 MiB.
            if (p.bytesToWrite() < 4 * 1024 * 1024) {
                const QByteArray chunk = in.read(1024 * 1024);
                p.write(chunk);
                fed += chunk.size();
            }
            // No event loop runs here, so this wait is what moves the queued data to the program.
            // Its 50 ms limit lets errors be read and a stop be noticed while the program is busy.
            p.waitForBytesWritten(50);
            readErrors();
            if (!tick(fed, QString())) stopped = true;
        }
        // The file has been read to its end but part of it may still be queued. Progress goes on
        // being told here, so that a stop works during this last part too.
        while (!stopped && p.bytesToWrite() > 0 && p.state() == QProcess::Running) {
            p.waitForBytesWritten(50);
            readErrors();
            if (!tick(fed, QString())) stopped = true;
        }
        // Closing the channel gives the program the end of its input; without it the client would
        // wait for more statements.
        p.closeWriteChannel();
    }
    while (!stopped && !p.waitForFinished(100)) {
        readErrors();
        if (!tick(-1, QString())) stopped = true;
    }
    if (stopped) {
        p.kill();
        p.waitForFinished(10000);
        // Raised only after the program has been killed and waited for, so that it no longer works
        // on the new database when the caller's guard drops it.
        fail(QStringLiteral("La restauration a été interrompue ; ") + kLeftAsItWas + QLatin1Char('.'));
    }
    readErrors();
    if (!pending.isEmpty()) run.errors += QString::fromLocal8Bit(pending);
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// ---------------------------------------------------------------------------
// The shared connection, closed for the swap and opened again after it.

class SharedConnection {
public:
    // Remembers whether the site was open at the start, as the destructor opens it again only
    // then. The object must therefore be created before the first close().
    SharedConnection() : m_wasOpen(KorvaneData::DBConnection().isOpen()) {}
    ~SharedConnection() {
        if (!m_closed || !m_wasOpen) return;
        // Its failure is the connection's own to tell (Connect asks the user); the restore's outcome stands.
        try {
            if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Connect();
            else KorvaneData::Connect();
        } catch (...) {
        }
    }
    SharedConnection(const SharedConnection&) = delete;
    SharedConnection& operator=(const SharedConnection&) = delete;
    // The flag is set before the call, so that the destructor opens the site again even if
    // disconnecting raises. restoreServer may call this twice, once for the upgrade and once for
    // the swap.
    void close() {
        m_closed = true;
        if (KorvaneFunctions::DataServices* data = KorvaneFunctions::services::data.get()) data->Disconnect();
        else KorvaneData::Disconnect();
    }

private:
    bool m_wasOpen;
    bool m_closed = false;
};

// ---------------------------------------------------------------------------
// The archive.

struct OpenedArchive {
    ClsUnzip zip;
    // Entries are numbered from 1, so 0 means that the archive has no such entry.
    int ini = 0, sql = 0, pgdump = 0;
    QList<int> others;  // every other entry
};

// Archives may use either slash. Dropping the folders gives the name the entry has in the work
// folder: data\site.db becomes site.db.
QString bareName(const QString& entry) {
    QString name = entry;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.section(QLatin1Char('/'), -1);
}

// Extracts one entry (its bare name) into folder, telling its bytes.
QString extractEntry(ClsUnzip& zip, int n, const QString& folder, const RestoreProgress& progress) {
    const QString stepText = QStringLiteral("Extraction de la sauvegarde");
    bool stopped = false;
    // Both callbacks refer to local variables of this function, so they are taken off the archive
    // again before it returns; a later extraction would otherwise call into variables that are
    // gone.
    zip.BytesDone = [&](qint64 done, qint64 size) {
        if (progress && !progress(stepText, done, size)) stopped = true;
        return !stopped;
    };
    bool missed = false;
    zip.ZipError = [&missed](int, const QString&) { missed = true; };
    const bool ok = zip.ExtractSingleFile(n, folder, false, true) && !missed;
    zip.BytesDone = nullptr;
    zip.ZipError = nullptr;
    // Tested before the result, because a stop also makes the extraction fail and would then be
    // told to the user as a damaged backup.
    if (stopped) fail(QStringLiteral("La restauration a été interrompue ; ") + kLeftAsItWas + QLatin1Char('.'));
    if (!ok) fail(QStringLiteral("La sauvegarde est endommagée : ") + zip.FileName(n) + QStringLiteral(" ne peut pas être extrait ; ") + kLeftAsItWas + QLatin1Char('.'));
    return folder + QLatin1Char('/') + bareName(zip.FileName(n));
}

// A work folder of the restore in the data folder, where a start finds and
// clears what a killed restore left (FinishInterruptedRestores), locked
// meanwhile like a swap's own.
class WorkFolder {
public:
    WorkFolder() : m_dir(QDir::cleanPath(KorvaneFunctions::DataPath) + QStringLiteral("/.restauration-XXXXXX")) {
        if (!m_dir.isValid()) fail(QStringLiteral("Impossible de créer un dossier de travail dans ") + KorvaneFunctions::DataPath);
        m_lock = ::open(QFile::encodeName(m_dir.path() + QStringLiteral("/verrou")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // The lock tells a folder in use from one left behind by a process that died, as the
        // kernel drops it when the process ends. If the lock file cannot be opened, the work goes
        // on without it.
        if (m_lock >= 0) ::flock(m_lock, LOCK_EX | LOCK_NB);
    }
    ~WorkFolder() {
        // The lock goes first; the folder and its contents are removed just after, when the m_dir
        // member is destroyed.
        if (m_lock >= 0) ::close(m_lock);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_lock = -1;
};

// ---------------------------------------------------------------------------
// Server sites.

// Runs the upgrade chain on the new database as a start would on the site:
// through the shared connection, pointed at it for the while.
void upgradeCopy(SharedConnection& shared, const QString& copy, int from, const RestoreProgress& progress) {
    if (progress && !progress(QStringLiteral("Mise à jour de la sauvegarde vers la version du logiciel"), 0, 0))
        fail(QStringLiteral("La restauration a été interrompue ; ") + kLeftAsItWas + QLatin1Char('.'));
    shared.close();
    // Connect opens the database that this shared setting names, so it is changed for the time of
    // the upgrade only. The shared connection is closed before, or it would still be on the site's
    // database.
    const QString site = std::exchange(KorvaneData::DBDatabase, copy);
    // Runs on success and on failure alike. The connection to the new database is closed before
    // the name is put back, so that no session of the program stays on it when its tables are
    // renamed or when it is dropped.
    const auto back = qScopeGuard([&] {
        KorvaneData::Disconnect();
        KorvaneData::DBDatabase = site;
    });
    QString why;
    try {
        KorvaneData::Connect();
        if (!KorvaneData::DBConnection().isOpen()) why = QStringLiteral("connexion impossible à la nouvelle base");
        else KorvaneData::UpgradeSchema();
    } catch (const KorvaneFunctions::KvError& e) {
        why = e.description();
    }
    if (!why.isEmpty())
        fail(QStringLiteral("Cette sauvegarde a été faite par une version plus ancienne du logiciel (schéma %1) et n'a pas pu être mise "
                            "à jour : %2 ; %3.")
                 .arg(from)
                 .arg(why, kLeftAsItWas));
}

const QString kLoadStep = QStringLiteral("Chargement de la sauvegarde dans une nouvelle base");

void loadMariaDb(const QString& tool, const QString& dump, const QString& database, const QString& charset, const RestoreProgress& progress) {
    // The client accepts --no-defaults only as the first argument; it keeps the workstation's
    // option files from changing the load. --binary-mode makes it pass line ends through
    // unchanged. The dump names no database, so --database decides where it goes.
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--batch"), QStringLiteral("--binary-mode"),
                     QStringLiteral("--host=") + KorvaneData::DBServer, QStringLiteral("--user=") + KorvaneData::DBUser,
                     QStringLiteral("--default-character-set=") + charset, QStringLiteral("--database=") + database};
    if (!KorvaneData::DBPort.isEmpty()) args << QStringLiteral("--port=") + KorvaneData::DBPort;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), KorvaneData::DBPassword);
    const qint64 size = QFileInfo(dump).size();
    // Calls with -1 carry no position in the dump, so they do not reach the progress callback,
    // whose figure would otherwise jump back.
    const ToolRun run = runTool(tool, args, env, dump, [&](qint64 fed, const QString&) {
        return fed < 0 || !progress || progress(kLoadStep, fed, size);
    });
    // Only the first three lines of the error text are shown, as the first error usually explains
    // those after it.
    if (run.exitCode != 0)
        fail(QStringLiteral("Le chargement de la sauvegarde a échoué : %1 ; %2.").arg(run.errors.trimmed().section(QLatin1Char('\n'), 0, 2), kLeftAsItWas));
}

void loadPostgres(const QString& tool, const QString& dump, const QString& database, int tables, const RestoreProgress& progress) {
    // --exit-on-error stops at the first failed statement, where pg_restore would otherwise go on
    // and leave a partial database. --verbose makes it write the lines from which the tables are
    // counted below, and --no-password keeps it from waiting for an answer that nobody can type.
    QStringList args{QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--exit-on-error"), QStringLiteral("--verbose"),
                     QStringLiteral("--no-password"), QStringLiteral("--host=") + KorvaneData::DBServer,
                     QStringLiteral("--username=") + KorvaneData::DBUser, QStringLiteral("--dbname=") + database};
    if (!KorvaneData::DBPort.isEmpty()) args << QStringLiteral("--port=") + KorvaneData::DBPort;
    args << dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), KorvaneData::DBPassword);
    // pg_restore reads the file itself: its progress is the tables it has filled.
    qint64 filled = 0;
    QStringList errors;
    const ToolRun run = runTool(tool, args, env, QString(), [&](qint64, const QString& line) {
        if (line.contains(QLatin1String("processing data for table"))) ++filled;
        if (line.contains(QLatin1String("error:"))) errors << line;
        return !progress || progress(kLoadStep, filled, tables);
    });
    // The lines marked as errors are preferred, because the verbose output is mostly progress.
    // Without such lines, the last three lines of the output are shown.
    if (run.exitCode != 0)
        fail(QStringLiteral("Le chargement de la sauvegarde a échoué : %1 ; %2.")
                 .arg(errors.isEmpty() ? run.errors.trimmed().section(QLatin1Char('\n'), -3) : errors.join(QLatin1Char(' ')), kLeftAsItWas));
}

bool restoreServer(OpenedArchive& a, const DatabaseArchiveInfo& info, const RestoreProgress& progress) {
    const bool maria = mariaDb();
    const int entry = maria ? a.sql : a.pgdump;
    if (entry == 0) fail(kNotRestorable);
    // The client program that loads the copy: without it, nothing is begun.
    const QString tool = maria ? toolPath({QStringLiteral("mariadb"), QStringLiteral("mysql")}, QStringLiteral("mariadb-client"))
                               : toolPath({QStringLiteral("pg_restore")}, QStringLiteral("postgresql-client"));
    // Asked before the long work, so that the user hears of it at once, and again just before the
    // swap, since someone may have connected during the load.
    refuseWhileOthers(serverSessions());
    const QString site = KorvaneData::DBDatabase;
    KorvaneData::CheckIdentifier(site);
    // Names are cut to leave room for the suffix: "_restauration" has 13 characters and leaves 50
    // for the site's name, "_avant_restauration" has 19 and leaves 44. For a site "quiverton" they
    // are quiverton_restauration, which is loaded, and quiverton_avant_restauration, which takes
    // the old data.
    const QString fresh = besideSite(QStringLiteral("_restauration"));
    const QString former = besideSite(QStringLiteral("_avant_restauration"));

    step();
    WorkFolder work;
    const QString dump = extractEntry(a.zip, entry, work.path(), progress);

    // The new database, as the site's: its character set and collation.
    ServerLink admin{maria ? QString() : QStringLiteral("postgres")};
    QString charset = QStringLiteral("utf8mb4");
    // PostgreSQL 13 and later end the sessions a killed restore left on its own databases.
    const bool force = !maria && admin.value(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt() >= 130000;
    const auto dropDatabase = [&](const QString& name) {
        runPlain(admin.db(), QStringLiteral("DROP DATABASE IF EXISTS ") + quoted(name) + (force ? QStringLiteral(" WITH (FORCE)") : QString()));
    };
    // What an earlier restore stopped by a crash left.
    dropDatabase(fresh);
    dropDatabase(former);
    if (maria) {
        QSqlQuery q = admin.run(QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
                                               "WHERE SCHEMA_NAME = ?"),
                                {site});
        if (!q.next()) fail(QStringLiteral("La base %1 est introuvable sur le serveur").arg(site));
        // Character set and collation go into the statement without quotes, so both are checked as
        // identifiers first.
        charset = KorvaneData::CheckIdentifier(q.value(0).toString());
        const QString collation = KorvaneData::CheckIdentifier(q.value(1).toString());
        runPlain(admin.db(), QStringLiteral("CREATE DATABASE %1 CHARACTER SET %2 COLLATE %3").arg(quoted(fresh), charset, collation));
    } else {
        QSqlQuery q = admin.run(QStringLiteral("SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database WHERE datname = ?"), {site});
        if (!q.next()) fail(QStringLiteral("La base %1 est introuvable sur le serveur").arg(site));
        const auto literal = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
        // PostgreSQL accepts an encoding or locale other than the template's only when copying
        // template0. The values are written as quoted literals because CREATE DATABASE takes no
        // bound values.
        runPlain(admin.db(), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING %2 LC_COLLATE %3 LC_CTYPE %4")
                                 .arg(quoted(fresh), literal(q.value(0).toString()), literal(q.value(1).toString()), literal(q.value(2).toString())));
    }
    bool swapped = false;
    // Drops the new database on each way out before the swap, a stop by the user included. A
    // failure to drop is swallowed, as this may run while another exception is under way, and the
    // next restore drops the leftover before it begins.
    const auto dropFresh = qScopeGuard([&] {
        if (!swapped) {
            try {
                dropDatabase(fresh);
            } catch (const RestoreFailure&) {
            }
        }
    });

    step();
    if (maria) loadMariaDb(tool, dump, fresh, charset, progress);
    else loadPostgres(tool, dump, fresh, int(info.rows.size()), progress);
    QFile::remove(dump);

    step();
    {
        // The block closes this link before the swap: PostgreSQL refuses to rename a database on
        // which a session is open.
        ServerLink copy(fresh);
        // pg_restore leaves the planner no statistics: until the server's own
        // analysis comes round, the site's first lists would read whole tables.
        if (!maria) runPlain(copy.db(), QStringLiteral("ANALYZE"));
        checkCopy(copy.db(), info.engine, info, true, progress);
    }
    SharedConnection shared;
    // An older site's copy is brought to the program's schema in its new
    // database and checked again: an upgrade that fails replaces nothing.
    if (maria && info.schema < KorvaneFunctions::ProgramVersion) {
        step();
        upgradeCopy(shared, fresh, info.schema, progress);
        // Holds the new version but no rows: an upgrade may change row counts, so the archive's
        // figures no longer apply. The second check then covers the version and the tables and
        // columns of the program's schema.
        DatabaseArchiveInfo upgraded;
        upgraded.schema = KorvaneFunctions::ProgramVersion;
        ServerLink copy(fresh);
        checkCopy(copy.db(), info.engine, upgraded, true, progress);
    }

    // The swap: the others once more, then the site's connection closed.
    refuseWhileOthers(serverSessions());
    step();
    shared.close();
    // The answer is not looked at: from here on the swap is no longer interrupted by the user.
    if (progress) progress(QStringLiteral("Mise en place de la base restaurée"), 0, 0);
    if (maria) {
        const auto tablesOf = [&](const QString& database) {
            QStringList names;
            QSqlQuery q = admin.run(QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                                                   "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME"),
                                    {database});
            while (q.next()) names << q.value(0).toString();
            return names;
        };
        const QStringList current = tablesOf(site), restored = tablesOf(fresh);
        runPlain(admin.db(), QStringLiteral("CREATE DATABASE %1 CHARACTER SET %2").arg(quoted(former), charset));
        QStringList renames;
        // MariaDB has no statement to rename a database, so its tables are moved. The list is
        // carried out from left to right: site.mp goes to the former database first, which frees
        // the name for the new mp. With the two loops exchanged, the new table would meet the old
        // one.
        for (const QString& t : current) renames << QStringLiteral("%1.%2 TO %3.%2").arg(quoted(site), quoted(t), quoted(former));
        for (const QString& t : restored) renames << QStringLiteral("%1.%2 TO %3.%2").arg(quoted(fresh), quoted(t), quoted(site));
        // A workstation that came meanwhile and holds a table: the rename waits
        // for it a little, then fails as a whole.
        runPlain(admin.db(), QStringLiteral("SET SESSION lock_wait_timeout = 20"));
        QSqlQuery q(admin.db());
        if (!q.exec(QStringLiteral("RENAME TABLE ") + renames.join(QStringLiteral(", ")))) {
            const QString error = q.lastError().text();
            // A rename that fails moves nothing, so this database is still empty and can go.
            dropDatabase(former);
            fail(QStringLiteral("La base restaurée n'a pas pu prendre la place de l'actuelle (%1) ; %2.").arg(error, kLeftAsItWas));
        }
    } else {
        // Both names change in one transaction: the site is never without its database.
        runPlain(admin.db(), QStringLiteral("BEGIN"));
        QSqlQuery q(admin.db());
        // The site's name has to be freed before the new database can take it. The link is on
        // "postgres", as a session cannot rename the database it is connected to.
        if (!q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(site), quoted(former))) ||
            !q.exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(fresh), quoted(site)))) {
            const QString error = q.lastError().text();
            // Run without raising on failure, so that the user is told the error of the rename and
            // not one of the rollback.
            QSqlQuery(admin.db()).exec(QStringLiteral("ROLLBACK"));
            fail(QStringLiteral("La base restaurée n'a pas pu prendre la place de l'actuelle (%1) ; %2.").arg(error, kLeftAsItWas));
        }
        runPlain(admin.db(), QStringLiteral("COMMIT"));
    }
    // From here the guard leaves the database alone. Under the name held in fresh there is at most
    // an empty one, which is removed below.
    swapped = true;
    step();
    // The site as it was before the restore, and the new database's empty shell.
    try {
        // The restored site is already in place, so a failure here does not make the restore fail.
        // On PostgreSQL the rename has already taken the fresh name away, hence the test for
        // MariaDB.
        dropDatabase(former);
        if (maria) dropDatabase(fresh);
    } catch (const RestoreFailure&) {
    }
    return true;
}

// ---------------------------------------------------------------------------
// SQLite.

bool isSqliteFile(const QString& path) {
    QFile f(path);
    // The header is 16 bytes long with its closing zero. The length is given because a QByteArray
    // made from the text alone would stop before that zero and not match. A shorter or empty file
    // fails the comparison.
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool restoreSqlite(OpenedArchive& a, const DatabaseArchiveInfo& info, bool described, const QString& databaseFolder,
                   const RestoreProgress& progress) {
    // The database entry: the one the description names, else the only one
    // that is no log, journal or run file.
    int entry = 0, wal = 0;
    QList<int> candidates;
    for (int n : std::as_const(a.others)) {
        const QString name = bareName(a.zip.FileName(n));
        if (name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm")) || name.endsWith(QLatin1String("-journal")) ||
            name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".lock"), Qt::CaseInsensitive))
            continue;
        candidates << n;
        // With several candidates only the described name decides. In an archive with site.db,
        // site.db-wal and a .log file, site.db is the only candidate and is taken even without a
        // description; two databases without a description are refused.
        if (described && name == bareName(info.database)) entry = n;
    }
    if (entry == 0 && candidates.size() == 1) entry = candidates.first();
    if (entry == 0) fail(kNotRestorable);
    const QString entryName = bareName(a.zip.FileName(entry));
    // A log stored with the database may hold transactions not yet in the main file. It is
    // extracted beside it under its matching name, so that SQLite reads both together.
    for (int n : std::as_const(a.others))
        if (bareName(a.zip.FileName(n)) == entryName + QStringLiteral("-wal")) wal = n;

    // The site's file, whatever the archive's is named; without a connection chosen, the archive's in the folder given.
    const KorvaneData::Dialect* dialect = KorvaneData::DialectForType(KorvaneData::DBType);
    const QString target = dialect && dialect->isLocalFile() && !KorvaneData::DBServer.isEmpty()
                               ? QFileInfo(KorvaneData::DBServer).absoluteFilePath()
                               : QDir(databaseFolder).absoluteFilePath(entryName);
    const QString folder = QFileInfo(target).absolutePath();
    const QString fileName = QFileInfo(target).fileName();
    // The list is made afresh at each call: once before the work, and again if the lock is
    // refused, to name whoever came meanwhile.
    const auto lockers = [&] {
        QList<ConnectedWorkstation> out;
        for (qint64 pid : lockersOf({target, target + QStringLiteral("-shm")})) out << processOf(pid);
        return out;
    };
    refuseWhileOthers(lockers());

    // The order of these two matters: the lock is destroyed first, and only then does
    // SharedConnection open the site again. The other way round, closing the lock's descriptors
    // could drop locks that SQLite had just taken on the same file.
    SharedConnection shared;
    SqliteFileLock lock;
    // The two callbacks can only answer false, so the reason is kept here and raised after
    // SwapFilesIn has returned.
    std::optional<RestoreFailure> refusal;
    const bool swapped = SwapFilesIn(
        folder,
        [&](const QString& staging) {
            try {
                const QString staged = extractEntry(a.zip, entry, staging, progress);
                if (wal) extractEntry(a.zip, wal, staging, progress);
                if (!isSqliteFile(staged)) fail(kNotRestorable);
                step();
                const QString name = QStringLiteral("restauration#%1").arg(++g_links);
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                    db.setDatabaseName(staged);
                    if (!db.open()) fail(db.lastError().text());
                    // Declared before the queries, so they are destroyed first and the connection
                    // is closed with no statement left on it.
                    const auto closeIt = qScopeGuard([&db] { db.close(); });
                    // The site's own collation, which its tables name.
                    KorvaneData::DialectFor(KorvaneData::DbKind::SQLite).prepareConnection(db);
                    QSqlQuery q(db);
                    // A sound file gives the single line "ok"; otherwise the first line describes
                    // a fault, and the copy is refused before its rows are counted.
                    if (!q.exec(QStringLiteral("PRAGMA quick_check")) || !q.next() || q.value(0).toString() != QLatin1String("ok"))
                        fail(QStringLiteral("La sauvegarde contient une base endommagée ; ") + kLeftAsItWas + QLatin1Char('.'));
                    q.finish();
                    checkCopy(db, QStringLiteral("sqlite"), info, described, progress);
                    // Its log written into the file: the file alone is the copy.
                    QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                }
                QSqlDatabase::removeDatabase(name);
                // Must come after the checkpoint and the close above, which bring the log's
                // content into the file; deleting the log earlier would lose those transactions.
                for (const char* end : {"-wal", "-shm", "-journal"}) QFile::remove(staged + QLatin1String(end));
                // The archive's file may bear another name than the site's. It takes the site's
                // name here, in the staging folder.
                if (bareName(staged) != fileName && !QFile::rename(staged, staging + QLatin1Char('/') + fileName)) return false;
                // Empty ones take the place of the site's log and shared
                // memory: the site's log would otherwise be played over the
                // restored file.
                for (const char* end : {"-wal", "-shm"}) {
                    QFile f(staging + QLatin1Char('/') + fileName + QLatin1String(end));
                    if (!f.open(QIODevice::WriteOnly)) return false;
                }
                return true;
            } catch (const RestoreFailure& f) {
                refusal = f;
                return false;
            }
        },
        [&] {
            step();
            shared.close();
            // The shared connection has been closed just before, as SqliteFileLock requires. If
            // the lock is refused but no holder can be named, the message speaks of another
            // program in general.
            if (!lock.take(target)) {
                const QList<ConnectedWorkstation> others = lockers();
                refusal = RestoreFailure{others.isEmpty() ? QStringLiteral("La base de données est utilisée par un autre programme ; ") + kLeftAsItWas + QLatin1Char('.')
                                                          : othersRefusal(others)};
                return false;
            }
            if (progress) progress(QStringLiteral("Mise en place de la base restaurée"), 0, 0);
            return true;
        });
    // The callbacks' own reason comes first; the general message below is for a swap that failed
    // without one.
    if (refusal) throw *refusal;
    if (!swapped) fail(QStringLiteral("La base restaurée n'a pas pu prendre la place de l'actuelle ; ") + kLeftAsItWas + QLatin1Char('.'));
    return true;
}

bool restoreDatabase(const QString& archive, const QString& databaseFolder, const RestoreProgress& progress) {
    OpenedArchive a;
    if (!a.zip.ZipOpen(archive)) fail(QStringLiteral("La sauvegarde est endommagée ou le serveur a renvoyé une erreur"));
    for (int n = 1; n <= a.zip.FileCount(); ++n) {
        const QString name = bareName(a.zip.FileName(n)).toLower();
        if (name == kIniEntry) a.ini = n;
        else if (name == kMariaDbEntry) a.sql = n;
        else if (name == kPostgresEntry) a.pgdump = n;
        else a.others << n;
    }
    // With no connection chosen yet, the workstation counts as one with a SQLite database, so that
    // such an archive can be restored into the folder given.
    const QString siteEngine = KorvaneData::DBType.isEmpty() ? QStringLiteral("sqlite") : EngineOfType(KorvaneData::DBType);
    DatabaseArchiveInfo info;
    bool described = false;
    if (a.ini) {
        // The ini file is extracted into a folder that lasts only for this block; ReadBackupIni
        // has taken all its values into info by then.
        WorkFolder work;
        info = ReadBackupIni(extractEntry(a.zip, a.ini, work.path(), {}));
        described = !info.engine.isEmpty();
    }
    if (described && info.engine != siteEngine)
        fail(QStringLiteral("Cette sauvegarde est celle d'une base %1 ; ce poste travaille sur une base %2 : elle ne peut pas y être restaurée. "
                            "%3.")
                 .arg(EngineLabel(info.engine), EngineLabel(siteEngine), QStringLiteral("La base de données est restée telle qu'elle était")));
    // Refused from the description alone, before the database is extracted. checkCopy makes the
    // same test again on the version found in the copy itself.
    if (described && info.schema > KorvaneFunctions::ProgramVersion)
        fail(QStringLiteral("Cette sauvegarde a été faite par une version plus récente du logiciel (schéma %1) : installez-la sur ce poste "
                            "avant de restaurer ; %2.")
                 .arg(info.schema)
                 .arg(kLeftAsItWas));
    if (isServer(siteEngine)) {
        // A server restore needs the description, whose row counts and version are used to check
        // what was loaded. The SQLite path can do without it.
        if (!described) fail(kNotRestorable);
        return restoreServer(a, info, progress);
    }
    return restoreSqlite(a, info, described, databaseFolder, progress);
}

}  // namespace

DatabaseArchiveInfo ReadBackupIni(const QString& path) {
    const KorvaneFunctions::IniFile ini(path);
    DatabaseArchiveInfo info;
    info.engine = ini.value(QStringLiteral("Backup"), QStringLiteral("Engine"), QString()).trimmed().toLower();
    // An absent or unreadable version gives 0. checkCopy then refuses the copy, unless the copy
    // also says 0, since the two must agree.
    info.schema = ini.value(QStringLiteral("Backup"), QStringLiteral("Schema"), QStringLiteral("0")).toInt();
    info.database = ini.value(QStringLiteral("Backup"), QStringLiteral("Database"), QString());
    info.made = ini.value(QStringLiteral("Backup"), QStringLiteral("Made"), QString());
    // Table names are lowered to match those that columnsOf gives; kept in mixed case they would
    // not be found in the copy.
    for (const KorvaneFunctions::IniEntry& e : ini.section(QStringLiteral("Rows"))) info.rows.insert(e.key.toLower(), e.value.toLongLong());
    return info;
}

// Gives the word that backup.ini uses for the engine, so that the two can be compared. An unknown
// type comes back unchanged and so matches no known engine.
QString EngineOfType(const QString& dbType) {
    if (dbType == QLatin1String("mysql")) return QStringLiteral("mariadb");
    if (dbType == QLatin1String("psql")) return QStringLiteral("postgresql");
    if (dbType == QLatin1String("sqlite") || dbType == QLatin1String("msaccess")) return QStringLiteral("sqlite");
    return dbType;
}

QString EngineLabel(const QString& engine) {
    if (engine == QLatin1String("mariadb")) return QStringLiteral("MariaDB/MySQL");
    if (engine == QLatin1String("postgresql")) return QStringLiteral("PostgreSQL");
    if (engine == QLatin1String("sqlite")) return QStringLiteral("intégrée (SQLite)");
    return QStringLiteral("« %1 »").arg(engine);
}

// A host "poste1" with user "u1" and program "p" gives "poste1 (utilisateur u1, programme p)".
// Empty parts are left out, such as the program for MariaDB sessions, whose list does not give
// one.
QString DescribeWorkstation(const ConnectedWorkstation& w) {
    QStringList details;
    if (!w.user.isEmpty()) details << QStringLiteral("utilisateur ") + w.user;
    if (!w.program.isEmpty()) details << QStringLiteral("programme ") + w.program;
    return (w.host.isEmpty() ? QStringLiteral("poste inconnu") : w.host) +
           (details.isEmpty() ? QString() : QStringLiteral(" (") + details.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

QList<ConnectedWorkstation> OtherWorkstations() {
    if (mariaDb() || KorvaneData::DBType == QLatin1String("psql")) return serverSessions();
    // For a local database DBServer holds the path of its file; when it is empty there is no file
    // that others could hold.
    if (KorvaneData::DBServer.isEmpty()) return {};
    return ProcessesHolding(KorvaneData::DBServer);
}

QList<ConnectedWorkstation> ProcessesHolding(const QString& sqliteFile) {
    QList<ConnectedWorkstation> out;
    // Both files are looked at, because a connection may show its lock on the shared memory file
    // and not on the database. A process locking both appears once, as the numbers form a set.
    for (qint64 pid : lockersOf({sqliteFile, sqliteFile + QStringLiteral("-shm")})) out << processOf(pid);
    return out;
}

bool RestoreDatabase(const QString& archive, const QString& databaseFolder, QString* why, const RestoreProgress& progress) {
    try {
        const bool ok = restoreDatabase(archive, databaseFolder, progress);
        if (why) why->clear();
        return ok;
    } catch (const RestoreFailure& f) {
        // The reason is written only when the caller gave a place for it, and it is cleared on
        // success. Only RestoreFailure is caught here; an exception of another type goes on to the
        // caller.
        if (why) *why = f.why;
        return false;
    }
}

}  // namespace Maintenance
