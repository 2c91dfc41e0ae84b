#include "data/schema/FreshSchema.h"

#include "data/SqlRunner.h"
#include "data/Transaction.h"
#include "data/schema/SchemaDef.h"
#include "shell/AppState.h"

namespace qv {

void CreateFreshSchema(const Dialect& dialect, QSqlDatabase& db) {
    Transaction guard(db);
    for (const QString& sql : dialect.preamble()) ExecOn(db, sql);
    for (const schema::Table& table : schema::ProjectSchema().tables)
        for (const QString& sql : dialect.createTable(table)) ExecOn(db, sql);
    SeedRows(dialect, db);
    guard.Commit();
}

void SeedRows(const Dialect&, QSqlDatabase& db) {
    // The schema version; the start-up data load adds the other settings rows.
    ExecOn(db, QStringLiteral("INSERT INTO parametre (nomparam, descparam, typeparam, valeurparam) VALUES (?, ?, ?, ?)"),
           {QStringLiteral("Version"), QString(), QStringLiteral("3"),
            QString::number(KorvaneFunctions::ProgramVersion)});
}

}  // namespace qv
