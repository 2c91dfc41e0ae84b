// What the information panel shows of a client, the route page's address as
// the shell receives it, and the period of the contract statistics.
#include "ClientsFixture.h"
#include "FakeShell.h"
#include "clients/ClientPanel.h"

namespace {

using Clients::CompteOuvert;

class ClientPanelTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Marc Durand");
        client(10, "000010", "Ferme Leroy", 1,
               {{"adresse", "La Lande\r\nBP 12"}, {"itineraire", "Après l'église"}, {"commentaire", "Chien"},
                {"consignesliv", "Silo 2"}});
        client(11, "000011", "GAEC Nu", 1);
        insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0299123456"}, {"desctel", "bureau"}});
        insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", ""}});
        insertRow("cdc", {{"idcdc", 4}, {"titrecdc", "STNO"}});
        insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 4}});
    }
};

// Optional lines only when filled; phones and cahiers des charges after one blank
// line each; nothing of them for a bare client.
TEST_P(ClientPanelTest, DetailsText) {
    const QString expected =
        "Client n° 000010 (n° interne = 10)\r\nFerme Leroy\r\nLa Lande\r\nBP 12\r\n35000 Rennes\r\n\r\nCommercial : Marc Durand"
        "\r\nItinéraire : Après l'église\r\nChien\r\n\r\nConsignes livraison : Silo 2"
        "\r\n\r\n02 99 12 34 56 (bureau)\r\n06 12 34 56 78\r\n\r\nSTNO";
    EXPECT_EQ(Clients::TexteInfosClient(Clients::GetInfosClient("000010")), expected);
    EXPECT_EQ(Clients::TexteInfosClient(Clients::GetInfosClient("000011")),
              "Client n° 000011 (n° interne = 11)\r\nGAEC Nu\r\n1 rue des Blés\r\n35000 Rennes\r\n\r\nCommercial : Marc Durand");
}

// Contracts and bonuses with something left; exchanges with something left
// or allowed overdrawn, once per cereal of their raw material, never without one.
TEST_P(ClientPanelTest, OpenAccounts) {
    insertRow("formule", {{"idformule", 3}, {"nomformule", "VL 18"}});
    insertRow("mp", {{"idmp", 5}, {"nommp", "BLÉ"}});
    insertRow("mp", {{"idmp", 7}, {"nommp", "LIN"}});
    insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé tendre"}});
    insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Blé fourrager"}});
    insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 5}});
    insertRow("echange_compo", {{"idechangemp", 2}, {"idmp", 5}});
    const auto contrat = [&](int id, int reste) {
        insertRow("contrat_client", {{"idcontrat", id}, {"idclient", 10}, {"idformule", 3}, {"quantitecontrat", 1000},
                                     {"quantiterestante", reste}, {"datedebut", "20240301"}, {"datefin", "20240831"}});
    };
    contrat(1, 400);
    contrat(2, 0);
    const auto echange = [&](int id, int idmp, int reste, const char* decouvert) {
        insertRow("echange_client", {{"idechange", id}, {"idclient", 10}, {"idmp", idmp}, {"quantiteechange", 500},
                                     {"quantiterestante", reste}, {"decouvert", decouvert}, {"dateechange", "202409020000"}});
    };
    echange(1, 5, 0, "1");
    echange(2, 5, 0, "0");
    echange(3, 7, 100, "0");
    insertRow("boni_client", {{"idboni", 1}, {"idclient", 10}, {"idmp", 7}, {"quantiteboni", 50}, {"quantiterestante", 50},
                              {"dateboni", "20240506"}});
    insertRow("boni_client", {{"idboni", 2}, {"idclient", 10}, {"idmp", 7}, {"quantiteboni", 50}, {"quantiterestante", 0},
                              {"dateboni", "20240506"}});
    const QList<CompteOuvert> expected{
        {"Contrat", 1, "VL 18", 1000, 400, "01/03/24", "31/08/24"},
        {"Echange", 1, "Blé tendre", 500, 0, "02/09/24", ""},
        {"Echange", 1, "Blé fourrager", 500, 0, "02/09/24", ""},
        {"Boni", 1, "LIN", 50, 50, "06/05/24", ""},
    };
    EXPECT_EQ(Clients::ComptesOuverts(10), expected);
}

// The route: the address on one line, the mill's address and the client's
// both encoded, handed to the shell's open action.
TEST_P(ClientPanelTest, RouteAddressThroughTheShell) {
    insertRow("parametre", {{"idparam", 16}, {"nomparam", "GMapsDepart"}, {"descparam", ""}, {"typeparam", "2"},
                            {"valeurparam", "Moulin & Fils, 35 Vitré?#"}});
    qvtest::ScopedFakeShell shell;
    Clients::OuvrirItineraire(10);
    Clients::OuvrirItineraire(99);
    ASSERT_EQ(shell->opened.size(), 1);
    EXPECT_EQ(shell->opened[0], Clients::AdresseItineraires +
                                    "?from=Moulin%20%26%20Fils%2C%2035%20Vitr%E9%3F%23"
                                    "&to=La%20Lande%20BP%2012%2C%2035000%20Rennes");
}

TEST(ContractStatsPeriod, FiveMonthsBefore) {
    const struct {
        QDate fin, debut;
    } cases[] = {{{2025, 7, 31}, {2025, 2, 28}}, {{2024, 7, 31}, {2024, 2, 29}}, {{2024, 3, 15}, {2023, 10, 15}}};
    for (const auto& c : cases)
        EXPECT_EQ(Clients::DebutStatsContrats(QDateTime(c.fin, QTime(10, 0))).date(), c.debut) << c.fin.toString().toStdString();
}

QV_DB_TEST_SUITE(ClientPanelTest);

}  // namespace
