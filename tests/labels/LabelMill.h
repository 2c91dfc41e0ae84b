/*
 * Seeds the database and the Printer folder with subjects that each lead the label proposals down
 * a different path: one raw material or several, formulas that agree or not, a depot with or
 * without a manufacturer. The rows and the template files belong together, since a model row names
 * the files from which the number of labels is read.
 */
#pragma once
// A small mill for the label dialog: formulas "Truie" (two versions, the
// latest of one raw material) and "Porcelet" (two raw materials), raw
// materials PRÉMIX (manufacturer 3) and ORGE (none), batch 60 of "Truie" in a
// depot of manufacturer 2, batch 61 of both formulas in a depot without one,
// order line 70, and a second model "Sacs". The label templates give the
// number of labels per packaging.
#include "DbFixture.h"
#include "data/SqlRunner.h"

namespace qvtest {

// A derived fixture that overrides SetUp calls this one first and then checks IsSkipped itself, as
// the dialog's fixture does.
class LabelMillTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        // The ids added here start at 2 because 1 is what the proposals fall back on when a
        // subject gives no single answer. A test can thus tell a value that was found from the
        // fallback.
        insertRow("complement", {{"idcomplement", 2}, {"titrecomplement", "Complet"}, {"textecomplement", ""}});
        insertRow("complement", {{"idcomplement", 3}, {"titrecomplement", "Complémentaire"}, {"textecomplement", ""}});
        insertRow("modeemploi", {{"idmodeemploi", 2}, {"titremodeemploi", "À volonté"}, {"textemodeemploi", ""}});
        insertRow("fabricant", {{"idfabricant", 2}, {"nofabricant", "FR 35 002"}, {"nomfabricant", "Moulin de l'Est"}});
        insertRow("fabricant", {{"idfabricant", 3}, {"nofabricant", "FR 56 003"}, {"nomfabricant", "Prémix SA"}});
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Dépôt Est"}, {"idfabricant", 2}});
        // No idfabricant is given, so batch 61, made in this depot, is proposed manufacturer 1.
        insertRow("depot", {{"iddepot", 13}, {"nomdepot", "Dépôt sans fabricant"}});
        insertRow("mp", {{"idmp", 50}, {"nommp", "PRÉMIX"}, {"idfabricant", 3}, {"idcomplement", 2}, {"idmodeemploi", 2}, {"afficher", "1"}});
        // Manufacturer 0 stands for none: the proposal for ORGE carries manufacturer 1, while
        // PRÉMIX gives its own, 3.
        insertRow("mp", {{"idmp", 51}, {"nommp", "ORGE"}, {"idfabricant", 0}, {"idcomplement", 3}, {"idmodeemploi", 2}, {"afficher", "1"}});
        insertRow("formule", {{"idformule", 40}, {"nomformule", "Truie"}, {"idcomplement", 2}, {"idmodeemploi", 2}, {"fabricable", "1"}});
        insertRow("formule", {{"idformule", 41}, {"nomformule", "Porcelet"}, {"idcomplement", 3}, {"idmodeemploi", 2}, {"fabricable", "1"}});
        // Version 401 is a year later than 400 and holds PRÉMIX alone, so "Truie" is proposed
        // manufacturer 3. Reading version 400, with its two raw materials, would not lead to that
        // single manufacturer.
        insertRow("formule_compo", {{"idformulecompo", 400}, {"idformule", 40}, {"dateheureformule", "202501010000"}});
        insertRow("formule_compo", {{"idformulecompo", 401}, {"idformule", 40}, {"dateheureformule", "202601010000"}});
        insertRow("formule_compo", {{"idformulecompo", 410}, {"idformule", 41}, {"dateheureformule", "202601010000"}});
        insertRow("formule_mp", {{"idformulemp", 1}, {"idformulecompo", 400}, {"idmp", 51}, {"pourcentmp", 60}});
        insertRow("formule_mp", {{"idformulemp", 2}, {"idformulecompo", 400}, {"idmp", 50}, {"pourcentmp", 40}});
        insertRow("formule_mp", {{"idformulemp", 3}, {"idformulecompo", 401}, {"idmp", 50}, {"pourcentmp", 100}});
        insertRow("formule_mp", {{"idformulemp", 4}, {"idformulecompo", 410}, {"idmp", 50}, {"pourcentmp", 50}});
        insertRow("formule_mp", {{"idformulemp", 5}, {"idformulecompo", 410}, {"idmp", 51}, {"pourcentmp", 50}});
        insertRow("fab", {{"idfab", 60}, {"nomfab", "Truie"}, {"dateheurefab", "202612010800"}, {"iddepot", 12}});
        insertRow("fab", {{"idfab", 61}, {"nomfab", "Truie et Porcelet"}, {"dateheurefab", "202612020800"}, {"iddepot", 13}});
        insertRow("fab_formule", {{"idfabformule", 1}, {"idfab", 60}, {"idformulecompo", 400}, {"pourcentformule", 100}});
        // Half of each formula: their complements are 2 and 3, so the proposal falls back to 1,
        // while both have directions 2, which is kept.
        insertRow("fab_formule", {{"idfabformule", 2}, {"idfab", 61}, {"idformulecompo", 400}, {"pourcentformule", 50}});
        insertRow("fab_formule", {{"idfabformule", 3}, {"idfab", 61}, {"idformulecompo", 410}, {"pourcentformule", 50}});
        insertRow("fab_mp", {{"idfabmp", 1}, {"idfab", 60}, {"idmp", 51}, {"pourcentmp", 0}, {"quantitefabmp", 20}});
        insertRow("commande", {{"idcommande", 100}, {"idclient", 10}, {"datesouhaitee", "20261215"}});
        // Depot 12 belongs to manufacturer 2, yet the tests expect manufacturer 1 for this line;
        // batch 60, in the same depot, does get 2.
        insertRow("commande_produit", {{"idproduit", 70}, {"idcommande", 100}, {"nomproduit", "Truie sac"},
                                       {"quantitecommandee", 2000}, {"quantitesac", 25}, {"quantitepesee", 0},
                                       {"silolivraison", ""}, {"iddepot", 12}});
        insertRow("commande_formule", {{"idcommandeformule", 1}, {"idproduit", 70}, {"idformulecompo", 401}, {"pourcentformule", 100}});
        insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 70}, {"idmp", 50}, {"pourcentmp", 0}, {"quantitecommandemp", 10}});
        // All three file names are needed, as the dialog does not offer a model that lacks one,
        // and they must match the files written below. The page counts 4, 5 and 6 differ from
        // those of Standard, so a mixed-up model or packaging shows. An empty count writes no
        // NbPages line, which is read as one label.
        insertRow("modele_eti", {{"idmodeleeti", 2}, {"nommodele", "Sacs"}, {"fichieretivrac", "sacsvrac.dat"},
                                 {"fichieretibig", "sacsbig.dat"}, {"fichieretisac", "sacssac.dat"}});
        // The label templates: only what the dialog reads of them.
        for (const auto& [file, pages] : {std::pair{"etiquettevrac.dat", "2"}, {"etiquettebig.dat", "3"}, {"etiquettesac.dat", ""},
                                          {"sacsvrac.dat", "4"}, {"sacsbig.dat", "5"}, {"sacssac.dat", "6"}})
            TempEnv::writeFile(env.home() + "Printer/" + file,
                               QByteArray("[General]\r\n") + (*pages ? QByteArray("NbPages=") + pages + "\r\n" : QByteArray()));
    }
};

}  // namespace qvtest
