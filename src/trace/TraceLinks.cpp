/*
 * Follows links between traceable records: a kind and a link name pick a catalogue entry, whose
 * SQL yields the records to hang under a tree node. For one node, traceNode fills in the entry's
 * text, binds the node's identifier, opens the query and passes the rows on to the tree. For a
 * whole level, readLevel first has the entry rewritten into one statement for many nodes;
 * traceNode then places the stored rows and queries for itself where no rewriting was possible.
 * Product groups may keep just their lines' identifiers as pending work, which Expand reads later.
 * Trace, Follow, Expand and ExpandAll hold a KeptLookups guard while they work, since names for
 * captions are loaded in bulk into the shared lookups.
 */
#include "trace/TraceLinks.h"
#include "base/Status.h"

#include "base/Compat.h"
#include "base/ErrorHandler.h"
#include "base/Services.h"
#include "data/AppData.h"
#include "data/DateTexts.h"
#include "data/IdList.h"
#include "data/Kvci.h"
#include "data/RecordSetData.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLookups.h"

#include <QHash>
#include <QSqlQuery>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace Trace {

using KorvaneFunctions::Propagate;
using KorvaneFunctions::Trap;

// An entry has a key "kind,link", the kind of the rows it yields, the queries whose results become
// {L1} onwards, the main query and a special treatment. In the texts "?" stands for the node's
// identifier and may occur more than once, {ACT} for what GetFormuleCompoActuelleIDs gives, and
// {P:column} for the period condition on that column. Fill replaces all of these but the "?".
const QList<LinkDef>& Links() {
    using Special = LinkSpecial;
    // The shape of these texts matters beyond SQL. LevelQuery recognises upper case keywords with
    // single spaces, "column = ?" and "column IN (SELECT column FROM"; a text of another shape is
    // queried node by node. traceNode may add a LIMIT at the end, so a None, StopOnNull or
    // NewestFirst query must not bring its own. The kind in a key is in lower case, because
    // traceNode lowers the tag's kind before the lookup.
    static const QList<LinkDef> links = {
    {"stock_serie,mp", "mp", {},
     "SELECT * FROM mp WHERE idmp = (SELECT idmp FROM stock_serie WHERE idstockserie = ?);", Special::None},
    {"stock_serie,entreemp", "stock_entree", {},
     "SELECT * FROM stock_entree WHERE idstockentree IN (SELECT idstockentree FROM stock_op WHERE idstockserie = ? AND lettrechangement = 'E') ORDER BY dateheureentree DESC;", Special::None},
    {"stock_serie,entreesbilanstout", "stock_entree", {},
     "SELECT * FROM stock_entree WHERE idstockentree IN (SELECT idstockentree FROM stock_op WHERE idstockserie = ?) ORDER BY dateheureentree DESC;", Special::None},
    {"stock_serie,compofabtout", "fab_mp", {},
     "SELECT * FROM fab_mp WHERE idstockop IN (SELECT idstockop FROM stock_op WHERE idstockserie = ?) ORDER BY dateheure DESC;", Special::NewestFirst},
    {"stock_serie,fabtout", "fab", {},
     "SELECT * FROM fab WHERE idfab IN (SELECT DISTINCT idfab FROM fab_mp WHERE idstockop IN (SELECT idstockop FROM stock_op WHERE idstockserie = ?)) ORDER BY dateheurefab DESC;", Special::NewestFirst},
    {"stock_entree,stockstout", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC;", Special::None},
    {"stock_entree,stocksentree", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ? AND lettrechangement = 'E') ORDER BY dateheurefin DESC;", Special::None},
    {"stock_entree,stocksactuels", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM mp) AND idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC;", Special::None},
    {"stock_entree,stockshistorique", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie NOT IN (SELECT idstockserie FROM mp WHERE idstockserie IS NOT NULL) AND idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC;", Special::None},
    {"mp,mpstocktout", "stock_entree", {},
     "SELECT * FROM stock_entree WHERE idmp = ? ORDER BY dateheureentree DESC;", Special::None},
    {"mp,formulecompoactuelle", "formule", {},
     "SELECT * FROM formule WHERE idformule IN (SELECT idformule FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN ({ACT})) ORDER BY nomformule;", Special::None},
    {"mp,formuleactivecompoactuelle", "formule", {},
     "SELECT * FROM formule WHERE afficher = '1' AND idformule IN (SELECT idformule FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN ({ACT})) ORDER BY nomformule;", Special::None},
    {"mp,compoformuletout", "formule_compo", {},
     "SELECT * FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) ORDER BY dateheureformule DESC;", Special::None},
    {"mp,compoformuleactuelle", "formule_compo", {},
     "SELECT * FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN ({ACT}) ORDER BY dateheureformule DESC;", Special::None},
    {"mp,fabtout", "fab", {},
     "SELECT * FROM fab WHERE idfab IN (SELECT DISTINCT idfab FROM fab_mp WHERE idmp = ?) ORDER BY dateheurefab DESC;", Special::NewestFirst},
    {"mp,compotout", "compo", {},
     "SELECT * FROM compo WHERE idcompo IN (SELECT DISTINCT idcompo FROM mp_compo WHERE idmp = ?);", Special::None},
    {"mp,valtout", "val", {},
     "SELECT * FROM val WHERE idval IN (SELECT DISTINCT idval FROM mp_val WHERE idmp = ?);", Special::None},
    {"mp,complement", "complement", {},
     "SELECT * FROM complement WHERE idcomplement = (SELECT idcomplement FROM mp WHERE idmp = ?);", Special::None},
    {"mp,modeemploi", "modeemploi", {},
     "SELECT * FROM modeemploi WHERE idmodeemploi = (SELECT idmodeemploi FROM mp WHERE idmp = ?);", Special::None},
    {"mp,fabricant", "fabricant", {},
     "SELECT * FROM fabricant WHERE idfabricant = (SELECT idfabricant FROM mp WHERE idmp = ?);", Special::None},
    {"mp,echangestout", "echange_client", {},
     "SELECT * FROM echange_client WHERE idmp = ? ORDER BY dateechange DESC;", Special::None},
    {"mp,bonistout", "boni_client", {},
     "SELECT * FROM boni_client WHERE idmp = ? ORDER BY dateboni DESC;", Special::None},
    {"mp,stockactuel", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM mp WHERE idmp = ?);", Special::None},
    {"formule,compositionstout", "formule_compo", {},
     "SELECT * FROM formule_compo WHERE idformule = ? ORDER BY dateheureformule DESC;", Special::None},
    {"formule,fabtout", "fab", {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT * FROM fab WHERE idfab IN ({L1}) ORDER BY dateheurefab DESC;", Special::None},
    {"formule,fabdates", "fab", {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT * FROM fab WHERE idfab IN ({L1}){P:dateheurefab} ORDER BY dateheurefab DESC;", Special::None},
    {"formule,commandestout", "commande", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN ({L1})) ORDER BY datesouhaitee DESC;", Special::None},
    {"formule,commandesdates", "commande", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN ({L1})){P:datesouhaitee} ORDER BY datesouhaitee DESC;", Special::None},
    {"formule,produitstout", "commande_produit", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN ({L1}) ORDER BY datesouhaitee DESC;", Special::None},
    {"formule,produitsdates", "commande_produit", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?);"},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN ({L1}){P:datesouhaitee} ORDER BY datesouhaitee DESC;", Special::None},
    {"formule,complement", "complement", {},
     "SELECT * FROM complement WHERE idcomplement = (SELECT idcomplement FROM formule WHERE idformule = ?);", Special::None},
    {"formule,modeemploi", "modeemploi", {},
     "SELECT * FROM modeemploi WHERE idmodeemploi = (SELECT idmodeemploi FROM formule WHERE idformule = ?);", Special::None},
    {"formule_compo,formule", "formule", {},
     "SELECT * FROM formule WHERE idformule = (SELECT idformule FROM formule_compo WHERE idformulecompo = ?);", Special::None},
    {"formule_compo,fabtout", "fab", {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo = ?;"},
     "SELECT * FROM fab WHERE idfab IN ({L1}) ORDER BY dateheurefab DESC;", Special::None},
    {"formule_compo,fabdates", "fab", {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo = ?;"},
     "SELECT * FROM fab WHERE idfab IN ({L1}){P:dateheurefab} ORDER BY dateheurefab DESC;", Special::None},
    {"formule_compo,commandestout", "commande", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?;"},
     "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN ({L1})) ORDER BY datesouhaitee DESC;", Special::None},
    {"formule_compo,commandesdates", "commande", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?;"},
     "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN ({L1})){P:datesouhaitee} ORDER BY datesouhaitee DESC;", Special::None},
    {"formule_compo,produitstout", "commande_produit", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?;"},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN ({L1}) ORDER BY datesouhaitee DESC;", Special::None},
    {"formule_compo,produitsdates", "commande_produit", {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?;"},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN ({L1}){P:datesouhaitee} ORDER BY datesouhaitee DESC;", Special::None},
    {"fab,produitstout", "commande_produit", {},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande_produit.idproduit IN (SELECT DISTINCT idproduit FROM commande_fab WHERE idfab = ?) ORDER BY datelivraison DESC;", Special::None},
    {"fab,compoformuletout", "formule_compo", {"SELECT DISTINCT idformulecompo FROM fab_formule WHERE idfab = ?;"},
     "SELECT * FROM formule_compo WHERE idformulecompo IN ({L1}) ORDER BY dateheureformule DESC;", Special::None},
    {"fab,fabmptout", "fab_mp", {},
     "SELECT * FROM fab_mp WHERE idfab = ? ORDER BY idfabmp;", Special::None},
    {"fab,fabprecedente", "fab", {},
     "SELECT * FROM fab WHERE idfab = ?;", Special::Previous},
    {"fab_mp,fab", "fab", {},
     "SELECT * FROM fab WHERE idfab = (SELECT idfab FROM fab_mp WHERE idfabmp = ?);", Special::None},
    {"fab_mp,mp", "mp", {},
     "SELECT * FROM mp WHERE idmp = (SELECT idmp FROM fab_mp WHERE idfabmp = ?) ORDER BY nommp;", Special::None},
    {"fab_mp,stockstout", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockop IN (SELECT idstockop FROM fab_mp WHERE idfabmp = ?));", Special::None},
    {"commande,produitstout", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idcommande = ?;", Special::None},
    {"commande,client", "client", {},
     "SELECT * FROM client WHERE idclient = (SELECT idclient FROM commande WHERE idcommande = ?);", Special::None},
    {"commande_produit,commande", "commande", {},
     "SELECT * FROM commande WHERE idcommande = (SELECT idcommande FROM commande_produit WHERE idproduit = ?) ORDER BY datesouhaitee DESC;", Special::None},
    {"commande_produit,client", "client", {},
     "SELECT * FROM client WHERE idclient = (SELECT idclient FROM commande WHERE idcommande = (SELECT idcommande FROM commande_produit WHERE idproduit = ?));", Special::None},
    {"commande_produit,fabtout", "fab", {},
     "SELECT * FROM fab WHERE idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?) ORDER BY dateheurefab DESC;", Special::None},
    {"commande_produit,fabdiff100pc", "fab", {"SELECT idfab FROM fab_mp WHERE idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?) GROUP BY idfab HAVING SUM(pourcentmp) <> 100"},
     "SELECT * FROM fab WHERE idfab IN ({L1}) ORDER BY dateheurefab DESC;", Special::StopOnNull},
    {"commande_produit,planning", "planning", {"SELECT DISTINCT idplanning FROM commande_planning WHERE idproduit = ?;"},
     "SELECT * FROM planning WHERE idplanning IN ({L1}) ORDER BY dateheureplanning DESC;", Special::None},
    {"commande_produit,mptout", "commande_mp", {},
     "SELECT * FROM commande_mp WHERE idproduit = ?;", Special::ExactlyOne},
    {"commande_mp,produit", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit IN (SELECT idproduit FROM commande_mp WHERE idcommandemp = ?);", Special::None},
    {"commande_mp,stockserie", "stock_serie", {},
     "SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockop IN (SELECT idstockop FROM commande_mp_produit WHERE idproduit IN (SELECT idproduit FROM commande_mp WHERE idcommandemp = ?)));", Special::None},
    {"planning,produitstout", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = ?) ORDER BY datelivraison DESC;", Special::None},
    {"planning,bltout", "bl", {},
     "SELECT * FROM bl WHERE idplanning = ?;", Special::None},
    {"planning,camion", "camion", {},
     "SELECT * FROM camion WHERE idcamion IN (SELECT idcamion FROM planning WHERE idplanning = ?);", Special::None},
    {"bl,client", "client", {},
     "SELECT * FROM client WHERE idclient = (SELECT idclient FROM bl WHERE idbl = ?);", Special::None},
    {"bl,planning", "planning", {},
     "SELECT * FROM planning WHERE idplanning = (SELECT idplanning FROM bl WHERE idbl = ?) ORDER BY dateheureplanning DESC;", Special::None},
    {"bl,produitstout", "commande_produit", {},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = (SELECT idclient FROM bl WHERE idbl = ?) AND commande_produit.idproduit IN (SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = (SELECT idplanning FROM bl WHERE idbl = ?)) ORDER BY datelivraison DESC;", Special::None},
    {"client,commandestout", "commande", {},
     "SELECT * FROM commande WHERE idclient = ? ORDER BY datesouhaitee DESC;", Special::None},
    {"client,produitstout", "commande_produit", {},
     "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ? ORDER BY datelivraison DESC;", Special::None},
    {"client,produitsformule", "commande_produit", {},
     "SELECT " QV_LINE_CAPTION_COLUMNS " FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ? ORDER BY nomproduit, datelivraison;", Special::ByProduct},
    {"client,bltout", "bl", {},
     "SELECT * FROM bl WHERE idclient = ?;", Special::None},
    {"client,contratstout", "contrat_client", {},
     "SELECT * FROM contrat_client WHERE idclient = ? ORDER BY datecontrat DESC;", Special::None},
    {"client,echangestout", "echange_client", {},
     "SELECT * FROM echange_client WHERE idclient = ? ORDER BY dateechange DESC;", Special::None},
    {"client,bonistout", "boni_client", {},
     "SELECT * FROM boni_client WHERE idclient = ? ORDER BY dateboni DESC;", Special::None},
    {"contrat_client,opcontrattout", "contrat_op", {},
     "SELECT * FROM contrat_op WHERE idcontrat = ?;", Special::None},
    {"contrat_client,produitstout", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM contrat_op WHERE idcontrat = ?) ORDER BY datelivraison DESC;", Special::None},
    {"contrat_client,formule", "formule", {},
     "SELECT * FROM formule WHERE idformule = (SELECT idformule FROM contrat_client WHERE idcontrat = ?);", Special::None},
    {"contrat_op,contrat", "contrat_client", {},
     "SELECT * FROM contrat_client WHERE idcontrat = (SELECT idcontrat FROM contrat_op WHERE idopcontrat = ?);", Special::None},
    {"contrat_op,produit", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM contrat_op WHERE idopcontrat = ?) ORDER BY datelivraison DESC;", Special::None},
    {"echange_client,opechangetout", "echange_op", {},
     "SELECT * FROM echange_op WHERE idechange = ?;", Special::None},
    {"echange_client,produitstout", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM echange_op WHERE idechange = ?) ORDER BY datelivraison DESC;", Special::None},
    {"echange_client,mp", "mp", {},
     "SELECT * FROM mp WHERE idmp = (SELECT idmp FROM echange_client WHERE idechange = ?) ORDER BY nommp;", Special::None},
    {"echange_client,mpechange", "echange_mp", {},
     "SELECT * FROM echange_mp WHERE idechangemp IN (SELECT DISTINCT idechangemp FROM echange_compo WHERE idmp = (SELECT idmp FROM echange_client WHERE idechange = ?));", Special::None},
    {"echange_op,echange", "echange_client", {},
     "SELECT * FROM echange_client WHERE idechange = (SELECT idechange FROM echange_op WHERE idopechange = ?);", Special::None},
    {"echange_op,produit", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM echange_op WHERE idopechange = ?) ORDER BY datelivraison DESC;", Special::None},
    {"boni_client,opbonitout", "boni_op", {},
     "SELECT * FROM boni_op WHERE idboni = ?;", Special::None},
    {"boni_client,produitstout", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM boni_op WHERE idboni = ?) ORDER BY datelivraison DESC;", Special::None},
    {"boni_client,mp", "mp", {},
     "SELECT * FROM mp WHERE idmp = (SELECT idmp FROM boni_client WHERE idboni = ?) ORDER BY nommp;", Special::None},
    {"boni_op,boni", "boni_client", {},
     "SELECT * FROM boni_client WHERE idboni = (SELECT idboni FROM boni_op WHERE idopboni = ?);", Special::None},
    {"boni_op,produit", "commande_produit", {},
     "SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM boni_op WHERE idopboni = ?) ORDER BY datelivraison DESC;", Special::None},
    {"commercial,clientstout", "client", {},
     "SELECT * FROM client WHERE idcommercial = ?;", Special::None},
    {"camion,planningstout", "planning", {},
     "SELECT * FROM planning WHERE idcamion = ? ORDER BY dateheureplanning DESC;", Special::None},
    {"cdc,formulestout", "formule", {},
     "SELECT * FROM formule WHERE idformule IN (SELECT idformule FROM formule_cdc WHERE idcdc = ?);", Special::None},
    {"cdc,clientstout", "client", {},
     "SELECT * FROM client WHERE idclient IN (SELECT idclient FROM client_cdc WHERE idcdc = ?);", Special::None},
    {"complement,formulestout", "formule", {},
     "SELECT * FROM formule WHERE idcomplement = ?;", Special::None},
    {"modeemploi,formulestout", "formule", {},
     "SELECT * FROM formule WHERE idmodeemploi = ?;", Special::None},
    {"echange_mp,mptout", "mp", {},
     "SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM echange_compo WHERE idechangemp = ?) ORDER BY nommp;", Special::None},
    {"echange_mp,echangestout", "echange_client", {},
     "SELECT * FROM echange_client WHERE idmp IN (SELECT DISTINCT idmp FROM echange_compo WHERE idechangemp = ?) ORDER BY dateechange DESC;", Special::None},
    {"compo,mptout", "mp", {},
     "SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM mp_compo WHERE idcompo = ?) ORDER BY nommp;", Special::None},
    {"val,mptout", "mp", {},
     "SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM mp_val WHERE idval = ?) ORDER BY nommp;", Special::None},
    {"depot,mptout", "mp", {},
     "SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM stock_depot WHERE iddepot = ?) ORDER BY nommp;", Special::None},
    {"depot,mpactives", "mp", {},
     "SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM stock_depot WHERE iddepot = ?) AND afficher = '1' ORDER BY nommp;", Special::None},
    {"depot,formulestout", "formule", {},
     "SELECT * FROM formule WHERE idformule IN (SELECT DISTINCT idformule FROM formule_depot WHERE iddepot = ?) ORDER BY nomformule;", Special::None},
    {"depot,formulesactives", "formule", {},
     "SELECT * FROM formule WHERE idformule IN (SELECT DISTINCT idformule FROM formule_depot WHERE iddepot = ?) AND afficher = '1' ORDER BY nomformule;", Special::None},
    };
    return links;
}

// Exact, case-sensitive lookup of "kind,link"; nullptr when the pair has no entry, which traceNode
// reports in the status text.
const LinkDef* FindLink(const QString& key) {
    // Built once, on the first call. The pointers lead into the static const list of Links(),
    // which lives as long as the program, so callers may keep them. Of two entries with the same
    // key the later one would win, since insert replaces.
    static const QHash<QString, const LinkDef*> index = [] {
        QHash<QString, const LinkDef*> h;
        for (const LinkDef& l : Links()) h.insert(QString::fromLatin1(l.key), &l);
        return h;
    }();
    return index.value(key, nullptr);
}

namespace {

// The query text with its lists, versions and period in place; the
// identifier stays a "?" placeholder.
QString Fill(const TraceExplorer& x, QString sql, const QStringList& lists) {
    // Lists are counted from 1 in the texts: the first one replaces {L1}. With no lists, as
    // LevelQuery calls it, this step changes nothing.
    for (int i = 0; i < lists.size(); ++i) sql.replace(QStringLiteral("{L%1}").arg(i + 1), lists.at(i));
    // The current compositions are asked for only when the text names them; other links do not pay
    // for that call.
    if (sql.contains(QLatin1String("{ACT}")))
        sql.replace(QLatin1String("{ACT}"), KorvaneData::GetFormuleCompoActuelleIDs());
    static const QRegularExpression period(QStringLiteral("\\{P:(\\w+)\\}"));
    // One marker per turn, searched anew because a replacement shifts the positions behind it. For
    // {P:dateheurefab} the captured name dateheurefab goes to GetDate, whose text takes the
    // marker's place. The loop ends when no marker is left, so GetDate's text must not contain
    // one.
    for (QRegularExpressionMatch m = period.match(sql); m.hasMatch(); m = period.match(sql))
        sql.replace(m.capturedStart(), m.capturedLength(), x.GetDate(m.captured(1), 12, QStringLiteral(" AND (")));
    return sql;
}
QString Fill(const TraceExplorer& x, const char* text, const QStringList& lists) { return Fill(x, QString::fromLatin1(text), lists); }

using KorvaneData::IdList;

// A series or a raw material used for years has tens of thousands of batches
// and batch lines: sorting them all for the newest few costs seconds. Past a
// few thousand uses the rows are read newest first along their date index, a
// growing slice at a time, each slice checked against the node by plain reads
// by key (a join or a set subquery let the engines start from the whole
// history), until the cap is found. The few rows found are then read whole.
constexpr int FewUses = 5000;
// Slices double from 500: 1000, 2000, 4000, 8000, 16000, 32000 and 64000, the eighth and last. A
// node whose rows are not found by then goes back to the link's own query.
constexpr int LastSlice = 64000;

// uses and match each hold one "?" for the node's identifier; slice and result hold none, so the
// finished statement runs without parameters. slice and result have to sort by the same column, or
// the rows kept would not be the newest in the link's order.
struct NewestWalk {
    const char* link;
    const char* uses;    // the node's uses, "%1" the bound on their count
    const char* slice;   // the newest rows, "%1" the slice's length
    const char* match;   // which of "{IDS}" belong to the node
    const char* result;  // the rows found, newest first
};
// A batch line's series is read by the key of its stock operation; the unary
// plus keeps the engines off the raw material's index (its whole history):
// the slice's batches are the few rows to start from.
const NewestWalk kWalks[] = {
    {"stock_serie,fabtout", "SELECT COUNT(*) FROM (SELECT idstockop FROM stock_op WHERE idstockserie = ? LIMIT %1) o",
     "SELECT idfab FROM fab ORDER BY dateheurefab DESC LIMIT %1",
     "SELECT DISTINCT fab_mp.idfab FROM fab_mp WHERE fab_mp.idfab IN ({IDS}) AND (SELECT stock_op.idstockserie FROM stock_op WHERE stock_op.idstockop = fab_mp.idstockop) = ?",
     "SELECT * FROM fab WHERE idfab IN ({IDS}) ORDER BY dateheurefab DESC;"},
    {"stock_serie,compofabtout", "SELECT COUNT(*) FROM (SELECT idstockop FROM stock_op WHERE idstockserie = ? LIMIT %1) o",
     "SELECT idfabmp FROM fab_mp ORDER BY dateheure DESC LIMIT %1",
     "SELECT fab_mp.idfabmp FROM fab_mp WHERE fab_mp.idfabmp IN ({IDS}) AND (SELECT stock_op.idstockserie FROM stock_op WHERE stock_op.idstockop = fab_mp.idstockop) = ?",
     "SELECT * FROM fab_mp WHERE idfabmp IN ({IDS}) ORDER BY dateheure DESC;"},
    {"mp,fabtout", "SELECT COUNT(*) FROM (SELECT idfabmp FROM fab_mp WHERE idmp = ? LIMIT %1) o",
     "SELECT idfab FROM fab ORDER BY dateheurefab DESC LIMIT %1",
     "SELECT DISTINCT fab_mp.idfab FROM fab_mp WHERE fab_mp.idfab IN ({IDS}) AND fab_mp.idmp + 0 = ?",
     "SELECT * FROM fab WHERE idfab IN ({IDS}) ORDER BY dateheurefab DESC;"},
};

// The statement that reads the node's newest rows, or nothing where the link's
// own query is the better one (few uses, or uses too old for the walk).
std::optional<QString> NewestRows(const QString& key, qint32 id) {
    const NewestWalk* walk = nullptr;
    for (const NewestWalk& w : kWalks)
        if (key == QLatin1String(w.link)) walk = &w;
    // A link without a walk leaves here. The count runs over at most FewUses + 1 = 5001 rows,
    // which is enough to tell 5000 uses from more without counting a long history to its end.
    if (!walk || KorvaneData::GetCount(QString::fromLatin1(walk->uses).arg(FewUses + 1), {id}) <= FewUses) return std::nullopt;
    // Every slice starts again at the newest row and so covers the one before it; seen keeps those
    // rows from being matched, and added to found, a second time.
    QSet<qint32> seen;
    QList<qint32> found;
    for (int slice = 500; slice <= LastSlice; slice *= 2) {
        QList<qint32> fresh;
        const QVariantList ids = KorvaneData::ListFromReq(QString::fromLatin1(walk->slice).arg(slice));
        for (const QVariant& v : ids)
            if (!seen.contains(v.toInt())) {
                seen.insert(v.toInt());
                fresh << v.toInt();
            }
        // Only rows new in this slice are matched: when the slice of 1000 repeats the 500 read
        // before it, the other 500 are left to check. The test also avoids a statement with an
        // empty list of identifiers.
        if (!fresh.isEmpty())
            for (const QVariant& v : KorvaneData::ListFromReq(QString::fromLatin1(walk->match).replace(QLatin1String("{IDS}"), IdList(fresh)), {id}))
                found << v.toInt();
        // Either the cap is reached, or the slice came back shorter than asked for, which means
        // the table was read to its end and found is complete. found can exceed GroupCap because a
        // slice's matches are added whole; the LIMIT traceNode appends cuts the result.
        if (found.size() >= GroupCap || ids.size() < slice)
            return QString::fromLatin1(walk->result).replace(QLatin1String("{IDS}"), IdList(found));
    }
    // The newest 64000 rows hold fewer than GroupCap of the node's, so any others lie further back
    // and the link's own query has to find them.
    return std::nullopt;
}

// Positions in a query's text, depth by depth of parentheses (no query of the
// catalogue has one inside a quoted text).
int MatchingClose(const QString& sql, int open) {
    // open is the position of a "(", which raises the depth to 1; the ")" that brings it back to 0
    // is its partner. The result is -1 when the text ends first.
    int depth = 0;
    for (int i = open; i < sql.size(); ++i) {
        if (sql[i] == '(') ++depth;
        if (sql[i] == ')' && --depth == 0) return i;
    }
    return -1;
}
// The '(' around position pos, -1 at the top.
int EnclosingOpen(const QString& sql, int pos) {
    // Walking backwards, a ")" enters an inner pair and its "(" leaves it again. In "(a (b) c",
    // seen from c, the "(" before b only undoes the ")" after it, so the answer is the first "(".
    int depth = 0;
    for (int i = pos - 1; i >= 0; --i) {
        if (sql[i] == ')') ++depth;
        if (sql[i] == '(' && depth-- == 0) return i;
    }
    return -1;
}
// The last occurrence of word at the depth of `from` within [from, to).
int AtTopLevel(const QString& sql, const QString& word, int from, int to) {
    // Text in parentheses opened after from is passed over, so a subquery's WHERE is not taken for
    // that of the statement around it. The word is given with its leading space, and the position
    // returned is that of the space.
    int depth = 0;
    int found = -1;
    for (int i = from; i < to; ++i) {
        if (sql[i] == '(') ++depth;
        if (sql[i] == ')') --depth;
        if (depth == 0 && QStringView(sql).mid(i).startsWith(word)) found = i;
    }
    return found;
}

}  // namespace

// Turns a link's query for one node into one for many: "%IDS%" marks where the caller puts the
// identifiers, and an added column qv_node tells which node a row belongs to. The work goes
// outwards from the "?", turning each subquery around it into a join that carries the node's
// identifier up one level. A text whose shape cannot be followed gives nothing; readLevel then
// leaves the kind out and traceNode queries node by node.
std::optional<QString> LevelQuery(const TraceExplorer& x, const LinkDef& link) {
    // Previous and ByProduct need more in traceNode than the one query, and NewestFirst with the
    // cap on may take the walk of NewestRows, so these stay node by node.
    if (link.special != LinkSpecial::None && link.special != LinkSpecial::StopOnNull && link.special != LinkSpecial::ExactlyOne &&
        !(link.special == LinkSpecial::NewestFirst && !x.limit))
        return std::nullopt;
    // The lists gathered node by node become the subqueries they were read by.
    QString sql = QString::fromLatin1(link.query);
    // In "idfab IN ({L1})" the parentheses are already there, so the list's statement fits in once
    // its semicolon is gone. A list that itself holds a marker in braces is declined.
    for (int i = 0; i < link.lists.size(); ++i) {
        QString list = QString::fromLatin1(link.lists.at(i)).trimmed();
        if (list.endsWith(';')) list.chop(1);
        if (list.contains('{')) return std::nullopt;
        sql.replace(QStringLiteral("{L%1}").arg(i + 1), list);
    }
    // The lists are in place by now, which leaves {ACT} and the period for Fill.
    sql = Fill(x, sql, {}).trimmed();
    if (sql.endsWith(';')) sql.chop(1);
    // The rewriting follows a single path outwards from one placeholder. bl,produitstout uses the
    // identifier twice and therefore stays node by node.
    if (sql.count('?') != 1) return std::nullopt;

    // keyed and operand end in "$" because they are matched against text cut off right after the
    // "?" or right before a "(": they must describe what stands immediately to the left of the
    // cut.
    static const QRegularExpression keyed(QStringLiteral("([\\w.]+) = \\?$"));
    static const QRegularExpression operand(QStringLiteral("([\\w.]+) (?:=|IN) $"));
    static const QRegularExpression subquery(QStringLiteral("^SELECT (?:DISTINCT )?([\\w.]+) FROM "));
    static const QRegularExpression shared(QStringLiteral("\\b(GROUP BY|HAVING|LIMIT|UNION|ORDER BY)\\b"));
    const int mark = int(sql.indexOf('?'));
    QRegularExpressionMatch m = keyed.match(sql.left(mark + 1));
    if (!m.hasMatch()) return std::nullopt;
    // The condition on the node, the text it becomes, the join it needs and
    // the column that holds the node's identifier.
    int condStart = int(m.capturedStart()), condEnd = mark + 1;
    // For stock_serie,mp the condition "idstockserie = ?" becomes "idstockserie IN (%IDS%)". At
    // this innermost depth the compared column itself holds the node's identifier, so node starts
    // as idstockserie.
    QString cond = m.captured(1) + QStringLiteral(" IN (%IDS%)");
    QString join;
    QString node = m.captured(1);
    // Each turn edits one depth of nesting and, unless it is the outermost, prepares the edit for
    // the depth around it. For stock_serie,mp the first turn puts the IN condition into the
    // subquery on stock_serie; the second joins the pairs read from that subquery to mp and ends
    // the loop.
    for (int pairs = 1;; ++pairs) {
        const int open = EnclosingOpen(sql, condStart);
        const int from = open + 1;
        // The WHERE that the condition belongs to; a join has to stand in front of it. The search
        // stays at this depth, so a WHERE inside an earlier subquery is not mistaken for it.
        const int where = AtTopLevel(sql, QStringLiteral(" WHERE "), from, condStart);
        if (where < 0) return std::nullopt;
        // On the first turn join is still empty. Conditions before and after the replaced one stay
        // as they are. The edit lies to the right of open, so that position remains valid, while
        // the closing parenthesis has moved and is searched for afterwards.
        sql = sql.left(where) + join + sql.mid(where, condStart - where) + cond + sql.mid(condEnd);
        if (open < 0) break;
        const int close = MatchingClose(sql, open);
        const QString inner = sql.mid(from, close - from);
        const QRegularExpressionMatch sub = subquery.match(inner);
        // Only a subquery that selects one plain column can give pairs. GROUP BY, HAVING, LIMIT,
        // UNION and ORDER BY would work on the rows of all nodes together instead of each node's
        // own: commande_produit,fabdiff100pc, with its HAVING on a sum, is declined here.
        if (!sub.hasMatch() || shared.match(inner).hasMatch()) return std::nullopt;
        // The subquery gives the pairs (node, key) its rows stand for.
        const QString alias = QStringLiteral("qv_p%1").arg(pairs);
        // DISTINCT is needed once the subquery is joined: a key reached twice from one node would
        // otherwise repeat its record, which IN does not do. For stock_serie,mp this gives "SELECT
        // DISTINCT idstockserie AS qv_node, idmp AS qv_key FROM stock_serie WHERE idstockserie IN
        // (%IDS%)".
        const QString pairsSql = QStringLiteral("SELECT DISTINCT %1 AS qv_node, %2 AS qv_key FROM ").arg(node, sub.captured(1)) +
                                 inner.mid(sub.capturedLength());
        const QRegularExpressionMatch op = operand.match(sql.left(open));
        // "column NOT IN (" also ends in "IN (", and the pattern then captures NOT as the column.
        // An inner join would select the opposite rows, so such a condition is declined.
        if (!op.hasMatch() || op.captured(1) == QLatin1String("NOT")) return std::nullopt;
        condStart = int(op.capturedStart());
        condEnd = close + 1;
        // On the next turn this takes the place of the whole "column IN (subquery)". The join does
        // the selecting from then on, and a condition that always holds keeps the WHERE and any
        // AND beside it valid.
        cond = QStringLiteral("1 = 1");
        // For stock_serie,mp: "INNER JOIN (...) qv_p1 ON idmp = qv_p1.qv_key". The qv_ names keep
        // the joined columns apart from the table columns, which the catalogue often writes
        // without a table name.
        join = QStringLiteral(" INNER JOIN (%1) %2 ON %3 = %2.qv_key").arg(pairsSql, alias, op.captured(1));
        // From here on the node's identifier comes from the join, so a further depth passes it on
        // in its own pairs.
        node = alias + QStringLiteral(".qv_node");
    }
    // The rows with their node's identifier, in the link's order.
    static const QRegularExpression head(QStringLiteral("^SELECT (.*?) FROM (\\w+)"));
    const QRegularExpressionMatch h = head.match(sql);
    if (!h.hasMatch()) return std::nullopt;
    // A bare * would bring the joined columns along, so it is narrowed to the first table: "SELECT
    // * FROM mp" ends up with the columns "mp.*, qv_p1.qv_node AS qv_node". qv_node comes after
    // the record's columns, and readLevel relies on that to tell them from the added ones.
    const QString columns = (h.captured(1) == QLatin1String("*") ? h.captured(2) + QStringLiteral(".*") : h.captured(1)) +
                            QStringLiteral(", ") + node + QStringLiteral(" AS qv_node");
    const int orderAt = AtTopLevel(sql, QStringLiteral(" ORDER BY "), 0, int(sql.size()));
    // 10 is the length of " ORDER BY " with both its spaces.
    const QString order = orderAt < 0 ? QString() : sql.mid(orderAt + 10);
    QString body = sql.mid(h.capturedEnd(1), (orderAt < 0 ? sql.size() : orderAt) - h.capturedEnd(1));
    // The result as a whole is in the link's order, so rows of different nodes may alternate.
    // readLevel files them by qv_node one after the other, which keeps the order within each node.
    if (!x.limit) return QStringLiteral("SELECT ") + columns + body + (orderAt < 0 ? QString() : QStringLiteral(" ORDER BY ") + order) + ';';
    // With the cap on, each node's first rows only, numbered in the link's order.
    return QStringLiteral("SELECT * FROM (SELECT %1, ROW_NUMBER() OVER (PARTITION BY %2%3) AS qv_rank%4) qv_r WHERE qv_rank <= %5 ORDER BY qv_node, qv_rank;")
        .arg(columns, node, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order, body, QString::number(GroupCap));
}

namespace {

// The identifier once per placeholder.
QVariantList Ids(const QString& sql, qint32 id) { return QVariantList(sql.count(QLatin1Char('?')), id); }

}  // namespace

// The guard covers the whole call: readAhead and addLines load names into lookups while nodes are
// being added, and addLines requires lookups to be set.
void TraceExplorer::Trace(int node) {
    KeptLookups kept(lookups);
    traceNode(node);
}

void TraceExplorer::Follow(int selected, bool wholeLevel) {
    KeptLookups kept(lookups);
    if (wholeLevel) {
        // The level's rows are read link by link for all its nodes, then
        // placed node by node as tracing each in turn places them.
        const LevelRows rows = readLevel(selected);
        level_ = &rows;
        // level_ points to a local variable for the length of the walk. reset is declared after
        // rows, so it is destroyed first, also when an exception leaves the block, and level_ does
        // not outlive the rows it points to.
        struct Reset {
            const LevelRows*& level;
            ~Reset() { level = nullptr; }
        } reset{level_};
        ApplyToLevel(tree, selected, [&](int n) { traceNode(n); });
    } else {
        // The earlier children go first, so following another link replaces them instead of adding
        // to them.
        tree.removeChildren(selected);
        traceNode(selected);
    }
}

// Adds the records that the current link gives for one node. Rows that readLevel stored for the
// node's kind are used when there are any; otherwise the entry's lists are read, its query filled
// in, changed as its special treatment asks, and opened here. Trap receives the node's text and
// tag along with the work.
void TraceExplorer::traceNode(int node) {
    const TraceNode& n = tree.node(node);
    Trap("FrmTrace.Trace", Propagate, {n.text, n.tag}, [&] {
        // addProductGroups takes the parent of its nodes from this member, and addLines falls back
        // on it, so it is set before anything is added.
        tracedNode = node;
        const QString tagText = tree.node(node).tag;
        const NodeTag tag = SplitTag(tagText);
        const QString kind = tag.kind.toLower();
        // Our own tags carry whole numbers; anything else fails here, before SQL.
        const qint32 id = tagText.contains('#') ? KorvaneFunctions::CLng(tag.id.section('#', 0, 0)) : 0;
        const LinkDef* link = FindLink(kind + "," + currentLink);
        if (!link) {
            KorvaneFunctions::StatusText(LinkUnavailableText, 7, 5000);
            return;
        }
        const QString resultKind = QString::fromLatin1(link->resultKind);
        // level_ is set only while Follow works on a whole level. A kind missing from it had no
        // level query and takes the path below; a node missing from its kind had no rows and gets
        // the empty set none.
        if (level_)
            if (const auto read = level_->constFind(kind); read != level_->constEnd()) {
                KorvaneData::RecordSet rs = read->byNode.value(id, read->none);
                // Nodes with the same identifier draw on the same stored rows, so the set is put
                // at its first row before each use.
                rs.MoveFirst();
                if (link->special != LinkSpecial::ExactlyOne || rs.RecordCount() == 1) AddNodeTraceGroup(resultKind, rs);
                return;
            }
        QStringList lists;
        for (const char* step : link->lists) {
            // Each list is filled in with those read before it, so a later list may refer to {L1}.
            const QString sql = Fill(*this, step, lists);
            lists << KorvaneData::GetInList(sql, Ids(sql, id));
        }
        // "IN (NULL)" matches no row, so with such a list other links run on to an empty result.
        // StopOnNull ends here instead, without querying or adding a group.
        if (link->special == LinkSpecial::StopOnNull && lists.value(0) == QLatin1String("NULL")) return;

        QString sql = Fill(*this, link->query, lists);
        // The identifier is repeated for each placeholder: bl,produitstout has two and gets the
        // list [id, id].
        QVariantList params = Ids(sql, id);
        // The link's query reads the batch itself, and its date then finds the newest batch before
        // it. The strict "<" leaves out the batch itself and any other of the same date and time.
        // A batch that is not found ends the trace without a group.
        if (link->special == LinkSpecial::Previous) {
            KorvaneData::RecordSet self = KorvaneData::OpenReq(sql, params);
            const bool found = !self.Eof();
            const QString made = found ? KorvaneData::ValueText(self.Field("dateheurefab")) : QString();
            KorvaneData::CloseRs(self);
            if (!found) return;
            sql = QStringLiteral("SELECT * FROM fab WHERE dateheurefab < ? ORDER BY dateheurefab DESC LIMIT 1;");
            params = {made};
        }
        // The walk's statement carries its identifiers in its own text, so the bound parameters go
        // together with the query they belonged to.
        if (link->special == LinkSpecial::NewestFirst && limit)
            if (const std::optional<QString> newest = NewestRows(kind + "," + currentLink, id)) {
                sql = *newest;
                params.clear();
            }
        // With the cap on only the first rows are shown: the server sends no more.
        if (limit && (link->special == LinkSpecial::None || link->special == LinkSpecial::StopOnNull ||
                      link->special == LinkSpecial::NewestFirst)) {
            // The semicolon has to make way for the LIMIT. ExactlyOne is not cut because its row
            // count decides below, and the statement for Previous already ends in LIMIT 1.
            if (sql.endsWith(QLatin1Char(';'))) sql.chop(1);
            sql += QStringLiteral(" LIMIT %1;").arg(GroupCap);
        }
        // addProductGroups uses statements of its own: it first reads only what the grouping needs
        // and leaves the caption columns until a group's lines are shown.
        if (link->special == LinkSpecial::ByProduct) return addProductGroups(id);
        KorvaneData::RecordSet rs = KorvaneData::OpenReq(sql, params);
        // ExactlyOne shows its record only when it is the sole one: no row, or two and more, add
        // nothing.
        if (link->special != LinkSpecial::ExactlyOne || rs.RecordCount() == 1) {
            // Names are loaded for all shown rows together, before the nodes are added. readAhead
            // leaves rs at its first row, where AddNodeTraceGroup can start.
            readAhead(resultKind, rs);
            AddNodeTraceGroup(resultKind, rs);
        }
        KorvaneData::CloseRs(rs);
    });
}

// Runs one rewritten query per kind found on the level and files the rows by node. A kind gets an
// entry in the result only if LevelQuery could rewrite its link; traceNode takes a missing entry
// as the sign to query for itself.
TraceExplorer::LevelRows TraceExplorer::readLevel(int selected) {
    LevelRows out;
    // The identifiers of the level's nodes by kind, as ApplyToLevel visits them.
    const int depth = tree.level(selected);
    // A level can mix kinds, and the same link name leads to a different catalogue entry for each
    // of them, so the identifiers are gathered kind by kind.
    QHash<QString, QList<qint32>> ids;
    for (int n : tree.collection()) {
        if (tree.level(n) != depth || tree.node(n).text == QLatin1String("...")) continue;
        const QString tagText = tree.node(n).tag;
        // Without "#" there is no identifier to put into the query.
        if (!tagText.contains('#')) continue;
        const NodeTag tag = SplitTag(tagText);
        ids[tag.kind.toLower()] << KorvaneFunctions::CLng(tag.id.section('#', 0, 0));
    }
    for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
        const LinkDef* link = FindLink(it.key() + "," + currentLink);
        const std::optional<QString> sql = link ? LevelQuery(*this, *link) : std::nullopt;
        if (!sql) continue;
        // The same record can stand under several parents of one level. Asking for it once is
        // enough, since traceNode looks its rows up by identifier; the order of first appearance
        // is kept.
        QList<qint32> distinct;
        QSet<qint32> seen;
        for (qint32 id : it.value())
            if (!seen.contains(id)) {
                seen.insert(id);
                distinct << id;
            }
        // The reference stays valid for this turn, because out receives no other entry before the
        // next one.
        KindRows& kind = out[it.key()];
        const QString resultKind = QString::fromLatin1(link->resultKind);
        QHash<qint32, std::shared_ptr<KorvaneData::RecordSet::Data>> sets;
        auto all = std::make_shared<KorvaneData::RecordSet::Data>();
        // A record shown under many nodes (the client of thousands of lines)
        // is held once; the node's number is only needed to place it.
        QHash<qint32, QVariantList> records;
        // Each slice is a statement of its own. As the identifiers are distinct, a node belongs to
        // a single slice, so all its rows come from one statement and keep that statement's order.
        for (const QString& slice : KorvaneData::IdSlices(distinct, LevelSlice)) {
            KorvaneData::RecordSet rs = KorvaneData::OpenReq(QString(*sql).replace(QLatin1String("%IDS%"), slice));
            const QStringList names = rs.FieldNames();
            // qv_node follows the record's own columns, and with the cap on qv_rank follows
            // qv_node. Cutting the names at this position leaves the columns that the link's own
            // query would give.
            const int shown = int(names.indexOf(QStringLiteral("qv_node")));
            if (all->names.isEmpty()) all->names = names.mid(0, shown);
            for (; !rs.Eof(); rs.MoveNext()) {
                const qint32 record = NodeIdentifier(resultKind, rs);
                KorvaneData::RecordSet::Data::Row row;
                // Identifier 0 is what a kind outside the table gives, so it cannot tell two
                // records apart and such rows keep their own values. For the others the copied
                // list shares its storage with the first one, as Qt's containers do until one of
                // them is changed.
                if (record != 0 && records.contains(record)) {
                    row.values = records.value(record);
                } else {
                    for (int c = 0; c < shown; ++c) row.values << rs.Field(c);
                    if (record != 0) records.insert(record, row.values);
                    all->rows << row;
                }
                const qint32 node = KorvaneFunctions::CLng(rs.Field(shown));
                // For a node met for the first time [] enters a null pointer, which the test below
                // replaces with an empty set that has the column names.
                auto& set = sets[node];
                if (!set) {
                    set = std::make_shared<KorvaneData::RecordSet::Data>();
                    set->names = all->names;
                }
                set->rows << row;
            }
            KorvaneData::CloseRs(rs);
        }
        // Stands in for nodes whose query gave no row. It has the column names all the same, so it
        // differs from the other sets only in being empty.
        auto none = std::make_shared<KorvaneData::RecordSet::Data>();
        none->names = all->names;
        kind.none = KorvaneData::RecordSet(none);
        for (auto s = sets.cbegin(); s != sets.cend(); ++s) kind.byNode.insert(s.key(), KorvaneData::RecordSet(s.value()));
        // What the captions name, for every record the level shows at once.
        KorvaneData::RecordSet every(all);
        // Not capped: GroupCap limits the rows of one node, but this set spans the whole level,
        // and stopping at the cap would leave the names for later nodes unloaded.
        readAhead(resultKind, every, false);
    }
    return out;
}

// Loads in bulk the names that captions of this kind need, so they need not be fetched row by row.
// Without lookups or without rows it does nothing. The record set is left at its first row.
void TraceExplorer::readAhead(const QString& kind, KorvaneData::RecordSet& rs, bool capped) {
    if (!lookups || rs.Eof()) return;
    // The keys of the rows the level shows.
    const auto keys = [&](const char* column) {
        QList<qint32> ids;
        if (!rs.HasField(column)) return ids;
        // With both capped and the explorer's limit on, only the first GroupCap rows are read,
        // since the rest are not shown. A null key is passed over but still counts as a row.
        for (int n = 0; !rs.Eof() && (!capped || !limit || n < GroupCap); rs.MoveNext(), ++n)
            if (!rs.Field(column).isNull()) ids << KorvaneFunctions::CLng(rs.Field(column));
        // The next use of keys, and the caller after that, read again from the first row.
        rs.MoveFirst();
        return ids;
    };
    if (kind == QLatin1String("commande_produit")) {
        const QList<qint32> lines = keys("idproduit");
        lookups->loadSupplements(lines, QStringLiteral("WHERE cp.idproduit IN (") + IdList(lines) + QLatin1Char(')'));
    }
    if (kind == QLatin1String("fab")) lookups->loadBatchSupplements(keys("idfab"));
    // These sets overlap, so the tests are not alternatives: contrat_client loads clients and
    // formula names, echange_client and boni_client load clients and raw material names.
    static const QSet<QString> withClient = {"commande", "bl", "contrat_client", "echange_client", "boni_client"};
    if (withClient.contains(kind)) lookups->loadClients(keys("idclient"));
    static const QSet<QString> withFormula = {"formule_compo", "contrat_client"};
    if (withFormula.contains(kind)) lookups->loadFormuleNames(keys("idformule"));
    static const QSet<QString> withMP = {"stock_serie", "stock_entree", "fab_mp", "commande_mp", "echange_client", "boni_client"};
    if (withMP.contains(kind)) lookups->loadMPNames(keys("idmp"));
    if (kind == QLatin1String("planning")) lookups->loadCamionNames(keys("idcamion"));
}

namespace {

// The client's lines in the order "ORDER BY nomproduit, datelivraison,
// idproduit" gives on SQLite, grouped as addProductGroups groups them. SQLite orders the names
// by this program's own collation: each distinct name is compared here once,
// rather than the engine's sorter calling the collation for every pair of
// tens of thousands of lines. NULLs first, as the engine puts them.
void sortedProductLines(qint32 idclient, QList<qint32>& direct, QList<std::pair<QString, QList<qint32>>>& groups) {
    // A line holds only the index of its name, so sorting the lines compares numbers instead of
    // texts.
    struct Line {
        qint32 id;
        int name;  // index in names, -1 for NULL
        QByteArray date;
        bool noDate;
    };
    std::vector<Line> lines;
    QList<QByteArray> names;
    QHash<QByteArray, int> nameIndex;
    KorvaneData::ForEachRawRow(
        QStringLiteral("SELECT commande_produit.idproduit, commande_produit.nomproduit, commande_produit.datelivraison FROM commande_produit "
                       "INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ?;"),
        {idclient}, [&](const KorvaneData::RawRow& r) {
            // The identifier is taken directly when the column delivers a whole number and
            // converted otherwise. The line starts with no name (-1) and no date; the tests below
            // fill in what is not NULL.
            Line l{r.kind(0) == KorvaneData::RawRow::Whole ? qint32(r.whole(0)) : KorvaneFunctions::CLng(r.value(0)), -1, {}, true};
            if (r.kind(1) != KorvaneData::RawRow::Null) {
                // An owned copy, because the name is still needed once the reading has moved on.
                // Names are told apart by their bytes here; whether the collation finds two of
                // them equal is settled with the ranks below.
                const QByteArray name = r.utf8(1).toByteArray();
                auto it = nameIndex.constFind(name);
                if (it == nameIndex.constEnd()) {
                    it = nameIndex.insert(name, int(names.size()));
                    names << name;
                }
                l.name = *it;
            }
            if (r.kind(2) != KorvaneData::RawRow::Null) {
                l.date = r.utf8(2).toByteArray();
                l.noDate = false;
            }
            lines.push_back(std::move(l));
        });
    // Each name's rank in the collation's order, names it finds equal sharing one.
    std::vector<int> order(std::size_t(names.size()));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    const auto compare = [&](int a, int b) {
        return KorvaneData::kvci::Compare(std::string_view(names.at(a).constData(), std::size_t(names.at(a).size())),
                                          std::string_view(names.at(b).constData(), std::size_t(names.at(b).size())));
    };
    // Only distinct names are compared: 20000 lines sharing 50 names mean a sort of 50 items with
    // the collation.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
    // Suppose the collation puts names 1 and 2 first and finds them equal, with name 0 after them.
    // order is then 1, 2, 0, and the ranks are rank[1] = 0, rank[2] = 0 and rank[0] = 2. The gap
    // is harmless, since only order and equality of ranks are used. Equal names must share a rank,
    // or their lines would not be sorted by date together.
    std::vector<int> rank(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        rank[std::size_t(order[i])] = i > 0 && compare(order[i - 1], order[i]) == 0 ? rank[std::size_t(order[i - 1])] : int(i);
    std::sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        // -1 puts NULL names below every rank, and lines without a date come before dated ones.
        // Dates are compared byte by byte. The identifier decides last, so lines of equal name and
        // date come in the same order each time.
        const int ra = a.name < 0 ? -1 : rank[std::size_t(a.name)], rb = b.name < 0 ? -1 : rank[std::size_t(b.name)];
        if (ra != rb) return ra < rb;
        if (a.noDate != b.noDate) return a.noDate;
        if (a.date != b.date) return a.date < b.date;
        return a.id < b.id;
    });
    // Each name is decoded at its first use and reused for its other lines.
    QList<QString> texts(names.size());
    for (const Line& l : lines) {
        if (l.name >= 0) {
            QString& name = texts[l.name];
            if (name.isNull()) name = QString::fromUtf8(names[l.name]);
            // A new group opens when the name differs from the last group's, compared exactly.
            // Names of equal rank but different spelling are sorted together by date, so they can
            // alternate, and the same name can then open more than one group.
            if (groups.isEmpty() || name != groups.last().first) groups.append({name, {}});
        }
        (groups.isEmpty() ? direct : groups.last().second) << l.id;
    }
}

}  // namespace

// Sorts the client's lines into product folders under the traced node. The reading yields two
// results: direct, the lines that come before any named one, and groups, the names with their
// lines' identifiers. Folders that are opened at once pass through addLines here; the others keep
// their identifiers as pending for Expand.
void TraceExplorer::addProductGroups(qint32 idclient) {
    // The client's lines by product, thousands of them: the step reads which
    // line goes in which group, and a group reads its lines when it is opened.
    // Grouped as the lines come in product order: a NULL name stays in the
    // group before it (under the traced node when there is none yet).
    // Tens of thousands of lines for the largest clients: read as the engine
    // sends them, none kept but their number.
    QList<qint32> direct;
    QList<std::pair<QString, QList<qint32>>> groups;
    if (KorvaneData::CurrentDialect().kind() == KorvaneData::DbKind::SQLite) {
        sortedProductLines(idclient, direct, groups);
    } else {
        // A name is made a text only when its bytes change: thousands of lines share it.
        using KorvaneData::RawRow;
        QByteArray lastName;
        KorvaneData::ForEachRawRow(
            QStringLiteral("SELECT commande_produit.idproduit, commande_produit.nomproduit FROM commande_produit INNER JOIN commande "
                           "ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ? ORDER BY nomproduit, datelivraison, "
                           "commande_produit.idproduit;"),
            {idclient}, [&](const RawRow& r) {
                const RawRow::Kind k = r.kind(1);
                if (k != RawRow::Null) {
                    const bool text = k == RawRow::Text;
                    // Unchanged bytes mean the same group, and nothing is decoded. A name that is
                    // not text is converted for every line, and the comparison with the last
                    // group's name then decides.
                    if (groups.isEmpty() || !text || r.utf8(1) != lastName) {
                        QString name = text ? QString::fromUtf8(r.utf8(1)) : KorvaneData::ValueText(r.value(1));
                        lastName = text ? r.utf8(1).toByteArray() : name.toUtf8();
                        if (groups.isEmpty() || name != groups.last().first) groups.append({std::move(name), {}});
                    }
                }
                // A value that is not a whole number gets -2147483649 here, one below the range of
                // qint32. The range test below then sends it to CLng, along with any whole number
                // that does not fit.
                const qint64 id = r.kind(0) == RawRow::Whole ? r.whole(0) : qint64(std::numeric_limits<qint32>::min()) - 1;
                (groups.isEmpty() ? direct : groups.last().second)
                    << (id >= std::numeric_limits<qint32>::min() && id <= std::numeric_limits<qint32>::max() ? qint32(id)
                                                                                                           : KorvaneFunctions::CLng(r.value(0)));
            },
            KorvaneData::RawRows::Held);
    }
    // The folders hang under the node held here, and tracedNode is set back to it before Develop
    // and at the end, whatever adding the lines does to the member.
    const int traced = tracedNode;
    if (!direct.isEmpty()) addLines(traced, direct);
    QList<int> nodes;
    nodes.reserve(groups.size());
    for (const auto& [name, ids] : groups) {
        nodes << tree.add(traced, {}, name, {}, ImgFolderOpen, ImgFolderClosed);
        // The folder keeps its lines' identifiers, and with them Expand can read the lines later
        // without grouping again.
        tree.setPending(nodes.last(), ids);
    }
    if (develop) {
        // The groups the tree opens on (the last ones, where it scrolls) read
        // their lines now, up to DevelopedLines of them; the others when opened.
        qsizetype first = groups.size(), lines = 0;
        while (first > 0 && lines + groups[first - 1].second.size() <= DevelopedLines) lines += groups[--first].second.size();
        // Whole groups are taken from the end while their sum stays within DevelopedLines. If that
        // were 100 and the groups held 40, 30 and 50 lines, the 50 and the 30 would be taken,
        // making 80; the 40 would bring 120, so first stays at 1.
        QList<std::pair<int, QList<qint32>>> read;
        for (qsizetype g = first; g < groups.size(); ++g) {
            read.append({nodes[g], groups[g].second});
            // These lines are read now, so they may not stay pending, or Expand would add them a
            // second time.
            tree.setPending(nodes[g], {});
        }
        // When the last group alone exceeds DevelopedLines, read is empty and addLines returns at
        // once.
        addLines(read);
        tracedNode = traced;
        Develop();
    }
    tracedNode = traced;
}

void TraceExplorer::addLines(int parent, const QList<qint32>& ids) { addLines({{parent, ids}}); }

// Reads the caption columns of the given lines and adds a node for each one under its folder.
// lookups has to be set on entry, which the KeptLookups guard of the calling entries sees to.
void TraceExplorer::addLines(const QList<std::pair<int, QList<qint32>>>& groups) {
    // Several groups' lines in the same two statements, each line under its group.
    QList<qint32> ids;
    QHash<qint32, int> parentOf;
    for (const auto& [parent, lines] : groups) {
        ids << lines;
        // The query returns the lines of all groups in one sequence by name and date; this map
        // leads each line back to its folder.
        for (qint32 id : lines) parentOf.insert(id, parent);
    }
    // Leaves before an IN list without identifiers is built.
    if (ids.isEmpty()) return;
    const QString list = IdList(ids);
    // Loaded for all lines in one call, ahead of the loop that adds their nodes.
    lookups->loadSupplements(ids, QStringLiteral("WHERE cp.idproduit IN (") + list + QLatin1Char(')'));
    KorvaneData::RecordSet rs = KorvaneData::OpenReq(
        QStringLiteral("SELECT " QV_LINE_CAPTION_COLUMNS " FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = "
                       "commande.idcommande WHERE commande_produit.idproduit IN (") +
        list + QStringLiteral(") ORDER BY nomproduit, datelivraison;"));
    const bool one = groups.size() == 1;
    for (; !rs.Eof(); rs.MoveNext()) {
        // With a single group the parent is known without a lookup. With several, a line missing
        // from the map would go under tracedNode.
        int relative = one ? groups.first().first : parentOf.value(KorvaneFunctions::CLng(rs.Field("idproduit")), tracedNode);
        AddNodeRs(QStringLiteral("commande_produit"), rs, QStringLiteral("Parent"), relative);
    }
    KorvaneData::CloseRs(rs);
}

void TraceExplorer::Expand(int node) {
    // A node that is gone, or whose lines have been read already, is left alone, so calling this
    // again for the same node changes nothing.
    if (!tree.exists(node) || tree.node(node).pending.isEmpty()) return;
    Trap("FrmTrace.Expand", Propagate, {tree.node(node).text}, [&] {
        KeptLookups kept(lookups);
        // A copy, because the next statement empties the list held in the tree. The emptying comes
        // before the lines are added, so a second call for this node in the meantime finds nothing
        // pending.
        const QList<qint32> ids = tree.node(node).pending;
        tree.setPending(node, {});
        addLines(node, ids);
    });
}

void TraceExplorer::ExpandAll() {
    KeptLookups kept(lookups);
    // Runs over a copy of the collection, because Expand adds nodes to the tree during the loop.
    // The nodes added are not visited, and each one from the copy is checked to exist still before
    // its pending lines are looked at.
    for (int n : QList<int>(tree.collection()))
        if (tree.exists(n) && !tree.node(n).pending.isEmpty()) Expand(n);
}

}  // namespace Trace
