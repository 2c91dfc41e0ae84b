// The search of a client by name offscreen: who is listed and in which order,
// the details of the client picked, the name box's keys and prefix search,
// the choice handed back in ClientChoisi, and the import from the accounting
// program's client file through its hand-over.
#include "ClientsFixture.h"
#include "clients/ClientBoxes.h"
#include "clients/ClientSearch.h"
#include "clients/FrmClient.h"
#include "clients/FrmNoClient.h"
#include "data/AppData.h"
#include "shell/FrmInputBoxes.h"
#include "shell/InputBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The accounting program's import, as the exchanges will provide it: records
// the number asked and creates nothing but what the test says.
class FakeImport final : public Clients::AccountingClientImport {
public:
    bool Available() const override { return true; }
    qint32 CeresImportClient(const QString& noclient) override {
        asked << noclient;
        return answer;
    }
    QStringList asked;
    qint32 answer = 0;
};

TEST(ClientSearchPattern, LikeRules) {
    const struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {{"411DUPONT JEAN", "*DUP*", true}, {"411DUPONT", "*DUP?NT*", true}, {"411DUPONT", "###D*", true},
                 {"41XDUPONT", "###D*", false},     {"DUPONT", "[CD]UPONT", true},  {"DUPONT", "[!D]UPONT", false},
                 {"D'ARC", "*D'A*", true},          {"DUPONT", "*DURAND*", false},  {"A.B", "A.B", true},
                 {"AXB", "A.B", false}};
    for (const auto& c : cases) EXPECT_EQ(Clients::TexteCorrespond(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
}

TEST(ClientSearchPattern, ImportLines) {
    const QStringList lignes{"C;411001;M.;DUPONT ;Jean;Rennes", "", "C;411002;Mme;Durand; Anne ;Dol", "C;411003;GAEC;du Pont;;Vitré"};
    EXPECT_EQ(Clients::LignesImport(lignes, "pont"), QStringList({"411001 : DUPONT Jean", "411003 : du Pont "}));
    EXPECT_EQ(Clients::LignesImport(lignes, "zzz"), QStringList());
}

class FrmNoClientTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        commercial(1, "Bureau");
        commercial(2, "Marc");
        client(1, "000001", "Ferme réservée", 1);
        client(2, "000002", "Ferme Martin", 2, {{"itineraire", "Après le silo"}, {"commentaire", "Chien"}});
        client(3, "000003", "Elevage d'Arvor", 1, {{"codestatut", "8"}});
        client(4, "000004", "Ferme Bernard", 1);
        client(5, "000005", "Ferme Sans Commercial", 7);
        client(6, "000006", "Ferme Ancienne", 1, {{"codestatut", "2"}});
        client(7, "000007", "Ferme Zénith", 1, {{"codestatut", "8"}});
        insertRow("client_tel", {{"idclient", 2}, {"numerotel", "0612345678"}, {"desctel", "sms"}});
        insertRow("client_tel", {{"idclient", 2}, {"numerotel", "0299001122"}, {"desctel", ""}});
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}});
        insertRow("client_cdc", {{"idclient", 2}, {"idcdc", 1}});
    }
    static QStringList noms(const FrmNoClient& w) {
        QStringList out;
        for (int i = 0; i < w.LstClients->count(); ++i) out << w.LstClients->item(i)->text();
        return out;
    }
    static void touche(QWidget* w, int key, QEvent::Type type) {
        QKeyEvent e(type, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void entree(FrmNoClient& w) { touche(w.TxtNomClient, Qt::Key_Return, QEvent::KeyPress); }
};

// Status '1' before status '8', each by name; never client 1, another status,
// or a client whose representative row is missing; the text anywhere in the
// name, an apostrophe included; the empty text lists them all.
TEST_P(FrmNoClientTest, SearchFilters) {
    QStringList got;
    for (const auto& c : Clients::ChercherClientsNom("")) got << c.nomclient;
    EXPECT_EQ(got, QStringList({"Ferme Bernard", "Ferme Martin", "Elevage d'Arvor", "Ferme Zénith"}));
    got.clear();
    for (const auto& c : Clients::ChercherClientsNom("d'ar")) got << c.nomclient;
    EXPECT_EQ(got, QStringList({"Elevage d'Arvor"}));
    EXPECT_EQ(Clients::DetailsClient(Clients::GetInfosIDClient(2)),
              QString("Ferme Martin\r\n1 rue des Blés\r\n35000 Rennes\r\n\r\nCommercial : Marc\r\n"
                      "Itinéraire : Après le silo\r\nChien\r\n\r\n\r\n06 12 34 56 78 (sms)\r\n"
                      "02 99 00 11 22\r\n\r\nBio"));
    EXPECT_EQ(Clients::DetailsClient(Clients::GetInfosIDClient(4)),
              QString("Ferme Bernard\r\n1 rue des Blés\r\n35000 Rennes\r\n\r\nCommercial : Bureau\r\n"));
    EXPECT_TRUE(Clients::ChercherClientsNom("Commercial").isEmpty());
    EXPECT_EQ(Clients::ChercherClientsNom("MARTIN").value(0).idclient, 2);
}

// Enter searches; typing selects the first listed name that begins with the
// text (none: no selection, and OK does nothing); the details follow the
// selection; arrows walk the list; OK hands the client back.
TEST_P(FrmNoClientTest, KeysPrefixSearchAndChoice) {
    ui->dialogs.push_back([this](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        EXPECT_EQ(w.windowTitle(), "Liste des clients");
        EXPECT_TRUE(w.BtnImporter->isHidden());
        EXPECT_EQ(noms(w), QStringList({"Ferme Bernard", "Ferme Martin", "Ferme Zénith"}));
        EXPECT_EQ(w.LstClients->currentRow(), -1);
        w.TxtNomClient->setText("ferme m");
        EXPECT_EQ(w.LstClients->currentRow(), 1);
        EXPECT_EQ(w.TxtNoClient->text(), "000002");
        EXPECT_TRUE(w.TxtInfos->toPlainText().contains("Commercial : Marc"));
        if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
            EXPECT_TRUE(w.grab().save(QDir(dir).filePath("FrmNoClient.png")));
        }
        w.TxtNomClient->setText("x");
        EXPECT_EQ(w.LstClients->currentRow(), -1);
        EXPECT_EQ(w.TxtNoClient->text(), "000002");  // the details stay
        w.BtnOK->click();
        EXPECT_TRUE(w.isVisible());
        touche(w.TxtNomClient, Qt::Key_Up, QEvent::KeyRelease);
        EXPECT_EQ(w.LstClients->currentRow(), -1);
        touche(w.TxtNomClient, Qt::Key_Down, QEvent::KeyRelease);
        EXPECT_EQ(w.LstClients->currentRow(), 0);
        touche(w.TxtNomClient, Qt::Key_Down, QEvent::KeyRelease);
        touche(w.TxtNomClient, Qt::Key_Down, QEvent::KeyRelease);
        touche(w.TxtNomClient, Qt::Key_Down, QEvent::KeyRelease);  // the last: nothing
        EXPECT_EQ(w.LstClients->currentRow(), 2);
        touche(w.TxtNomClient, Qt::Key_Up, QEvent::KeyRelease);
        EXPECT_EQ(w.LstClients->currentRow(), 1);
        w.BtnOK->click();
    });
    Clients::ChercherNomClient("ferme", true);
    EXPECT_EQ(Clients::ClientChoisi.idclient, 2);
    EXPECT_EQ(Clients::ClientChoisi.nomcommercial, "Marc");

    // Enter on a text that finds one client lists it; a second Enter chooses
    // it, whatever the box holds by then.
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        EXPECT_TRUE(noms(w).isEmpty());  // not searched yet
        w.TxtNomClient->setText("zén");
        entree(w);
        EXPECT_EQ(noms(w), QStringList({"Ferme Zénith"}));
        w.TxtNomClient->setText("autre");
        entree(w);
    });
    Clients::ChercherNomClient("", false);
    EXPECT_EQ(Clients::ClientChoisi.idclient, 7);

    // Closed without a choice: nothing chosen.
    ui->dialogs.push_back([](QDialog& d) { static_cast<FrmNoClient&>(d).BtnFermer->click(); });
    Clients::ChercherNomClient("ferme", true);
    EXPECT_EQ(Clients::ClientChoisi.idclient, 0);
    EXPECT_EQ(Clients::ClientChoisi.noclient, "");
}

