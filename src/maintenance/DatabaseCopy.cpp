/*
 * Writes a copy of the open database into a folder, with an ini file holding the row count of each
 * table, and checks such a copy again later. CopyDatabase picks a routine by engine; each routine
 * returns the path of its copy and fills a map of rows, which then goes into the ini file. The
 * server engines work through a client program started by runTool, while SQLite is copied by a
 * statement on the open connection. CheckDatabaseCopy counts again from the copy alone and
 * compares. Progress passes through ask, which stops the work by raising CopyStopped.
 */
#include "maintenance/DatabaseCopy.h"

#include "base/IniFile.h"
#include "base/Platform.h"
#include "base/Secrets.h"
#include "base/TempFiles.h"
#include "data/Connection.h"
#include "data/Dialect.h"
#include "data/Kvci.h"
#include "data/SiteSettings.h"
#include "data/SqlRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <csignal>
#include <sqlite3.h>
#include <sys/prctl.h>

namespace Maintenance {

namespace {

const QString kDumpSql = QStringLiteral("database.sql");
const QString kDumpPg = QStringLiteral("database.pgdump");
const QString kCopying = QStringLiteral("Copie de la base de données...");
const QString kChecking = QStringLiteral("Vérification de la copie de la base de données...");

KorvaneData::DbKind engine() { return KorvaneData::CurrentDialect().kind(); }

// These words are written into backup.ini and compared again in CheckDatabaseCopy, and the restore
// compares them with its own names for the engines. Changing one would make the copies already
// written unreadable. MySQL and MariaDB share the word "mariadb".
QString engineKey(KorvaneData::DbKind kind) {
    switch (kind) {
    case KorvaneData::DbKind::MySQL: return QStringLiteral("mariadb");
    case KorvaneData::DbKind::PostgreSQL: return QStringLiteral("postgresql");
    case KorvaneData::DbKind::SQLite: return QStringLiteral("sqlite");
    }
    return {};
}

// An empty callback lets the work run on. CopyStopped is not a CopyFailure, so it passes through
// the catch in CheckDatabaseCopy and reaches the caller as a stop, not as a damaged copy.
void ask(const CopyProgress& progress, const QString& step, qint64 done, qint64 total) {
    if (progress && !progress(step, done, total)) throw CopyStopped{};
}

// Doubles each quote found inside the name before putting the outer ones: with the double quote as
// mark, a"b becomes "a""b".
QString quoted(const QString& name, QChar quote) {
    QString q(quote);
    return q + QString(name).replace(q, q + q) + q;
}

QString missingTool(const QString& tool, const QString& package) {
    return QStringLiteral("La sauvegarde de la base de données a besoin du programme %1 (paquet %2), absent de ce poste : "
                          "aucune sauvegarde n'a été faite. Installez-le, ou faites la sauvegarde depuis un poste qui l'a.")
        .arg(tool, package);
}

// Runs a client tool while the windows stay painted. Its standard output goes
// to `outputFile`, or line by line to `lines`; `watched` (a file the tool
// writes) gives the size shown. Raises CopyFailure with the tool's own words.
void runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, const QString& outputFile,
             const std::function<void(const QByteArray&)>& lines, const QString& watched, const QString& step,
             const CopyProgress& progress) {
    QProcess p;
    p.setProcessEnvironment(environment);
    if (!outputFile.isEmpty()) {
        // Owner-only from the start: the dump is the site's data.
        KorvaneFunctions::WriteNewFile(outputFile, {});
        p.setStandardOutputFile(outputFile, QIODevice::Truncate);
    }
    // The tool ends with us: a program killed leaves no dump running on.
    p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    p.start(program, arguments);
    // Covers the ways out by exception, above all CopyStopped raised by ask in the loop below: the
    // tool is killed and waited for, up to five seconds, before the QProcess itself is destroyed.
    // The guard is dismissed once the loop has seen the tool end.
    auto stop = qScopeGuard([&p] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    });
    if (!p.waitForStarted(10000))
        throw CopyFailure(QStringLiteral("Le programme %1 n'a pas pu être lancé : %2").arg(program, p.errorString()));
    QByteArray pending;
    // Output arrives in blocks that may end in the middle of a line. The unfinished end stays in
    // pending for the next call: from "a\nb\nc" the callback gets "a" and "b", and "c" waits.
    // Newlines are not passed on.
    const auto readLines = [&] {
        if (!lines) return;
        pending += p.readAllStandardOutput();
        qsizetype from = 0;
        for (qsizetype end; (end = pending.indexOf('\n', from)) >= 0; from = end + 1) lines(pending.mid(from, end - from));
        pending.remove(0, from);
    };
    for (;;) {
        // The short wait sets how often the windows are repainted and the stop is asked for; it is
        // shorter with a line callback, so that the tool's output is taken up more often.
        const bool finished = p.waitForFinished(lines ? 20 : 100);
        readLines();
        QCoreApplication::processEvents();
        ask(progress, step, watched.isEmpty() ? 0 : QFileInfo(watched).size(), 0);
        // waitForFinished also gives false for a process that has already ended, which can happen
        // while the events are handled, so the state is tested as well. Without that test the loop
        // would not end in such a case.
        if (finished || p.state() == QProcess::NotRunning) break;
    }
    // Takes what the tool wrote between the last read and its end; then a last line without a
    // newline is handed over too, so that it is not lost from a count.
    readLines();
    if (lines && !pending.isEmpty()) lines(pending);
    stop.dismiss();
    // A crash and a non-zero exit code are both failures. The tool's error text goes through
    // MaskSecrets before it is shown and is cut at 2000 characters.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString said = KorvaneFunctions::MaskSecrets(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        throw CopyFailure(QStringLiteral("La copie de la base de données a échoué (%1, code %2) : %3")
                              .arg(QFileInfo(program).fileName())
                              .arg(p.exitCode())
                              .arg(said.isEmpty() ? QStringLiteral("aucun message") : said.left(2000)));
    }
}

