// Pre-plannings on every engine: creation, a name and a date stored as
// typed, deletion, the three drops, and the load into a trip with its free
// compartments, its refusals (writing nothing) and the lines another
// workstation loaded meanwhile.
#include "BoardFixture.h"
#include "planning/PrePlannings.h"

namespace {

using Outcome = Planning::ChargementPrePlanning::Outcome;

class PrePlanningsTest : public qvtest::BoardTest {
protected:
    // Trip 1 on a 6-compartment truck with compartments 2 and 5 taken, and
    // pre-planning 1 holding `n` lines of client 11, added in the order 64, 63, ….
    void tripAndPrePlanning(int n, const QString& vidange = "0") {
        camion(1, "Renault", 6, "", vidange);
        planning(1, 1);
        commande(5, 10);
        commande(6, 11);
        ligne(50, 5, 1000, QVariant(), "1");
        ligne(51, 5, 1000, QVariant(), "1");
        ligne(52, 5, 1000, QVariant(), "1");
        charge(1, 1, 50, 2);
        charge(2, 1, 51, 5);
        charge(3, 1, 52, 0);  // compartment 0 takes no compartment
        preplanning(1, "Lundi");
        for (int i = 0; i < n; ++i) {
            ligne(64 - i, 6, 1000);
            preplanifie(10 + i, 1, 64 - i);
        }
    }
    QStringList loads() {
        QStringList out;
        for (KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idproduit, nocase, nettcase FROM commande_planning WHERE idplanning = 1 "
                                                     "AND idcommandeplanning > 3 ORDER BY nocase");
             !rs.Eof(); rs.MoveNext())
            out << rs.Field(0).toString() + ":" + rs.Field(1).toString() + rs.Field(2).toString();
        return out;
    }
};

TEST(AssignerCases, FreeCompartmentsInIncreasingOrder) {
    struct {
        QList<qint32> occupees;
        int lignes;
        std::optional<QList<qint32>> attendu;
    } cas[] = {
        {{2, 5}, 3, QList<qint32>{1, 3, 4}},
        {{2, 5}, 4, QList<qint32>{1, 3, 4, 6}},
        {{2, 5}, 5, std::nullopt},
        {{}, 0, QList<qint32>{}},
        {{0, 7, 3}, 5, QList<qint32>{1, 2, 4, 5, 6}},  // out-of-range compartments are not taken
    };
    for (const auto& c : cas) EXPECT_EQ(Planning::AssignerCases(c.occupees, c.lignes, 6), c.attendu) << c.lignes;
}

TEST_P(PrePlanningsTest, CreatedRenamedDatedAndDeleted) {
    const qint32 id = Planning::CreerPrePlanning(2);
    EXPECT_EQ(row("SELECT nompreplanning, datepreplanning, iddepot FROM preplanning WHERE idpreplanning = ?", {id}), "|202612140000|2");
    Planning::RenommerPrePlanning(id, "Tournée d'O'Brien \\ nord");
    Planning::DaterPrePlanning(id, QDateTime(QDate(2026, 12, 18), QTime(14, 30)));
    EXPECT_EQ(row("SELECT nompreplanning, datepreplanning FROM preplanning WHERE idpreplanning = ?", {id}),
              "Tournée d'O'Brien \\ nord|2026121814");
    commande(5, 10);
    ligne(50, 5, 1000);
    Planning::AjouterAuPrePlanning(id, 50);
    Planning::SupprimerPrePlanning(id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 0);
}

TEST_P(PrePlanningsTest, LinesDroppedInMovedAndTakenOut) {
    commande(5, 10);
    ligne(50, 5, 1000);
    preplanning(1, "A");
    preplanning(2, "B");
    Planning::AjouterAuPrePlanning(1, 50);
    EXPECT_EQ(text("SELECT idpreplanning FROM preplanning_produit WHERE idproduit = 50"), "1");
    Planning::DeplacerVersPrePlanning(2, 50);
    EXPECT_EQ(text("SELECT idpreplanning FROM preplanning_produit WHERE idproduit = 50"), "2");
    Planning::RetirerDuPrePlanning(50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 0);
}

// Compartments 2 and 5 taken: three lines go to 1, 3 and 4 in the order they
// were added; the lines and their orders are recomputed; the pre-planning is gone.
TEST_P(PrePlanningsTest, LoadTakesTheFreeCompartments) {
    tripAndPrePlanning(4);
    const Planning::ChargementPrePlanning r = Planning::ChargerPrePlanning(1, 1);
    EXPECT_EQ(r.outcome, Outcome::Charge);
    EXPECT_TRUE(r.dejaCharges.isEmpty());
    EXPECT_EQ(loads(), QStringList({"64:1N", "63:3N", "62:4N", "61:6N"}));
    EXPECT_EQ(text("SELECT statutproduit FROM commande_produit WHERE idproduit = 61"), "1");
    EXPECT_EQ(text("SELECT statutcommande FROM commande WHERE idcommande = 6"), "1");
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 0);
}

// Refusals write nothing: a fifth line with compartments 2 and 5 taken; a
// client whose terms demand a fully emptied truck on a truck without it.
TEST_P(PrePlanningsTest, RefusalsWriteNothing) {
    tripAndPrePlanning(5);
    EXPECT_EQ(Planning::ChargerPrePlanning(1, 1).outcome, Outcome::PasAssezDeCases);
    EXPECT_TRUE(loads().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 5);
    KorvaneData::Execute("DELETE FROM preplanning_produit WHERE idproduit = 60");
    insertRow("cdc", {{"idcdc", 8}, {"titrecdc", "Bio"}, {"vidangecamion", "1"}});
    insertRow("client_cdc", {{"idclient", 11}, {"idcdc", 8}});
    EXPECT_EQ(Planning::ChargerPrePlanning(1, 1).outcome, Outcome::VidangeRefusee);
    EXPECT_TRUE(loads().isEmpty());
    KorvaneData::Execute("UPDATE camion SET vidangeintegrale = '1'");
    EXPECT_EQ(Planning::ChargerPrePlanning(1, 1).outcome, Outcome::Charge);
    EXPECT_EQ(loads().size(), 4);
}

// A line another workstation put on a trip meanwhile is left where it is and
// named; the others still load.
TEST_P(PrePlanningsTest, LinesLoadedMeanwhileAreSkipped) {
    tripAndPrePlanning(3);
    planning(2, 1);
    charge(9, 2, 63, 1);
    const Planning::ChargementPrePlanning r = Planning::ChargerPrePlanning(1, 1);
    EXPECT_EQ(r.outcome, Outcome::Charge);
    EXPECT_EQ(r.dejaCharges, QList<qint32>({63}));
    EXPECT_EQ(loads(), QStringList({"64:1N", "62:3N"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM commande_planning WHERE idproduit = 63"), 1);
}

QV_DB_TEST_SUITE(PrePlanningsTest);

}  // namespace
