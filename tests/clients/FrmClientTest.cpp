// The client file offscreen: the save's checks, the payment, term and status
// mappings, the phone list kept in the user's order, the invoicing account
// and its transitions, the postal codes of the Order key, and a save that
// writes the client with all its rows or nothing.
#include "ClientsFixture.h"
#include "clients/ClientFile.h"
#include "clients/FrmClient.h"
#include "clients/FrmNoClient.h"
#include "data/AppData.h"
#include "data/Connection.h"
#include "data/PostCode.h"
#include "shell/Saisie.h"
#include "shell/StatusBar.h"
#include "shelldb/CtlListe.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeWidget>

namespace {

using Clients::CompteFact;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// Stored values that no entry stands for read as the first entry and are
// saved back as that entry's value.
TEST(ClientFileMappings, StoredValuesAndEntries) {
    const struct {
        QVariant stored;
        int entree;
        const char* code;
    } modes[] = {{"C", 1, "C"}, {"P", 2, "P"}, {"c", 0, "0"}, {"0", 0, "0"}, {QVariant(), 0, "0"}};
    for (const auto& m : modes) {
        EXPECT_EQ(Clients::EntreeModePaiement(m.stored), m.entree) << m.stored.toString().toStdString();
        EXPECT_EQ(Clients::CodeModePaiement(m.entree), m.code);
    }
    const struct {
        QVariant stored;
        int entree;
        QVariant valeur;
    } termes[] = {{7, 1, 7}, {30, 2, 30}, {45, 3, 45}, {60, 0, QVariant()}, {QVariant(), 0, QVariant()}};
    for (const auto& t : termes) {
        EXPECT_EQ(Clients::EntreeEcheance(t.stored), t.entree) << t.stored.toString().toStdString();
        EXPECT_EQ(Clients::ValeurEcheance(t.entree), t.valeur);
    }
    for (const auto& [stored, statut] : QList<std::pair<QVariant, int>>{{"1", 1}, {"8", 8}, {"3", 1}, {QVariant(), 1}})
        EXPECT_EQ(Clients::StatutLu(stored), statut);
}

// The departments of the Order key come first, in its order; a piece written
// with a blank before it matches nothing.
TEST(ClientFilePostCodes, OrderKeyFirst) {
    const QStringList codes{"22100", "35400", "29000", "35430", "22380"};
    EXPECT_EQ(Clients::OrdonnerCodesPostaux(codes, "35,22"), QStringList({"35400", "35430", "22100", "22380", "29000"}));
    EXPECT_EQ(Clients::OrdonnerCodesPostaux(codes, "35, 22"), QStringList({"35400", "35430", "22100", "29000", "22380"}));
    EXPECT_EQ(Clients::OrdonnerCodesPostaux(codes, ""), codes);
}

TEST(ClientFilePhones, Icons) {
    EXPECT_EQ(Clients::IconeTel("06 12 34 56 78", ""), 12);
    EXPECT_EQ(Clients::IconeTel("07 12 34 56 78", "fax"), 12);
    EXPECT_EQ(Clients::IconeTel("02 99 00 11 22", "Fax bureau"), 13);
    EXPECT_EQ(Clients::IconeTel("02 99 00 11 22", "standard"), 11);
    EXPECT_EQ(Clients::IconeTel("+33612345678", ""), 11);
}

class FrmClientTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        commercial(1, "Bureau");
        commercial(2, "Marc");
        insertRow("cdc", {{"idcdc", 1}, {"titrecdc", "Bio"}, {"defautcdc", "0"}});
        insertRow("cdc", {{"idcdc", 2}, {"titrecdc", "Label rouge"}, {"defautcdc", "0"}});
        insertRow("cdc", {{"idcdc", 3}, {"titrecdc", "Défaut"}, {"defautcdc", "1"}});
    }
    void TearDown() override {
        delete fiche;
        KorvaneMain::MainStatusBar() = savedBar;
        ClientsTest::TearDown();
    }
    FrmClient* ouvrir(qint32 idclient = 0) {
        fiche = new FrmClient;
        if (idclient) fiche->Modif(idclient);
        fiche->show();
        QApplication::processEvents();
        return fiche;
    }
    QString status() const { return bar->panelText("MAIN"); }
    // Adds a phone through the entry dialog.
    void ajoutTel(const QString& numero, const QString& desc) {
        ui->dialogs.push_back([=](QDialog& d) {
            auto& s = static_cast<Saisie&>(d);
            EXPECT_EQ(s.windowTitle(), "Saisie");
            s.Txt(1)->setText(numero);
            s.Txt(2)->setText(desc);
            s.findChild<QPushButton*>("BtnOK")->click();
        });
        fiche->BtnAjoutTel->click();
    }
    QStringList tels() const {
        QStringList out;
        for (int i = 0; i < fiche->LstTelephone->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = fiche->LstTelephone->topLevelItem(i);
            out << it->text(0) + "|" + it->text(1) + "|" + it->data(0, Qt::UserRole + 2).toString();
        }
        return out;
    }
    QStringList storedTels(int idclient) {
        QStringList out;
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT numerotel, desctel FROM client_tel WHERE idclient = ? ORDER BY idclienttel", {idclient});
        for (; !rs.Eof(); rs.MoveNext()) out << rs.Field(0).toString() + "|" + rs.Field(1).toString();
        KorvaneData::CloseRs(rs);
        return out;
    }
    QString fact(int idclient) {
        KorvaneData::RecordSet rs = KorvaneData::OpenReq("SELECT idclientfact FROM client_fact WHERE idclient = ?", {idclient});
        const QString r = rs.Eof() ? "aucune" : rs.Field(0).isNull() ? "NULL" : rs.Field(0).toString();
        KorvaneData::CloseRs(rs);
        return r;
    }

    // The window closed itself (it is deleted once closed).
    bool ferme() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fiche.isNull();
    }

    QPointer<FrmClient> fiche;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

