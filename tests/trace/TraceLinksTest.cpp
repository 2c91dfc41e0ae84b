// The link catalogue on the small mill: every link's statements as the SQL
// trace shows them (identifier bound, gathered lists in place) and the
// children it adds, on every engine; the period of the "dates" links, the
// conditions of the four special links, the failures, the walks upstream and
// downstream through the explorer, and the look-ups kept for one expansion.
#include "TraceLinkMill.h"
#include "base/KvError.h"
#include "data/SqlRunner.h"
#include "trace/TraceExplorer.h"
#include "trace/TraceKinds.h"
#include "trace/TraceLinks.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <tuple>

namespace {

using Trace::TraceExplorer;

// The node each kind starts from.
const QHash<QString, int> NodeOfKind = {
    {"stock_serie", 11}, {"stock_entree", 12}, {"mp", 5}, {"formule", 4}, {"formule_compo", 9}, {"fab", 20},
    {"fab_mp", 21}, {"commande", 30}, {"commande_produit", 31}, {"commande_mp", 32}, {"planning", 40}, {"bl", 41},
    {"client", 7}, {"contrat_client", 50}, {"contrat_op", 51}, {"echange_client", 52}, {"echange_op", 53},
    {"boni_client", 54}, {"boni_op", 55}, {"commercial", 3}, {"camion", 2}, {"cdc", 60}, {"complement", 61},
    {"modeemploi", 62}, {"echange_mp", 64}, {"compo", 65}, {"val", 66}, {"depot", 67}};

// One link and what it must do from the node NodeOfKind gives for its kind. The key is the kind, a
// comma and the link, as FindLink takes it. The statements are a prefix of the trace, each
// followed by its bound values in brackets, so "[11]" means that 11 was bound to the question
// mark. Look-ups traced after them are not compared. When sqlite is set it replaces the first
// statement on that engine, and the other statements stay as they are.
struct Golden {
    const char* key;
    const char* children;  // tags, "[caption]" for a group node followed by its rows
    QStringList statements;
    const char* sqlite = nullptr;  // the first statement on SQLite, where it differs
};

// clang-format off
const Golden Catalogue[] = {
    {"stock_serie,mp", "mp#5",
     {"SELECT * FROM mp WHERE idmp = (SELECT idmp FROM stock_serie WHERE idstockserie = ?) LIMIT 50; [11]"}},
    {"stock_serie,entreemp", "stock_entree#12",
     {"SELECT * FROM stock_entree WHERE idstockentree IN (SELECT idstockentree FROM stock_op WHERE idstockserie = ? AND lettrechangement = 'E') ORDER BY dateheureentree DESC LIMIT 50; [11]"}},
    {"stock_serie,entreesbilanstout", "stock_entree#12",
     {"SELECT * FROM stock_entree WHERE idstockentree IN (SELECT idstockentree FROM stock_op WHERE idstockserie = ?) ORDER BY dateheureentree DESC LIMIT 50; [11]"}},
    {"stock_serie,compofabtout", "fab_mp#21",
     {"SELECT COUNT(*) FROM (SELECT idstockop FROM stock_op WHERE idstockserie = ? LIMIT 5001) o [11]",
      "SELECT * FROM fab_mp WHERE idstockop IN (SELECT idstockop FROM stock_op WHERE idstockserie = ?) ORDER BY dateheure DESC LIMIT 50; [11]"}},
    {"stock_serie,fabtout", "fab#20",
     {"SELECT COUNT(*) FROM (SELECT idstockop FROM stock_op WHERE idstockserie = ? LIMIT 5001) o [11]",
      "SELECT * FROM fab WHERE idfab IN (SELECT DISTINCT idfab FROM fab_mp WHERE idstockop IN (SELECT idstockop FROM stock_op WHERE idstockserie = ?)) ORDER BY dateheurefab DESC LIMIT 50; [11]"}},
    {"stock_entree,stockstout", "stock_serie#11 stock_serie#13",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC LIMIT 50; [12]"}},
    {"stock_entree,stocksentree", "stock_serie#11",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ? AND lettrechangement = 'E') ORDER BY dateheurefin DESC LIMIT 50; [12]"}},
    {"stock_entree,stocksactuels", "stock_serie#11",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM mp) AND idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC LIMIT 50; [12]"}},
    // Lysine has no current series (NULL): the series of the receipt are still told apart.
    {"stock_entree,stockshistorique", "stock_serie#13",
     {"SELECT * FROM stock_serie WHERE idstockserie NOT IN (SELECT idstockserie FROM mp WHERE idstockserie IS NOT NULL) AND idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockentree = ?) ORDER BY dateheurefin DESC LIMIT 50; [12]"}},
    {"mp,mpstocktout", "stock_entree#12",
     {"SELECT * FROM stock_entree WHERE idmp = ? ORDER BY dateheureentree DESC LIMIT 50; [5]"}},
    {"mp,formulecompoactuelle", "formule#4",
     {"SELECT (SELECT fc.idformulecompo FROM formule_compo fc WHERE fc.idformule = f.idformule ORDER BY fc.idformulecompo DESC LIMIT 1) FROM formule f;",
      "SELECT * FROM formule WHERE idformule IN (SELECT idformule FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN (9)) ORDER BY nomformule LIMIT 50; [5]"}},
    {"mp,formuleactivecompoactuelle", "formule#4",
     {"SELECT (SELECT fc.idformulecompo FROM formule_compo fc WHERE fc.idformule = f.idformule ORDER BY fc.idformulecompo DESC LIMIT 1) FROM formule f;",
      "SELECT * FROM formule WHERE afficher = '1' AND idformule IN (SELECT idformule FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN (9)) ORDER BY nomformule LIMIT 50; [5]"}},
    {"mp,compoformuletout", "formule_compo#9",
     {"SELECT * FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) ORDER BY dateheureformule DESC LIMIT 50; [5]"}},
    {"mp,compoformuleactuelle", "formule_compo#9",
     {"SELECT (SELECT fc.idformulecompo FROM formule_compo fc WHERE fc.idformule = f.idformule ORDER BY fc.idformulecompo DESC LIMIT 1) FROM formule f;",
      "SELECT * FROM formule_compo WHERE idformulecompo IN (SELECT DISTINCT idformulecompo FROM formule_mp WHERE idmp = ?) AND idformulecompo IN (9) ORDER BY dateheureformule DESC LIMIT 50; [5]"}},
    {"mp,fabtout", "fab#20 fab#23",
     {"SELECT COUNT(*) FROM (SELECT idfabmp FROM fab_mp WHERE idmp = ? LIMIT 5001) o [5]",
      "SELECT * FROM fab WHERE idfab IN (SELECT DISTINCT idfab FROM fab_mp WHERE idmp = ?) ORDER BY dateheurefab DESC LIMIT 50; [5]"}},
    {"mp,compotout", "compo#65",
     {"SELECT * FROM compo WHERE idcompo IN (SELECT DISTINCT idcompo FROM mp_compo WHERE idmp = ?) LIMIT 50; [5]"}},
    {"mp,valtout", "val#66",
     {"SELECT * FROM val WHERE idval IN (SELECT DISTINCT idval FROM mp_val WHERE idmp = ?) LIMIT 50; [5]"}},
    {"mp,complement", "complement#61",
     {"SELECT * FROM complement WHERE idcomplement = (SELECT idcomplement FROM mp WHERE idmp = ?) LIMIT 50; [5]"}},
    {"mp,modeemploi", "modeemploi#62",
     {"SELECT * FROM modeemploi WHERE idmodeemploi = (SELECT idmodeemploi FROM mp WHERE idmp = ?) LIMIT 50; [5]"}},
    {"mp,fabricant", "fabricant#63",
     {"SELECT * FROM fabricant WHERE idfabricant = (SELECT idfabricant FROM mp WHERE idmp = ?) LIMIT 50; [5]"}},
    {"mp,echangestout", "echange_client#52",
     {"SELECT * FROM echange_client WHERE idmp = ? ORDER BY dateechange DESC LIMIT 50; [5]"}},
    {"mp,bonistout", "",
     {"SELECT * FROM boni_client WHERE idmp = ? ORDER BY dateboni DESC LIMIT 50; [5]"}},
    {"mp,stockactuel", "stock_serie#11",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM mp WHERE idmp = ?) LIMIT 50; [5]"}},
    {"formule,compositionstout", "formule_compo#9",
     {"SELECT * FROM formule_compo WHERE idformule = ? ORDER BY dateheureformule DESC LIMIT 50; [4]"}},
    {"formule,fabtout", "fab#20",
     {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC LIMIT 50;"}},
    {"formule,fabdates", "fab#20",
     {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC LIMIT 50;"}},
    {"formule,commandestout", "commande#30",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN (31)) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule,commandesdates", "commande#30",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN (31)) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule,produitstout", "commande_produit#31",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule,produitsdates", "commande_produit#31",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo IN (SELECT idformulecompo FROM formule_compo WHERE idformule = ?); [4]",
      "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule,complement", "complement#61",
     {"SELECT * FROM complement WHERE idcomplement = (SELECT idcomplement FROM formule WHERE idformule = ?) LIMIT 50; [4]"}},
    {"formule,modeemploi", "modeemploi#62",
     {"SELECT * FROM modeemploi WHERE idmodeemploi = (SELECT idmodeemploi FROM formule WHERE idformule = ?) LIMIT 50; [4]"}},
    {"formule_compo,formule", "formule#4",
     {"SELECT * FROM formule WHERE idformule = (SELECT idformule FROM formule_compo WHERE idformulecompo = ?) LIMIT 50; [9]"}},
    {"formule_compo,fabtout", "fab#20",
     {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo = ?; [9]",
      "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC LIMIT 50;"}},
    {"formule_compo,fabdates", "fab#20",
     {"SELECT DISTINCT idfab FROM fab_formule WHERE idformulecompo = ?; [9]",
      "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC LIMIT 50;"}},
    {"formule_compo,commandestout", "commande#30",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?; [9]",
      "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN (31)) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule_compo,commandesdates", "commande#30",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?; [9]",
      "SELECT * FROM commande WHERE idcommande IN (SELECT idcommande FROM commande_produit WHERE idproduit IN (31)) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule_compo,produitstout", "commande_produit#31",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?; [9]",
      "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"formule_compo,produitsdates", "commande_produit#31",
     {"SELECT DISTINCT idproduit FROM commande_formule WHERE idformulecompo = ?; [9]",
      "SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE idproduit IN (31) ORDER BY datesouhaitee DESC LIMIT 50;"}},
    {"fab,produitstout", "commande_produit#31",
     {"SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit LEFT JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande_produit.idproduit IN (SELECT DISTINCT idproduit FROM commande_fab WHERE idfab = ?) ORDER BY datelivraison DESC LIMIT 50; [20]"}},
    {"fab,compoformuletout", "formule_compo#9",
     {"SELECT DISTINCT idformulecompo FROM fab_formule WHERE idfab = ?; [20]",
      "SELECT * FROM formule_compo WHERE idformulecompo IN (9) ORDER BY dateheureformule DESC LIMIT 50;"}},
    {"fab,fabmptout", "fab_mp#21 fab_mp#22",
     {"SELECT * FROM fab_mp WHERE idfab = ? ORDER BY idfabmp LIMIT 50; [20]"}},
    {"fab,fabprecedente", "fab#23",
     {"SELECT * FROM fab WHERE idfab = ?; [20]",
      "SELECT * FROM fab WHERE dateheurefab < ? ORDER BY dateheurefab DESC LIMIT 1; ['202403061000']"}},
    {"fab_mp,fab", "fab#20",
     {"SELECT * FROM fab WHERE idfab = (SELECT idfab FROM fab_mp WHERE idfabmp = ?) LIMIT 50; [21]"}},
    {"fab_mp,mp", "mp#5",
     {"SELECT * FROM mp WHERE idmp = (SELECT idmp FROM fab_mp WHERE idfabmp = ?) ORDER BY nommp LIMIT 50; [21]"}},
    {"fab_mp,stockstout", "stock_serie#11",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockop IN (SELECT idstockop FROM fab_mp WHERE idfabmp = ?)) LIMIT 50; [21]"}},
    {"commande,produitstout", "commande_produit#31 commande_produit#33",
     {"SELECT * FROM commande_produit WHERE idcommande = ? LIMIT 50; [30]"}},
    {"commande,client", "client#7",
     {"SELECT * FROM client WHERE idclient = (SELECT idclient FROM commande WHERE idcommande = ?) LIMIT 50; [30]"}},
    {"commande_produit,commande", "commande#30",
     {"SELECT * FROM commande WHERE idcommande = (SELECT idcommande FROM commande_produit WHERE idproduit = ?) ORDER BY datesouhaitee DESC LIMIT 50; [31]"}},
    {"commande_produit,client", "client#7",
     {"SELECT * FROM client WHERE idclient = (SELECT idclient FROM commande WHERE idcommande = (SELECT idcommande FROM commande_produit WHERE idproduit = ?)) LIMIT 50; [31]"}},
    {"commande_produit,fabtout", "fab#20",
     {"SELECT * FROM fab WHERE idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?) ORDER BY dateheurefab DESC LIMIT 50; [31]"}},
    {"commande_produit,fabdiff100pc", "fab#20",
     {"SELECT idfab FROM fab_mp WHERE idfab IN (SELECT idfab FROM commande_fab WHERE idproduit = ?) GROUP BY idfab HAVING SUM(pourcentmp) <> 100 [31]",
      "SELECT * FROM fab WHERE idfab IN (20) ORDER BY dateheurefab DESC LIMIT 50;"}},
    {"commande_produit,planning", "planning#40",
     {"SELECT DISTINCT idplanning FROM commande_planning WHERE idproduit = ?; [31]",
      "SELECT * FROM planning WHERE idplanning IN (40) ORDER BY dateheureplanning DESC LIMIT 50;"}},
    {"commande_produit,mptout", "commande_mp#32",
     {"SELECT * FROM commande_mp WHERE idproduit = ?; [31]"}},
    {"commande_mp,produit", "commande_produit#31",
     {"SELECT * FROM commande_produit WHERE idproduit IN (SELECT idproduit FROM commande_mp WHERE idcommandemp = ?) LIMIT 50; [32]"}},
    {"commande_mp,stockserie", "stock_serie#14",
     {"SELECT * FROM stock_serie WHERE idstockserie IN (SELECT idstockserie FROM stock_op WHERE idstockop IN (SELECT idstockop FROM commande_mp_produit WHERE idproduit IN (SELECT idproduit FROM commande_mp WHERE idcommandemp = ?))) LIMIT 50; [32]"}},
    {"planning,produitstout", "commande_produit#33 commande_produit#31",
     {"SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = ?) ORDER BY datelivraison DESC LIMIT 50; [40]"}},
    {"planning,bltout", "bl#41",
     {"SELECT * FROM bl WHERE idplanning = ? LIMIT 50; [40]"}},
    {"planning,camion", "camion#2",
     {"SELECT * FROM camion WHERE idcamion IN (SELECT idcamion FROM planning WHERE idplanning = ?) LIMIT 50; [40]"}},
    {"bl,client", "client#7",
     {"SELECT * FROM client WHERE idclient = (SELECT idclient FROM bl WHERE idbl = ?) LIMIT 50; [41]"}},
    {"bl,planning", "planning#40",
     {"SELECT * FROM planning WHERE idplanning = (SELECT idplanning FROM bl WHERE idbl = ?) ORDER BY dateheureplanning DESC LIMIT 50; [41]"}},
    {"bl,produitstout", "commande_produit#33 commande_produit#31",
     {"SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = (SELECT idclient FROM bl WHERE idbl = ?) AND commande_produit.idproduit IN (SELECT DISTINCT idproduit FROM commande_planning WHERE idplanning = (SELECT idplanning FROM bl WHERE idbl = ?)) ORDER BY datelivraison DESC LIMIT 50; [41, 41]"}},
    {"client,commandestout", "commande#30 commande#34",
     {"SELECT * FROM commande WHERE idclient = ? ORDER BY datesouhaitee DESC LIMIT 50; [7]"}},
    {"client,produitstout", "commande_produit#33 commande_produit#35 commande_produit#31",
     {"SELECT commande_produit.*, commande.datesouhaitee FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ? ORDER BY datelivraison DESC LIMIT 50; [7]"}},
    {"client,produitsformule", "[Porc croissance] commande_produit#31 [Truie] commande_produit#35 commande_produit#33",
     {"SELECT commande_produit.idproduit, commande_produit.nomproduit FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ? ORDER BY nomproduit, datelivraison, commande_produit.idproduit; [7]"},
     // SQLite sorts the names itself, by the collation.
     "SELECT commande_produit.idproduit, commande_produit.nomproduit, commande_produit.datelivraison FROM commande_produit INNER JOIN commande ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = ?; [7]"},
    {"client,bltout", "bl#41",
     {"SELECT * FROM bl WHERE idclient = ? LIMIT 50; [7]"}},
    {"client,contratstout", "contrat_client#50",
     {"SELECT * FROM contrat_client WHERE idclient = ? ORDER BY datecontrat DESC LIMIT 50; [7]"}},
    {"client,echangestout", "echange_client#52",
     {"SELECT * FROM echange_client WHERE idclient = ? ORDER BY dateechange DESC LIMIT 50; [7]"}},
    {"client,bonistout", "boni_client#54",
     {"SELECT * FROM boni_client WHERE idclient = ? ORDER BY dateboni DESC LIMIT 50; [7]"}},
    {"contrat_client,opcontrattout", "contrat_op#51",
     {"SELECT * FROM contrat_op WHERE idcontrat = ? LIMIT 50; [50]"}},
    {"contrat_client,produitstout", "commande_produit#31",
     {"SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM contrat_op WHERE idcontrat = ?) ORDER BY datelivraison DESC LIMIT 50; [50]"}},
    {"contrat_client,formule", "formule#4",
     {"SELECT * FROM formule WHERE idformule = (SELECT idformule FROM contrat_client WHERE idcontrat = ?) LIMIT 50; [50]"}},
    {"contrat_op,contrat", "contrat_client#50",
     {"SELECT * FROM contrat_client WHERE idcontrat = (SELECT idcontrat FROM contrat_op WHERE idopcontrat = ?) LIMIT 50; [51]"}},
    {"contrat_op,produit", "commande_produit#31",
     {"SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM contrat_op WHERE idopcontrat = ?) ORDER BY datelivraison DESC LIMIT 50; [51]"}},
    {"echange_client,opechangetout", "echange_op#53",
     {"SELECT * FROM echange_op WHERE idechange = ? LIMIT 50; [52]"}},
    {"echange_client,produitstout", "commande_produit#33",
     {"SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM echange_op WHERE idechange = ?) ORDER BY datelivraison DESC LIMIT 50; [52]"}},
    {"echange_client,mp", "mp#5",
     {"SELECT * FROM mp WHERE idmp = (SELECT idmp FROM echange_client WHERE idechange = ?) ORDER BY nommp LIMIT 50; [52]"}},
    // Wheat belongs to two exchange cereals: both, where "=" failed on two rows.
    {"echange_client,mpechange", "echange_mp#64 echange_mp#68",
     {"SELECT * FROM echange_mp WHERE idechangemp IN (SELECT DISTINCT idechangemp FROM echange_compo WHERE idmp = (SELECT idmp FROM echange_client WHERE idechange = ?)) LIMIT 50; [52]"}},
    {"echange_op,echange", "echange_client#52",
     {"SELECT * FROM echange_client WHERE idechange = (SELECT idechange FROM echange_op WHERE idopechange = ?) LIMIT 50; [53]"}},
    {"echange_op,produit", "commande_produit#33",
     {"SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM echange_op WHERE idopechange = ?) ORDER BY datelivraison DESC LIMIT 50; [53]"}},
    {"boni_client,opbonitout", "boni_op#55",
     {"SELECT * FROM boni_op WHERE idboni = ? LIMIT 50; [54]"}},
    {"boni_client,produitstout", "",
     {"SELECT * FROM commande_produit WHERE idproduit IN (SELECT DISTINCT idproduit FROM boni_op WHERE idboni = ?) ORDER BY datelivraison DESC LIMIT 50; [54]"}},
    {"boni_client,mp", "mp#6",
     {"SELECT * FROM mp WHERE idmp = (SELECT idmp FROM boni_client WHERE idboni = ?) ORDER BY nommp LIMIT 50; [54]"}},
    {"boni_op,boni", "boni_client#54",
     {"SELECT * FROM boni_client WHERE idboni = (SELECT idboni FROM boni_op WHERE idopboni = ?) LIMIT 50; [55]"}},
    {"boni_op,produit", "",
     {"SELECT * FROM commande_produit WHERE idproduit = (SELECT idproduit FROM boni_op WHERE idopboni = ?) ORDER BY datelivraison DESC LIMIT 50; [55]"}},
    {"commercial,clientstout", "client#7",
     {"SELECT * FROM client WHERE idcommercial = ? LIMIT 50; [3]"}},
    {"camion,planningstout", "planning#42 planning#40",
     {"SELECT * FROM planning WHERE idcamion = ? ORDER BY dateheureplanning DESC LIMIT 50; [2]"}},
    {"cdc,formulestout", "formule#4",
     {"SELECT * FROM formule WHERE idformule IN (SELECT idformule FROM formule_cdc WHERE idcdc = ?) LIMIT 50; [60]"}},
    {"cdc,clientstout", "client#7",
     {"SELECT * FROM client WHERE idclient IN (SELECT idclient FROM client_cdc WHERE idcdc = ?) LIMIT 50; [60]"}},
    {"complement,formulestout", "formule#4",
     {"SELECT * FROM formule WHERE idcomplement = ? LIMIT 50; [61]"}},
    {"modeemploi,formulestout", "formule#4",
     {"SELECT * FROM formule WHERE idmodeemploi = ? LIMIT 50; [62]"}},
    {"echange_mp,mptout", "mp#5",
     {"SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM echange_compo WHERE idechangemp = ?) ORDER BY nommp LIMIT 50; [64]"}},
    {"echange_mp,echangestout", "echange_client#52",
     {"SELECT * FROM echange_client WHERE idmp IN (SELECT DISTINCT idmp FROM echange_compo WHERE idechangemp = ?) ORDER BY dateechange DESC LIMIT 50; [64]"}},
    {"compo,mptout", "mp#5",
     {"SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM mp_compo WHERE idcompo = ?) ORDER BY nommp LIMIT 50; [65]"}},
    {"val,mptout", "mp#5",
     {"SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM mp_val WHERE idval = ?) ORDER BY nommp LIMIT 50; [66]"}},
    {"depot,mptout", "mp#5 mp#6",
     {"SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM stock_depot WHERE iddepot = ?) ORDER BY nommp LIMIT 50; [67]"}},
    {"depot,mpactives", "mp#5",
     {"SELECT * FROM mp WHERE idmp IN (SELECT DISTINCT idmp FROM stock_depot WHERE iddepot = ?) AND afficher = '1' ORDER BY nommp LIMIT 50; [67]"}},
    {"depot,formulestout", "formule#4 formule#8",
     {"SELECT * FROM formule WHERE idformule IN (SELECT DISTINCT idformule FROM formule_depot WHERE iddepot = ?) ORDER BY nomformule LIMIT 50; [67]"}},
    {"depot,formulesactives", "formule#4",
     {"SELECT * FROM formule WHERE idformule IN (SELECT DISTINCT idformule FROM formule_depot WHERE iddepot = ?) AND afficher = '1' ORDER BY nomformule LIMIT 50; [67]"}},
};
// clang-format on

class TraceLinksTest : public qvtest::TraceLinkDbTest {
protected:
    // The children of node as the golden rows write them, each group opened.
    static QString children(TraceExplorer& x, int node) { return childTags(x, node).join(' '); }
    // Lists the children of a node as the golden rows spell them. A child with a tag gives its
    // tag; one without is taken for a group and gives its caption in brackets, then the tags of
    // its own rows. Two groups thus read "[Porc croissance] commande_produit#31 [Truie]
    // commande_produit#35 commande_produit#33". A "..." node has no tag either, so it would appear
    // as "[...]".
    static QStringList childTags(TraceExplorer& x, int node) {
        QStringList tags;
        for (int c : x.tree.node(node).children) {
            const Trace::TraceNode& n = x.tree.node(c);
            if (!n.tag.isEmpty()) {
                tags << n.tag;
                continue;
            }
            tags << "[" + n.text + "]";
            // A product group holds no rows until it is opened, so without this step its lines
            // would be absent from the list. Opening it may send SQL, which is why tests that
            // check the trace read it before they call children.
            x.Expand(c);
            // The group is fetched again by its number because Expand has just added to the tree;
            // the reference n is not used past this point.
            for (int g : x.tree.node(c).children) tags << x.tree.node(g).tag;
        }
        return tags;
    }
    // A root node for the record and the link followed from it.
    int follow(TraceExplorer& x, const QString& tag, const QString& link) {
        // The root gets no key, so follow can be called several times on one explorer: each call
        // adds a root of its own and the earlier ones stay beside it.
        const int root = x.tree.add(-1, {}, "root", tag);
        x.currentLink = link;
        // Drops what has been traced so far, including the look-ups and updates of earlier steps.
        // The next call of statements() then returns just what this Trace sent, even if Trace
        // throws.
        statements();
        // Trace works on this one node. Follow, used by the tests that walk through levels, can
        // apply the link to a whole level and keeps the look-ups while it runs.
        x.Trace(root);
        return root;
    }
    // The status messages a test collects through its own statusText handler, one string per
    // message.
    QStringList status;
};

// Every link of the catalogue, once: the statements it runs first (its own,
// before the captions' look-ups) and the rows it adds.
TEST_P(TraceLinksTest, EveryLinkRunsItsQuery) {
    // The two counts, the FindLink check on each key and the count of distinct keys at the end
    // work together. A link added to the catalogue without a golden row fails here, a misspelt key
    // fails in the loop, and a key listed twice leaves fewer than 99 in the set.
    ASSERT_EQ(Trace::Links().size(), 99);
    ASSERT_EQ(int(std::size(Catalogue)), 99);
    QSet<QString> seen;
    for (const Golden& g : Catalogue) {
        SCOPED_TRACE(g.key);
        const QString key = g.key;
        // ASSERT and not EXPECT: with an unknown key there is nothing to trace, and the golden
        // rows after it would only add noise to the failure.
        ASSERT_NE(Trace::FindLink(key), nullptr);
        seen.insert(key);
        const QString kind = key.section(',', 0, 0);
        TraceExplorer x;
        // The key is cut at its comma: "fab,fabprecedente" gives the tag "fab#20" and the link
        // "fabprecedente". A kind missing from NodeOfKind would give identifier 0, because value()
        // returns a default for an absent key, so a new kind needs its node there as well.
        const int root = follow(x, kind + "#" + QString::number(NodeOfKind.value(kind)), key.section(',', 1));
        QStringList expected = g.statements;
        // expected is a copy, since the golden row is const. Replacing its first entry is enough
        // for client,produitsformule, the one row with a SQLite text, which has a single
        // statement.
        if (g.sqlite && GetParam() == qvtest::DbKind::SQLite) expected[0] = g.sqlite;
        // Compares the start of the trace only, because the captions of the added rows send
        // look-ups afterwards. A link that sends too few statements still fails, as mid() then
        // returns a shorter list. This must come before children(), which opens groups and so adds
        // to the trace.
        EXPECT_EQ(statements().mid(0, expected.size()), expected);
        EXPECT_EQ(children(x, root), g.children);
    }
    EXPECT_EQ(seen.size(), 99);
    // No golden row may raise a message box, even those whose link finds nothing, such as
    // mp,bonistout.
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// With the period ticked a "dates" link keeps the rows of the period: batch
// 20 (6 March) is in 1-10 March and not in 7-10 March.
TEST_P(TraceLinksTest, DatesLinksKeepThePeriod) {
    // Each pair is the first day of the period and the children expected for it. The last day is
    // 10 March both times, so moving the first day from 1 to 7 March is what drops batch 20.
    for (const auto& [from, found] : {std::pair{QDate(2024, 3, 1), QString("fab#20")}, std::pair{QDate(2024, 3, 7), QString()}}) {
        TraceExplorer x;
        x.period = true;
        x.debut = from;
        // The last day counts in full: the condition is built with the day after as an excluded
        // bound, so 10 March appears in the statement as < '202403110000'.
        x.fin = QDate(2024, 3, 10);
        const int root = follow(x, "formule#4", "fabdates");
        const QString period = from == QDate(2024, 3, 1) ? "202403010000" : "202403070000";
        // Entry 0 is the statement that gathers the batches of the formula, entry 1 the one that
        // reads them. The period acts on the second alone: the gathered list is IN (20) in both
        // rounds, even when batch 20 is then left out. value() gives an empty string if the entry
        // is absent, so a missing statement fails the comparison and does not abort the run.
        EXPECT_EQ(statements().value(1), "SELECT * FROM fab WHERE idfab IN (20) AND (dateheurefab >= '" + period +
                                             "' AND dateheurefab < '202403110000') ORDER BY dateheurefab DESC LIMIT 50;");
        EXPECT_EQ(children(x, root), found);
    }
}

// The special links where their condition does not hold: the oldest batch
// has no previous one; an order line whose batches total 100 % runs only its
// list; an order line with two raw-material lines adds none.
TEST_P(TraceLinksTest, SpecialLinksThatAddNothing) {
    // One explorer serves all the cases of this test. Each follow adds a separate root and
    // children() looks below that root only, so the cases do not mix.
    TraceExplorer x;
    // Batch 23 dates from 1 March at 10:00 and no batch is earlier, so the search for a smaller
    // date finds no row.
    EXPECT_EQ(children(x, follow(x, "fab#23", "fabprecedente")), "");
    // There is no batch 999, so its date can't be read and the second statement, which needs that
    // date, is not sent. The count of one below covers this call alone, because follow emptied the
    // trace after batch 23.
    EXPECT_EQ(children(x, follow(x, "fab#999", "fabprecedente")), "");
    EXPECT_EQ(statements().size(), 1);

    KorvaneData::Execute("UPDATE fab_mp SET pourcentmp = 37.5 WHERE idfabmp = 22");
    EXPECT_EQ(children(x, follow(x, "commande_produit#31", "fabdiff100pc")), "");
    EXPECT_EQ(statements().size(), 1);

    insertRow("commande_mp", {{"idcommandemp", 36}, {"idproduit", 31}, {"idmp", 5}});
    EXPECT_EQ(children(x, follow(x, "commande_produit#31", "mptout")), "");
    EXPECT_EQ(children(x, follow(x, "commande_produit#33", "mptout")), "");
}

// The kind of a tag is lower-cased, the link is not; a key the catalogue
// lacks (a link of another kind, a group node without tag) says so and adds
// nothing; a tag whose identifier is no number fails before any SQL.
TEST_P(TraceLinksTest, KeysAndTags) {
    // Records each message as text|icon|duration, so that one string comparison checks all three.
    // The handler writes into the fixture's own list, which the checks below read.
    shellServices.statusText = [&](const QString& text, int icon, int ms) { status << QString("%1|%2|%3").arg(text).arg(icon).arg(ms); };
    TraceExplorer x;
    // The tag is written FAB#20 on purpose while the link keeps its exact spelling: the same batch
    // lines come back as for fab#20, and no status message is sent.
    EXPECT_EQ(children(x, follow(x, "FAB#20", "fabmptout")), "fab_mp#21 fab_mp#22");
    EXPECT_TRUE(status.isEmpty());
    // The three failing keys, in order: the right link in the wrong case, a link that exists for
    // other kinds such as commande but not for fab, and a node without a tag. Each adds no child.
    EXPECT_EQ(children(x, follow(x, "fab#20", "FabMPTout")), "");
    EXPECT_EQ(children(x, follow(x, "fab#20", "client")), "");
    EXPECT_EQ(children(x, follow(x, "", "fabmptout")), "");
    // One identical message per failing key: the text, icon 7 and 5000 as the duration. A fourth
    // message, for instance one sent by the FAB#20 call, would break the equality.
    EXPECT_EQ(status, QStringList(3, Trace::LinkUnavailableText + "|7|5000"));
    // follow empties the trace before each link, so what is checked here is the last call, the one
    // with the empty tag.
    EXPECT_TRUE(statements().isEmpty());
    // "2x" is not a number. Trace raises an error, which leaves through follow, so there is no
    // root number to look at afterwards. The message box checked next shows that the user is told
    // as well.
    EXPECT_ANY_THROW(follow(x, "fab#2x", "fabmptout"));
    ASSERT_EQ(ui->boxes.size(), 1);
    // follow cleared the trace just before the failing Trace, so an empty trace here means that
    // the bad identifier was refused before a statement was sent.
    EXPECT_TRUE(statements().isEmpty());
}

// Upstream from the delivery note, each step on the whole level: the
// client's lines on the trip, their batches, the batch lines, the series a
// line drew on, the receipt that fed it.
TEST_P(TraceLinksTest, UpstreamFromADeliveryNote) {
    TraceExplorer x;
    const int root = x.tree.add(-1, "$ROOT", "BL", "bl#41");
    // Gives the tags of the nodes at depth n, in the order of the collection. The root is at level
    // 1, so the rows its first link adds are at level 2. Nodes without a tag appear as empty
    // strings.
    const auto level = [&](int n) {
        QStringList tags;
        for (int id : x.tree.collection())
            if (x.tree.level(id) == n) tags << x.tree.node(id).tag;
        return tags;
    };
    x.currentLink = "produitstout";
    // With false the link is applied to this node alone. The steps below pass true, which applies
    // the link to the whole level the given node belongs to.
    x.Follow(root, false);
    EXPECT_EQ(level(2), QStringList({"commande_produit#33", "commande_produit#31"}));
    for (const auto& [link, depth, want] : {std::tuple{"fabtout", 2, QStringList{"fab#20", "fab#23"}},
                                            std::tuple{"fabmptout", 3, QStringList{"fab_mp#21", "fab_mp#22", "fab_mp#24"}},
                                            std::tuple{"stockstout", 4, QStringList{"stock_serie#11"}},
                                            std::tuple{"entreemp", 5, QStringList{"stock_entree#12"}}}) {
        SCOPED_TRACE(link);
        // Takes the first node at that depth to stand for its level. The tree has grown in the
        // round before, so the node has to be searched again each time.
        int first = -1;
        for (int id : x.tree.collection())
            if (x.tree.level(id) == depth && first == -1) first = id;
        // Stops the test when the step before added nothing: -1 is not a node that Follow could
        // work from.
        ASSERT_NE(first, -1);
        x.currentLink = link;
        x.Follow(first, true);
        QStringList got = level(depth + 1);
        got.sort();
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// Downstream from the receipt: its series, the batches that drew on them,
// their order lines, the clients; applying a level again replaces what it
// added before.
TEST_P(TraceLinksTest, DownstreamFromAReceipt) {
    TraceExplorer x;
    const int root = x.tree.add(-1, "$ROOT", "Entrée", "stock_entree#12");
    // Tags of the nodes at depth n, the root being at level 1. The list is not sorted here, so the
    // first check also fixes the order of the series: 11, still open or ending later, before 13 as
    // the query returns them.
    const auto level = [&](int n) {
        QStringList tags;
        for (int id : x.tree.collection())
            if (x.tree.level(id) == n) tags << x.tree.node(id).tag;
        return tags;
    };
    x.currentLink = "stockstout";
    x.Follow(root, false);
    EXPECT_EQ(level(2), QStringList({"stock_serie#11", "stock_serie#13"}));
    for (const auto& [link, depth, want] : {std::tuple{"fabtout", 2, QStringList{"fab#20"}},
                                            std::tuple{"produitstout", 3, QStringList{"commande_produit#31"}},
                                            std::tuple{"client", 4, QStringList{"client#7"}}}) {
        SCOPED_TRACE(link);
        // There is no stop at the first match, so this ends on the last node of the level that has
        // a tag. At level 2 that is series 13, which no batch drew on: fab#20 can appear only
        // because Follow with true also takes in series 11.
        int from = -1;
        for (int id : x.tree.collection())
            if (x.tree.level(id) == depth && !x.tree.node(id).tag.isEmpty()) from = id;
        ASSERT_NE(from, -1);
        x.currentLink = link;
        x.Follow(from, true);
        // The second call is the point of the step. If it added to the children of the first call
        // and did not replace them, the level below would hold each tag twice and the comparison
        // would fail. The node in from stays valid, because what is replaced lies below its level.
        x.Follow(from, true);
        EXPECT_EQ(level(depth + 1), want);
    }
}

// The client's lines by product, names that differ only by case, accents or
// trailing blanks and lines on the same day among them: the groups and their
// lines as the engine's own ORDER BY makes them.
TEST_P(TraceLinksTest, ProductGroupsInTheEnginesOrder) {
    // The 23 names mix what an engine's collation may treat as equal: case, accents, a ligature
    // and trailing blanks. Repeated dates make the identifier decide the order, and empty names
    // and empty dates test where such values are placed.
    const struct {
        const char* name;
        const char* date;
    } lines[] = {{"Blé", "202401011000"}, {"ble", "202401011000"},   {"BLE  ", "202312010000"}, {"Ble", ""},
                 {"blé ", "202402010000"}, {"Éleveur", "202401011000"}, {"eleveur", "202401011000"}, {"Avoine", "202405010000"},
                 {"avoine", "202401010000"}, {"Zèbre", ""},           {"", "202401010000"},      {"", ""},
                 {"Œuf", "202401010000"}, {"porc Croissance", "202403011200"}, {"Porc croissance", "202403011200"},
                 {"truie", "202403011200"}, {"TRUIE ", "202403011200"}, {"Ça", "202401010000"}, {"ca", "202401010000"},
                 {"Blé", "202401011000"}, {"a", "202401010000"}, {"A ", "202401010000"}, {"à", "202312310000"}};
    // Every name is inserted twice, once under order 30 and once under order 34. Both orders
    // belong to client 7, so each group has to gather lines across orders. The rows are inserted
    // without an idproduit; the expected list takes the identifiers from the query below.
    for (int n = 0; n < 2; ++n)
        for (const auto& l : lines)
            KorvaneData::Execute("INSERT INTO commande_produit (idcommande, nomproduit, datelivraison) VALUES (?, ?, ?)",
                                 {n ? 34 : 30, QString::fromUtf8(l.name), QString::fromLatin1(l.date)});
    QStringList expected;
    QString last;
    bool grouped = false;
    // The engine itself sets the reference: its ORDER BY gives the rows, and the callback turns
    // them into the notation of childTags. This way no order is written into the test that would
    // hold for one collation only.
    KorvaneData::ForEachRow("SELECT commande_produit.idproduit, commande_produit.nomproduit FROM commande_produit INNER JOIN commande "
                            "ON commande_produit.idcommande = commande.idcommande WHERE commande.idclient = 7 "
                            "ORDER BY nomproduit, datelivraison, commande_produit.idproduit",
                            {}, [&](const QSqlQuery& q) {
                                const QString name = q.value(1).toString();
                                // Names are compared exactly, so "Blé" followed by "ble" opens a
                                // second group even where the collation sorts the two as equal,
                                // and a name that comes back later heads another group. The
                                // grouped flag is needed for the first row: its name may be empty,
                                // which equals the initial last, and its group would then get no
                                // heading.
                                if (!grouped || name != last) expected << "[" + name + "]";
                                grouped = true;
                                last = name;
                                expected << "commande_produit#" + q.value(0).toString();
                            });
    // Guards against a comparison of two empty lists. The 23 names inserted twice give 46 lines,
    // and the headings come on top, so a complete list has more than 46 entries.
    ASSERT_GT(expected.size(), 2 * int(std::size(lines)));
    TraceExplorer x;
    const int root = follow(x, "client#7", "produitsformule");
    // A group shows its lines in the engine's order when opened: compare them as sets.
    QStringList shown = childTags(x, root);
    // Sorts the lines inside each group and leaves the headings in place, so the order of the
    // groups is still compared. For "[a]", y, x, "[b]", z the loop sorts the empty run before
    // "[a]", then positions 1 to 2, then position 4 when i reaches the size. The <= lets that last
    // run be sorted, and testing for the end first keeps at(i) within range.
    for (QStringList* l : {&expected, &shown})
        for (qsizetype i = 0, start = 0; i <= l->size(); ++i)
            if (i == l->size() || l->at(i).startsWith('[')) {
                std::sort(l->begin() + start, l->begin() + i);
                start = i + 1;
            }
    // The lists are joined into one string each, so that a failure prints both sequences as
    // readable text.
    EXPECT_EQ(shown.join('|').toStdString(), expected.join('|').toStdString());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// One expansion asks a client, a raw material or a truck once, however many
// nodes show it; the next expansion asks again (a renamed client shows).
TEST_P(TraceLinksTest, LookUpsKeptForOneExpansion) {
    TraceExplorer x;
    const int root = follow(x, "client#7", "commandestout");
    // Counts the reads of a client's name by the join that the caption look-up uses. The link's
    // own statement, which reads commande, does not contain this text and so is not counted.
    const auto clientReads = [](const QStringList& st) {
        return st.filter("FROM client INNER JOIN commercial").size();
    };
    EXPECT_EQ(children(x, root), "commande#30 commande#34");
    // Both orders belong to client 7 and show the client in their captions, yet the client is read
    // once. The trace was emptied by follow, so nothing earlier is counted.
    EXPECT_EQ(clientReads(statements()), 1);
    KorvaneData::Execute("UPDATE client SET nomclient = 'EARL DU PRÉ' WHERE idclient = 7");
    // The same link on the same node once more. Exactly one read must follow: none would mean that
    // the name had been kept from the first expansion, two that it was not shared between the
    // orders.
    x.Follow(root, false);
    EXPECT_EQ(clientReads(statements()), 1);
    EXPECT_EQ(children(x, root), "commande#30 commande#34");
    // The last order is checked because it is the one whose caption relies on the name kept from
    // the first order of this expansion, which must be the new name.
    EXPECT_TRUE(x.tree.node(x.tree.node(root).children.last()).text.startsWith("Commande EARL DU PRÉ"));
    // The kept look-ups are attached to the explorer for the time of one expansion. A pointer left
    // behind would let the next expansion show old names.
    EXPECT_EQ(x.lookups, nullptr);

    // The client's lines by product: a group's supplements read at once when
    // it is opened, the captions as each line's own look-up makes them.
    x.currentLink = "produitsformule";
    x.Follow(root, false);
    // Groups come in the order of their names, so the first one is "Porc croissance", whose only
    // line is 31, the order line with a supplement.
    const int group = x.tree.node(root).children.first();
    // The link adds the headings alone. The rows of a group are read when it is opened, which
    // Expand does next.
    EXPECT_TRUE(x.tree.node(group).children.isEmpty());
    x.Expand(group);
    // The trace now holds everything since the second count of client reads, both the link and the
    // opening of the group. A single statement in it may mention commande_mp.
    EXPECT_EQ(statements().filter("commande_mp").size(), 1);
    KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT * FROM commande_produit WHERE idproduit = 31");
    EXPECT_EQ(x.tree.node(x.tree.node(group).children.first()).text, Trace::NodeCaption("commande_produit", rs));
    // Without this check the equality above could hold for two captions that both lack the
    // supplement.
    EXPECT_TRUE(Trace::NodeCaption("commande_produit", rs).contains("+ Lysine [24 kg]"));
    KorvaneData::CloseRs(rs);
}

// A client's lines by product: a group per name as the engine orders them,
// a name of several bytes per letter compared whole (a name that only
// begins as another is a group of its own).
TEST_P(TraceLinksTest, LinesGroupedByTheirNames) {
    const struct {
        int id;
        const char* name;
        const char* delivered;
    } lines[] = {{37, "Bœuf", "202401010000"}, {38, "Bœuf", "202401020000"}, {39, "Bœufs", "202401030000"}};
    for (const auto& l : lines)
        insertRow("commande_produit", {{"idproduit", l.id}, {"idcommande", 30}, {"nomproduit", QString::fromUtf8(l.name)},
                                       {"quantitecommandee", 100}, {"datelivraison", l.delivered}});
    TraceExplorer x;
    const int root = follow(x, "client#7", "produitsformule");
    EXPECT_EQ(children(x, root), QString::fromUtf8("[Bœuf] commande_produit#37 commande_produit#38 [Bœufs] commande_produit#39 "
                                                   "[Porc croissance] commande_produit#31 [Truie] commande_produit#35 commande_produit#33"));
}

// The tests above are parameterised by engine, and GoogleTest runs such tests only once their
// suite is instantiated with values.
QV_DB_TEST_SUITE(TraceLinksTest);

}  // namespace
