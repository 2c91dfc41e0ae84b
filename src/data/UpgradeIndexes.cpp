#include "data/UpgradeIndexes.h"

#include "data/Dialect.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"

#include <QHash>
#include <QSet>

namespace KorvaneData {

namespace {

// What reads over long periods and the planning board join and filter on:
// trips, pre-plannings and orders of a period with their lines, batches and
// raw-material demand; a stock series in date order (its rows from the index alone, for the
// stock export), the batch lines in date order; a depot's transfer lines;
// every line's and every batch's weighed supplements; a batch's line of one raw
// material; a raw material's batch lines with the figures the trace reads of them (from the index alone); a stock operation's batch (read from the index alone by the stock export);
// a composition's lines (read from the index alone by the formula import);
// a client's newest orders (the order window's history); a period's orders by
// client (the lines' list, from the index alone).
// One index a line, sorted by table.
const QList<SiteIndex> kSiteIndexes = {
    {"commande", "ix_commande_datesouhaitee_idclient", {"datesouhaitee", "idclient"}},
    {"commande", "ix_commande_idclient_datesouhaitee", {"idclient", "datesouhaitee"}},
    {"commande_fab", "ix_commande_fab_idfab", {"idfab"}},
    {"commande_fab", "ix_commande_fab_idproduit", {"idproduit"}},
    {"commande_mp", "ix_commande_mp_idmp", {"idmp"}},
    {"commande_mp", "ix_commande_mp_idproduit_pourcentmp", {"idproduit", "pourcentmp"}},
    {"commande_mp", "ix_commande_mp_pourcentmp_idproduit", {"pourcentmp", "idproduit"}},
    {"commande_planning", "ix_commande_planning_idplanning", {"idplanning"}},
    {"commande_planning", "ix_commande_planning_idproduit", {"idproduit"}},
    {"commande_produit", "ix_commande_produit_idcommande", {"idcommande"}},
    {"commande_produit", "ix_commande_produit_iddepotdest", {"iddepotdest"}},
    {"fab_mp", "ix_fab_mp_dateheure", {"dateheure"}},
    {"fab_mp", "ix_fab_mp_idfab_idmp", {"idfab", "idmp"}},
    {"fab_mp", "ix_fab_mp_idmp_idfab_idfabmp_pourcentmp_quantitepesee_q_6365",
     {"idmp", "idfab", "idfabmp", "pourcentmp", "quantitepesee", "quantitefabmp"}},
    {"fab_mp", "ix_fab_mp_idstockop_idfab", {"idstockop", "idfab"}},
    {"fab_mp", "ix_fab_mp_pourcentmp_idfab", {"pourcentmp", "idfab"}},
    {"formule_mp", "ix_formule_mp_idformulecompo_idformulemp_idmp_pourcentmp", {"idformulecompo", "idformulemp", "idmp", "pourcentmp"}},
    {"planning", "ix_planning_dateheureplanning", {"dateheureplanning"}},
    {"preplanning", "ix_preplanning_datepreplanning", {"datepreplanning"}},
    {"preplanning_produit", "ix_preplanning_produit_idpreplanning", {"idpreplanning"}},
    {"preplanning_produit", "ix_preplanning_produit_idproduit", {"idproduit"}},
    {"stock_op",
     "ix_stock_op_idstockserie_dateheureop_idstockop_lettrech_42c8",
     {"idstockserie", "dateheureop", "idstockop", "lettrechangement", "quantiteop", "nocellule", "idstockentree"}},
};

struct CatalogueTable {
    QSet<QString> columns;
    QHash<QString, QStringList> indexes;  // name -> its columns in order
};

// Names in lower case: MariaDB gives them as the tables were created.
QHash<QString, CatalogueTable> readCatalogue() {
    QHash<QString, CatalogueTable> out;
    for (RecordSet rs = OpenReq(KorvaneData::CurrentDialect().indexCatalogueSql()); !rs.Eof(); rs.MoveNext()) {
        CatalogueTable& t = out[rs.Field(0).toString().toLower()];
        const QString column = rs.Field(2).toString().toLower();
        if (rs.Field(1).isNull())
            t.columns.insert(column);
        else
            t.indexes[rs.Field(1).toString().toLower()] << column;
    }
    return out;
}

// The dialect's statement for the index as the fresh schema declares it
// (MariaDB indexes a long text on a prefix); empty when it declares none.
QString createStatement(const SiteIndex& ix) {
    const KorvaneData::schema::Table* t = KorvaneData::schema::ProjectSchema().table(ix.table);
    if (!t) return {};
    // The table's DDL: its CREATE TABLE, then one CREATE INDEX per declared index, in order.
    const QStringList ddl = KorvaneData::CurrentDialect().createTable(*t);
    for (qsizetype i = 0; i < t->indexes.size() && i + 1 < ddl.size(); ++i)
        if (t->indexes[i].columns == ix.columns) return ddl[i + 1];
    return {};
}

// The site's indexes on the first columns of the listed one (made by the
// upgrade chain, or by an earlier version of this program) find nothing it
// does not: they go, unless the fresh schema declares them too or they are the key.
void dropSuperseded(const SiteIndex& ix, const CatalogueTable& site) {
    const KorvaneData::schema::Table* t = KorvaneData::schema::ProjectSchema().table(ix.table);
    if (!t) return;
    QStringList key;
    for (const QString& c : t->keyColumns()) key << c.toLower();
    for (auto it = site.indexes.cbegin(); it != site.indexes.cend(); ++it) {
        const QStringList& cols = *it;
        if (cols.size() >= ix.columns.size() || ix.columns.mid(0, cols.size()) != cols || cols == key) continue;
        bool declared = false;
        for (const KorvaneData::schema::Index& own : t->indexes) declared = declared || own.columns == cols;
        if (!declared) Execute(KorvaneData::CurrentDialect().dropIndexSql(ix.table, it.key()));
    }
}

}  // namespace

const QList<SiteIndex>& SiteIndexes() { return kSiteIndexes; }

void AddSiteIndexes() {
    const QHash<QString, CatalogueTable> catalogue = readCatalogue();
    for (const SiteIndex& ix : kSiteIndexes) {
        const auto t = catalogue.constFind(ix.table);
        if (t == catalogue.cend()) continue;
        bool columnsThere = true;
        for (const QString& c : ix.columns) columnsThere = columnsThere && t->columns.contains(c);
        if (!columnsThere) continue;
        bool present = false;
        for (const QStringList& cols : t->indexes) present = present || cols == ix.columns;
        // Its name taken by other columns: left as the site has it, a second
        // index of that name would be refused.
        if (!present && !t->indexes.contains(ix.name)) {
            const QString sql = createStatement(ix);
            if (sql.isEmpty()) continue;
            Execute(sql);
            present = true;
        }
        if (present) dropSuperseded(ix, *t);
    }
}

}  // namespace KorvaneData
