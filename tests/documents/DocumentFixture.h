/*
 * Gives database-backed document tests a common starting state, so each suite can open a dialog or
 * print against the same known rows. The fixture first lets its base prepare the database, then
 * inserts the rows, and a derived fixture adds its own setup after that. The rows refer to each
 * other by fixed identifiers, which the tests repeat in their SQL and expected texts, so changing
 * a number or name here breaks assertions elsewhere. A small text helper turns extracted lines
 * into one searchable string.
 */
#pragma once
// A small mill for the documents: client 10 ("GAEC du Lac") with two order
// lines on trip 5 (line 12: 1001 kg of formulas 20 and 21 at 50/50, weighed
// twice, with a contract, an exchange and a bonus drawn; line 15: 3000 kg), a
// line 13 of another client on the same trip, and delivery note 7. Documents
// are read back from their PDF as a viewer shows them.
#include "../print/PrintingDbTest.h"
#include "print/ClsKorvanePrint.h"
#include "print/PrintRenderer.h"

#include <QDir>
#include <QRegularExpression>

namespace qvtest {

class DocumentTest : public PrintingDbTest {
protected:
    // A skip raised in the base SetUp only returns from that function, so the check here is what
    // stops the inserts from running without a usable database. Derived fixtures repeat the same
    // check after calling this one.
    void SetUp() override {
        PrintingDbTest::SetUp();
        if (IsSkipped()) return;
        seedMill();
    }

