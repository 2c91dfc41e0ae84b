// A cereal deleted by one workstation while another saves an exchange account
// for its raw material. The account names the raw material, not the cereal
// (the cereal's list holds the raw material): the deletion counted the
// accounts without waiting for the save, and was told done with accounts left
// on a raw material in no cereal, in either order. Now the deletion locks the
// raw materials of its list, which every account save holds, and whichever
// comes second is refused and told why.
#include "OtherWorkstation.h"
#include "WorkstationWork.h"

#include "clients/Cereals.h"
#include "clients/ClientAccounts.h"
#include "data/SqlRunner.h"
#include "base/Platform.h"

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;

class ListReferenceRaceTest : public qvtest::OtherWorkstationTest {
protected:
    void SetUp() override {
        OtherWorkstationTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Execute("UPDATE client SET noclient = 'S00002' WHERE idclient = 2");
    }

    // A new exchange on the round's cereal raw material, as the exchange window saves it.
    static std::optional<Clients::ErreurChamp> saveExchange(int round) {
        Clients::SaisieEchange e;
        e.noclient = "S00002";
        e.mp = qvws::CerealeMpName(round);
        e.mpDansListe = true;
        e.prix = "150";
        e.quantite = "2000";
        e.date = KorvaneFunctions::SysClock().now();
        return Clients::EnregistrerEchange(e);
    }

    static int orphans() {
        return GetCount("SELECT COUNT(*) FROM echange_client e WHERE NOT EXISTS (SELECT 1 FROM echange_compo c WHERE c.idmp = e.idmp)");
    }
    static int cereal(int round) { return GetCount("SELECT COUNT(*) FROM echange_mp WHERE idechangemp = ?", {qvws::RefCereale(round)}); }
    static int accounts(int round) { return GetCount("SELECT COUNT(*) FROM echange_client WHERE idmp = ?", {qvws::CerealeMp(round)}); }
};

// The account saved first, the deletion while it is not yet committed: the
// deletion waits, counts the account and refuses.
TEST_P(ListReferenceRaceTest, CerealDeletionDuringAnExchangeSaveIsRefused) {
    const QString other = interleaved("suppression_cereale", [&] { EXPECT_FALSE(saveExchange(0)); });
    EXPECT_TRUE(other.startsWith("REFUSED Cette céréale est déjà utilisée")) << other.toStdString();
    EXPECT_EQ(cereal(0), 1);
    EXPECT_EQ(accounts(0), 1);
    EXPECT_EQ(orphans(), 0);
}

// The deletion first, the account while it is not yet committed: the save
// waits, finds its raw material in no cereal any more and is refused.
TEST_P(ListReferenceRaceTest, ExchangeSavedDuringACerealDeletionIsRefused) {
    const QString other = interleaved("echange_cereale", [&] { EXPECT_TRUE(Clients::SupprimerCereale(qvws::RefCereale(1))); }, 1, 1);
    EXPECT_TRUE(other.startsWith("REFUSED La matière première choisie vient d'être retirée de sa céréale par un autre poste"))
        << other.toStdString();
    EXPECT_EQ(cereal(1), 0);
    EXPECT_EQ(accounts(1), 0);
    EXPECT_EQ(orphans(), 0);
}

// The raw material taken off the cereal's list is the same rule: refused
// while an account being saved names it.
TEST_P(ListReferenceRaceTest, RawMaterialTakenOffItsCerealDuringAnExchangeSave) {
    const qint32 row = GetCount("SELECT idechangecompo FROM echange_compo WHERE idmp = ?", {qvws::CerealeMp(0)});
    bool removed = false;
    const QString said = interleaved("echange_cereale", [&] { removed = Clients::SupprimerMPCereale(row); });
    // Ours went first and took it off: the other's exchange is refused.
    EXPECT_TRUE(removed);
    EXPECT_TRUE(said.startsWith("REFUSED La matière première choisie vient d'être retirée")) << said.toStdString();
    EXPECT_EQ(accounts(0), 0);
    EXPECT_EQ(orphans(), 0);
}

QV_SERVER_TEST_SUITE(ListReferenceRaceTest);

}  // namespace