// Only the number's length is checked, first: 12345 is refused with the
// invalid-number message and two beeps (the field's and one more), whatever
// the name; AB12CD is accepted and the client inserted with the key the
// server gives; a missing name is refused after.
TEST_P(FrmClientTest, SaveChecks) {
    const qvtest::ScopedValue<qint16> longueur(KorvaneData::LongueurNoClient, 6);
    ouvrir();
    EXPECT_EQ(fiche->windowTitle(), "Client");
    EXPECT_TRUE(fiche->NouveauClient());
    fiche->TxtNoClient->setText("12345");
    fiche->BtnOK->click();
    EXPECT_EQ(status(), "Le numéro de client (à 6 chiffres) est invalide.");
    EXPECT_EQ(ui->beeps, 2);
    EXPECT_FALSE(ferme());

    fiche->TxtNoClient->setText("AB12CD");
    fiche->BtnOK->click();
    EXPECT_EQ(status(), "Le champ 'Nom du client' n'est pas renseigné.");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), 0);

    client(40, "AB12CD", "Déjà là", 1);  // the same number elsewhere is no refusal
    fiche->TxtNom->setText("Ferme des Chênes");
    fiche->CmbCodePostal->setEditText("35000 CEDEX 9");  // cut to its column
    fiche->CmbCommune->setEditText(QString(60, 'R'));
    fiche->BtnOK->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(lastStatus(), "Client ajouté !");
    const int id = GetCount("SELECT idclient FROM client WHERE noclient = 'AB12CD' AND idclient <> 40");
    EXPECT_GT(id, 0);
    EXPECT_EQ(GetStringValue("SELECT nomclient FROM client WHERE idclient = ?", "", {id}), "Ferme des Chênes");
    EXPECT_EQ(GetStringValue("SELECT codepostal FROM client WHERE idclient = ?", "", {id}), "35000 CEDE");
    EXPECT_EQ(GetStringValue("SELECT commune FROM client WHERE idclient = ?", "", {id}).size(), 50);
    EXPECT_EQ(GetStringValue("SELECT modepaiement FROM client WHERE idclient = ?", "", {id}), "0");
    EXPECT_EQ(GetStringValue("SELECT echeancepaiement FROM client WHERE idclient = ?", "x", {id}), "x");
    EXPECT_EQ(GetCount("SELECT idcommercial2 FROM client WHERE idclient = ?", {id}), 0);
    EXPECT_EQ(fact(id), "aucune");
}

