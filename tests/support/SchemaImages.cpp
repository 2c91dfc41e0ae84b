#include "SchemaImages.h"

#include "data/Dialect.h"
#include "data/schema/FreshSchema.h"
#include "data/schema/SchemaDef.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

namespace qvtest {

namespace {

const KorvaneData::Dialect& dialectOf(DbKind kind) {
    switch (kind) {
    case DbKind::MariaDB: return KorvaneData::DialectFor(KorvaneData::DbKind::MySQL);
    case DbKind::PostgreSQL: return KorvaneData::DialectFor(KorvaneData::DbKind::PostgreSQL);
    case DbKind::SQLite: break;
    }
    return KorvaneData::DialectFor(KorvaneData::DbKind::SQLite);
}

// Everything the fresh schema is made of on an engine: its DDL and the seed
// statements with their values.
QString fingerprint(const KorvaneData::Dialect& d) {
    QCryptographicHash h(QCryptographicHash::Sha1);
    const auto add = [&h](const QString& text) { h.addData(QStringView(text + QLatin1Char('\n')).toUtf8()); };
    for (const QString& sql : d.preamble()) add(sql);
    for (const KorvaneData::schema::Table& table : KorvaneData::schema::ProjectSchema().tables)
        for (const QString& sql : d.createTable(table)) add(sql);
    QFile seed(QStringLiteral(":/data/seed.sql"));
    if (!seed.open(QIODevice::ReadOnly)) return QString();
    for (const KorvaneData::SqlStatement& st : KorvaneData::SeedStatements(QString::fromUtf8(seed.readAll()), KorvaneData::SeedValues())) {
        add(st.sql);
        for (const QVariant& v : st.params) add(v.toString());
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

QString errorText(const QSqlError& e) { return e.text(); }

// A connection of this file's own, opened on `database` of the test server
// (or on the SQLite file); removed when it goes out of scope.
class OwnConnection {
public:
    OwnConnection(DbKind kind, const QString& database, const QString& purpose)
        : m_name(QStringLiteral("qvtest-image-%1-%2").arg(QString::fromStdString(DbKindName(kind)), purpose)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialectOf(kind).driver(), m_name);
        if (kind != DbKind::SQLite) {
            const ServerAddress srv = *TestServer(kind);
            db.setHostName(srv.host);
            db.setPort(srv.port);
            db.setUserName(srv.user);
            db.setPassword(srv.password);
        }
        db.setDatabaseName(database);
        if (!db.open()) m_error = errorText(db.lastError());
    }
    ~OwnConnection() {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    OwnConnection(const OwnConnection&) = delete;
    OwnConnection& operator=(const OwnConnection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // Why it did not open, else empty.
    const QString& error() const { return m_error; }

    // Runs the statements in order; the first failure, else empty.
    QString run(const QStringList& statements) const {
        QSqlQuery q(db());
        for (const QString& sql : statements)
            if (!q.exec(sql)) return sql + QStringLiteral(": ") + errorText(q.lastError());
        return QString();
    }

private:
    QString m_name;
    QString m_error;
};

// The program's own fresh schema, made on an open connection.
QString createFreshSchema(DbKind kind, const OwnConnection& c) {
    if (!c.error().isEmpty()) return c.error();
    try {
        QSqlDatabase db = c.db();
        dialectOf(kind).prepareConnection(db);
        KorvaneData::CreateFreshSchema(dialectOf(kind), db);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

QString serverKey(DbKind kind) {
    const ServerAddress srv = *TestServer(kind);
    return QStringLiteral("%1:%2").arg(srv.host).arg(srv.port);
}

// The image of a server engine: what a copy needs, read from `file`; valid
// for the server it was made on only (a folder may outlive its servers).
struct Recipe {
    QString server;
    QStringList statements;  // MariaDB: the tables' CREATE statements
    QStringList filled;      // MariaDB: the tables with rows
};

bool readRecipe(const QString& path, DbKind kind, Recipe& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream in(&f);
    in >> out.server >> out.statements >> out.filled;
    return in.status() == QDataStream::Ok && out.server == serverKey(kind);
}

QString writeRecipe(const QString& path, const Recipe& recipe) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return f.errorString();
    QDataStream out(&f);
    out << recipe.server << recipe.statements << recipe.filled;
    return f.commit() ? QString() : f.errorString();
}

// Builds the image database `image` on the server; its recipe in `recipe`.
QString buildServerImage(DbKind kind, const QString& image, Recipe& recipe) {
    recipe = {serverKey(kind), {}, {}};
    {
        OwnConnection admin(kind, kind == DbKind::PostgreSQL ? QStringLiteral("postgres") : QString(), QStringLiteral("admin"));
        if (!admin.error().isEmpty()) return admin.error();
        const QString made = kind == DbKind::MariaDB
                                 ? admin.run({QStringLiteral("DROP DATABASE IF EXISTS %1").arg(image),
                                              QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(image)})
                                 : admin.run({QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(image),
                                              QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0 "
                                                             "LC_COLLATE 'C' LC_CTYPE 'C'").arg(image)});
        if (!made.isEmpty()) return made;
    }
    OwnConnection c(kind, image, QStringLiteral("build"));
    if (const QString failed = createFreshSchema(kind, c); !failed.isEmpty()) return failed;
    if (kind != DbKind::MariaDB) return QString();

    QSqlQuery tables(c.db());
    if (!tables.exec(QStringLiteral("SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES "
                                    "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME")))
        return errorText(tables.lastError());
    QStringList names;
    while (tables.next()) names << tables.value(0).toString();
    QSqlQuery q(c.db());
    for (const QString& table : names) {
        if (!q.exec(QStringLiteral("SHOW CREATE TABLE `%1`").arg(table)) || !q.next()) return errorText(q.lastError());
        recipe.statements << q.value(1).toString();
        // TABLE_ROWS is an estimate on InnoDB: the rows are counted.
        if (!q.exec(QStringLiteral("SELECT 1 FROM `%1` LIMIT 1").arg(table))) return errorText(q.lastError());
        if (q.next()) recipe.filled << table;
    }
    return QString();
}

// A copy of the image under the name `database` (not yet on the server), made
// on a connection the process keeps, as the fixture keeps its own.
QString copyServerImage(DbKind kind, const QString& image, const Recipe& recipe, const QString& database) {
    const QString name = QStringLiteral("qvtest-image-%1-copy").arg(QString::fromStdString(DbKindName(kind)));
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                    : QSqlDatabase::addDatabase(dialectOf(kind).driver(), name);
    if (!db.isOpen()) {
        const ServerAddress srv = *TestServer(kind);
        db.setHostName(srv.host);
        db.setPort(srv.port);
        db.setUserName(srv.user);
        db.setPassword(srv.password);
        if (kind == DbKind::PostgreSQL) db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) return errorText(db.lastError());
    }
    QStringList statements;
    if (kind == DbKind::PostgreSQL) {
        // From version 15 the copy is written to the WAL page by page unless
        // the files are copied: the test's database is made in half the time.
        QSqlQuery version(db);
        const bool fileCopy = version.exec(QStringLiteral("SHOW server_version_num")) && version.next() &&
                              version.value(0).toInt() >= 150000;
        statements << QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3")
                          .arg(database, image, fileCopy ? QStringLiteral(" STRATEGY FILE_COPY") : QString());
    } else {
        // The tables come in the order of their names, not of their references.
        statements << QStringLiteral("CREATE DATABASE %1 CHARACTER SET latin1").arg(database)
                   << QStringLiteral("USE %1").arg(database) << QStringLiteral("SET foreign_key_checks = 0") << recipe.statements;
        for (const QString& table : recipe.filled)
            statements << QStringLiteral("INSERT INTO `%1` SELECT * FROM %2.`%1`").arg(table, image);
        // Left in the copy, this connection would count as another workstation on it.
        statements << QStringLiteral("SET foreign_key_checks = 1") << QStringLiteral("USE information_schema");
    }
    QSqlQuery q(db);
    for (const QString& sql : statements)
        if (!q.exec(sql)) return sql + QStringLiteral(": ") + errorText(q.lastError());
    return QString();
}

}  // namespace

bool CopyFreshSchema(DbKind kind, const QString& database) {
    const QString folder = qEnvironmentVariable("QUIVERTON_TEST_TEMPLATES");
    if (folder.isEmpty()) return false;
    const QString fp = fingerprint(dialectOf(kind));
    if (fp.isEmpty()) {
        ADD_FAILURE() << "the seed rows are not in the program";
        return false;
    }
    const QString base = QDir(folder).filePath(QString::fromStdString(DbKindName(kind)).toLower() + QLatin1Char('-') + fp);
    QLockFile lock(base + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);  // a long build is not a dead one; a dead holder is still seen
    if (!QDir().mkpath(folder) || !lock.lock()) {
        ADD_FAILURE() << "cannot lock " << base.toStdString() << ".lock";
        return false;
    }

    QString failed;
    if (kind == DbKind::SQLite) {
        const QString image = base + QStringLiteral(".db");
        if (!QFileInfo::exists(image)) {
            const QString part = image + QStringLiteral(".part");
            QFile::remove(part);
            {
                OwnConnection c(kind, part, QStringLiteral("build"));
                failed = createFreshSchema(kind, c);
            }
            if (failed.isEmpty() && !QFile::rename(part, image)) failed = QStringLiteral("cannot rename ") + part;
        }
        lock.unlock();
        if (failed.isEmpty() && !QFile::copy(image, database)) failed = QStringLiteral("cannot copy ") + image;
    } else {
        const QString image = QStringLiteral("qvt_image_") + fp;
        const QString recipePath = base + QStringLiteral(".image");
        Recipe recipe;
        if (!readRecipe(recipePath, kind, recipe)) {
            failed = buildServerImage(kind, image, recipe);
            if (failed.isEmpty()) failed = writeRecipe(recipePath, recipe);
        }
        lock.unlock();
        if (failed.isEmpty()) failed = copyServerImage(kind, image, recipe, database);
    }
    if (!failed.isEmpty()) {
        ADD_FAILURE() << "fresh " << DbKindName(kind) << " database from the run's image: " << failed.toStdString();
        return false;
    }
    return true;
}

}  // namespace qvtest
