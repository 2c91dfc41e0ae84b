// The order header stored, changed and read back, and what the order window
// shows of a client: summary, standing texts, last lines, contracts, exchanges.
#include "../clients/ClientsFixture.h"
#include "orders/OrderHeader.h"

#include <QRegularExpression>

namespace {

using namespace Clients;
using namespace Orders;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class OrderHeaderTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1, {{"commentaire", ""}, {"consignesfab", "Pas de maïs"}});
        client(11, "000011", "EARL des Prés", 1);
    }
    void ligneClient(int idcommande, int idclient, int idproduit, const QString& souhaitee, int kg) {
        if (GetCount("SELECT COUNT(*) FROM commande WHERE idcommande = ?", {idcommande}) == 0)
            insertRow("commande", {{"idcommande", idcommande}, {"idclient", idclient}, {"datecommande", "202601010800"},
                                   {"datesouhaitee", souhaitee}, {"statutcommande", "0"}});
        insertRow("commande_produit", {{"idproduit", idproduit}, {"idcommande", idcommande}, {"nomproduit", QString("VL %1").arg(idproduit)},
                                       {"quantitecommandee", kg}, {"silolivraison", "S1"}});
    }
};

// A new order is stored with status '0'; an update rewrites every header
// column but leaves the status alone; an empty limit reads back as none.
TEST_P(OrderHeaderTest, InsertUpdateAndRead) {
    EnteteCommande e;
    e.idclient = 10;
    e.datecommande = QDateTime(QDate(2026, 12, 14), QTime(9, 30));
    e.datesouhaitee = QDateTime(QDate(2026, 12, 18), QTime(0, 0));
    e.commentairecommande = "L'entrée \\ côté 'nord'";
    e.consignesfab = "Granulé 4 mm";
    const qint32 id = InsererCommande(e);
    ASSERT_GT(id, 0);
    EXPECT_EQ(GetStringValue("SELECT statutcommande FROM commande WHERE idcommande = ?", "", {id}), "0");
    EXPECT_EQ(GetStringValue("SELECT datelimite FROM commande WHERE idcommande = ?", "?", {id}), "");
    EXPECT_EQ(GetStringValue("SELECT datecommande FROM commande WHERE idcommande = ?", "", {id}), "202612140930");

    KorvaneData::Execute("UPDATE commande SET statutcommande = '2' WHERE idcommande = ?", {id});
    e.idcommande = id;
    e.idclient = 11;
    e.datelimite = QDateTime(QDate(2026, 12, 20), QTime(17, 0));
    e.commentairecommande = "Changé";
    ModifierCommande(e);
    const auto c = LireCommande(id);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->noclient, "000011");
    EXPECT_EQ(c->entete.idclient, 11);
    EXPECT_EQ(c->entete.datecommande, e.datecommande);
    EXPECT_EQ(c->entete.datesouhaitee, e.datesouhaitee);
    EXPECT_EQ(c->entete.datelimite, e.datelimite);
    EXPECT_EQ(c->entete.commentairecommande, "Changé");
    EXPECT_EQ(c->entete.consignesfab, "Granulé 4 mm");
    EXPECT_EQ(GetStringValue("SELECT statutcommande FROM commande WHERE idcommande = ?", "", {id}), "2");
    EXPECT_FALSE(LireCommande(id + 100).has_value());
}

// The history reads the newest lines of the client's other orders as the one
// sorted query over all of them gives them, when the newest orders have no
// line (what the 20th newest order bounds is then too little) and when the
// bound's date is shared by orders with several lines.
TEST_P(OrderHeaderTest, HistoryIsTheNewestLinesOfAllOtherOrders) {
    const auto reference = [] {
        QStringList ids;
        for (const QVariant& v : KorvaneData::ListFromReq(
                 "SELECT cp.idproduit FROM commande_produit cp INNER JOIN commande c ON cp.idcommande = c.idcommande "
                 "WHERE c.idclient = 10 AND c.idcommande <> 50 ORDER BY c.datesouhaitee DESC, cp.idproduit DESC LIMIT 20"))
            ids << v.toString();
        return ids;
    };
    const auto shown = [] {
        QStringList ids;
        for (const QStringList& row : LireFicheClient(GetInfosClient("000010"), 50).historique) ids << row.first();
        return ids;
    };
    ligneClient(50, 10, 500, "202612310000", 3000);  // the order shown
    for (int i = 1; i <= 30; ++i) ligneClient(i, 10, 100 + i, QString("202601%1").arg(i, 2, 10, QChar('0')) + "0000", 1000);
    // Three orders on the 20th newest order's day, each with two lines.
    for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 2; ++l) ligneClient(60 + k, 10, 200 + 10 * k + l, "202601110000", 1000);
    EXPECT_EQ(shown(), reference());
    // Nineteen newer orders without lines.
    for (int k = 0; k < 19; ++k)
        insertRow("commande", {{"idcommande", 70 + k}, {"idclient", 10}, {"datecommande", "202601010800"},
                               {"datesouhaitee", "202612" + QString::number(10 + k) + "0000"}, {"statutcommande", "0"}});
    EXPECT_EQ(shown(), reference());
    EXPECT_EQ(shown().size(), 20);
    // A large client's orders are not all read: the 20th newest is found and
    // the lines above it read in date order through the index on client and
    // date (SQLite's plans of the statements sent).
    if (kind() == qvtest::DbKind::SQLite) {
        const QStringList sent = qvtest::StatementsLogged([&] { shown(); }).filter("datesouhaitee");
        ASSERT_GE(sent.size(), 2) << qPrintable(sent.join(QLatin1Char(10)));
        const QString since = qvtest::SqlitePlan(sent[0]), lines = qvtest::SqlitePlan(sent[1]);
        EXPECT_TRUE(since.contains(QRegularExpression("SEARCH commande USING COVERING INDEX \\w+ \\(idclient=\\?\\)")) &&
                    !since.contains("TEMP B-TREE"))
            << qPrintable(since);
        EXPECT_TRUE(lines.contains(QRegularExpression("SEARCH c USING COVERING INDEX \\w+ \\(idclient=\\? AND datesouhaitee>\\?\\)")))
            << qPrintable(lines);
    }
}