    void seedMill() {
        insertRow("mp", {{"idmp", 2}, {"nommp", "BLÉ"}});
        insertRow("mp", {{"idmp", 3}, {"nommp", "MINÉRAL"}});
        insertRow("mp", {{"idmp", 4}, {"nommp", "MAÏS"}});
        // The fabricable flag decides whether a line is offered for labels: a test sets it to 0 on
        // both formulas and expects an empty list.
        insertRow("formule", {{"idformule", 20}, {"nomformule", "VL 18"}, {"fabricable", "1"}});
        insertRow("formule", {{"idformule", 21}, {"nomformule", "VL Croissance"}, {"fabricable", "1"}});
        insertRow("formule_compo", {{"idformulecompo", 200}, {"idformule", 20}, {"dateheureformule", "202601010000"}});
        insertRow("formule_compo", {{"idformulecompo", 210}, {"idformule", 21}, {"dateheureformule", "202601010000"}});
        // The delivery-note dialog shows name, town and number together, here "GAEC du Lac, Rennes
        // [000010]".
        insertRow("client", {{"idclient", 10}, {"noclient", "000010"}, {"nomclient", "GAEC du Lac"}, {"adresse", "Le Bourg"},
                             {"codepostal", "35000"}, {"commune", "Rennes"}, {"idcommercial", 1}, {"itineraire", "Par la D12"},
                             {"commentaire", "Chien méchant"}, {"consignesfact", "Facturer au GAEC"}});
        insertRow("client", {{"idclient", 11}, {"noclient", "000011"}, {"nomclient", "EARL Voisine"}, {"idcommercial", 1}});
        insertRow("commande", {{"idcommande", 100}, {"idclient", 10}, {"datesouhaitee", "20261215"},
                               {"commentairecommande", "Livrer avant 8h"}});
        insertRow("commande", {{"idcommande", 101}, {"idclient", 11}, {"datesouhaitee", "20261215"}, {"commentairecommande", ""}});
        // Ordered and weighed quantities differ on purpose of checking: the label for this line
        // must carry 12500 kg, not 1001.
        insertRow("commande_produit", {{"idproduit", 12}, {"idcommande", 100}, {"nomproduit", "VL 18 mélange"},
                                       {"quantitecommandee", 1001}, {"quantitesac", 0}, {"quantitepesee", 12500},
                                       {"silolivraison", "Silo 2"}, {"iddepot", 11}});
        insertRow("commande_produit", {{"idproduit", 13}, {"idcommande", 101}, {"nomproduit", "Voisin"}, {"quantitecommandee", 500},
                                       {"quantitesac", 0}, {"quantitepesee", 500}, {"silolivraison", ""}, {"iddepot", 11}});
        insertRow("commande_produit", {{"idproduit", 15}, {"idcommande", 100}, {"nomproduit", "VL Croissance"},
                                       {"quantitecommandee", 3000}, {"quantitesac", 0}, {"quantitepesee", 3000},
                                       {"silolivraison", ""}, {"iddepot", 11}});
        // Order lines point to a dated composition (200 or 210), not to the formula itself. Half
        // of 1001 kg is 500.5 kg, so the shares are not whole numbers.
        insertRow("commande_formule", {{"idcommandeformule", 1}, {"idproduit", 12}, {"idformulecompo", 200}, {"pourcentformule", 50}});
        insertRow("commande_formule", {{"idcommandeformule", 2}, {"idproduit", 12}, {"idformulecompo", 210}, {"pourcentformule", 50}});
        insertRow("commande_formule", {{"idcommandeformule", 3}, {"idproduit", 15}, {"idformulecompo", 210}, {"pourcentformule", 100}});
        insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 12}, {"idmp", 3}, {"pourcentmp", 0}, {"quantitecommandemp", 25}});
        insertRow("camion", {{"idcamion", 1}, {"nomcamion", "Renault 19 t"}});
        insertRow("planning", {{"idplanning", 5}, {"idcamion", 1}, {"nomchauffeur", "Paul"}, {"iddepot", 11}});
        for (int id : {12, 13, 15}) insertRow("commande_planning", {{"idcommandeplanning", id}, {"idplanning", 5}, {"idproduit", id}});
        // Both fichier columns hold a model's name, not a file name. The date is text as year,
        // month, day, hour, minute: 14 December 2026, 10:30.
        insertRow("bl", {{"idbl", 7}, {"idclient", 10}, {"idplanning", 5}, {"fichierbl", "Standard"}, {"fichiereti", "Standard"},
                         {"dateheurebl", "202612141030"}});
        // The two net weights add up to the line's weighed quantity: 14300 - 8000 = 6300 and 14150
        // - 7950 = 6200, together 12500.
        insertRow("commande_pesee", {{"idcommandepesee", 1}, {"idproduit", 12}, {"poidstare", 8000}, {"poidsbrut", 14300}});
        insertRow("commande_pesee", {{"idcommandepesee", 2}, {"idproduit", 12}, {"poidstare", 7950}, {"poidsbrut", 14150}});
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Défaut"}, {"textecdc", "Aliment conforme"}, {"defautcdc", "1"}, {"blligne", "0"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "OGM"}, {"textecdc", "Sans OGM"}, {"defautcdc", "0"}, {"blligne", "0"}});
        insertRow("formule_cdc", {{"idformulecdc", 1}, {"idformule", 20}, {"idcdc", 2}});
        insertRow("formule_cdc", {{"idformulecdc", 2}, {"idformule", 21}, {"idcdc", 2}});
        insertRow("contrat_client", {{"idcontrat", 40}, {"idclient", 10}, {"idformule", 20}, {"quantitecontrat", 10000},
                                     {"quantiterestante", 0}, {"prixcontrat", "245"}, {"tonnage", 12500},
                                     {"datedebut", "20260101"}, {"datefin", "20261231"}, {"commentairecontrat", ""}});
        insertRow("contrat_op", {{"idopcontrat", 1}, {"idcontrat", 40}, {"idproduit", 12}, {"quantiteop", 1001}});
        insertRow("echange_mp", {{"idechangemp", 60}, {"nomechangemp", "Blé échange"}});
        insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 60}, {"idmp", 2}});
        insertRow("echange_client", {{"idechange", 50}, {"idclient", 10}, {"idmp", 2}, {"quantiteechange", 5000},
                                     {"quantiterestante", 2000}, {"dateechange", "20260301"}});
        insertRow("echange_op", {{"idopechange", 1}, {"idechange", 50}, {"idproduit", 12}, {"quantiteop", 500}});
        // Fully drawn: the single operation below takes all 100, leaving 0.
        insertRow("boni_client", {{"idboni", 70}, {"idclient", 10}, {"idmp", 4}, {"quantiteboni", 100}, {"quantiterestante", 0},
                                  {"dateboni", "20260401"}});
        insertRow("boni_op", {{"idopboni", 1}, {"idboni", 70}, {"idproduit", 12}, {"quantiteop", 100}});
    }

};

// Inline because several test sources include this header. The line breaks stay in the result, so
// a search for a phrase split over two lines finds nothing.
inline QString joined(const QStringList& lines) { return lines.join('\n'); }

}  // namespace qvtest
