#include "Invariants.h"

#include "WorkstationWork.h"

#include "data/Connection.h"
#include "data/SqlRunner.h"
#include "data/schema/SchemaDef.h"
#include "base/ErrorHandler.h"

namespace qvws {

namespace {

// References whose rows outlive their parent by design (the reason in the
// schema says so): a history, a log, a debit record kept for its operation.
const QStringList kOutliveTheirParent{
    "commande_historique.idcommande", "commande_historique.idproduit", "commande_mp_produit.idproduit", "commande_pesee.idproduit",
    "planning_sms.idplanning",        "planning_sms.idproduit",        "bl_sms.idbl",                   "fab_mp_pesee.idfabmp",
    "fab_mp_pesee.idmp",
};

// No row names a missing parent, for every reference of the schema, kept by
// the database or by the program (0 and NULL stand for none).
QList<Invariant> referenceInvariants() {
    static const QList<QByteArray> names = [] {
        QList<QByteArray> out;
        for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
            for (const auto& fk : t.foreignKeys) out << (t.name + "." + fk.column + " -> " + fk.parent).toUtf8();
            for (const auto& g : t.guardedReferences)
                if (!kOutliveTheirParent.contains(t.name + "." + g.column)) out << (t.name + "." + g.column + " -> " + g.parent).toUtf8();
        }
        return out;
    }();
    QList<Invariant> list;
    qsizetype i = 0;
    for (const KorvaneData::schema::Table& t : KorvaneData::schema::ProjectSchema().tables) {
        QList<std::pair<QString, std::pair<QString, QString>>> refs;
        for (const auto& fk : t.foreignKeys) refs.append({fk.column, {fk.parent, fk.parentColumn}});
        for (const auto& g : t.guardedReferences)
            if (!kOutliveTheirParent.contains(t.name + "." + g.column)) refs.append({g.column, {g.parent, g.parentColumn}});
        for (const auto& [column, parent] : refs)
            list << Invariant{names.at(i++).constData(),
                              QStringLiteral("SELECT c.%2 FROM %1 c WHERE c.%2 IS NOT NULL AND c.%2 <> 0 AND NOT EXISTS "
                                             "(SELECT 1 FROM %3 p WHERE p.%4 = c.%2)")
                                  .arg(t.name, column, parent.first, parent.second)};
    }
    return list;
}

QList<Invariant> soakRules() {
    QList<Invariant> list{
        {"raw materials with one number", "SELECT idmp FROM mp GROUP BY idmp HAVING COUNT(*) > 1"},
        {"clients with one number", "SELECT idclient FROM client GROUP BY idclient HAVING COUNT(*) > 1"},
        {"batches with one number", "SELECT idfab FROM fab GROUP BY idfab HAVING COUNT(*) > 1"},
        {"delivery notes with one number", "SELECT idbl FROM bl GROUP BY idbl HAVING COUNT(*) > 1"},
        {"one delivery note per client and trip", "SELECT idclient, idplanning FROM bl GROUP BY idclient, idplanning HAVING COUNT(*) > 1"},
        {"one open series per raw material",
         "SELECT idmp FROM stock_serie WHERE dateheurefin IS NULL OR dateheurefin = '' GROUP BY idmp HAVING COUNT(*) > 1"},
        {"the open series is the current one",
         "SELECT s.idstockserie FROM stock_serie s JOIN mp m ON m.idmp = s.idmp WHERE (s.dateheurefin IS NULL OR s.dateheurefin = '') "
         "AND (m.idstockserie IS NULL OR m.idstockserie <> s.idstockserie)"},
        {"every operation of an open series in its raw material's current series",
         "SELECT o.idstockop FROM stock_op o JOIN stock_serie s ON s.idstockserie = o.idstockserie "
         "JOIN mp m ON m.idmp = s.idmp WHERE (s.dateheurefin IS NULL OR s.dateheurefin = '') "
         "AND (m.idstockserie IS NULL OR m.idstockserie <> o.idstockserie)"},
        {"each receipt's operation in the receipt's series",
         "SELECT e.idstockentree FROM stock_entree e JOIN stock_op o ON o.idstockentree = e.idstockentree "
         "AND o.lettrechangement = 'E' WHERE o.idstockserie <> e.idstockserie"},
        {"no operation of a missing series",
         "SELECT o.idstockop FROM stock_op o WHERE NOT EXISTS (SELECT 1 FROM stock_serie s WHERE s.idstockserie = o.idstockserie)"},
        {"no series of a missing raw material",
         "SELECT s.idstockserie FROM stock_serie s WHERE NOT EXISTS (SELECT 1 FROM mp m WHERE m.idmp = s.idmp)"},
        {"no load on a missing trip or line",
         "SELECT l.idcommandeplanning FROM commande_planning l WHERE NOT EXISTS (SELECT 1 FROM planning t WHERE t.idplanning = l.idplanning) "
         "OR NOT EXISTS (SELECT 1 FROM commande_produit p WHERE p.idproduit = l.idproduit)"},
        {"no delivery note on a missing trip or client",
         "SELECT b.idbl FROM bl b WHERE NOT EXISTS (SELECT 1 FROM planning t WHERE t.idplanning = b.idplanning) "
         "OR NOT EXISTS (SELECT 1 FROM client c WHERE c.idclient = b.idclient)"},
        {"no order of a missing client",
         "SELECT c.idcommande FROM commande c WHERE NOT EXISTS (SELECT 1 FROM client k WHERE k.idclient = c.idclient)"},
        {"no order line of a missing order",
         "SELECT p.idproduit FROM commande_produit p WHERE NOT EXISTS (SELECT 1 FROM commande c WHERE c.idcommande = p.idcommande)"},
        {"no batch share on a missing line or batch",
         "SELECT cf.idfab FROM commande_fab cf WHERE NOT EXISTS (SELECT 1 FROM commande_produit p WHERE p.idproduit = cf.idproduit) "
         "OR NOT EXISTS (SELECT 1 FROM fab f WHERE f.idfab = cf.idfab)"},
        {"no batch made for an order line left without its line",
         "SELECT f.idfab FROM fab f WHERE f.nomfab = 'Soak VL' AND NOT EXISTS (SELECT 1 FROM commande_fab cf WHERE cf.idfab = f.idfab)"},
        {"no account operation of a missing line",
         "SELECT o.idproduit FROM contrat_op o WHERE o.idproduit <> 0 AND NOT EXISTS "
         "(SELECT 1 FROM commande_produit p WHERE p.idproduit = o.idproduit)"},
        {"a line planned, delivered or archived has a load",
         "SELECT p.idproduit FROM commande_produit p WHERE p.statutproduit IN ('1', '2', '3') AND NOT EXISTS "
         "(SELECT 1 FROM commande_planning l WHERE l.idproduit = p.idproduit)"},
        {"stock total = sum of its ledger",
         "SELECT m.idmp FROM mp m WHERE m.idstockserie IS NOT NULL AND m.quantitemp <> "
         "(SELECT COALESCE(SUM(o.quantiteop), 0) FROM stock_op o WHERE o.idstockserie = m.idstockserie)"},
        {"series running sum = sum of its ledger",
         "SELECT c.idstockserie FROM stock_cumul c WHERE c.quantitecumul <> "
         "(SELECT COALESCE(SUM(o.quantiteop), 0) FROM stock_op o WHERE o.idstockserie = c.idstockserie)"},
        // Cells named as literals: PostgreSQL compares two columns of different collations only when told how.
        {"cell running sum = sum of its ledger",
         "SELECT c.idstockserie FROM stock_cumul_cellule c WHERE c.nocellule = 'C1' AND c.quantitecumul <> "
         "(SELECT COALESCE(SUM(o.quantiteop), 0) FROM stock_op o WHERE o.idstockserie = c.idstockserie AND o.nocellule = 'C1') "
         "UNION ALL SELECT c.idstockserie FROM stock_cumul_cellule c WHERE c.nocellule = 'C2' AND c.quantitecumul <> "
         "(SELECT COALESCE(SUM(o.quantiteop), 0) FROM stock_op o WHERE o.idstockserie = c.idstockserie AND o.nocellule = 'C2')"},
        {"depot total = sum of its cells' ledger",
         "SELECT d.idmp FROM stock_depot d JOIN mp m ON m.idmp = d.idmp WHERE d.iddepot = 20 AND m.idstockserie IS NOT NULL "
         "AND d.quantitemp <> (SELECT COALESCE(SUM(o.quantiteop), 0) FROM stock_op o WHERE o.idstockserie = m.idstockserie "
         "AND o.nocellule IN ('C1', 'C2'))"},
        {"each batch line debited once, by its linked operation",
         "SELECT a.n FROM (SELECT COUNT(*) AS n FROM stock_op WHERE lettrechangement = 'S') a, "
         "(SELECT COUNT(*) AS n FROM fab_mp f JOIN stock_op o ON o.idstockop = f.idstockop) b WHERE a.n <> b.n"},
        {"weighings stored once", "SELECT intpesee FROM pesee_melangeuse GROUP BY intpesee HAVING COUNT(*) > 1"},
        {"order status = lowest of its lines'",
         "SELECT c.idcommande FROM commande c WHERE c.statutcommande <> "
         "(SELECT MIN(p.statutproduit) FROM commande_produit p WHERE p.idcommande = c.idcommande)"},
        {"line status follows its trips and notes",
         "SELECT p.idproduit FROM commande_produit p JOIN commande c ON c.idcommande = p.idcommande "
         "WHERE EXISTS (SELECT 1 FROM commande_planning l WHERE l.idproduit = p.idproduit) AND p.statutproduit <> CASE "
         "WHEN (SELECT MIN(t.statutplanning) FROM planning t WHERE t.idplanning IN "
         "(SELECT l.idplanning FROM commande_planning l WHERE l.idproduit = p.idproduit)) = '2' THEN '3' "
         "WHEN EXISTS (SELECT 1 FROM bl b WHERE b.idclient = c.idclient AND b.idplanning IN "
         "(SELECT l.idplanning FROM commande_planning l WHERE l.idproduit = p.idproduit)) THEN '2' ELSE '1' END "
         // The deletion window takes a note away and leaves its lines' statuses as they were, on
         // purpose: the soak deletes only NoteClient's notes, whose lines may keep '2' until the trip editor acts.
         "AND NOT (p.statutproduit = '2' AND c.idclient = " + QByteArray::number(NoteClient) + " AND NOT EXISTS "
         "(SELECT 1 FROM planning t WHERE t.statutplanning = '2' AND t.idplanning IN "
         "(SELECT l.idplanning FROM commande_planning l WHERE l.idproduit = p.idproduit)))"},
        {"line kilograms = its batches' shares",
         "SELECT p.idproduit FROM commande_produit p WHERE p.quantitecommandee <> "
         "(SELECT SUM(f.quantite) FROM commande_fab f WHERE f.idproduit = p.idproduit)"},
        // Taken out of stock on the board (or kept at the mill), a batch counts as given whole.
        {"batch's given kilograms = its shares, or the whole batch out of stock",
         "SELECT f.idfab FROM fab f WHERE f.quantitedest <> f.quantitefab AND f.quantitedest <> "
         "(SELECT COALESCE(SUM(cf.quantite), 0) FROM commande_fab cf WHERE cf.idfab = f.idfab)"},
    };
    list << Invariant{"each receipt's quantity = its operation's",
                      "SELECT e.idstockentree FROM stock_entree e JOIN stock_op o ON o.idstockentree = e.idstockentree "
                      "AND o.lettrechangement = 'E' WHERE o.quantiteop <> e.quantitemp"};
    list << Invariant{"a line on one pre-planning at most", "SELECT idproduit FROM preplanning_produit GROUP BY idproduit HAVING COUNT(*) > 1"};
    // Raw material 1 takes the accounts of a deleted raw material.
    list << Invariant{"an exchange's raw material in a cereal",
                      "SELECT e.idechange FROM echange_client e WHERE e.idmp <> 1 AND NOT EXISTS "
                      "(SELECT 1 FROM echange_compo c WHERE c.idmp = e.idmp)"};
    // Allocations draw at most what an account holds: only an exchange allowed an overdraft goes below 0.
    list << Invariant{"no account overdrawn",
                      "SELECT idcontrat FROM contrat_client WHERE quantiterestante < 0 UNION ALL "
                      "SELECT idboni FROM boni_client WHERE quantiterestante < 0 UNION ALL "
                      "SELECT idechange FROM echange_client WHERE quantiterestante < 0 AND (decouvert IS NULL OR decouvert <> '1')"};
    list << Invariant{"a finalised trip has traceability and invoicing confirmed",
                      "SELECT idplanning FROM planning WHERE statutplanning = '2' AND (statuttrace IS NULL OR statuttrace <> '1' "
                      "OR statutfact IS NULL OR statutfact <> '1')"};
    // Formula 2: every save writes a whole composition of two lines (its own shares, 100 in all);
    // a line, and a batch, hold the composition they name, never a mix.
    list << Invariant{"a composition of formula 2 is one save's, whole",
                      QStringLiteral("SELECT fc.idformulecompo FROM formule_compo fc WHERE fc.idformule = %1 AND ("
                                     "(SELECT COUNT(*) FROM formule_mp m WHERE m.idformulecompo = fc.idformulecompo) <> 2 OR "
                                     "(SELECT COUNT(*) FROM formule_mp m WHERE m.idformulecompo = fc.idformulecompo AND m.idmp = 3) <> 1 OR "
                                     "ABS((SELECT SUM(m.pourcentmp) FROM formule_mp m WHERE m.idformulecompo = fc.idformulecompo) - 100) > 0.01)")
                          .arg(qvws::ModFormule)};
    list << Invariant{"an order line of formula 2 holds the composition it names",
                      QStringLiteral("SELECT cf.idproduit FROM commande_formule cf JOIN formule_compo fc ON fc.idformulecompo = cf.idformulecompo "
                                     "WHERE fc.idformule = %1 AND ((SELECT COUNT(*) FROM commande_mp c WHERE c.idproduit = cf.idproduit) <> "
                                     "(SELECT COUNT(*) FROM formule_mp m WHERE m.idformulecompo = cf.idformulecompo) OR EXISTS "
                                     "(SELECT 1 FROM commande_mp c WHERE c.idproduit = cf.idproduit AND NOT EXISTS (SELECT 1 FROM formule_mp m "
                                     "WHERE m.idformulecompo = cf.idformulecompo AND m.idmp = c.idmp AND ABS(m.pourcentmp - c.pourcentmp) < 0.01)))")
                          .arg(qvws::ModFormule)};
    list << Invariant{"a batch of formula 2 is made of the composition it names",
                      QStringLiteral("SELECT ff.idfab FROM fab_formule ff JOIN formule_compo fc ON fc.idformulecompo = ff.idformulecompo "
                                     "WHERE fc.idformule = %1 AND ((SELECT COUNT(*) FROM fab_mp b WHERE b.idfab = ff.idfab) <> "
                                     "(SELECT COUNT(*) FROM formule_mp m WHERE m.idformulecompo = ff.idformulecompo) OR EXISTS "
                                     "(SELECT 1 FROM fab_mp b WHERE b.idfab = ff.idfab AND NOT EXISTS (SELECT 1 FROM formule_mp m "
                                     "WHERE m.idformulecompo = ff.idformulecompo AND m.idmp = b.idmp)))")
                          .arg(qvws::ModFormule)};
    list << Invariant{"a batch given no more than it makes", "SELECT idfab FROM fab WHERE quantitedest > quantitefab"};
    // A formula's first save writes its first composition, and nothing deletes one; every
    // composition an editor writes totals 100 % (rounded to two decimals).
    list << Invariant{"a formula has its first composition",
                      "SELECT f.idformule FROM formule f WHERE NOT EXISTS (SELECT 1 FROM formule_compo c WHERE c.idformule = f.idformule)"};
    list << Invariant{"a formula's composition totals 100 %",
                      "SELECT idformulecompo FROM formule_mp GROUP BY idformulecompo HAVING ABS(SUM(pourcentmp) - 100) >= 0.005"};
    list << referenceInvariants();
    for (const char* p : {"contrat", "echange", "boni"})
        list << Invariant{"account remaining = total - operations",
                          QStringLiteral("SELECT c.id%1 FROM %1_client c WHERE c.quantiterestante <> c.quantite%1 - "
                                         "(SELECT COALESCE(SUM(o.quantiteop), 0) FROM %1_op o WHERE o.id%1 = c.id%1)")
                              .arg(QLatin1String(p))};
    return list;
}

// What must hold between stored rows, whichever workstation wrote them and
// in whatever order: the rules the windows keep, each as the rows that break it.
QList<Invariant> rowRules() {
    QList<Invariant> list;
    // Trips, loads and delivery notes.
    list << Invariant{"an order line loaded once over all trips",
                      "SELECT idproduit FROM commande_planning WHERE idproduit <> 0 GROUP BY idproduit HAVING COUNT(*) > 1"};
    list << Invariant{"a delivery note has loads of its client on its trip",
                      "SELECT b.idbl FROM bl b WHERE b.idbl <> 0 AND NOT EXISTS (SELECT 1 FROM commande_planning l "
                      "JOIN commande_produit p ON p.idproduit = l.idproduit JOIN commande c ON c.idcommande = p.idcommande "
                      "WHERE l.idplanning = b.idplanning AND c.idclient = b.idclient)"};
    list << Invariant{"a load in one of its truck's compartments",
                      "SELECT l.idcommandeplanning FROM commande_planning l JOIN planning t ON t.idplanning = l.idplanning "
                      "JOIN camion k ON k.idcamion = t.idcamion WHERE l.nocase < 1 OR l.nocase > k.nbcases"};
    list << Invariant{"a load's cleaning none or one of the cleaning kinds",
                      "SELECT idcommandeplanning FROM commande_planning WHERE nettcase IS NOT NULL AND nettcase NOT IN "
                      "('N', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9')"};
    list << Invariant{"a trip open or finalised",
                      "SELECT idplanning FROM planning WHERE COALESCE(statutplanning, '0') NOT IN ('0', '2')"};
    list << Invariant{"a note to invoice, invoiced or not to invoice", "SELECT idbl FROM bl WHERE COALESCE(facture, '0') NOT IN ('0', '1', '2')"};
    list << Invariant{"an order line's status one of its four",
                      "SELECT idproduit FROM commande_produit WHERE COALESCE(statutproduit, '0') NOT IN ('0', '1', '2', '3') UNION ALL "
                      "SELECT idcommande FROM commande WHERE COALESCE(statutcommande, '0') NOT IN ('0', '1', '2', '3')"};
    // Stock.
    list << Invariant{"one stock row per raw material and depot",
                      "SELECT idmp FROM stock_depot GROUP BY idmp, iddepot HAVING COUNT(*) > 1"};
    list << Invariant{"a receipt has one receipt operation",
                      "SELECT idstockentree FROM stock_op WHERE lettrechangement = 'E' AND idstockentree IS NOT NULL AND idstockentree <> 0 "
                      "GROUP BY idstockentree HAVING COUNT(*) > 1"};
    list << Invariant{"a receipt's operation in its raw material's series",
                      "SELECT e.idstockentree FROM stock_entree e JOIN stock_op o ON o.idstockentree = e.idstockentree "
                      "AND o.lettrechangement = 'E' JOIN stock_serie s ON s.idstockserie = o.idstockserie WHERE s.idmp <> e.idmp"};
    list << Invariant{"a receipt names its goods or its previous load, not both",
                      "SELECT idstockentree FROM stock_entree WHERE idmarchandise IS NOT NULL AND idmarchandise <> 0 "
                      "AND mpavant IS NOT NULL AND mpavant <> ''"};
    // Clients and their representatives: the last one is never deleted.
    list << Invariant{"a representative left", "SELECT n FROM (SELECT COUNT(*) AS n FROM commercial) c WHERE c.n = 0"};
    // Client accounts.
    for (const char* p : {"contrat", "echange", "boni"}) {
        list << Invariant{"an order line draws on its own client's accounts",
                          QStringLiteral("SELECT o.idop%1 FROM %1_op o JOIN %1_client a ON a.id%1 = o.id%1 "
                                         "JOIN commande_produit l ON l.idproduit = o.idproduit JOIN commande c ON c.idcommande = l.idcommande "
                                         "WHERE o.idproduit <> 0 AND a.idclient <> c.idclient")
                              .arg(QLatin1String(p))};
        list << Invariant{"an order line draws once on an account",
                          QStringLiteral("SELECT id%1 FROM %1_op WHERE idproduit <> 0 GROUP BY id%1, idproduit HAVING COUNT(*) > 1")
                              .arg(QLatin1String(p))};
    }
    return list;
}

// What a clerk's add or a setting's edit keeps once, whatever several
// workstations do at once (an upgraded site may lack the unique index that
// holds a name: its duplicates keep it off).
QList<Invariant> onceRules() {
    return {
        {"a depot's name held by one depot", "SELECT nomdepot FROM depot GROUP BY nomdepot HAVING COUNT(*) > 1"},
        {"a label model's name held by one model", "SELECT nommodele FROM modele_eti GROUP BY nommodele HAVING COUNT(*) > 1"},
        {"an EAN quantity code held by one row", "SELECT code FROM formule_code_quantite GROUP BY code HAVING COUNT(*) > 1"},
        {"a site setting's key held by one row", "SELECT nomparam FROM parametre GROUP BY nomparam HAVING COUNT(*) > 1"},
    };
}

}  // namespace

const QList<Invariant>& Catalogue() {
    static const QList<Invariant> list = soakRules() + rowRules() + onceRules();
    return list;
}

QMap<QString, int> CheckCatalogue(const std::function<void(const QString&, const QString&)>& failed) {
    QMap<QString, int> broken;
    for (const Invariant& inv : Catalogue()) {
        int n = 0;
        try {
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(inv.sql);
            for (; !rs.Eof(); rs.MoveNext()) ++n;
            KorvaneData::CloseRs(rs);
        } catch (const KorvaneFunctions::KvError& e) {
            // A check that cannot run counts as broken.
            if (failed) failed(inv.name, e.description());
            n = 1;
        }
        broken[inv.name] += n;
    }
    return broken;
}

}  // namespace qvws