// The frame of a client with cahiers des charges, phones, 22 lines in other
// orders, contracts (one used up) and exchanges of two cereal kinds.
TEST_P(OrderHeaderTest, ClientFrame) {
    insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}});
    insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "STNO"}});
    insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 2}});
    insertRow("client_cdc", {{"idclient", 10}, {"idcdc", 1}});
    insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0612345678"}, {"desctel", "Pierre"}});
    insertRow("client_tel", {{"idclient", 10}, {"numerotel", "0299001122"}, {"desctel", ""}});
    for (int i = 1; i <= 22; ++i) ligneClient(i, 10, 100 + i, QString("202601%1").arg(i, 2, 10, QChar('0')) + "0000", 1000 * i);
    ligneClient(50, 10, 500, "202612310000", 3000);  // the order shown: not in its own history
    ligneClient(60, 11, 600, "202612310000", 3000);  // another client's
    insertRow("formule", {{"idformule", 5}, {"nomformule", "VL 18"}});
    insertRow("contrat_client", {{"idcontrat", 1}, {"idclient", 10}, {"idformule", 5}, {"quantitecontrat", 10000},
                                 {"quantiterestante", 2500}, {"datedebut", "20260101"}, {"datefin", "20261231"}});
    insertRow("contrat_client", {{"idcontrat", 2}, {"idclient", 10}, {"idformule", 5}, {"quantitecontrat", 5000}, {"quantiterestante", 0}});
    insertRow("echange_mp", {{"idechangemp", 1}, {"nomechangemp", "Blé"}});
    insertRow("echange_mp", {{"idechangemp", 2}, {"nomechangemp", "Orge"}});
    insertRow("echange_compo", {{"idechangemp", 1}, {"idmp", 2}});
    insertRow("echange_compo", {{"idechangemp", 2}, {"idmp", 3}});
    insertRow("echange_client", {{"idechange", 1}, {"idclient", 10}, {"idmp", 2}, {"quantiteechange", 3000}, {"quantiterestante", 1200}});
    insertRow("echange_client", {{"idechange", 2}, {"idclient", 10}, {"idmp", 3}, {"quantiteechange", 800}, {"quantiterestante", 800}});
    insertRow("echange_client", {{"idechange", 3}, {"idclient", 10}, {"idmp", 2}, {"quantiteechange", 500}, {"quantiterestante", 100}});
    insertRow("echange_client", {{"idechange", 4}, {"idclient", 10}, {"idmp", 2}, {"quantiteechange", 500}, {"quantiterestante", 0}});

    const FicheClientCommande f = LireFicheClient(GetInfosClient("000010"), 50);
    EXPECT_EQ(f.infoClient, "GAEC du Lac\r\n1 rue des Blés\r\n35000 Rennes\r\nCommercial : Paul\r\nCDC : STNO / Bio\r\n"
                            "\r\n06 12 34 56 78 (Pierre)\r\n02 99 00 11 22");
    EXPECT_EQ(f.commentaire, "-");
    EXPECT_EQ(f.consignesFab, "Pas de maïs");
    EXPECT_EQ(f.nbLignes, 23);
    ASSERT_EQ(f.historique.size(), 20);
    const QChar nbsp(0x00A0);
    EXPECT_EQ(f.historique.first(), QStringList({"122", "22/01/26", "VL 122", "22" + QString(nbsp) + "000", "S1"}));
    EXPECT_EQ(f.historique.last().first(), "103");
    EXPECT_EQ(f.contrats, QList<QStringList>({{"1", "VL 18", "10000", "2500", "01/01/26", "31/12/26"}}));
    ASSERT_EQ(f.echanges.size(), 3);
    EXPECT_EQ(f.echanges.first().idechange, 1);
    EXPECT_EQ(f.echanges.first().libelle, QString("Echange Blé, reste 1200") + nbsp + "kg sur 3000" + nbsp + "kg");
    EXPECT_EQ(f.libelleEchanges, "Éch. Blé, Orge (3)");

    // A client with nothing open.
    const FicheClientCommande g = LireFicheClient(GetInfosClient("000011"), 0);
    EXPECT_EQ(g.infoClient, "EARL des Prés\r\n1 rue des Blés\r\n35000 Rennes\r\nCommercial : Paul");
    EXPECT_EQ(g.nbLignes, 1);
    EXPECT_TRUE(g.contrats.isEmpty());
    EXPECT_TRUE(g.echanges.isEmpty());
    EXPECT_EQ(g.libelleEchanges, "Échanges (0)");
}

QV_DB_TEST_SUITE(OrderHeaderTest);

}  // namespace
