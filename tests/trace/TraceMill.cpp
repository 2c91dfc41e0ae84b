/*
 * Fills the test database with one linked set of rows that the trace tests can walk in either
 * direction, from the client to the raw material and back. Rows are tied by plain id columns, and
 * no id is used twice, even across tables, so a number found in a result points to one row. Among
 * the complete links stand deliberate gaps: blank dates and names, and references to ids that no
 * row holds. Moments are text, year first, so comparing them as text follows time order.
 */
#include "TraceMill.h"

namespace qvtest {

void TraceDbTest::SetUp() {
    DbTest::SetUp();
    // A skip or fatal failure inside the base SetUp only ends that function, so without this
    // return the inserts below would still run.
    if (IsSkipped() || HasFatalFailure()) return;
    withoutSeedRows();
    insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Durand"}});
    // The number is text, which keeps its leading zeros: the printout test expects "[000123]"
    // beside the name and commune.
    insertRow("client", {{"idclient", 7}, {"noclient", "000123"}, {"nomclient", "GAEC DU PRÉ"}, {"commune", "Loudéac"},
                         {"idcommercial", 3}});
    // Points to series 11, inserted further down, so the order of the inserts does not follow the
    // references.
    insertRow("mp", {{"idmp", 5}, {"nommp", "Blé"}, {"idstockserie", 11}});
    insertRow("mp", {{"idmp", 6}, {"nommp", "Lysine"}});
    insertRow("camion", {{"idcamion", 2}, {"nomcamion", "Renault 26T"}});
    insertRow("formule", {{"idformule", 4}, {"nomformule", "Porc croissance"}});
    insertRow("formule_compo", {{"idformulecompo", 9}, {"idformule", 4}, {"dateheureformule", "202403011030"}});
    // No formule row has id 99: this composition has no parent to be found.
    insertRow("formule_compo", {{"idformulecompo", 10}, {"idformule", 99}, {"dateheureformule", "202403011030"}});
    // Series 11 and 13 start together for the same material but end apart. The batch of 06/03
    // 10:00 falls inside 11, which ends on 07/03, and after 13, which ended on 05/03 at 23:00.
    insertRow("stock_serie", {{"idstockserie", 11}, {"idmp", 5}, {"dateheuredebut", "202403050800"}, {"dateheurefin", "202403071700"}});
    insertRow("stock_serie", {{"idstockserie", 13}, {"idmp", 5}, {"dateheuredebut", "202403050800"}, {"dateheurefin", "202403052300"}});
    // A blank end leaves the series open; the printout test relies on it to see the end line left
    // out.
    insertRow("stock_serie", {{"idstockserie", 14}, {"idmp", 6}, {"dateheuredebut", "202403050800"}, {"dateheurefin", ""}});
    insertRow("stock_entree", {{"idstockentree", 12}, {"idmp", 5}, {"quantitemp", 12500}, {"nocellule", "C3"},
                               {"dateheureentree", "202403050815"}});
    insertRow("stock_entree", {{"idstockentree", 15}, {"idmp", 6}, {"quantitemp", 800}, {"nocellule", ""},
                               {"dateheureentree", "202403050815"}});
    // The printout test expects this row's name, quantity and date word for word.
    insertRow("fab", {{"idfab", 20}, {"nomfab", "Porc croissance"}, {"quantitefab", 4000}, {"dateheurefab", "202403061000"}});
    insertRow("fab_mp", {{"idfabmp", 21}, {"idfab", 20}, {"idmp", 5}, {"pourcentmp", 62.5}, {"quantitefabmp", 2500},
                         {"dateheure", "202403061005"}});
    // The percentage is 0 although 12 of 4000 is 0.3 %, whereas the line above agrees with its
    // quantity: 2500 / 4000 = 62.5 %.
    insertRow("fab_mp", {{"idfabmp", 22}, {"idfab", 20}, {"idmp", 6}, {"pourcentmp", 0}, {"quantitefabmp", 12},
                         {"dateheure", "202403061007"}});
    insertRow("commande", {{"idcommande", 30}, {"idclient", 7}, {"datecommande", "202403011200"},
                           {"datesouhaitee", "202403080000"}});
    insertRow("commande", {{"idcommande", 34}, {"idclient", 7}, {"datecommande", "202403011200"}, {"datesouhaitee", ""}});
    // Product 31 has no delivery date while 33, in the same order, has one, so a single order
    // shows both states.
    insertRow("commande_produit", {{"idproduit", 31}, {"idcommande", 30}, {"nomproduit", "Porc croissance"},
                                   {"quantitecommandee", 8000}, {"datelivraison", ""}});
    insertRow("commande_produit", {{"idproduit", 33}, {"idcommande", 30}, {"nomproduit", "Truie"},
                                   {"quantitecommandee", 2250}, {"datelivraison", "202403091400"}});
    insertRow("commande_produit", {{"idproduit", 35}, {"idcommande", 34}, {"nomproduit", "Truie"},
                                   {"quantitecommandee", 1000}, {"datelivraison", ""}});
    insertRow("commande_mp", {{"idcommandemp", 32}, {"idproduit", 31}, {"idmp", 6}, {"pourcentmp", 0}, {"quantitecommandemp", 24}});
    insertRow("planning", {{"idplanning", 40}, {"idcamion", 2}, {"nomchauffeur", "Marc"}, {"dateheureplanning", "202403081330"}});
    // Same truck as trip 40, but with no driver name and no bl row pointing to it.
    insertRow("planning", {{"idplanning", 42}, {"idcamion", 2}, {"nomchauffeur", ""}, {"dateheureplanning", "202403090700"}});
    insertRow("bl", {{"idbl", 41}, {"idclient", 7}, {"idplanning", 40}, {"dateheurebl", "202403081500"}});
    insertRow("contrat_client", {{"idcontrat", 50}, {"idclient", 7}, {"idformule", 4}, {"quantitecontrat", 30000},
                                 {"datedebut", "20240101"}, {"datefin", "20241231"}});
    // Takes the whole 8000 of product 31 from the contract's 30000, which leaves 22000.
    insertRow("contrat_op", {{"idopcontrat", 51}, {"idcontrat", 50}, {"idproduit", 31}, {"quantiteop", 8000},
                             {"dateheureop", "202403081500"}});
    insertRow("echange_client", {{"idechange", 52}, {"idclient", 7}, {"idmp", 5}, {"dateechange", "20240215"},
                                 {"quantiteechange", 10000}});
    insertRow("echange_op", {{"idopechange", 53}, {"idechange", 52}, {"idproduit", 33}, {"quantiteop", 2250},
                             {"dateheureop", "202403091500"}});
    insertRow("boni_client", {{"idboni", 54}, {"idclient", 7}, {"idmp", 6}, {"quantiteboni", 500}, {"dateboni", "20240220"}});
    // Exceeds its account, 1500 against 500, and names product 999, which does not exist.
    insertRow("boni_op", {{"idopboni", 55}, {"idboni", 54}, {"idproduit", 999}, {"quantiteop", 1500}, {"dateheureop", "202403101500"}});
    // From here on the rows stand alone: nothing above refers to them and they refer to nothing.
    insertRow("cdc", {{"idcdc", 60}, {"titrecdc", "Label rouge"}});
    insertRow("complement", {{"idcomplement", 61}, {"titrecomplement", "Vitamines"}});
    insertRow("modeemploi", {{"idmodeemploi", 62}, {"titremodeemploi", "Distribuer à volonté"}});
    insertRow("fabricant", {{"idfabricant", 63}, {"nomfabricant", "Moulin Ouest"}, {"nofabricant", "F12"}});
    insertRow("echange_mp", {{"idechangemp", 64}, {"nomechangemp", "Blé tendre"}});
    insertRow("compo", {{"idcompo", 65}, {"nomcompo", "Protéines"}});
    insertRow("val", {{"idval", 66}, {"diminutifval", "PB"}, {"nomval", "Protéines brutes"}});
    insertRow("depot", {{"iddepot", 67}, {"nomdepot", "Dépôt nord"}});
}

}  // namespace qvtest