// The server's connection for a client tool: host and port as the workstation
// reaches them, the account and its password in the environment.
QProcessEnvironment toolEnvironment() {
    using namespace KorvaneData;
    // Starts from the program's own environment, so that the tool keeps its path and locale, and
    // adds the account. For MariaDB only the password goes here, as copyMariaDb gives host, port
    // and user as arguments; for PostgreSQL the whole connection does.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    if (engine() == DbKind::MySQL) {
        e.insert(QStringLiteral("MYSQL_PWD"), DBPassword);
    } else {
        e.insert(QStringLiteral("PGPASSWORD"), DBPassword);
        if (!DBServer.isEmpty()) e.insert(QStringLiteral("PGHOST"), DBServer);
        if (!DBPort.trimmed().isEmpty()) e.insert(QStringLiteral("PGPORT"), DBPort.trimmed());
        e.insert(QStringLiteral("PGUSER"), DBUser);
        e.insert(QStringLiteral("PGDATABASE"), DBDatabase);
        e.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        // libpq lets the settings of a named service win over the environment variables set above,
        // so an inherited service name could send pg_dump to another server.
        e.remove(QStringLiteral("PGSERVICE"));
    }
    return e;
}

// The statement must give the table names in its first column. The caller passes the connection as
// well, so that copyPostgres can list the tables inside its own snapshot transaction.
QStringList baseTables(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw CopyFailure(QStringLiteral("Liste des tables illisible : ") + KorvaneFunctions::MaskSecrets(q.lastError().text()));
    QStringList out;
    while (q.next()) out << q.value(0).toString();
    out.sort();
    return out;
}

// One full count per table, on the connection given: run inside a transaction with a fixed
// snapshot, the counts agree with one another. An empty table gets an entry of 0.
QMap<QString, qint64> countRows(const QSqlDatabase& db, const QStringList& tables, QChar quote) {
    QMap<QString, qint64> rows;
    QSqlQuery q(db);
    for (const QString& t : tables) {
        if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(t, quote)) || !q.next())
            throw CopyFailure(QStringLiteral("Comptage impossible de la table %1 : %2").arg(t, KorvaneFunctions::MaskSecrets(q.lastError().text())));
        rows.insert(t, q.value(0).toLongLong());
    }
    return rows;
}

void writeIni(const QString& path, const QString& database, const QMap<QString, qint64>& rows) {
    KorvaneFunctions::IniFile ini(path);
    ini.setValue(QStringLiteral("Backup"), QStringLiteral("Engine"), engineKey(engine()));
    ini.setValue(QStringLiteral("Backup"), QStringLiteral("Schema"), KorvaneData::GetBaseOption(QStringLiteral("Version"), QString()));
    ini.setValue(QStringLiteral("Backup"), QStringLiteral("Database"), database);
    ini.setValue(QStringLiteral("Backup"), QStringLiteral("Made"),
                 KorvaneFunctions::SysClock().now().toString(QStringLiteral("yyyyMMddHHmmss")));
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) ini.setValue(QStringLiteral("Rows"), it.key(), QString::number(it.value()));
    if (!ini.save()) throw CopyFailure(QStringLiteral("Écriture impossible : ") + path);
}

