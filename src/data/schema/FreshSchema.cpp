#include "data/schema/FreshSchema.h"

#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "shell/AppState.h"

#include <QSqlQuery>

namespace qv {

void CreateFreshSchema(const Dialect& dialect, QSqlDatabase& db) {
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
        if (dialect.kind() == DbKind::MySQL)
            for (const QString& table : created) QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + table);
        throw;
    }
}

void SeedRows(const Dialect&, QSqlDatabase& db) {
    // The schema version; the start-up data load adds the other settings rows.
    ExecOn(db, QStringLiteral("INSERT INTO parametre (nomparam, descparam, typeparam, valeurparam) VALUES (?, ?, ?, ?)"),
           {QStringLiteral("Version"), QString(), QStringLiteral("3"),
            QString::number(KorvaneFunctions::ProgramVersion)});
}

}  // namespace qv