// A stored client opens with its mappings; what no entry stands for is saved
// back as the first entry; the cahiers des charges not offered are dropped; the
// second representative may be "[aucun]"; postal code and town are cut on
// update too.
TEST_P(FrmClientTest, StoredClientMappingsAndUpdate) {
    client(5, "000005", "Ferme", 2, {{"idcommercial2", 2}, {"modepaiement", "c"}, {"echeancepaiement", 60}, {"codestatut", "3"}});
    insertRow("client_cdc", {{"idclient", 5}, {"idcdc", 2}});
    insertRow("client_cdc", {{"idclient", 5}, {"idcdc", 3}});
    insertRow("client_cdc", {{"idclient", 5}, {"idcdc", 9}});
    ouvrir(5);
    EXPECT_FALSE(fiche->NouveauClient());
    EXPECT_EQ(fiche->TxtNoInt->text(), "5");
    EXPECT_EQ(fiche->CmbModePaiement->currentIndex(), 0);
    EXPECT_EQ(fiche->CmbEcheancePaiement->currentIndex(), 0);
    EXPECT_EQ(fiche->CmbCodeStatut->currentText(), "(par défaut)");
    EXPECT_EQ(fiche->CmbCommercial->GetDesc(), "Marc");
    EXPECT_EQ(fiche->CmbCommercial2->GetDesc(), "Marc");
    EXPECT_EQ(fiche->CmbCommercial2->Combo()->itemText(0), "[aucun]");
    QStringList offered, selected;
    for (int i = 0; i < fiche->LstCDC->count(); ++i) {
        offered << fiche->LstCDC->item(i)->text();
        if (fiche->LstCDC->item(i)->isSelected()) selected << fiche->LstCDC->item(i)->text();
    }
    EXPECT_EQ(offered, QStringList({"Bio", "Label rouge"}));
    EXPECT_EQ(selected, QStringList({"Label rouge"}));
    EXPECT_EQ(fiche->CmbFacturation->currentText(), "[à ce client]");

    fiche->CmbCommercial2->SetID("0");
    fiche->CmbCodeStatut->setCurrentIndex(1);
    fiche->CmbModePaiement->setCurrentIndex(2);
    fiche->CmbEcheancePaiement->setCurrentIndex(3);
    fiche->CmbCodePostal->setEditText("123456789012");
    fiche->LstCDC->item(0)->setSelected(true);
    fiche->BtnOK->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(lastStatus(), "Client modifié !");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), 1);
    EXPECT_EQ(GetStringValue("SELECT modepaiement FROM client WHERE idclient = 5", ""), "P");
    EXPECT_EQ(GetCount("SELECT echeancepaiement FROM client WHERE idclient = 5"), 45);
    EXPECT_EQ(GetStringValue("SELECT codestatut FROM client WHERE idclient = 5", ""), "8");
    EXPECT_EQ(GetCount("SELECT idcommercial2 FROM client WHERE idclient = 5"), 0);
    EXPECT_EQ(GetStringValue("SELECT codepostal FROM client WHERE idclient = 5", ""), "1234567890");
    EXPECT_EQ(KorvaneData::GetInList("SELECT idcdc FROM client_cdc WHERE idclient = 5 ORDER BY idclientcdc"), "1,2");

    // An identifier no client has leaves a new-client window.
    ouvrir(77);
    EXPECT_TRUE(fiche->NouveauClient());
    EXPECT_EQ(fiche->TxtNom->text(), "");
}