// The tables are listed from the server before the dump, then looked for in it. The row counts
// come from the dump, not from the live tables, where workstations may have added rows since its
// snapshot was taken.
QString copyMariaDb(const QString& folder, const CopyProgress& progress, QMap<QString, qint64>& rows) {
    using namespace KorvaneData;
    const QString tool = ClientTool({QStringLiteral("mariadb-dump"), QStringLiteral("mysqldump")});
    if (tool.isEmpty()) throw CopyFailure(missingTool(QStringLiteral("mariadb-dump"), QStringLiteral("mariadb-client")));
    const QStringList tables =
        baseTables(DBConnection(), QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                                  "AND TABLE_TYPE = 'BASE TABLE'"));
    const QString charset = GetStringValue(QStringLiteral("SELECT @@character_set_database"), QStringLiteral("latin1"));
    // --single-transaction reads the transactional tables in one snapshot, and --skip-lock-tables
    // keeps the dump from locking tables that others are writing to. Stored routines are dumped
    // only when asked for, and --hex-blob writes binary columns as hexadecimal digits, free of raw
    // quotes or line ends.
    QStringList args{QStringLiteral("--single-transaction"), QStringLiteral("--routines"), QStringLiteral("--triggers"),
                     QStringLiteral("--default-character-set=") + charset, QStringLiteral("--hex-blob"),
                     QStringLiteral("--no-tablespaces"), QStringLiteral("--skip-lock-tables"), QStringLiteral("--user=") + DBUser};
    if (!DBServer.isEmpty()) args << QStringLiteral("--host=") + DBServer;
    if (!DBPort.trimmed().isEmpty()) args << QStringLiteral("--port=") + DBPort.trimmed();
    // The database alone: no CREATE DATABASE or USE, so that it loads under any name.
    args << QStringLiteral("--") << DBDatabase;
    const QString dump = folder + kDumpSql;
    runTool(tool, args, toolEnvironment(), dump, {}, dump, kCopying, progress);

    ask(progress, kChecking, 0, 0);
    QFile in(dump);
    if (!in.open(QIODevice::ReadOnly)) throw CopyFailure(QStringLiteral("Lecture impossible : ") + dump);
    const DumpContents contents = ReadMariaDbDump(in);
    if (!contents.complete) throw CopyFailure(QStringLiteral("La copie de la base de données est incomplète : ") + dump);
    for (const QString& t : tables) {
        if (!contents.tables.contains(t)) throw CopyFailure(QStringLiteral("La copie de la base de données ne contient pas la table ") + t);
        // An empty table has its CREATE TABLE in the dump but no INSERT. value() then gives 0, and
        // the table still gets its line in backup.ini, so that a later check looks for it.
        rows.insert(t, contents.rows.value(t));
    }
    return dump;
}

QString copyPostgres(const QString& folder, const CopyProgress& progress, QMap<QString, qint64>& rows) {
    using namespace KorvaneData;
    const QString tool = ClientTool({QStringLiteral("pg_dump")});
    if (tool.isEmpty()) throw CopyFailure(missingTool(QStringLiteral("pg_dump"), QStringLiteral("postgresql-client")));
    // The counts and the dump read one snapshot: this transaction exports it
    // and stays open until pg_dump has taken it up and finished.
    const QString name = QStringLiteral("korvane-backup-%1").arg(QCoreApplication::applicationPid());
    // Declared outside the block below, so it runs after the connection and query objects of that
    // block are gone, on return as on an exception. Qt wants no such object left when a connection
    // is removed.
    auto forget = qScopeGuard([&name] { QSqlDatabase::removeDatabase(name); });
    {
        // A connection of its own, as the transaction has to stay open for the whole dump and must
        // not mix with what the program does on the shared connection meanwhile.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(DBConnection(), name);
        if (!db.open()) throw CopyFailure(QStringLiteral("Connexion impossible : ") + KorvaneFunctions::MaskSecrets(db.lastError().text()));
        QSqlQuery q(db);
        // REPEATABLE READ makes every later query of this transaction see the same snapshot; at
        // the default level each count would see newer rows. The exported snapshot can be taken up
        // only while this transaction is open, hence the COMMIT after the tool has ended.
        if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) ||
            !q.exec(QStringLiteral("SELECT pg_export_snapshot()")) || !q.next())
            throw CopyFailure(QStringLiteral("Instantané de la base impossible : ") + KorvaneFunctions::MaskSecrets(q.lastError().text()));
        const QString snapshot = q.value(0).toString();
        const QStringList tables = baseTables(db, QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                                                 "current_schema() AND table_type = 'BASE TABLE'"));
        rows = countRows(db, tables, QLatin1Char('"'));
        ask(progress, kCopying, 0, 0);
        const QString dump = folder + kDumpPg;
        runTool(tool, {QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--snapshot=") + snapshot,
                       QStringLiteral("-f"), dump},
                toolEnvironment(), {}, {}, dump, kCopying, progress);
        q.exec(QStringLiteral("COMMIT"));
        db.close();
        return dump;
    }
}

