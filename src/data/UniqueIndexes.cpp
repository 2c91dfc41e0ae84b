/*
 * Brings a database's unique indexes up to a fixed list of keys, one key at a time. A key whose
 * index exists is passed over; otherwise the table is searched for rows that share the key, and
 * either those rows are reported or the index is created. What exists is read from the database
 * each time, so the work can be repeated, and a key held back by duplicates is tried again on a
 * later call.
 */
#include "data/UniqueIndexes.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "base/AppState.h"
#include "base/ErrorHandler.h"
#include "base/UiServices.h"

#include <QStringList>

namespace KorvaneData {

namespace {

struct UniqueKey {
    const char* table;
    // In index order and in lower case, because uniqueIndexExists compares this list as it stands
    // with lower-cased names.
    QStringList columns;
    const char* rows;  // what the rows are, for the report
};

const QList<UniqueKey>& uniqueKeys() {
    static const QList<UniqueKey> keys{
        {"bl", {QStringLiteral("idclient"), QStringLiteral("idplanning")}, "Bons de livraison en double (client, tournée)"},
    };
    return keys;
}

bool uniqueIndexExists(const QString& table, const QStringList& columns) {
    RecordSet rs = OpenReq(QStringLiteral("SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                                          "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? AND NON_UNIQUE = 0 "
                                          "ORDER BY INDEX_NAME, SEQ_IN_INDEX"),
                           {table});
    QMap<QString, QStringList> indexes;
    // Rows arrive in column order within each index, so each list ends up in the index's own
    // order.
    for (; !rs.Eof(); rs.MoveNext()) indexes[rs.Field(0).toString()] << rs.Field(1).toString().toLower();
    CloseRs(rs);
    for (const QStringList& cols : std::as_const(indexes))
        if (cols == columns) return true;
    return false;
}

// "client 12, tournée 40 : 2 fois" for each group of rows sharing the key.
QStringList duplicates(const QString& table, const QStringList& columns) {
    const QString cols = columns.join(QStringLiteral(", "));
    RecordSet rs = OpenReq(QStringLiteral("SELECT %1, COUNT(*) AS n FROM %2 GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                               .arg(cols, qv::CheckIdentifier(table)));
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList values;
        // Each value is labelled with its column name, so the pair 12 and 40 found twice reads
        // "idclient 12, idplanning 40 : 2 fois".
        for (const QString& c : columns) values << c + QLatin1Char(' ') + rs.Field(c).toString();
        out << values.join(QStringLiteral(", ")) + QStringLiteral(" : ") + rs.Field(QStringLiteral("n")).toString() +
                   QStringLiteral(" fois");
    }
    CloseRs(rs);
    return out;
}

}  // namespace

void AddUniqueIndexes() {
    KorvaneFunctions::Trap("KorvaneData.AddUniqueIndexes", KorvaneFunctions::Propagate, {}, [&] {
        if (!qv::CurrentDialect().upgradesSchema()) return;
        for (const UniqueKey& key : uniqueKeys()) {
            const QString table = QString::fromLatin1(key.table);
            // Column names are placed in the SQL text by duplicates and by the CREATE below, so
            // they are checked before either. The table name is checked inside duplicates.
            for (const QString& c : key.columns) qv::CheckIdentifier(c);
            if (uniqueIndexExists(table, key.columns)) continue;
            // Looked for first because the engine refuses to create a unique index over rows that
            // already break it.
            const QStringList twice = duplicates(table, key.columns);
            if (!twice.isEmpty()) {
                const QString text = QString::fromUtf8(key.rows) + QStringLiteral(" :\n") + twice.join(QLatin1Char('\n')) +
                                     QStringLiteral("\n\nCes lignes sont à corriger ; rien n'a été supprimé.");
                KorvaneFunctions::LogFile(KorvaneFunctions::AppExeName, text, true, true);
                qv::MsgBox(text, qv::MsgIcon::Exclamation, qv::MsgButtons::OK, qv::AppTitle);
                // Only this key is put off; the loop goes on to the next one.
                continue;
            }
            // For the `bl` key this creates ux_bl_idclient_idplanning on bl (idclient,
            // idplanning).
            Execute(QStringLiteral("CREATE UNIQUE INDEX ux_%1_%2 ON %1 (%3)")
                        .arg(table, key.columns.join(QLatin1Char('_')), key.columns.join(QStringLiteral(", "))));
        }
    });
}

}  // namespace KorvaneData