// Phones: shown in pairs with their icon, moved by their contents; C moved up
// twice reads C, A, B, and so again after a save and a new opening. On an
// empty list: up does nothing, down and "..." beep, "-" does nothing.
TEST_P(FrmClientTest, PhoneOrderSurvivesSaveAndReopen) {
    client(5, "000005", "Ferme", 1);
    ouvrir(5);
    fiche->BtnPlusTel->click();
    fiche->BtnSupprTel->click();
    EXPECT_EQ(ui->beeps, 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
    fiche->BtnMoinsTel->click();
    fiche->BtnModifTel->click();
    EXPECT_EQ(ui->beeps, 2);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    ajoutTel("0612345678", "A portable");
    EXPECT_EQ(lastStatus(), "Téléphone ajouté !");
    ajoutTel("0299001122", "Fax bureau");
    ajoutTel("0299001133", "standard");
    ui->dialogs.push_back([](QDialog& d) { d.close(); });  // cancelled: nothing added
    fiche->BtnAjoutTel->click();
    EXPECT_EQ(tels(), QStringList({"06 12 34 56 78|A portable|12", "02 99 00 11 22|Fax bureau|13", "02 99 00 11 33|standard|11"}));
    fiche->LstTelephone->setCurrentItem(fiche->LstTelephone->topLevelItem(2));
    fiche->BtnPlusTel->click();
    fiche->BtnPlusTel->click();
    fiche->BtnPlusTel->click();  // already first: a beep
    EXPECT_EQ(ui->beeps, 3);
    EXPECT_EQ(fiche->LstTelephone->currentItem()->text(1), "standard");
    EXPECT_EQ(tels(), QStringList({"02 99 00 11 33|standard|11", "06 12 34 56 78|A portable|12", "02 99 00 11 22|Fax bureau|13"}));

    // "..." opens on the selected number without blanks.
    ui->dialogs.push_back([](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        EXPECT_EQ(s.Txt(1)->text(), "0299001133");
        s.Txt(2)->setText("standard ferme");
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    fiche->BtnModifTel->click();
    EXPECT_EQ(lastStatus(), "Téléphone modifié !");
    fiche->BtnOK->click();
    EXPECT_EQ(storedTels(5), QStringList({"0299001133|standard ferme", "0612345678|A portable", "0299001122|Fax bureau"}));

    ouvrir(5);
    EXPECT_EQ(tels(), QStringList({"02 99 00 11 33|standard ferme|11", "06 12 34 56 78|A portable|12", "02 99 00 11 22|Fax bureau|13"}));
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(fiche->grab().save(QDir(dir).filePath("FrmClient.png")));
    }
    // Deleting asks first; No keeps the number.
    fiche->LstTelephone->setCurrentItem(fiche->LstTelephone->topLevelItem(1));
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::No);
    fiche->BtnSupprTel->click();
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    fiche->BtnSupprTel->click();
    EXPECT_EQ(ui->boxes.last().text, "Supprimer ce numéro ?");
    EXPECT_EQ(ui->boxes.last().title, "Supprimer");
    EXPECT_EQ(tels().size(), 2);
    // Closing without saving stores nothing.
    fiche->BtnFermer->click();
    EXPECT_TRUE(ferme());
    EXPECT_EQ(storedTels(5).size(), 3);
}

// Every transition of the invoicing account, from each stored state to each
// choice of the box.
TEST_P(FrmClientTest, InvoicingAccountTransitions) {
    client(5, "000005", "Ferme", 1);
    client(6, "000006", "Coopérative", 1);
    client(7, "000007", "Négoce", 1);
    const struct {
        const char* avant;  // "aucune", "NULL", or the client invoiced
        CompteFact choix;
        const char* apres;
    } cases[] = {
        {"aucune", {CompteFact::ACeClient, 0}, "aucune"},     {"NULL", {CompteFact::ACeClient, 0}, "aucune"},
        {"6", {CompteFact::ACeClient, 0}, "aucune"},          {"aucune", {CompteFact::NePasFacturer, 0}, "NULL"},
        {"NULL", {CompteFact::NePasFacturer, 0}, "NULL"},     {"6", {CompteFact::NePasFacturer, 0}, "NULL"},
        {"aucune", {CompteFact::Selection, 0}, "aucune"},     {"NULL", {CompteFact::Selection, 0}, "NULL"},
        {"6", {CompteFact::Selection, 0}, "6"},               {"aucune", {CompteFact::AutreClient, 6}, "6"},
        {"NULL", {CompteFact::AutreClient, 6}, "6"},          {"6", {CompteFact::AutreClient, 6}, "6"},
        {"7", {CompteFact::AutreClient, 6}, "6"},
    };
    for (const auto& c : cases) {
        KorvaneData::Execute("DELETE FROM client_fact");
        if (QString(c.avant) == "NULL") insertRow("client_fact", {{"idclient", 5}, {"idclientfact", QVariant()}});
        else if (QString(c.avant) != "aucune") insertRow("client_fact", {{"idclient", 5}, {"idclientfact", QString(c.avant).toInt()}});
        auto f = Clients::LireFiche(5).value();
        f.fact = c.choix;
        EXPECT_EQ(Clients::EnregistrerFiche(f, false, Clients::DecisionFiche(5)), 5);
        EXPECT_EQ(fact(5), c.apres) << c.avant << " → " << int(c.choix.mode);
    }
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), 3);
}

