#include "BackupArchive.h"

#include "base/AppState.h"
#include "base/IniFile.h"
#include "base/Platform.h"
#include "data/Connection.h"
#include "data/Dialect.h"
#include "maintenance/ClsZip.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

namespace qvws {

namespace {

struct Failed {
    QString why;
};

QSqlQuery exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (!values.isEmpty() && ok) {
        for (const QVariant& v : values) q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) throw Failed{sql + QStringLiteral(": ") + q.lastError().text()};
    return q;
}

// Every table's rows, as the connection's transaction sees them.
QMap<QString, qint64> countRows(const QSqlDatabase& db, const QString& tablesSql, const QVariantList& values = {}) {
    QStringList tables;
    for (QSqlQuery q = exec(db, tablesSql, values); q.next();) tables << q.value(0).toString();
    QMap<QString, qint64> rows;
    for (const QString& t : tables) {
        QSqlQuery q = exec(db, QStringLiteral("SELECT COUNT(*) FROM ") + KorvaneData::CheckIdentifier(t));
        q.next();
        rows.insert(t.toLower(), q.value(0).toLongLong());
    }
    return rows;
}

int schemaVersion(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT valeurparam FROM parametre WHERE nomparam = 'Version'")) && q.next()) return q.value(0).toInt();
    return KorvaneFunctions::ProgramVersion;
}

// A connection of its own to the site, beside the shared one.
class Link {
public:
    explicit Link(const QString& name) : m_name(name) {
        const KorvaneData::Dialect& d = KorvaneData::CurrentDialect();
        QSqlDatabase db = QSqlDatabase::addDatabase(d.driver(), m_name);
        d.setTarget(db, {KorvaneData::DBServer, KorvaneData::DBPort, KorvaneData::DBDatabase, KorvaneData::DBUser, KorvaneData::DBPassword,
                         KorvaneData::DBOption});
        if (!db.open()) throw Failed{db.lastError().text()};
    }
    ~Link() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

void finish(QProcess& p, const QString& what) {
    if (!p.waitForFinished(30 * 60 * 1000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Failed{what + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError())};
}

// mariadb-dump in one snapshot of InnoDB; the rows counted in that same
// snapshot: writes wait on a global read lock from before the rows are
// counted until the dump's transaction has begun (its first output).
QString dumpMariaDb(const QString& folder, QMap<QString, qint64>& rows) {
    Link link(QStringLiteral("archive#lock"));
    QSqlQuery cs = exec(link.db(), QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?"),
                        {KorvaneData::DBDatabase});
    cs.next();
    const QString charset = cs.value(0).toString();
    const QString file = folder + QStringLiteral("/database.sql");
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), KorvaneData::DBPassword);
    dump.setProcessEnvironment(env);
    dump.setStandardOutputFile(file);
    QStringList args{QStringLiteral("--no-defaults"),  QStringLiteral("--single-transaction"), QStringLiteral("--routines"),
                     QStringLiteral("--triggers"),     QStringLiteral("--hex-blob"),           QStringLiteral("--no-tablespaces"),
                     QStringLiteral("--default-character-set=") + charset, QStringLiteral("--host=") + KorvaneData::DBServer,
                     QStringLiteral("--user=") + KorvaneData::DBUser};
    if (!KorvaneData::DBPort.isEmpty()) args << QStringLiteral("--port=") + KorvaneData::DBPort;
    args << KorvaneData::DBDatabase;
    exec(link.db(), QStringLiteral("FLUSH TABLES WITH READ LOCK"));
    {
        const auto unlock = qScopeGuard([&] { QSqlQuery(link.db()).exec(QStringLiteral("UNLOCK TABLES")); });
        exec(link.db(), QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT"));
        rows = countRows(link.db(), QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND TABLE_TYPE = 'BASE TABLE'"),
                         {KorvaneData::DBDatabase});
        exec(link.db(), QStringLiteral("COMMIT"));
        dump.start(KorvaneFunctions::FindProgram(QStringLiteral("mariadb-dump")), args);
        if (!dump.waitForStarted()) throw Failed{QStringLiteral("mariadb-dump: ") + dump.errorString()};
        // Its header waits in its output's buffer: the first bytes come once it dumps tables, in its snapshot.
        while (QFileInfo(file).size() == 0 && dump.state() == QProcess::Running) QThread::msleep(5);
    }
    finish(dump, QStringLiteral("mariadb-dump"));
    return file;
}

// pg_dump of a snapshot the counting transaction exported.
QString dumpPostgres(const QString& folder, QMap<QString, qint64>& rows) {
    Link link(QStringLiteral("archive#snapshot"));
    exec(link.db(), QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"));
    const auto end = qScopeGuard([&] { QSqlQuery(link.db()).exec(QStringLiteral("COMMIT")); });
    QSqlQuery s = exec(link.db(), QStringLiteral("SELECT pg_export_snapshot()"));
    s.next();
    const QString snapshot = s.value(0).toString();
    rows = countRows(link.db(), QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
                                               "AND table_type = 'BASE TABLE'"));
    const QString file = folder + QStringLiteral("/database.pgdump");
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), KorvaneData::DBPassword);
    dump.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-Fc"), QStringLiteral("--no-owner"), QStringLiteral("--no-acl"), QStringLiteral("--no-password"),
                     QStringLiteral("--snapshot=") + snapshot, QStringLiteral("--host=") + KorvaneData::DBServer,
                     QStringLiteral("--username=") + KorvaneData::DBUser, QStringLiteral("--file=") + file};
    if (!KorvaneData::DBPort.isEmpty()) args << QStringLiteral("--port=") + KorvaneData::DBPort;
    args << KorvaneData::DBDatabase;
    dump.start(KorvaneFunctions::FindProgram(QStringLiteral("pg_dump")), args);
    if (!dump.waitForStarted()) throw Failed{QStringLiteral("pg_dump: ") + dump.errorString()};
    finish(dump, QStringLiteral("pg_dump"));
    return file;
}

