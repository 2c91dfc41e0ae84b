// The label lines of a delivery note: which order lines of the client on the
// trip get a label, and what each label says by default.
#include "DocumentFixture.h"

#include "data/SqlRunner.h"
#include "documents/DeliveryNotePrinting.h"

#include <algorithm>

namespace {

using Documents::LigneEtiquette;

class LabelLinesTest : public qvtest::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        if (IsSkipped()) return;
        insertRow("depot", {{"iddepot", 12}, {"nomdepot", "Dépôt Est"}, {"idfabricant", 2}});
        insertRow("depot", {{"iddepot", 13}, {"nomdepot", "Dépôt sans fabricant"}});
        insertRow("formule", {{"idformule", 22}, {"nomformule", "Négoce"}, {"fabricable", "0"}});
        insertRow("formule", {{"idformule", 23}, {"nomformule", "Porc"}, {"fabricable", "1"}, {"idcomplement", 3}, {"idmodeemploi", 4}});
        insertRow("formule_compo", {{"idformulecompo", 220}, {"idformule", 22}, {"dateheureformule", "202601010000"}});
        insertRow("formule_compo", {{"idformulecompo", 230}, {"idformule", 23}, {"dateheureformule", "202601010000"}});
        insertRow("mp", {{"idmp", 5}, {"nommp", "SOJA"}, {"idfabricant", 0}, {"idcomplement", 6}, {"idmodeemploi", 7}});
        insertRow("mp", {{"idmp", 8}, {"nommp", "PRÉMIX"}, {"idfabricant", 9}, {"idcomplement", 6}, {"idmodeemploi", 7}});
        // 16: 1 kg; 17: not made at the mill; 18: no formula, bagged, depot
        // without manufacturer; 19-21: one formula with one raw material
        // (manufacturer 0, then 9) or two.
        line(16, 1, 0, 11);
        line(17, 500, 0, 11);
        line(18, 800, 25, 13);
        line(19, 900, 0, 12);
        line(20, 950, 0, 12);
        line(21, 990, 0, 12);
        formula(17, 220);
        for (int id : {19, 20, 21}) formula(id, 230);
        rawMaterial(19, 5);
        rawMaterial(20, 8);
        rawMaterial(21, 5);
        rawMaterial(21, 8);
        // Line 12's batches: the earliest, on the 31st, gives the 28th of February.
        insertRow("fab", {{"idfab", 30}, {"nomfab", "VL 18"}, {"dateheurefab", "202609100800"}});
        insertRow("fab", {{"idfab", 31}, {"nomfab", "VL 18"}, {"dateheurefab", "202608310700"}});
        insertRow("commande_fab", {{"idcommandefab", 1}, {"idproduit", 12}, {"idfab", 30}, {"quantite", 500}});
        insertRow("commande_fab", {{"idcommandefab", 2}, {"idproduit", 12}, {"idfab", 31}, {"quantite", 501}});
    }
    void line(int id, int kg, int bag, int depot) {
        insertRow("commande_produit", {{"idproduit", id}, {"idcommande", 100}, {"nomproduit", QString("Ligne %1").arg(id)},
                                       {"quantitecommandee", kg}, {"quantitesac", bag}, {"quantitepesee", kg - 10},
                                       {"silolivraison", ""}, {"iddepot", depot}});
        insertRow("commande_planning", {{"idcommandeplanning", id}, {"idplanning", 5}, {"idproduit", id}});
    }
    void formula(int idproduit, int version) {
        insertRow("commande_formule", {{"idcommandeformule", 100 + idproduit}, {"idproduit", idproduit}, {"idformulecompo", version},
                                       {"pourcentformule", 100}});
    }
    void rawMaterial(int idproduit, int idmp) {
        insertRow("commande_mp", {{"idcommandemp", 100 + 10 * idproduit + idmp}, {"idproduit", idproduit}, {"idmp", idmp},
                                  {"pourcentmp", 50}, {"quantitecommandemp", 400}});
    }
    static QList<LigneEtiquette> byLine(QList<LigneEtiquette> lines) {
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.idproduit < b.idproduit; });
        return lines;
    }
};

// Lines of 1 kg, of another client and not made at the mill are left out;
// packaging, name, manufacturer, complement, directions and best-before of
// each listed line follow its depot, formulas and raw materials. A label
// states the weight the note states (weighed, not ordered) and the lot texts
// of the line's batches, as the label window prints them.
TEST_P(LabelLinesTest, LinesAndTheirLabels) {
    const QDate fromDesired(2027, 6, 15);  // the order's desired date, 15/12/2026
    const QList<LigneEtiquette> expected = {
        // two formulas: the defaults, the depot's manufacturer; the earliest batch
        {3, 0, 12, 12, "F30/F31", "VL 18 mélange + MINÉRAL", 1, 1, 1, QDate(2027, 2, 28), 12500},
        // one formula, no raw material added: the formula's texts
        {3, 0, 15, 15, "15", "VL Croissance", 1, 0, 0, fromDesired, 3000},
        // no formula: listed with the defaults; bagged; no depot manufacturer
        {3, 1, 18, 18, "18", "Ligne 18", 1, 1, 1, fromDesired, 790},
        // one raw material of manufacturer 0: the depot's, the raw material's texts
        {3, 0, 19, 19, "19", "Ligne 19", 2, 6, 7, fromDesired, 890},
        // one raw material with its manufacturer
        {3, 0, 20, 20, "20", "Ligne 20", 9, 6, 7, fromDesired, 940},
        // two raw materials: the formula's texts, the depot's manufacturer
        {3, 0, 21, 21, "21", "Ligne 21", 2, 3, 4, fromDesired, 980},
    };
    const QList<LigneEtiquette> lines = byLine(Documents::ChargerLignesEtiquettes(5, 10));
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i) {
        const LigneEtiquette& l = lines[i];
        EXPECT_EQ(l, expected[i]) << "line " << l.idproduit << ": cond " << l.conditionnement << " " << l.nom.toStdString()
                                  << " fab " << l.idfabricant << " compl " << l.idcomplement << " mode " << l.idmodeemploi
                                  << " " << l.dateperemption.toString("yyyy-MM-dd").toStdString() << " " << l.quantite << " lot "
                                  << l.nolot.toStdString();
    }
}

// Another client's note on the trip, a trip without lines of the client, and
// a client whose lines are none made at the mill: no line.
TEST_P(LabelLinesTest, NoLine) {
    EXPECT_EQ(byLine(Documents::ChargerLignesEtiquettes(5, 11)).size(), 1);  // its line 13
    EXPECT_TRUE(Documents::ChargerLignesEtiquettes(6, 10).isEmpty());
    KorvaneData::Execute("DELETE FROM commande_formule WHERE idproduit = 18");
    KorvaneData::Execute("INSERT INTO commande_formule (idcommandeformule, idproduit, idformulecompo, pourcentformule) "
                         "VALUES (99, 18, 220, 100)");
    KorvaneData::Execute("UPDATE formule SET fabricable = '0'");
    EXPECT_TRUE(Documents::ChargerLignesEtiquettes(5, 10).isEmpty());
}

QV_DB_TEST_SUITE(LabelLinesTest);

}  // namespace
