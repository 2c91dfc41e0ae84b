// The client summaries: cahiers des charges and open accounts, the comment's
// warning lines, the "STNO" tests, the SMS number and the look-up by part of
// a number or name.
#include "ClientsFixture.h"
#include "clients/ClientSummary.h"
#include "data/AppData.h"

namespace {

using namespace Clients;
using namespace KorvaneData;

class ClientSummaryTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1);
        client(11, "000011", "EARL des Prés", 1);
        client(12, "000012", "SCEA de l'Étang", 1);
    }
    void tel(int idclient, const QString& numero, const QString& desc) {
        insertRow("client_tel", {{"idclient", idclient}, {"numerotel", numero}, {"desctel", desc}});
    }
    // One client with a cahier des charges twice over, contracts, exchanges and
    // bonuses open, closed, overdrawn and pointing to missing rows.
    void accounts() {
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "BIO"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "STNO"}});
        insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 2}});
        insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 1}});
        insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 1}});
        insertRow("formule", {{"idformule", 5}, {"nomformule", "Vache laitière 18"}});
        auto contrat = [&](int id, int idformule, int total, int reste, const char* debut, const char* fin) {
            insertRow("contrat_client", {{"idcontrat", id}, {"idclient", 10}, {"idformule", idformule}, {"quantitecontrat", total},
                                         {"quantiterestante", reste}, {"datedebut", debut}, {"datefin", fin}});
        };
        contrat(1, 5, 20000, 12000, "20260101", "20261231");
        contrat(2, 5, 5000, 0, "20260101", "20261231");
        contrat(3, 77, 1000, 500, "20260201", "20260228");  // its formula is gone
        contrat(4, 5, 5000, -20, "20260101", "20261231");
        insertRow("mp", {{"idmp", 2}, {"nommp", "Blé tendre"}});
        insertRow("mp", {{"idmp", 4}, {"nommp", "Maïs"}});
        insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
        insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 2}});
        auto echange = [&](int id, int idmp, int total, int reste) {
            insertRow("echange_client",
                      {{"idechange", id}, {"idclient", 10}, {"idmp", idmp}, {"quantiteechange", total}, {"quantiterestante", reste}});
        };
        echange(1, 2, 8000, -500);
        echange(2, 2, 3000, 0);
        echange(3, 4, 700, 700);  // its raw material belongs to no cereal
        insertRow("boni_client", {{"idboni", 1}, {"idclient", 10}, {"idmp", 4}, {"quantiteboni", 3000}, {"quantiterestante", 1500}});
        insertRow("boni_client", {{"idboni", 2}, {"idclient", 10}, {"idmp", 4}, {"quantiteboni", 100}, {"quantiterestante", 0}});
    }
};

// The golden text: groups in order, each after one more line break; closed
// contracts and accounts at 0 left out, an overdrawn exchange kept, a missing
// formula or cereal leaves its name empty.
TEST_P(ClientSummaryTest, GetClientInfosText) {
    accounts();
    EXPECT_EQ(GetClientInfos(10),
              "\r\n"
              "\r\nBIO"
              "\r\nSTNO"
              "\r\n"
              "\r\nContrat Vache laitière 18, 20000 kg du 01 janvier 2026 au 31 décembre 2026, reste 12000 kg"
              "\r\nContrat , 1000 kg du 01 février 2026 au 28 février 2026, reste 500 kg"
              "\r\n"
              "\r\nEchange Blé, 8000 kg, reste -500 kg"
              "\r\nEchange , 700 kg, reste 700 kg"
              "\r\n"
              "\r\nBoni Maïs, 3000 kg, reste 1500 kg");
    EXPECT_EQ(GetClientInfos(11), "");
    EXPECT_EQ(GetClientCDC(10), "1,2");
    EXPECT_EQ(GetClientCDC(11), "NULL");
}

// The summary of a number box: comment, then each instruction between line
// breaks, then the accounts.
TEST_P(ClientSummaryTest, ResumeClient) {
    KorvaneData::Execute("UPDATE client SET commentaire = ?, consignesfact = ?, consignesliv = ? WHERE idclient = 11",
            {"Ligne 1\r\n  ! Attention", "Facturer au GAEC", "Cour étroite"});
    insertRow("boni_client", {{"idboni", 9}, {"idclient", 11}, {"idmp", 4}, {"quantiteboni", 10}, {"quantiterestante", 10}});
    EXPECT_EQ(ResumeClient(GetInfosIDClient(11)),
              "Ligne 1\r\n  ! Attention"
              "\r\nConsignes facturation : Facturer au GAEC\r\n"
              "\r\nConsignes livraison : Cour étroite\r\n"
              "\r\n\r\nBoni , 10 kg, reste 10 kg");
    EXPECT_EQ(ResumeClient(GetInfosIDClient(12)), "");
}

