// The program's own saves and deletions with the references the database
// keeps, on every engine: a save that comes after another workstation
// deleted or merged what it names is refused with the words the user reads,
// and writes nothing; the deletions and the merge, children first, still go
// through.
#include "DbFixture.h"
#include "RowsOf.h"

#include "clients/ClientTransfer.h"
#include "data/References.h"
#include "data/SqlRunner.h"
#include "manufacturing/BatchCreation.h"
#include "manufacturing/Deletions.h"
#include "manufacturing/OrderStatuses.h"
#include "orders/OrderHeader.h"
#include "planning/TripActions.h"

#include <QSqlQuery>

#include <functional>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class KeptReferencesTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Clients C2 and C3, an order of C3 with two lines; a batch sharing
        // line 20; a trip with a load of line 20 and a delivery note, another empty.
        insertRow("client", {{"idclient", 2}, {"noclient", "C2"}, {"idcommercial", 1}});
        insertRow("client", {{"idclient", 3}, {"noclient", "C3"}, {"idcommercial", 1}});
        insertRow("commande", {{"idcommande", 10}, {"idclient", 3}});
        insertRow("commande_produit", {{"idproduit", 20}, {"idcommande", 10}, {"quantitecommandee", 5000}});
        insertRow("commande_produit", {{"idproduit", 21}, {"idcommande", 10}, {"quantitecommandee", 2000}});
        insertRow("fab", {{"idfab", 30}, {"quantitefab", 6000}});
        insertRow("commande_fab", {{"idproduit", 20}, {"idfab", 30}, {"quantite", 5000}});
        insertRow("planning", {{"idplanning", 40}});
        insertRow("commande_planning", {{"idplanning", 40}, {"idproduit", 20}, {"nocase", 1}});
        insertRow("bl", {{"idbl", 50}, {"idclient", 3}, {"idplanning", 40}});
        insertRow("planning", {{"idplanning", 41}});
    }

    // What another workstation does, on its own connection.
    void elsewhere(const QString& sql) {
        QSqlQuery q(secondConnection());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    // The text the user is shown for the call's failure (its box, or what it raised), "" when none.
    QString shown(const std::function<void()>& call) {
        ui->boxes.clear();
        try {
            call();
        } catch (const KorvaneFunctions::KvError& e) {
            if (!e.description().isEmpty()) return e.description();
        }
        return ui->boxes.isEmpty() ? QString() : ui->boxes.last().text;
    }
};

// Each save names a row another workstation removed just before: refused,
// the user told what happened, nothing written. The saves that lock the row
// first say so themselves; the others meet the database's reference.
TEST_P(KeptReferencesTest, SaveAfterAnotherWorkstationRemovedItsParentIsRefused) {
    struct Case {
        const char* what;
        const char* elsewhere;
        std::function<QString()> save;  // what the user reads
        const char* told;
        const char* written;  // a count that must stay 0
    };
    const Case cases[] = {
        {"a load onto a trip deleted meanwhile", "DELETE FROM planning WHERE idplanning = 41",
         [] { return Planning::AjouterCharge(41, 21, 2, Planning::DecisionCharge(41, 21)); },
         "Le planning vient d'être supprimé par un autre poste. Le produit n'y a pas été chargé.",
         "SELECT COUNT(*) FROM commande_planning WHERE idproduit = 21"},
        {"an order for a client merged into another meanwhile", "DELETE FROM client WHERE idclient = 2",
         [this] {
             return shown([] {
                 Orders::EnteteCommande e;
                 e.idclient = 2;
                 e.datecommande = e.datesouhaitee = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
                 Orders::InsererCommande(e);
             });
         },
         "Ce client vient d'être fusionné avec un autre ou supprimé par un autre poste : la commande n'a pas été enregistrée.",
         "SELECT COUNT(*) FROM commande WHERE idclient = 2"},
        {"a batch share of a line deleted meanwhile", "DELETE FROM commande_produit WHERE idproduit = 21",
         [this] { return shown([] { Manufacturing::PartagerFab(30, {21}); }); },
         "Enregistrement refusé : cette ligne de commande n'existe plus ; un autre poste vient de la supprimer.",
         "SELECT COUNT(*) FROM commande_fab WHERE idproduit = 21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        elsewhere(QString::fromUtf8(c.elsewhere));
        const QString told = c.save();
        EXPECT_TRUE(told.contains(QString::fromUtf8(c.told))) << told.toStdString();
        EXPECT_EQ(GetCount(QString::fromUtf8(c.written)), 0);
    }
}

// A trip deleted by number after a load was added since the check: refused,
// the trip and its load kept.
TEST_P(KeptReferencesTest, TripDeletedByNumberKeepsALoadAddedSinceTheCheck) {
    EXPECT_EQ(Manufacturing::RefusSuppressionPlanning(41), Manufacturing::RefusPlanning::Aucun);
    elsewhere("INSERT INTO commande_planning (idplanning, idproduit, nocase) VALUES (41, 21, 1)");
    EXPECT_EQ(Manufacturing::SupprimerPlanning(41), Manufacturing::RefusPlanning::NonVide);
    EXPECT_EQ(qvtest::RowsOf("SELECT idplanning, idproduit FROM commande_planning WHERE idplanning = 41"), QStringList({"41|21"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM planning WHERE idplanning = 41"), 1);
}

// The deletions and the merge remove the children before the parent: each
// goes through with its children there.
TEST_P(KeptReferencesTest, DeletionsAndMergeStillGoThrough) {
    Clients::TransfertClient("C3", "C2");
    EXPECT_EQ(qvtest::RowsOf("SELECT idcommande, idclient FROM commande"), QStringList({"10|2"}));
    EXPECT_EQ(qvtest::RowsOf("SELECT idbl, idclient FROM bl"), QStringList({"50|2"}));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client WHERE idclient = 3"), 0);

    Manufacturing::DeleteProduit(20);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit WHERE idproduit = 20"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_fab"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_planning"), 0);

    insertRow("commande_fab", {{"idproduit", 21}, {"idfab", 30}, {"quantite", 2000}});
    Manufacturing::SupprimerFab(30);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM fab"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_fab"), 0);

    Manufacturing::SupprimerPlanning(41);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM planning WHERE idplanning = 41"), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(KeptReferencesTest);

}  // namespace