QSqlDatabase openSqliteFile(const QString& connection, const QString& path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) throw CopyFailure(QStringLiteral("Ouverture impossible de la copie : ") + db.lastError().text());
    // Its indexes compare through the program's collation.
    const QVariant handle = db.driver()->handle();
    // The variant holds a sqlite3*, so constData() points to that pointer: the cast reads it
    // through one more level. Registration must come before a query that compares text with this
    // collation.
    if (handle.isValid()) KorvaneData::kvci::Register(*static_cast<sqlite3* const*>(handle.constData()));
    return db;
}

QMap<QString, qint64> sqliteRows(const QString& path) {
    const QString name = QStringLiteral("korvane-backup-count-%1").arg(QCoreApplication::applicationPid());
    QMap<QString, qint64> rows;
    {
        QSqlDatabase db = openSqliteFile(name, path);
        rows = countRows(db, baseTables(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")),
                         QLatin1Char('"'));
        db.close();
    }
    // Done after the block, when the QSqlDatabase object in it has been destroyed: Qt complains
    // about a connection removed while still in use.
    QSqlDatabase::removeDatabase(name);
    return rows;
}

QString copySqlite(const QString& folder, const CopyProgress& progress, QMap<QString, qint64>& rows) {
    const QString live = KorvaneData::DBConnection().databaseName();
    const QString copy = folder + QFileInfo(live).fileName();
    ask(progress, kCopying, 0, QFileInfo(live).size());
    // One read transaction of the open database: a consistent file whatever
    // the other workstations write meanwhile.
    KorvaneData::Execute(KorvaneData::CurrentDialect().compactIntoSql(), {copy});
    ask(progress, kChecking, QFileInfo(copy).size(), QFileInfo(copy).size());
    // Counted in the finished copy, not in the live file, where other workstations may have
    // written since. This also proves that the copy opens and that its tables can be read.
    rows = sqliteRows(copy);
    return copy;
}

QMap<QString, qint64> iniRows(const KorvaneFunctions::IniFile& ini) {
    QMap<QString, qint64> rows;
    for (const KorvaneFunctions::IniEntry& e : ini.section(QStringLiteral("Rows"))) rows.insert(e.key, e.value.toLongLong());
    return rows;
}

// pg_restore's data of each table, as COPY blocks of one line a row.
QMap<QString, qint64> postgresDumpRows(const QString& dump, const CopyProgress& progress) {
    const QString tool = ClientTool({QStringLiteral("pg_restore")});
    if (tool.isEmpty()) throw CopyFailure(missingTool(QStringLiteral("pg_restore"), QStringLiteral("postgresql-client")));
    QMap<QString, qint64> rows;
    QString table;
    runTool(tool, {QStringLiteral("--data-only"), QStringLiteral("-f"), QStringLiteral("-"), dump}, QProcessEnvironment::systemEnvironment(), {},
            [&](const QByteArray& line) {
                if (!table.isEmpty()) {
                    // A row cannot be taken for the end mark, as COPY's text format doubles the
                    // backslashes in data; line ends in data are escaped as well, which keeps one
                    // row on one line.
                    if (line == "\\.") table.clear();
                    else ++rows[table];
                } else if (line.startsWith("COPY ")) {
                    // COPY public.mp (idmp, …) FROM stdin;
                    QString name = QString::fromUtf8(line.mid(5, line.indexOf(' ', 5) - 5));
                    // From "COPY public.mp (idmp) FROM stdin;" the text between the two spaces is
                    // public.mp, and the part after the dot gives mp. A quoted name then loses its
                    // outer quotes and its doubled ones become single.
                    name = name.section(QLatin1Char('.'), -1);
                    if (name.startsWith(QLatin1Char('"'))) name = name.mid(1, name.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
                    table = name;
                    // Adding 0 creates the entry, so that a table without rows is found with a
                    // count of 0 and is not reported as absent.
                    rows[table] += 0;
                }
            },
            {}, kChecking, progress);
    return rows;
}

}  // namespace

QString ClientTool(const QStringList& names) {
    for (const QString& n : names)
        if (const QString path = QStandardPaths::findExecutable(n); !path.isEmpty()) return path;
    return {};
}

QString CopiedDatabaseDescription() {
    using namespace KorvaneData;
    const QSqlDatabase db = DBConnection();
    if (!db.isOpen()) return {};
    switch (engine()) {
    case DbKind::SQLite: return QStringLiteral("« %1 » (fichier local)").arg(QFileInfo(db.databaseName()).fileName());
    case DbKind::MySQL: return QStringLiteral("« %1 » (MariaDB, serveur %2)").arg(DBDatabase, DBServer);
    case DbKind::PostgreSQL: return QStringLiteral("« %1 » (PostgreSQL, serveur %2)").arg(DBDatabase, DBServer);
    }
    return {};
}

// backup.ini is written last, once the copy has been made and its rows counted: a folder with a
// failed copy gets no ini file, and CheckDatabaseCopy refuses it on that ground.
QStringList CopyDatabase(const QString& folderIn, const CopyProgress& progress) {
    const QString folder = QDir(folderIn).absolutePath() + QLatin1Char('/');
    if (!KorvaneData::DBConnection().isOpen()) throw CopyFailure(QStringLiteral("La base de données n'est pas ouverte : aucune sauvegarde n'a été faite."));
    QMap<QString, qint64> rows;
    QString copy;
    QString database = KorvaneData::DBDatabase;
    switch (engine()) {
    case KorvaneData::DbKind::MySQL: copy = copyMariaDb(folder, progress, rows); break;
    case KorvaneData::DbKind::PostgreSQL: copy = copyPostgres(folder, progress, rows); break;
    case KorvaneData::DbKind::SQLite:
        copy = copySqlite(folder, progress, rows);
        // For SQLite the ini file records the name of the copied file; CheckDatabaseCopy builds
        // the path to open from this entry.
        database = QFileInfo(copy).fileName();
        break;
    }
    const QString ini = folder + BackupIniName;
    writeIni(ini, database, rows);
    return {copy, ini};
}

QString CheckDatabaseCopy(const QString& folderIn, const CopyProgress& progress) {
    const QString folder = QDir(folderIn).absolutePath() + QLatin1Char('/');
    const KorvaneFunctions::IniFile ini(folder + BackupIniName);
    if (!ini.exists()) return QStringLiteral("Le fichier %1 manque à la sauvegarde.").arg(BackupIniName);
    const QString kind = ini.value(QStringLiteral("Backup"), QStringLiteral("Engine"), QString());
    const QMap<QString, qint64> wanted = iniRows(ini);
    // Without this test an ini file with no rows would pass, as the comparison at the end would
    // have nothing to compare.
    if (wanted.isEmpty()) return QStringLiteral("La sauvegarde ne nomme aucune table.");
    QMap<QString, qint64> found;
    try {
        if (kind == QLatin1String("mariadb")) {
            QFile in(folder + kDumpSql);
            if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("La copie %1 manque à la sauvegarde.").arg(kDumpSql);
            ask(progress, kChecking, 0, in.size());
            const DumpContents c = ReadMariaDbDump(in);
            if (!c.complete) return QStringLiteral("La copie de la base de données est incomplète.");
            for (const QString& t : c.tables) found.insert(t, c.rows.value(t));
        } else if (kind == QLatin1String("postgresql")) {
            if (!QFileInfo::exists(folder + kDumpPg)) return QStringLiteral("La copie %1 manque à la sauvegarde.").arg(kDumpPg);
            found = postgresDumpRows(folder + kDumpPg, progress);
        } else if (kind == QLatin1String("sqlite")) {
            const QString file = folder + ini.value(QStringLiteral("Backup"), QStringLiteral("Database"), QString());
            if (!QFileInfo(file).isFile()) return QStringLiteral("La copie de la base de données manque à la sauvegarde.");
            found = sqliteRows(file);
        } else {
            return QStringLiteral("Moteur de base de données inconnu dans la sauvegarde : « %1 »").arg(kind);
        }
    } catch (const CopyFailure& e) {
        return e.description();
    }
    // The comparison goes from the ini file to the copy: each recorded table must be there with
    // exactly its count, while a further table in the copy is not reported.
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (!found.contains(it.key())) return QStringLiteral("La table %1 manque à la copie de la base de données.").arg(it.key());
        if (found.value(it.key()) != it.value())
            return QStringLiteral("La table %1 compte %2 lignes dans la copie au lieu de %3.").arg(it.key()).arg(found.value(it.key())).arg(it.value());
    }
    return {};
}

