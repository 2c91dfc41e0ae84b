// The order lines a batch serves: the list (one row per line, its client),
// the lines offered (open, not served yet, same formulas), the proposal and
// its clamps, adding, removing, changing a quantity, and the save without
// delivery; fab.quantitedest follows each change.
#include "BatchFixture.h"
#include "manufacturing/BatchDestinations.h"

namespace {

using namespace Manufacturing;

class BatchDestinationsTest : public qvtest::BatchTest {
protected:
    qint32 dest(int idfab) { return count("SELECT quantitedest FROM fab WHERE idfab = ?", {idfab}); }
};

TEST_P(BatchDestinationsTest, ListAndOffer) {
    fab(1, 5000);
    fabFormule(1, 11, 100);
    for (int id = 1; id <= 6; ++id) ligneVache(id, 1000 * id);
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit = 2");
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '2' WHERE idproduit = 3");
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '3' WHERE idproduit = 4");
    KorvaneData::Execute("UPDATE commande_formule SET idformulecompo = 21 WHERE idproduit = 5");
    EXPECT_TRUE(ListeDest(1).isEmpty());
    QStringList offerts;
    for (const ProduitOffert& p : ProduitsOfferts(1)) offerts << QString("%1|%2|%3|%4").arg(p.idproduit).arg(p.nomproduit, p.client, p.date);
    EXPECT_EQ(offerts, (QStringList{"1|Ligne 1|GAEC du Lac, Rennes|05/12/2026", "2|Ligne 2|GAEC du Lac, Rennes|05/12/2026",
                                    "6|Ligne 6|GAEC du Lac, Rennes|05/12/2026"}));

    commandeFab(1, 1, 1000);
    commandeFab(1, 1, 500);  // a second row of the same line and batch
    commandeFab(2, 1, 1500);
    QStringList liste;
    for (const LigneDest& d : ListeDest(1)) liste << QString("%1|%2|%3").arg(d.idproduit).arg(d.texte).arg(d.quantite);
    EXPECT_EQ(liste, (QStringList{"1|GAEC du Lac, Rennes [000005]|1500", "2|GAEC du Lac, Rennes [000005]|1500"}));
    QList<qint32> ids;
    for (const ProduitOffert& p : ProduitsOfferts(1)) ids << p.idproduit;
    EXPECT_EQ(ids, QList<qint32>{6});
}

// Batch of 5,000 kg with 3,000 assigned: a line needing 4,000 is proposed
// 2,000; 2,500 typed stores 2,000; 0 stores nothing; R or A below 1: nothing.
TEST_P(BatchDestinationsTest, ProposalAndClamps) {
    const struct {
        int reste, libre;
        std::optional<qint32> propose;
    } propositions[] = {{4000, 2000, 2000}, {1500, 2000, 1500}, {0, 2000, std::nullopt}, {4000, 0, std::nullopt}, {-5, 100, std::nullopt}};
    for (const auto& p : propositions) EXPECT_EQ(QuantiteDestProposee(p.reste, p.libre), p.propose) << p.reste << "/" << p.libre;
    EXPECT_EQ(QuantiteDestBornee(2500, 4000, 2000), 2000);
    EXPECT_EQ(QuantiteDestBornee(5000, 1500, 2000), 1500);
    EXPECT_EQ(QuantiteDestBornee(0, 4000, 2000), 0);
    EXPECT_EQ(QuantiteDestBornee(1200, 4000, 2000), 1200);
}

TEST_P(BatchDestinationsTest, AddRemoveChangeWithoutDelivery) {
    fab(1, 5000);
    ligneVache(1, 3000);
    ligneVache(2, 4000);
    AjouterDest(1, 1, 3000);
    AjouterDest(1, 2, 2000);
    EXPECT_EQ(dest(1), 5000);
    AjouterDest(1, 2, 100);  // by number, once more
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab WHERE idproduit = 2 AND idfab = 1"), 2);
    EXPECT_EQ(QuantiteDest(1, 2), 2000);
    EXPECT_TRUE(ChangerQuantiteDest(1, 2, 1800));
    EXPECT_EQ(dest(1), 4900);
    EXPECT_FALSE(ChangerQuantiteDest(1, 9, 10));
    EXPECT_EQ(QuantiteDest(1, 9), std::nullopt);
    SupprimerDest(1, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab WHERE idproduit = 2"), 0);
    EXPECT_EQ(dest(1), 3000);
    SupprimerDest(1, 1);
    EXPECT_EQ(dest(1), 0);

    // A line that does not exist: the error, and nothing written.
    EXPECT_THROW(AjouterDest(1, 99, 10), KorvaneFunctions::KvError);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab"), 0);

    AjouterDest(1, 1, 1000);
    FabSansLivraison(1);
    EXPECT_EQ(dest(1), 5000);
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab"), 1);
}

QV_DB_TEST_SUITE(BatchDestinationsTest);

}  // namespace