// Without a cahier des charges titled "STNO" both tests say no; with it, the
// client's and the order line's formulas decide.
TEST_P(ClientSummaryTest, StnoTests) {
    accounts();
    insertRow("formule_cdc", {{"idformule", 5}, {"idcdc", 2}});
    insertRow("formule_compo", {{"idformulecompo", 50}, {"idformule", 5}});
    insertRow("formule_compo", {{"idformulecompo", 60}, {"idformule", 6}});
    insertRow("commande_formule", {{"idproduit", 100}, {"idformulecompo", 50}, {"pourcentformule", 100}});
    insertRow("commande_formule", {{"idproduit", 101}, {"idformulecompo", 60}, {"pourcentformule", 100}});
    qvtest::ScopedValue stno(KorvaneData::IDCDCSTNO, 0);
    EXPECT_FALSE(HasClientCDCSTNO(10));
    EXPECT_FALSE(HasProduitCDCSTNO(100));
    KorvaneData::IDCDCSTNO = 2;
    EXPECT_TRUE(HasClientCDCSTNO(10));
    EXPECT_FALSE(HasClientCDCSTNO(11));
    EXPECT_TRUE(HasProduitCDCSTNO(100));
    EXPECT_FALSE(HasProduitCDCSTNO(101));
}

// The mobile for an SMS: the last one after the first whose description says
// "sms" (any case), else the first; "+33" in place of the leading 0; a stored
// number that is not 10 characters, or no mobile, gives "".
TEST_P(ClientSummaryTest, SmsNumber) {
    const struct {
        QList<std::pair<const char*, const char*>> tels;
        const char* sms;
    } cases[] = {
        {{{"0611111111", "portable"}, {"0722222222", "Envoi SMS"}}, "+33722222222"},
        {{{"0611111111", "portable"}}, "+33611111111"},
        {{{"06 11 11 11 11", "SMS"}}, ""},
        {{{"0299001122", "fixe"}, {"0399001122", "SMS bureau"}}, ""},
        {{{"0611111111", "a"}, {"0622222222", "sms"}, {"0633333333", "mes sms"}}, "+33633333333"},
        {{{"0611111111", "sms"}, {"0622222222", "autre"}}, "+33611111111"},
        {{{"0299001122", "fixe"}, {"0711111111", ""}}, "+33711111111"},
        {{}, ""},
    };
    int idclient = 100;
    for (const auto& c : cases) {
        ++idclient;
        SCOPED_TRACE(idclient);
        for (const auto& [numero, desc] : c.tels) tel(idclient, QString::fromUtf8(numero), QString::fromUtf8(desc));
        EXPECT_EQ(GetClientSMSNumber(idclient), QString::fromUtf8(c.sms));
    }
}

// By number, or by any part of the name without regard to case or accents.
TEST_P(ClientSummaryTest, FindsByNumberOrPartOfName) {
    EXPECT_EQ(ChercherNoClients("000011"), QStringList({"000011"}));
    EXPECT_EQ(ChercherNoClients("lac"), QStringList({"000010"}));
    EXPECT_EQ(ChercherNoClients("PRES"), QStringList({"000011"}));
    EXPECT_EQ(ChercherNoClients("l'étang"), QStringList({"000012"}));
    EXPECT_EQ(ChercherNoClients("de"), QStringList({"000011", "000012"}));
    EXPECT_TRUE(ChercherNoClients("xyz").isEmpty());
}

QV_DB_TEST_SUITE(ClientSummaryTest);

// A warning line begins with "!" after its blanks; a "!" elsewhere does not count.
TEST(LignesAlerte, Cases) {
    EXPECT_EQ(LignesAlerte("Normal\r\n  ! Chien\r\nPas ! ici\r\n!Fin"), QStringList({"  ! Chien", "!Fin"}));
    EXPECT_EQ(LignesAlerte("Attention !"), QStringList());
    EXPECT_EQ(LignesAlerte("\t!tab\nsuite"), QStringList({"\t!tabsuite"}));
    EXPECT_EQ(LignesAlerte(""), QStringList());
}

}  // namespace
