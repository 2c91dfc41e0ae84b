// Judging batches and lines: weighings against the bands (bounds within,
// beyond every band nothing may differ), the cahiers des charges common to
// every formula, and the comparisons that let order lines share a batch.
#include "FakeServices.h"
#include "OrderFixture.h"
#include "manufacturing/Conformity.h"
#include "shell/CommandRegistry.h"

namespace {

using namespace Manufacturing;

// Sets up three tolerance bands for every test and gives short helpers for the rows being judged.
// The functions under test read those rows from the database, so each test inserts first, calls
// next, then checks the returned value or the stored column.
class ConformityTest : public qvtest::OrderTest {
protected:
    void SetUp() override {
        OrderTest::SetUp();
        if (IsSkipped()) return;
        // Each band is the highest planned quantity it covers, then the kilograms allowed below
        // and above. A planned 100 uses this band and accepts 99 to 101; a planned 101 moves to
        // the next and accepts 98 to 103.
        bande(100, 1, 1);
        bande(500, 3, 2);
        bande(2000, 10, 10);
    }
    void bande(int sup, int inf, int var) {
        insertRow("tolerance", {{"quantitesup", sup}, {"variationinf", inf}, {"variationsup", var}});
    }
    QString conforme(int idfab) {
        return KorvaneData::GetStringValue("SELECT conforme FROM fab WHERE idfab = ?", "?", {idfab});
    }
    void formuleCdc(int idformule, int idcdc) { insertRow("formule_cdc", {{"idformule", idformule}, {"idcdc", idcdc}}); }
    // With defaut "1" the cahier des charges is a default one, which the line and batch results
    // leave out.
    void cdc(int idcdc, const char* defaut = "0") { insertRow("cdc", {{"idcdc", idcdc}, {"titrecdc", QString("CDC %1").arg(idcdc)}, {"defautcdc", defaut}}); }
    void commandeFormule(int idproduit, int idcompo, double pourcent) {
        insertRow("commande_formule", {{"idproduit", idproduit}, {"idformulecompo", idcompo}, {"pourcentformule", pourcent}});
    }
    void fabFormule(int idfab, int idcompo, double pourcent) {
        insertRow("fab_formule", {{"idfab", idfab}, {"idformulecompo", idcompo}, {"pourcentformule", pourcent}});
    }
};

// A line examined after an outside one must not turn the code back; an
// unweighed line alone leaves it undetermined; each bound of a band is within.
TEST_P(ConformityTest, BatchCodeFromItsWeighings) {
    const struct {
        const char* cas;
        QList<std::pair<int, QVariant>> lignes;  // (planned, weighed)
        // 0 is undetermined: no line, or an unweighed line with none outside. 1 means every line
        // is weighed and within its band. 2 means at least one line is outside, whatever the
        // others say.
        qint16 code;
    } cases[] = {
        {"no line", {}, 0},
        {"unweighed then outside", {{100, QVariant()}, {100, 105}}, 2},
        {"within and unweighed", {{100, 100}, {400, QVariant()}}, 0},
        {"lower bound 100-1", {{100, 99}}, 1},
        {"upper bound 100+1", {{100, 101}}, 1},
        {"below the bound", {{100, 98}}, 2},
        {"101 takes the next band: 98", {{101, 98}}, 1},
        {"101 +2 is 103", {{101, 103}}, 1},
        {"101 +3 is outside", {{101, 104}}, 2},
        {"2000 within 10", {{2000, 1990}, {2000, 2010}}, 1},
        {"above every band, exact", {{2500, 2500}}, 1},
        {"above every band, 1 kg off", {{2500, 2501}}, 2},
        {"above every band, 1 kg short", {{2500, 2499}}, 2},
        {"outside then within", {{100, 50}, {100, 100}}, 2},
    };
    int idfab = 0;
    for (const auto& c : cases) {
        // A new batch for each case, so the lines of one case never count in the next.
        fab(++idfab, 1000);
        for (const auto& [prevu, pese] : c.lignes) fabMP(idfab, 1, 10, prevu, pese);
        // The code is both returned and stored in fab.conforme; the two checks keep them in
        // agreement.
        EXPECT_EQ(CalcFabConforme(idfab), c.code) << c.cas;
        EXPECT_EQ(conforme(idfab), QString::number(c.code)) << c.cas;
    }
}

// The command target runs every batch and says so in the status bar.
TEST_P(ConformityTest, RecomputeAllThroughTheCommandTarget) {
    for (int id = 1; id <= 12; ++id) {
        fab(id, 1000);
        // Odd batches are weighed exactly; even ones get 90 for a planned 100, below the lower
        // bound of 99, hence code 2.
        fabMP(id, 1, 10, 100, id % 2 ? 100 : 90);
    }
    QStringList textes;
    qvtest::FakeShellServices shell;
    // Only the text is kept; the two numbers passed with it are ignored.
    shell.statusText = [&](const QString& t, int, int) { textes << t; };
    qvtest::ScopedService installed(KorvaneFunctions::services::shell, &shell);
    InstallConformityCommands();
    ASSERT_TRUE(KorvaneMain::CommandRegistry::has("CalcFabToutesConformes"));
    KorvaneMain::CommandRegistry::call(KorvaneMain::targets::CalcFabToutesConformes);
    // Removes the target so that it does not stay registered for later tests in the same process.
    KorvaneMain::CommandRegistry::remove("CalcFabToutesConformes");
    for (int id = 1; id <= 12; ++id) EXPECT_EQ(conforme(id), id % 2 ? "1" : "2") << id;
    // Comparing the whole list also proves that no other message is sent between the start and the
    // end.
    EXPECT_EQ(textes, (QStringList{"Calcul des fabrications hors tolérance en cours...", "Calcul terminé !"}));
}

TEST_P(ConformityTest, RawMaterialLineAgainstItsOrderedQuantity) {
    commande(1, 1);
    ligne(1, 1, 100);
    // An order line that does not exist gives 0, the undetermined code, and not an error.
    EXPECT_EQ(CalcProduitMPConforme(99), 0);
    const struct {
        int pese;
        qint16 code;
    } cases[] = {{99, 1}, {101, 1}, {102, 2}, {98, 2}};
    // The same line is weighed again each time, so the code must follow the current value. The
    // planned 100 accepts 99 to 101.
    for (const auto& c : cases) {
        KorvaneData::Execute("UPDATE commande_produit SET quantitepesee = ? WHERE idproduit = 1", {c.pese});
        EXPECT_EQ(CalcProduitMPConforme(1), c.code) << c.pese;
    }
}

// Formula A meets 3 and 5, B only 5; the default 7 goes with both but is
// never reported for a line or batch. Two versions of A count as one formula.
TEST_P(ConformityTest, CahiersDesChargesCommonToEveryFormula) {
    formule(1, 11, "A", {});
    // Composition 12 is a second version of formula 1, so the cahiers des charges of A apply to it
    // as well.
    insertRow("formule_compo", {{"idformulecompo", 12}, {"idformule", 1}});
    formule(2, 21, "B", {});
    formule(3, 31, "C", {});
    cdc(3);
    cdc(5);
    cdc(7, "1");
    // 5 goes in before 3 on purpose for the expected "3,5": the result is in number order, not
    // insertion order.
    formuleCdc(1, 5);
    formuleCdc(1, 3);
    formuleCdc(1, 7);
    formuleCdc(2, 5);
    formuleCdc(2, 7);
    commande(1, 1);
    ligne(1, 1);
    commandeFormule(1, 11, 50);
    commandeFormule(1, 12, 10);
    commandeFormule(1, 21, 40);
    ligne(2, 1);
    commandeFormule(2, 11, 100);
    ligne(3, 1);
    commandeFormule(3, 11, 50);
    commandeFormule(3, 31, 50);
    EXPECT_EQ(GetProduitCDC(1), "5");
    EXPECT_EQ(GetProduitCDC(2), "3,5");
    // C has no cahier des charges, so nothing is common to A and C. The empty result is the text
    // "NULL", as for a line that does not exist.
    EXPECT_EQ(GetProduitCDC(3), "NULL");
    EXPECT_EQ(GetProduitCDC(99), "NULL");
    fab(1, 1000);
    fabFormule(1, 12, 60);
    fabFormule(1, 21, 40);
    EXPECT_EQ(GetFabricationCDC(1), "5");
    // Asked of a single formula, the list keeps the default 7, unlike the line and batch results
    // above.
    EXPECT_EQ(GetFormuleCDC(1), "3,5,7");
    EXPECT_EQ(GetFormuleCDC(3), "NULL");
}

TEST_P(ConformityTest, SameRawMaterialsBothWays) {
    commande(1, 1);
    for (int id = 1; id <= 4; ++id) ligne(id, 1);
    commandeMP(1, 1, 60, 600);
    commandeMP(1, 2, 40, 400);
    commandeMP(2, 2, 40, 10);  // other kilograms: only percentages count
    commandeMP(2, 1, 60, 20);
    commandeMP(3, 1, 60, 600);
    commandeMP(3, 2, 40, 400);
    commandeMP(3, 3, 0, 25);  // one more, added by weight
    commandeMP(4, 1, 60.5, 605);
    commandeMP(4, 2, 39.5, 395);
    EXPECT_TRUE(CompareProduits(1, 2));
    EXPECT_FALSE(CompareProduits(1, 3));
    EXPECT_FALSE(CompareProduits(3, 1));
    // Half a point apart, 60 against 60.5, is already a difference.
    EXPECT_FALSE(CompareProduits(1, 4));
}

// Shares within 0.1 (the bound itself included) are alike; versions of one
// formula add up.
TEST_P(ConformityTest, BatchFormulasAgainstAnOrderLine) {
    formule(1, 11, "A", {});
    insertRow("formule_compo", {{"idformulecompo", 12}, {"idformule", 1}});
    formule(2, 21, "B", {});
    formule(3, 31, "C", {});
    commande(1, 1);
    ligne(1, 1);
    commandeFormule(1, 11, 60);
    commandeFormule(1, 21, 40);
    const struct {
        const char* cas;
        // Pairs of composition id and share in percent, compared with a line of 60 % A and 40 % B.
        QList<std::pair<int, double>> formules;
        bool pareil;
    } cases[] = {
        {"same", {{11, 60}, {21, 40}}, true},
        {"60.05/39.95", {{11, 60.05}, {21, 39.95}}, true},
        {"60.1/39.9, the bound", {{11, 60.1}, {21, 39.9}}, true},
        {"60.2/39.8", {{11, 60.2}, {21, 39.8}}, false},
        {"other version of A", {{12, 60}, {21, 40}}, true},
        {"A in two versions", {{11, 30}, {12, 30}, {21, 40}}, true},
        {"other formula", {{11, 60}, {31, 40}}, false},
        {"one formula less", {{11, 100}}, false},
        {"no formula", {}, false},
    };
    int idfab = 0;
    for (const auto& c : cases) {
        fab(++idfab, 1000);
        for (const auto& [compo, part] : c.formules) fabFormule(idfab, compo, part);
        // Shares are added per formula before comparing: 30 in version 11 and 30 in version 12
        // make 60 of A, a match. At 60.2 the gap of 0.2 is past the 0.1 allowed.
        EXPECT_EQ(CompareFabProduitParFormule(idfab, 1), c.pareil) << c.cas;
    }
    ligne(2, 1);
    // Batch 1 is the "same" case and has formulas, so the refusal comes from the line having none.
    EXPECT_FALSE(CompareFabProduitParFormule(1, 2)) << "a line without formulas";
}

TEST_P(ConformityTest, AssignedQuantityFollowsTheRows) {
    fab(1, 5000);
    // A wrong value is planted first, so the 0 below can only come from the recalculation, which
    // must give 0 when no row exists.
    KorvaneData::Execute("UPDATE fab SET quantitedest = 777 WHERE idfab = 1");
    CalcFabricationDest(1);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantitedest FROM fab WHERE idfab = 1"), 0);
    commandeFab(1, 1, 3000);
    commandeFab(2, 1, 1500);
    // This row belongs to batch 2 and must stay out of the sum: 3000 + 1500 = 4500 for batch 1.
    commandeFab(2, 2, 900);
    CalcFabricationDest(1);
    EXPECT_EQ(KorvaneData::GetCount("SELECT quantitedest FROM fab WHERE idfab = 1"), 4500);
}

QV_DB_TEST_SUITE(ConformityTest);

}  // namespace