// The invoicing box: the clients that invoice three clients or more are
// offered at once; a stored account is shown, also one whose client cannot be
// loaded, which the save then keeps; "[sélectionner...]" picks another client
// through the search window.
TEST_P(FrmClientTest, InvoicingBox) {
    client(5, "000005", "Ferme", 1);
    client(6, "000006", "Coopérative", 1, {{"commune", "Vitré"}});
    client(7, "000007", "Négoce", 1, {{"commune", "Dol"}});
    client(8, "000008", "Sans commercial", 9);
    for (int id : {10, 11, 12}) insertRow("client_fact", {{"idclient", id}, {"idclientfact", 6}});
    insertRow("client_fact", {{"idclient", 5}, {"idclientfact", 8}});
    ouvrir(5);
    QStringList entries;
    for (int i = 0; i < fiche->CmbFacturation->count(); ++i) entries << fiche->CmbFacturation->itemText(i);
    EXPECT_EQ(entries, QStringList({"[à ce client]", "[ne pas facturer]", "[sélectionner...]", "Coopérative, Vitré",
                                    "[client 8 introuvable]"}));
    EXPECT_EQ(fiche->CmbFacturation->currentIndex(), 4);
    fiche->BtnOK->click();
    EXPECT_EQ(fact(5), "8");

    // The search window hands back Négoce.
    ouvrir(5);
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        w.TxtNomClient->setText("nég");
        w.ValideNomClient();
        w.LstClients->setCurrentRow(0);
        w.BtnOK->click();
    });
    fiche->CmbFacturation->setCurrentIndex(2);
    EXPECT_EQ(fiche->CmbFacturation->currentText(), "Négoce, Dol");
    // Closed without a choice: "[sélectionner...]" stays, and saving leaves the account.
    fiche->CmbFacturation->setCurrentIndex(1);
    fiche->CmbFacturation->setCurrentIndex(2);
    EXPECT_EQ(fiche->CmbFacturation->currentText(), "[sélectionner...]");
    fiche->BtnOK->click();
    EXPECT_EQ(fact(5), "8");
    ouvrir(5);
    ui->dialogs.push_back([](QDialog& d) {
        auto& w = static_cast<FrmNoClient&>(d);
        w.TxtNomClient->setText("nég");
        w.ValideNomClient();
        w.ValideNomClient();  // the one client listed is chosen
    });
    fiche->CmbFacturation->setCurrentIndex(2);
    fiche->BtnOK->click();
    EXPECT_EQ(fact(5), "7");
}

// The client, its cahiers des charges, phones and invoicing account are written
// together: a failure on the phones leaves no client behind, and the window
// stays open.
TEST_P(FrmClientTest, SaveIsOneTransaction) {
    ouvrir();
    fiche->TxtNoClient->setText("AB12CD");
    fiche->TxtNom->setText("Ferme");
    fiche->LstCDC->item(0)->setSelected(true);
    fiche->CmbFacturation->setCurrentIndex(1);
    ajoutTel("0612345678", "");
    KorvaneData::Execute("DROP TABLE client_tel");
    fiche->BtnOK->click();
    EXPECT_FALSE(ferme());
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_cdc"), 0);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM client_fact"), 0);
}

// With the look-up on and the Order key 35,22, Saint Malo is rewritten ST
// MALO and its codes of 35 come first, then those of 22, then the others,
// the first selected; a town with no code empties the box; with the look-up
// off, leaving the town changes nothing.
TEST_P(FrmClientTest, PostalCodesOfTheTown) {
    const QString file = env.root() + "cp.db";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "cp_client");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE FR (Ville VARCHAR(64) NOT NULL, CodePostal VARCHAR(10) NOT NULL)"));
        for (const char* code : {"22100", "35430", "29000", "35400"})
            ASSERT_TRUE(q.exec(QString("INSERT INTO FR VALUES ('ST MALO', '%1')").arg(code)));
    }
    QSqlDatabase::removeDatabase("cp_client");
    struct Reglage {
        ~Reglage() {
            KorvaneData::CPConnectionString.clear();
            KorvaneData::CPTable.clear();
            KorvaneData::LoadPostalCode = true;
        }
    } remis;
    KorvaneData::CPConnectionString = file;
    KorvaneData::CPTable = "FR";
    KorvaneData::LoadPostalCode = true;
    qvtest::TempEnv::writeFile(env.data() + "Settings/database.dat", "[PostCode]\r\nOrder=35,22\r\n");
    ouvrir();
    auto codes = [this] {
        QStringList out;
        for (int i = 0; i < fiche->CmbCodePostal->count(); ++i) out << fiche->CmbCodePostal->itemText(i);
        return out;
    };
    fiche->CmbCommune->setEditText("Saint Malo");
    fiche->CmbCommune_LostFocus();
    EXPECT_EQ(fiche->CmbCommune->currentText(), "ST MALO");
    EXPECT_EQ(codes(), QStringList({"35400", "35430", "22100", "29000"}));
    EXPECT_EQ(fiche->CmbCodePostal->currentText(), "35400");
    fiche->CmbCommune->setEditText("Nulle Part");
    fiche->CmbCommune_LostFocus();
    EXPECT_TRUE(codes().isEmpty());
    KorvaneData::LoadPostalCode = false;
    fiche->CmbCodePostal->setEditText("35000");
    fiche->CmbCommune->setEditText("Saint Malo");
    fiche->CmbCommune_LostFocus();
    EXPECT_EQ(fiche->CmbCommune->currentText(), "Saint Malo");
    EXPECT_EQ(fiche->CmbCodePostal->currentText(), "35000");
}

QV_DB_TEST_SUITE(FrmClientTest);

}  // namespace