// The open database's online copy, counted in the copy itself.
QString copySqlite(const QString& folder, QMap<QString, qint64>& rows) {
    const QString file = folder + QLatin1Char('/') + QFileInfo(KorvaneData::DBServer).fileName();
    exec(KorvaneData::DBConnection(), KorvaneData::CurrentDialect().compactIntoSql(), {file});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("archive#copy"));
        db.setDatabaseName(file);
        if (!db.open()) throw Failed{db.lastError().text()};
        KorvaneData::CurrentDialect().prepareConnection(db);
        rows = countRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("archive#copy"));
    return file;
}

}  // namespace

ArchiveMade MakeDatabaseArchive(const QString& zipPath) {
    ArchiveMade made;
    try {
        QTemporaryDir folder;
        if (!folder.isValid()) throw Failed{folder.errorString()};
        const QString type = KorvaneData::DBType;
        QString data, engine;
        if (type == QLatin1String("mysql")) {
            engine = QStringLiteral("mariadb");
            data = dumpMariaDb(folder.path(), made.rows);
        } else if (type == QLatin1String("psql")) {
            engine = QStringLiteral("postgresql");
            data = dumpPostgres(folder.path(), made.rows);
        } else {
            engine = QStringLiteral("sqlite");
            data = copySqlite(folder.path(), made.rows);
        }
        const QString iniPath = folder.filePath(QStringLiteral("backup.ini"));
        KorvaneFunctions::IniFile ini(iniPath);
        ini.setValue(QStringLiteral("Backup"), QStringLiteral("Engine"), engine);
        ini.setValue(QStringLiteral("Backup"), QStringLiteral("Schema"), QString::number(schemaVersion(KorvaneData::DBConnection())));
        ini.setValue(QStringLiteral("Backup"), QStringLiteral("Database"),
                     engine == QLatin1String("sqlite") ? QFileInfo(KorvaneData::DBServer).fileName() : KorvaneData::DBDatabase);
        ini.setValue(QStringLiteral("Backup"), QStringLiteral("Made"), QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        for (auto it = made.rows.constBegin(); it != made.rows.constEnd(); ++it)
            ini.setValue(QStringLiteral("Rows"), it.key(), QString::number(it.value()));
        if (!ini.save()) throw Failed{QStringLiteral("backup.ini not written")};
        Maintenance::ClsZip zip;
        zip.FileAdd(data, 0, false);
        zip.FileAdd(iniPath, 0, false);
        QFile::remove(zipPath);
        if (!zip.WriteZip(zipPath, true)) throw Failed{QStringLiteral("archive not written: ") + zipPath};
        made.ok = true;
    } catch (const Failed& f) {
        made.error = f.why;
    }
    return made;
}

}  // namespace qvws