// The client-number box hands a text matching several clients to the search
// window, and writes the chosen client's number back.
TEST_P(FrmNoClientTest, FromTheClientNumberBox) {
    QLineEdit box;
    box.setText("ferme");
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        EXPECT_EQ(noms(w).size(), 3);
        w.LstClients->setCurrentRow(0);
        w.BtnOK->click();
    });
    Clients::Client_Cherche(&box, nullptr);
    EXPECT_EQ(box.text(), "000004");
}

// The import: the lines matching the name are offered; the number of the
// entry chosen goes to the accounting import, and the client it creates is
// the choice. No line: "Client non trouvé". Without the hand-over the button
// says the function is not available.
TEST_P(FrmNoClientTest, ImportThroughTheHandOver) {
    qvtest::TempEnv::writeFile(env.data() + "Settings/asclient.csv",
                               QByteArray("C;000009;M.;DUPONT ;Jean;Rennes\r\nC;000010;Mme;Durand;Anne;Dol\r\n\r\n"
                                          "C;000011;GAEC;des Pr\xe9s;;Vitr\xe9\r\n"));
    FakeImport import;
    qvtest::ScopedService<Clients::AccountingClientImport> installed(Clients::services::clientImport, &import);
    client(9, "000009", "DUPONT Jean", 1);
    import.answer = 9;
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        EXPECT_FALSE(w.BtnImporter->isHidden());
        w.TxtNomClient->setText("zzz");
        w.BtnImporter->click();
        EXPECT_TRUE(w.isVisible());
        w.TxtNomClient->setText("pr\u00e9s");
        w.BtnImporter->click();  // the choice box is cancelled
        EXPECT_TRUE(w.isVisible());
        w.TxtNomClient->setText("du");
        w.BtnImporter->click();
    });
    ui->dialogs.push_back([](QDialog& d) { d.close(); });
    ui->dialogs.push_back([](QDialog& d) {
        auto& box = static_cast<FrmInputComboBox&>(d);
        QStringList items;
        for (int i = 0; i < box.CmbList->count(); ++i) items << box.CmbList->itemText(i);
        EXPECT_EQ(items, QStringList({"000009 : DUPONT Jean", "000010 : Durand Anne"}));
        EXPECT_EQ(box.CmbList->currentText(), "000009 : DUPONT Jean");
        box.BtnOK->click();
    });
    Clients::ChercherNomClient("", false);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Client non trouvé");
    EXPECT_EQ(ui->boxes[0].title, "Import client");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(import.asked, QStringList({"000009"}));
    EXPECT_EQ(Clients::ClientChoisi.idclient, 9);

    qvtest::ScopedService<Clients::AccountingClientImport> none(Clients::services::clientImport, nullptr);
    const int beeps = ui->beeps;
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        w.TxtNomClient->setText("du");
        w.BtnImporter->click();
    });
    Clients::ChercherNomClient("", false);
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(import.asked.size(), 1);
    EXPECT_EQ(ui->dialogTitles.size(), 4);
}

// "Ajouter..." opens a new client file modally; the client saved there is
// not chosen, and the list is not searched again.
TEST_P(FrmNoClientTest, AddOpensANewClientFile) {
    ui->dialogs.push_back([this](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        ui->dialogs.push_back([](QDialog& cadre) {
            auto* fiche = cadre.findChild<FrmClient*>();
            ASSERT_NE(fiche, nullptr);
            EXPECT_TRUE(fiche->NouveauClient());
            fiche->TxtNoClient->setText("000050");
            fiche->TxtNom->setText("Ferme Nouvelle");
            fiche->BtnOK->click();
            EXPECT_FALSE(cadre.isVisible());
        });
        w.BtnAjout->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(noms(w).size(), 3);
        w.BtnFermer->click();
    });
    Clients::ChercherNomClient("ferme", true);
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM client WHERE noclient = '000050'"), 1);
    EXPECT_EQ(Clients::ClientChoisi.idclient, 0);
    EXPECT_EQ(lastStatus(), "Client ajouté !");
}

QV_DB_TEST_SUITE(FrmNoClientTest);

}  // namespace