// Reads the dump line by line, with the state of the current INSERT kept from one line to the
// next, so that the file need not fit in memory. Only a line that begins with one of the two
// statements outside an INSERT is looked at; the others are passed over.
DumpContents ReadMariaDbDump(QIODevice& dump) {
    DumpContents out;
    const QByteArray create = "CREATE TABLE `";
    const QByteArray insert = "INSERT INTO `";
    QByteArray last;
    // Reads a name up to its closing backtick, taking a doubled backtick as one of the name's own.
    // In "INSERT INTO `mp` VALUES" the name starts at 13, the closing mark is at 15, and end
    // becomes 16, where the search for rows starts.
    const auto nameAt = [](const QByteArray& line, qsizetype from, qsizetype* end) {
        QByteArray name;
        qsizetype i = from;
        for (; i < line.size(); ++i) {
            if (line[i] == '`') {
                if (i + 1 < line.size() && line[i + 1] == '`') {
                    name += '`';
                    ++i;
                    continue;
                }
                break;
            }
            name += line[i];
        }
        *end = i + 1;
        return QString::fromUtf8(name);
    };
    // The statement being read: an INSERT's rows may follow it on lines of their own.
    QString table;
    bool inInsert = false, inQuote = false, inBody = false;
    int depth = 0;
    while (!dump.atEnd()) {
        QByteArray line = dump.readLine();
        while (!line.endsWith('\n') && !dump.atEnd()) line += dump.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (!line.trimmed().isEmpty()) last = line;
        qsizetype from = 0;
        // Triggers and routines come between DELIMITER lines: a statement in
        // their body is no row of the dump.
        if (!inInsert && line.startsWith("DELIMITER ")) {
            inBody = line.trimmed() != "DELIMITER ;";
            continue;
        }
        if (inBody) continue;
        if (!inInsert) {
            if (line.startsWith(create)) {
                out.tables.insert(nameAt(line, create.size(), &from));
                continue;
            }
            if (!line.startsWith(insert)) continue;
            table = nameAt(line, insert.size(), &from);
            out.rows[table] += 0;
            inInsert = true;
            inQuote = false;
            depth = 0;
        }
        // Each row is one parenthesised tuple; quotes hold the only other
        // parentheses and semicolons, with backslash escapes inside.
        qint64 tuples = 0;
        // In "INSERT INTO `mp` VALUES (1,'a;)'),(2,'f(x)');" the marks inside quotes are skipped,
        // two parentheses open at depth 0, and the last semicolon ends the statement: 2 rows. A
        // doubled quote in a text closes and reopens it, which leaves the count right.
        for (qsizetype i = from; i < line.size(); ++i) {
            const char c = line[i];
            if (inQuote) {
                // Skips the escaped character, so that \' does not close the text.
                if (c == '\\') ++i;
                else if (c == '\'') inQuote = false;
            } else if (c == '\'') {
                inQuote = true;
            } else if (c == '(') {
                if (depth++ == 0) ++tuples;
            } else if (c == ')') {
                --depth;
            } else if (c == ';' && depth == 0) {
                inInsert = false;
                break;
            }
        }
        out.rows[table] += tuples;
    }
    // The dump program writes this line after everything else, so a dump cut short ends on another
    // line and is taken as incomplete.
    out.complete = last.startsWith("-- Dump completed");
    return out;
}

}  // namespace Maintenance
