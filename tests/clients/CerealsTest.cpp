// The exchange cereals: the grid editor's text (read, checked, written back),
// and the deletions that exchanges forbid.
#include "ClientsFixture.h"
#include "clients/Cereals.h"

namespace {

using Clients::GrilleEchange;
using KorvaneData::GetCount;

class CerealsTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Marc");
        client(10, "000010", "Ferme Leroy", 1);
        insertRow("mp", {{"idmp", 5}, {"nommp", "BLÉ"}, {"afficher", "1"}});
        insertRow("mp", {{"idmp", 6}, {"nommp", "ORGE"}, {"afficher", "1"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Orge"}});
    }
};

// A grid written from its text reads back as the same text: values in the
// workstation's number format, tab-separated, CR LF, in the grid's order.
TEST_P(CerealsTest, GridTextRoundTrip) {
    const QString humidite = "15\t17\t20\r\n17,01\t18,5\t35,5\r\n";
    Clients::EnregistrerGrilleTexte(GrilleEchange::Humidite, 1, "17.01 18.5 35.5\r\n15\t17\t20\r\n\r\n");
    EXPECT_EQ(Clients::LireGrilleTexte(GrilleEchange::Humidite, 1), humidite);
    Clients::EnregistrerGrilleTexte(GrilleEchange::Humidite, 1, humidite);
    EXPECT_EQ(Clients::LireGrilleTexte(GrilleEchange::Humidite, 1), humidite);

    Clients::EnregistrerGrilleTexte(GrilleEchange::PS, 1, "70 5\n75 0 commentaire\n");
    EXPECT_EQ(Clients::LireGrilleTexte(GrilleEchange::PS, 1), "75\t0\r\n70\t5\r\n");
    EXPECT_EQ(Clients::LireGrilleTexte(GrilleEchange::PS, 2), "");

    // An emptied text clears the cereal's grid and no other.
    Clients::EnregistrerGrilleTexte(GrilleEchange::Impurete, 2, "0 10 1");
    Clients::EnregistrerGrilleTexte(GrilleEchange::Impurete, 1, "0 10 2");
    Clients::EnregistrerGrilleTexte(GrilleEchange::Impurete, 1, "");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_impurete WHERE idechangemp = 1"), 0);
    EXPECT_EQ(Clients::LireGrilleTexte(GrilleEchange::Impurete, 2), "0\t10\t1\r\n");
}

TEST(CerealGridText, Validation) {
    const struct {
        GrilleEchange grille;
        const char* text;
        bool ok;
    } cases[] = {
        {GrilleEchange::Humidite, "15,5 17,5 20", true},
        {GrilleEchange::Humidite, "15.5 17.5 20", true},
        {GrilleEchange::Humidite, "15\t17\t20\r\n17 18 30", true},
        {GrilleEchange::Humidite, "15 17 20 quatrième", true},
        {GrilleEchange::Humidite, "", true},
        {GrilleEchange::Humidite, "15  17 20", false},
        {GrilleEchange::Humidite, " 15 17 20", false},
        {GrilleEchange::Humidite, "15 17", false},
        {GrilleEchange::Impurete, "15 17 x", false},
        {GrilleEchange::PS, "70 5", true},
        {GrilleEchange::PS, "70", false},
    };
    for (const auto& c : cases) {
        QString t = c.text;
        EXPECT_EQ(Clients::ValiderGrilleTexte(c.grille, t), c.ok) << c.text;
        EXPECT_FALSE(t.contains('\t'));
    }
}

// A cereal or one of its raw materials in use by an exchange stays; one not in
// use goes with its raw-material rows, leaving its grids.
TEST_P(CerealsTest, DeletionsForbiddenWhileExchangesUseThem) {
    ASSERT_TRUE(Clients::AjouterMPCereale(1, "blé", "B1"));
    ASSERT_TRUE(Clients::AjouterMPCereale(2, "ORGE", "O1"));
    EXPECT_FALSE(Clients::AjouterMPCereale(2, "SEIGLE", "S1"));
    Clients::EnregistrerGrilleTexte(GrilleEchange::PS, 2, "60 3");
    insertRow("echange_client", {{"idclient", 10}, {"idmp", 5}, {"quantiteechange", 100}, {"quantiterestante", 100}});
    const int compoBle = GetCount("SELECT idechangecompo FROM echange_compo WHERE idmp = 5");

    EXPECT_FALSE(Clients::SupprimerCereale(1));
    EXPECT_FALSE(Clients::SupprimerMPCereale(compoBle));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_compo WHERE idechangemp = 1"), 1);

    EXPECT_TRUE(Clients::SupprimerCereale(2));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_mp WHERE idechangemp = 2"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_compo WHERE idechangemp = 2"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM echange_ps WHERE idechangemp = 2"), 1);

    KorvaneData::Execute("DELETE FROM echange_client");
    EXPECT_TRUE(Clients::SupprimerMPCereale(compoBle));
}

QV_DB_TEST_SUITE(CerealsTest);

}  // namespace
