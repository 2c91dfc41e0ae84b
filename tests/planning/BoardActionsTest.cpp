// The board's writes on every engine: orders and trips deleted only when
// empty, a note taken out of invoicing, batches put into a depot's stock
// (keeping other lines' allocations) and taken out of it, the lines that
// still have something to make, and the typed price.
#include "BoardFixture.h"
#include "base/Conflict.h"
#include "ScopedState.h"
#include "data/Domains.h"
#include "planning/BoardActions.h"
#include "manufacturing/Deletions.h"

namespace {

class BoardActionsTest : public qvtest::BoardTest {};

TEST_P(BoardActionsTest, OrdersAndTripsAreDeletedOnlyWhenEmpty) {
    commande(5, 10);
    commande(6, 10);
    ligne(50, 5, 1000);
    camion(1, "Renault", 2, "");
    planning(1, 1);
    planning(2, 1);
    charge(1, 1, 50, 1);
    EXPECT_EQ(Planning::NbLignesCommande(5), 1);
    EXPECT_EQ(Planning::SupprimerCommande(5), Planning::RefusCommande::NonVide);
    EXPECT_EQ(Planning::SupprimerCommande(6), Planning::RefusCommande::Aucune);
    EXPECT_EQ(Planning::SupprimerCommande(6), Planning::RefusCommande::Disparue);
    EXPECT_EQ(Manufacturing::SupprimerPlanning(1), Manufacturing::RefusPlanning::NonVide);
    EXPECT_EQ(Manufacturing::SupprimerPlanning(2), Manufacturing::RefusPlanning::Aucun);
    EXPECT_EQ(Manufacturing::SupprimerPlanning(2), Manufacturing::RefusPlanning::Disparu);
    EXPECT_EQ(text("SELECT idcommande FROM commande"), "5");
    EXPECT_EQ(text("SELECT idplanning FROM planning"), "1");
}

// Line 60 is delivered to depot 2; its batch 1 also serves line 61.
TEST_P(BoardActionsTest, BatchesGoIntoTheDestinationStockKeepingOtherLines) {
    commande(5, 10);
    ligne(60, 5, 1000, QVariant(), "3", {{"silolivraison", "S4"}});
    ligne(61, 5, 1000, QVariant(), "1");
    ligne(62, 5, 1000, QVariant(), "3");
    fab(1, 3000, 1600);
    fab(2, 500, 500);
    alloue(1, 60, 1000);
    alloue(2, 60, 500);
    alloue(1, 61, 600);
    KorvaneData::Execute("UPDATE commande_produit SET iddepotdest = 2 WHERE idproduit = 60");
    EXPECT_EQ(Planning::SiloLivraison(60), "S4");
    EXPECT_EQ(Planning::FabsDuProduit(60), QList<qint32>({1, 2}));
    EXPECT_FALSE(Planning::MettreEnStock(62, "S9"));  // no destination depot
    EXPECT_TRUE(Planning::MettreEnStock(60, "Silo d'O"));
    EXPECT_EQ(row("SELECT iddepot, siloattente, quantitedest FROM fab WHERE idfab = 1"), "2|Silo d'O|600");
    EXPECT_EQ(row("SELECT iddepot, siloattente, quantitedest FROM fab WHERE idfab = 2"), "2|Silo d'O|0");
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_fab WHERE idproduit = 60"), 0);
    EXPECT_FALSE(Planning::MettreEnStock(60, ""));  // no batch left
}

TEST_P(BoardActionsTest, BatchesTakenOutOfStockAndNotesOutOfInvoicing) {
    fab(1, 3000, 1000);
    fab(2, 3000, 0);
    fab(3, 3000, 0);
    // Listed with 2500 kg left, batch 1 has been given to a line since: nothing is taken out.
    EXPECT_THROW(Planning::EnleverDuStock({{3, 3000}, {1, 2500}}), KorvaneFunctions::Refusal);
    EXPECT_THROW(Planning::EnleverDuStock({{9, 3000}}), KorvaneFunctions::Refusal);  // deleted meanwhile
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE quantitedest = quantitefab"), 0);
    EXPECT_EQ(Planning::EnleverDuStock({{3, 3000}, {1, 2000}}), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE quantitedest = quantitefab"), 2);
    EXPECT_EQ(Planning::MessageEnleves(1), "1 fabrication a été enlevée du stock");
    EXPECT_EQ(Planning::MessageEnleves(3), "3 fabrications ont été enlevées du stock");
    bl(30, 10, 1);
    EXPECT_TRUE(Planning::NePasFacturer(30));
    EXPECT_EQ(text("SELECT facture FROM bl WHERE idbl = 30"), "2");
    // Sent to accounting by another workstation while the board listed it: the mark stays.
    bl(31, 10, 1);
    KorvaneData::Execute("UPDATE bl SET facture = '1' WHERE idbl = 31");
    EXPECT_FALSE(Planning::NePasFacturer(31));
    EXPECT_EQ(text("SELECT facture FROM bl WHERE idbl = 31"), "1");
}

// The batch button: every selected line needs 1 kg or more not yet covered.
TEST_P(BoardActionsTest, WhatIsLeftToMake) {
    commande(5, 10);
    ligne(50, 5, 1000);
    ligne(51, 5, 1000);
    ligne(52, 5, 0);
    fab(1, 1000, 1000);
    alloue(1, 51, 1000);
    EXPECT_TRUE(Planning::ResteAFabriquer({50}));
    EXPECT_FALSE(Planning::ResteAFabriquer({50, 51}));
    EXPECT_FALSE(Planning::ResteAFabriquer({52}));
}

// The price is read with "," or "." whatever the workstation uses, and
// stored as a number.
TEST_P(BoardActionsTest, PriceTypedWithCommaOrPoint) {
    struct {
        const char* saisie;
        std::optional<double> prix;
    } cas[] = {{"212,5", 212.5}, {"212.5", 212.5}, {"180", 180.0}, {"", std::nullopt}, {" 1 000 ", 1000.0}, {"+5", 5.0}};
    for (const char* separateur : {",", "."}) {
        qvtest::ScopedSeparator s(separateur);
        for (const auto& c : cas) EXPECT_EQ(Planning::LirePrix(c.saisie), c.prix) << c.saisie << " sep " << separateur;
        // What is no price was dropped without a word: now refused with the field's label.
        for (const char* refused : {"abc", "12kg", "NaN", ",", "100000", "-1"}) {
            try {
                (void)Planning::LirePrix(QString::fromLatin1(refused));
                ADD_FAILURE() << refused << " taken";
            } catch (const KorvaneData::ValueRefused& r) {
                EXPECT_EQ(r.field(), QStringLiteral("Prix")) << refused;
            }
        }
    }
    commande(5, 10);
    ligne(50, 5, 1000);
    EXPECT_EQ(Planning::PrixProduit(50), 0.0);
    Planning::EnregistrerPrix(50, 212.5);
    EXPECT_EQ(Planning::PrixProduit(50), 212.5);
}

QV_DB_TEST_SUITE(BoardActionsTest);

}  // namespace
