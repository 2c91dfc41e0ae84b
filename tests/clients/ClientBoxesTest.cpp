// The client-number box as the account and order windows use it: a number
// recognised while it is typed, the red box of a warning comment, and the
// search from part of a number or name.
#include "ClientsFixture.h"
#include "clients/ClientBoxes.h"
#include "data/AppData.h"

#include <QLineEdit>
#include <QPalette>

namespace {

using namespace Clients;
using namespace KorvaneData;

class ClientBoxesTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1, {{"commentaire", "Payer comptant\r\n   ! Chien méchant"}});
        client(11, "000011", "EARL des Prés", 1, {{"commentaire", "Attention ! pas ici"}});
        client(12, "000012", "SCEA du Lac", 0);  // its representative is missing
        box.setObjectName("TxtNoClient");
        next.setObjectName("TxtNoContrat");
        next.setText("C-12");
    }
    QColor back() const { return box.palette().color(QPalette::Base); }
    void tearDownChoice() { InitClient(ClientChoisi); }
    void TearDown() override {
        tearDownChoice();
        ClientsTest::TearDown();
    }

    QLineEdit box;
    QLineEdit next;
};

// Five digits: nothing at all. Six of a client: its status line, the next
// field selected, the box red for a "!" line. Six of nobody: "Ce client
// n'existe pas.", a beep. Back to white at the next change.
TEST_P(ClientBoxesTest, ClientChange) {
    qvtest::ScopedValue<qint16> longueur(KorvaneData::LongueurNoClient, 6);
    box.setText("00001");
    EXPECT_EQ(Client_Change(&box, &next, true), InfosClient{});
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(ui->beeps, 0);

    box.setText("000010");
    EXPECT_EQ(Client_Change(&box, &next, true).idclient, 10);
    EXPECT_EQ(lastStatus(), "GAEC du Lac, Rennes (1 rue des Blés) [000010]");
    EXPECT_EQ(icons.last(), 9);
    EXPECT_EQ(next.selectedText(), "C-12");
    EXPECT_EQ(back(), QColor(255, 0, 0));

    box.setText("000011");  // a "!" inside a line does not count
    EXPECT_EQ(Client_Change(&box, &next, false).idclient, 11);
    EXPECT_EQ(back(), QColor(Qt::white));

    for (const char* unknown : {"999999", "000012"}) {
        box.setText(unknown);
        const int beeps = ui->beeps;
        EXPECT_EQ(Client_Change(&box, &next, true), InfosClient{});
        EXPECT_EQ(lastStatus(), "Ce client n'existe pas.");
        EXPECT_EQ(icons.last(), 7);
        EXPECT_GT(ui->beeps, beeps);
    }

    box.setText("ABCDEF");  // six characters, no number
    statuses.clear();
    EXPECT_EQ(Client_Change(&box, &next, true), InfosClient{});
    EXPECT_TRUE(statuses.isEmpty());
}

// The mouse over the box tells who the typed client is, and only for a number.
TEST_P(ClientBoxesTest, MouseMove) {
    box.setText("000011");
    Clients::Client_MouseMove(&box);
    EXPECT_EQ(statuses, QStringList({"EARL des Prés, Rennes (1 rue des Blés) [000011]"}));
    box.setText("Lac");
    Clients::Client_MouseMove(&box);
    EXPECT_EQ(statuses.size(), 1);
}

// One match writes its number without any window; several open the search
// with the text searched, none with the text not yet searched; a match whose
// representative is missing leaves the box as it was.
TEST_P(ClientBoxesTest, ClientCherche) {
    QStringList opened;
    box.setText("prés");
    Clients::Client_Cherche(&box, &next);
    EXPECT_EQ(box.text(), "000011");
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    box.setText("Lac");
    nextSearch("000010", &opened);
    Clients::Client_Cherche(&box, &next);
    EXPECT_EQ(box.text(), "000010");

    box.setText("Martin");
    nextSearch("", &opened);
    Clients::Client_Cherche(&box, &next);
    EXPECT_EQ(box.text(), "Martin");
    EXPECT_EQ(opened, QStringList({"Lac|cherché", "Martin|non cherché"}));

    box.setText("000012");
    Clients::Client_Cherche(&box, &next);
    EXPECT_EQ(ClientChoisi, InfosClient{});
    EXPECT_EQ(box.text(), "000012");
}

QV_DB_TEST_SUITE(ClientBoxesTest);

}  // namespace
