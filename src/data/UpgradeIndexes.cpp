#include "data/UpgradeIndexes.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"

#include <QHash>
#include <QSet>

namespace KorvaneData {

namespace {

// Trips, pre-plannings and orders of a period with their lines, their batches
// and raw-material demand (the consumption report and forecast); a stock
// series read in date order (the raw-material window).
const struct {
    const char* table;
    QStringList columns;
} kLinkIndexes[] = {
    {"planning", {"dateheureplanning"}},
    {"commande_planning", {"idplanning"}},
    {"commande_planning", {"idproduit"}},
    {"preplanning", {"datepreplanning"}},
    {"preplanning_produit", {"idpreplanning"}},
    {"preplanning_produit", {"idproduit"}},
    {"commande", {"datesouhaitee"}},
    {"commande_produit", {"idcommande"}},
    {"commande_mp", {"idproduit"}},
    {"commande_mp", {"idmp"}},
    {"commande_fab", {"idproduit"}},
    {"commande_fab", {"idfab"}},
    {"fab_mp", {"idfab"}},
    {"fab_mp", {"idstockop"}},
    {"stock_op", {"idstockserie", "dateheureop"}},
};

}  // namespace

void AddLinkIndexes() {
    const qv::Dialect& dialect = qv::CurrentDialect();
    if (!dialect.upgradesSchema()) return;

    QHash<QString, QSet<QString>> columns;  // table -> its columns, lower case
    RecordSet rs = OpenReq(QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"));
    for (; !rs.Eof(); rs.MoveNext()) columns[rs.Field(0).toString().toLower()].insert(rs.Field(1).toString().toLower());
    CloseRs(rs);

    QHash<QString, QHash<QString, QStringList>> present;  // table -> index name -> its columns in order
    rs = OpenReq(QStringLiteral("SELECT TABLE_NAME, INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS "
                                "WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX"));
    for (; !rs.Eof(); rs.MoveNext())
        present[rs.Field(0).toString().toLower()][rs.Field(1).toString()] << rs.Field(2).toString().toLower();
    CloseRs(rs);

    for (const auto& link : kLinkIndexes) {
        const qv::schema::Table* t = qv::schema::ProjectSchema().table(QLatin1String(link.table));
        const auto have = columns.constFind(QLatin1String(link.table));
        if (!t || have == columns.cend() || present.value(QLatin1String(link.table)).values().contains(link.columns)) continue;
        bool columnsThere = true;
        for (const QString& c : link.columns) columnsThere = columnsThere && have->contains(c);
        if (!columnsThere) continue;
        // The dialect's DDL of the table: its CREATE TABLE, then one CREATE INDEX per declared index, in order.
        const QStringList ddl = dialect.createTable(*t);
        for (qsizetype i = 0; i < t->indexes.size() && i + 1 < ddl.size(); ++i)
            if (t->indexes[i].columns == link.columns) Execute(ddl[i + 1]);
    }
}

}  // namespace KorvaneData
