/*
 * Builds a new database by running the engine's preamble, then the statements of each described
 * table, then the seed rows, and commits them together. Tables are made in the order of the
 * description, where a foreign key's parent stands before the table that names it. The seed text
 * is cut into statements whose @Name@ markers become bound parameters, so the built-in values need
 * no SQL quoting.
 */
#include "data/schema/FreshSchema.h"
#include "data/LockCheck.h"

#include "data/SiteSettings.h"
#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "base/AppState.h"
#include "base/KvError.h"

#include <QFile>

#include <QSqlQuery>

namespace KorvaneData {

void CreateFreshSchema(const Dialect& dialect, QSqlDatabase& db) {
    const lockcheck::Pause alone;  // no other workstation uses a database being made
    QStringList created;
    try {
        Transaction guard(db);
        for (const QString& sql : dialect.preamble()) ExecOn(db, sql);
        for (const schema::Table& table : schema::ProjectSchema().tables) {
            for (const QString& sql : dialect.createTable(table)) ExecOn(db, sql);
            created << table.name;
        }
        SeedRows(dialect, db);
        guard.Commit();
    } catch (...) {
        // MySQL commits each CREATE at once: a half-made database would no
        // longer look empty, so it is emptied again (elsewhere the rollback did it).
        if (!dialect.ddlIsTransactional())
            // Last made first: a table is dropped before those it refers to.
            for (qsizetype i = created.size() - 1; i >= 0; --i) QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + created[i]);
        // The first error goes on unchanged: the DROPs above use QSqlQuery directly, which reports
        // a failure by its return value and so cannot replace it.
        throw;
    }
}

QHash<QString, QVariant> SeedValues() {
    return {
        {QStringLiteral("ProgramVersion"), QString::number(KorvaneFunctions::ProgramVersion)},
        {QStringLiteral("WSBaseURL"), KorvaneData::DefaultWSBaseURL},
        {QStringLiteral("DossierPartage"), KorvaneData::DefaultDossierPartage},
    };
}

QList<SqlStatement> SeedStatements(const QString& text, const QHash<QString, QVariant>& values) {
    QList<SqlStatement> out;
    SqlStatement cur;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1String("--"))) continue;
        // Markers are replaced outside quoted literals only.
        bool quoted = false;
        // The quote state restarts on each line, so a literal must close on the line that opens
        // it. A doubled '' flips it twice and changes nothing.
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (c == QLatin1Char('\'')) quoted = !quoted;
            if (quoted || c != QLatin1Char('@')) {
                cur.sql += c;
                continue;
            }
            const qsizetype end = line.indexOf(QLatin1Char('@'), i + 1);
            // A marker with no closing @ gets a null name, which SeedValues does not hold, so it
            // raises like an unknown one.
            const QString name = end < 0 ? QString() : line.mid(i + 1, end - i - 1);
            if (!values.contains(name))
                KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Valeur initiale inconnue : @%1@").arg(name));
            cur.sql += QLatin1Char('?');
            cur.params << values.value(name);
            i = end;
        }
        // Only a ";" at the end of a line closes a statement: "INSERT INTO t" then "VALUES (@A@);"
        // gives "INSERT INTO t VALUES (?);" with one parameter.
        if (cur.sql.endsWith(QLatin1Char(';'))) {
            out << cur;
            cur = {};
        } else {
            cur.sql += QLatin1Char(' ');
        }
    }
    // The last statement may lack its ";".
    if (!cur.sql.trimmed().isEmpty()) out << cur;
    return out;
}

void SeedRows(const Dialect&, QSqlDatabase& db) {
    QFile f(QStringLiteral(":/data/seed.sql"));
    if (!f.open(QIODevice::ReadOnly))
        KorvaneFunctions::Raise(KorvaneFunctions::Err::FileNotFound, QStringLiteral("Données initiales introuvables dans le programme"));
    const lockcheck::Pause alone;
    for (const SqlStatement& st : SeedStatements(QString::fromUtf8(f.readAll()), SeedValues()))
        ExecOn(db, st.sql, st.params);
}

}  // namespace KorvaneData
