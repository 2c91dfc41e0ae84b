// The order window's line editor offscreen, driven through its controls with
// scripted answers: a new line built by percentage and by weight and saved,
// a stored line loaded, changed and cancelled, the enabling rules as the
// widgets show them, the questions before a save, the save that fails after
// the line was stored, and what each of the two save buttons runs after it.
#include "../clients/ClientsFixture.h"
#include "FailingCommit.h"
#include "FakeUi.h"
#include "FixedClock.h"
#include "base/KvError.h"
#include "base/SettingsStore.h"
#include "orders/CommandeClientFrame.h"
#include "orders/CommandeEnteteFrame.h"
#include "orders/CommandeLigneFrame.h"
#include "orders/FrmCommande.h"
#include "manufacturing/BatchHandOvers.h"
#include "shell/FieldValidation.h"
#include "shell/StatusBar.h"
#include "shelldb/CtlListe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <functional>

namespace {

using KorvaneData::Execute;
using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

// The allocation dialog: records the accounts it is offered each time it
// opens, keeps `choix`; fails once when asked.
class FakeAllocation {
public:
    QList<Orders::CompteChoisi> operator()(const QList<Orders::LigneOp>& lignes) {
        QStringList offerts;
        for (const Orders::LigneOp& l : lignes) offerts << QStringLiteral("%1 %2 %3").arg(l.type).arg(l.id).arg(l.reste);
        calls << offerts.join(',');
        if (failOnce) {
            failOnce = false;
            KorvaneFunctions::Raise(KorvaneFunctions::Err::InvalidCall, QStringLiteral("Allocation impossible"));
        }
        return choix;
    }
    QStringList calls;
    QStringList pesees;  // the weighed quantity it was told, "-" for none
    QList<Orders::CompteChoisi> choix;
    bool failOnce = false;
};

class FakeOrderForm final : public Manufacturing::OrderFormPrint {
public:
    void ImprimerBonCommande(qint32 idproduit, const QString& mode) override { calls << QString("%1:%2").arg(idproduit).arg(mode); }
    QStringList calls;
};

QStringList lignes(const QTreeWidget* l) {
    QStringList out;
    for (int i = 0; i < l->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(i)->text(c);
        out << cells.join('|');
    }
    return out;
}

class FrmCommandeLigneTest : public qvtest::ClientsTest {
protected:
    void SetUp() override {
        ClientsTest::SetUp();
        if (IsSkipped()) return;
        // Field messages go to the main window's status bar.
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        previousClock = KorvaneFunctions::SetClock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(9, 41, 27))));
        KorvaneFunctions::SaveSetting("Depot", "DefaultID", "1");
        insertRow("depot", {{"iddepot", 1}, {"nomdepot", "Usine"}, {"cellules", ""}});
        insertRow("depot", {{"iddepot", 2}, {"nomdepot", "Silo Nord"}, {"cellules", ""}});
        commercial(1, "Paul");
        client(10, "000010", "GAEC du Lac", 1);
        for (const auto& [id, nom] : {std::pair{1, "Blé"}, {2, "Orge"}}) insertRow("mp", {{"idmp", id}, {"nommp", QString::fromUtf8(nom)}});
        formule(1, 11, "VL 18", {{1, 60}, {2, 40}});
        formule(2, 12, "Blé seul", {{1, 100}});
        formule(3, 13, "Orge seule", {{2, 100}});
        insertRow("commande", {{"idcommande", 7}, {"idclient", 10}, {"datecommande", "202611020815"}, {"datesouhaitee", "202611050000"},
                               {"datelimite", ""}, {"commentairecommande", ""}, {"statutcommande", "0"}});
        // A stored line of 1000 kg of VL 18, not produced.
        insertRow("commande_produit", {{"idproduit", 70}, {"idcommande", 7}, {"nomproduit", "VL 18"}, {"quantitecommandee", 1000},
                                       {"quantitesac", 0}, {"quantitepesee", 0}, {"silolivraison", "S2"}, {"statutproduit", "1"},
                                       {"iddepot", 2}});
        insertRow("commande_formule", {{"idproduit", 70}, {"idformulecompo", 11}, {"pourcentformule", 100}, {"quantiteformule", 0}});
        insertRow("commande_mp", {{"idproduit", 70}, {"idmp", 1}, {"pourcentmp", 60}, {"quantitecommandemp", 600}});
        insertRow("commande_mp", {{"idproduit", 70}, {"idmp", 2}, {"pourcentmp", 40}, {"quantitecommandemp", 400}});
    }
    void TearDown() override {
        delete w;
        QApplication::processEvents();
        if (previousClock) KorvaneFunctions::SetClock(std::move(previousClock));
        KorvaneMain::MainStatusBar() = savedBar;
        ClientsTest::TearDown();
    }
    void formule(int id, int idcompo, const QString& nom, const QList<std::pair<int, double>>& mps) {
        insertRow("formule", {{"idformule", id}, {"nomformule", nom}, {"fabricable", "1"}, {"afficher", "1"}});
        insertRow("formule_compo", {{"idformulecompo", idcompo}, {"idformule", id}});
        for (const auto& [idmp, p] : mps) insertRow("formule_mp", {{"idformulecompo", idcompo}, {"idmp", idmp}, {"pourcentmp", p}});
    }
    FrmCommande* ouvrir() {
        w = new FrmCommande;
        w->Ligne()->allocationDialog = [this](const QList<Orders::LigneOp>& lignes, std::optional<qint32> pesee) {
            allocation.pesees << (pesee ? QString::number(*pesee) : QStringLiteral("-"));
            return allocation(lignes);
        };
        w->ModifCommande(7);
        return w;
    }
    void ajout(const char* formule, const char* pourcent) {
        w->Ligne()->CmbFormule->setEditText(QString::fromUtf8(formule));
        w->Ligne()->TxtPourcent->setText(pourcent);
        w->Ligne()->BtnAjoutFormule->click();
    }
    void ajoutKg(const char* formule, const char* kg) {
        w->Ligne()->CmbFormule->setEditText(QString::fromUtf8(formule));
        w->Ligne()->TxtKg->setText(kg);
        w->Ligne()->BtnAjoutFormuleKg->click();
    }
    void modifier(qint32 idproduit) {
        for (int i = 0; i < w->Entete()->LstProduits->topLevelItemCount(); ++i)
            if (w->Entete()->LstProduits->topLevelItem(i)->text(0) == QString::number(idproduit))
                w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(i));
        w->Entete()->BtnModifProduit->click();
    }
    bool actif(QWidget* c) const { return c->isEnabledTo(w); }
    bool montre(QWidget* c) const { return c->isVisibleTo(w); }
    qint32 nouvelleLigne() { return GetCount("SELECT MAX(idproduit) FROM commande_produit"); }

    QString champ() const { return bar->panelText("MAIN"); }

    // Runs the save `ok` cut before its first commit, then its second, and so
    // on until it goes through: each cut leaves `etat` as it was.
    void saveCutBeforeEachCommit(const std::function<bool()>& ok, const std::function<QStringList()>& etat, const QStringList& avant) {
        for (int commit = 1;; ++commit) {
            ASSERT_LE(commit, 10);
            bool saved = false;
            {
                qvtest::FailingCommit fail(commit);
                saved = ok();
            }
            if (saved) break;
            EXPECT_EQ(etat(), avant) << "cut before commit " << commit;
            w->Ligne()->BtnAnnulerProduit->click();
        }
    }

    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    KorvaneMain::StatusPanels* savedBar = nullptr;
    FrmCommande* w = nullptr;
    FakeAllocation allocation;
    FakeOrderForm bon;
    qvtest::OrderedQuantities quantites;
    qvtest::ScopedService<Manufacturing::OrderFormPrint> bonInstalled{Manufacturing::services::orderFormPrint, &bon};
    qvtest::ScopedService<Clients::OrderLineQuantities> quantitesInstalled{Clients::services::orderLineQuantities, &quantites};
    std::unique_ptr<KorvaneFunctions::Clock> previousClock;
};

// "&Ajouter": the placeholder row, the editor open and cleared, the list
// locked. 100 % of VL 18, then 20 % of another formula, which the full
// percentages send by weight (200 kg), and 100 kg of a third: the real
// shares, the composition and its total follow; the quantity is then changed
// only through its button. "&OK" stores the line and its rows, opens the
// allocation on it and closes the editor.
TEST_P(FrmCommandeLigneTest, NewLineByPercentAndByWeight) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    EXPECT_EQ(lignes(w->Entete()->LstProduits).last(), "|[Nouveau]| ||");
    EXPECT_TRUE(montre(w->FrameProduit));
    EXPECT_TRUE(w->Ligne()->NouveauProduit);
    EXPECT_EQ(w->Ligne()->IDProduit, 0);
    EXPECT_FALSE(actif(w->Entete()->LstProduits));
    EXPECT_FALSE(w->Entete()->BtnAjoutProduit->isEnabled());
    EXPECT_FALSE(w->Entete()->BtnOKCommande->isEnabled());
    EXPECT_EQ(w->DefaultButton(), w->Ligne()->BtnOKProduit);
    EXPECT_EQ(w->CancelButton(), w->Ligne()->BtnAnnulerProduit);
    EXPECT_TRUE(w->Ligne()->OptFormule->isChecked());
    EXPECT_TRUE(w->Ligne()->OptVrac->isChecked());
    EXPECT_FALSE(actif(w->Ligne()->TxtQuantiteSac));
    EXPECT_TRUE(w->Ligne()->ChkALFin->isChecked());
    EXPECT_EQ(w->Ligne()->TxtPourcent->text(), "100");
    EXPECT_EQ(w->Ligne()->LabelPourcent->text(), "0%");
    EXPECT_EQ(w->Ligne()->CmbDepot->GetID(), "1");
    EXPECT_EQ(w->Ligne()->CmbDepotDest->GetDesc(), "[non]");
    EXPECT_TRUE(actif(w->Ligne()->TxtQuantite));
    EXPECT_TRUE(actif(w->Ligne()->OptMP));

    w->Ligne()->TxtQuantite->setText("1000");
    ajout("VL 18", "100");
    EXPECT_EQ(lignes(w->Ligne()->LstFormules), QStringList({"VL 18|100| |100"}));
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Blé|60|600|", "Orge|40|400|"}));
    EXPECT_EQ(w->Ligne()->TxtPourcent->text(), "0");
    EXPECT_EQ(w->Ligne()->CmbFormule->currentText(), "");
    EXPECT_EQ(w->Ligne()->TxtDesignation->text(), "VL 18");
    EXPECT_FALSE(actif(w->Ligne()->TxtQuantite));
    EXPECT_TRUE(w->Ligne()->BtnModifQuantite->isEnabled());
    EXPECT_FALSE(actif(w->Ligne()->OptMP));  // two raw materials

    ajout("Blé seul", "20");
    EXPECT_EQ(w->Ligne()->TxtKg->text(), "200");
    ajoutKg("Orge seule", "100");
    EXPECT_EQ(lignes(w->Ligne()->LstFormules), QStringList({"VL 18|100| |70", "Blé seul||200|20", "Orge seule||100|10"}));
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Blé|42|420|", "Orge|28|280|", "Blé|20|200|", "Orge|10|100|"}));
    EXPECT_EQ(w->Ligne()->LabelPourcent->text(), "100%");
    EXPECT_EQ(w->Ligne()->LabelPourcent->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_TRUE(w->Ligne()->TxtDesignation->text().startsWith("VL 18"));
    EXPECT_TRUE(ui->boxes.isEmpty());

    // More kilograms than the line leaves: refused, nothing added.
    ajoutKg("Orge seule", "701");
    EXPECT_EQ(champ(), "La quantité est invalide.");
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(w->Ligne()->LstFormules->topLevelItemCount(), 3);

    w->Ligne()->TxtSiloLivraison->setText("S4");
    // A real share out of bounds in the list is refused at the save with the
    // percentage's message, on the list that holds it.
    const int lignesAvant = GetCount("SELECT COUNT(*) FROM commande_produit");
    w->Ligne()->LstFormules->topLevelItem(1)->setText(3, "101");
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(champ(), "Le pourcentage est invalide.");
    ASSERT_FALSE(KorvaneMain::LoadedFlashTimers().isEmpty());
    EXPECT_EQ(KorvaneMain::FlashFieldAt(KorvaneMain::LoadedFlashTimers().last()), w->Ligne()->LstFormules);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), lignesAvant);
    w->Ligne()->LstFormules->topLevelItem(1)->setText(3, "20");

    w->Ligne()->BtnOKProduit->click();
    const qint32 id = nouvelleLigne();
    EXPECT_GT(id, 70);
    EXPECT_EQ(allocation.calls, QStringList({""}));
    EXPECT_EQ(lastStatus(), "Produit enregistré !");
    EXPECT_FALSE(montre(w->FrameProduit));
    EXPECT_TRUE(actif(w->Entete()->LstProduits));
    EXPECT_EQ(w->DefaultButton(), w->Entete()->BtnOKCommande);
    EXPECT_EQ(lignes(w->Entete()->LstProduits).size(), 2);
    EXPECT_EQ(GetStringValue("SELECT silolivraison FROM commande_produit WHERE idproduit = ?", "", {id}), "S4");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_formule WHERE idproduit = ?", {id}), 3);
    EXPECT_EQ(GetCount("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = ?", {id}), 1000);
    EXPECT_EQ(GetCount("SELECT iddepot FROM commande_produit WHERE idproduit = ?", {id}), 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 0);
}

// "&Modifier" loads a stored line; "&Annuler" writes nothing and closes the
// editor. A new quantity through "Modi&fier" rescales the composition (a
// text that is no number only beeps); Enter saves it.
TEST_P(FrmCommandeLigneTest, StoredLineChangedOrCancelled) {
    ouvrir();
    modifier(70);
    EXPECT_FALSE(w->Ligne()->NouveauProduit);
    EXPECT_EQ(w->Ligne()->IDProduit, 70);
    EXPECT_EQ(w->Ligne()->TxtDesignation->text(), "VL 18");
    EXPECT_EQ(w->Ligne()->TxtQuantite->text(), "1000");
    EXPECT_EQ(w->Ligne()->TxtQuantitePesee->text(), "");
    EXPECT_EQ(w->Ligne()->CmbDepot->GetID(), "2");
    EXPECT_EQ(lignes(w->Ligne()->LstFormules), QStringList({"VL 18|100| |100"}));
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Blé|60|600|", "Orge|40|400|"}));
    EXPECT_EQ(lignes(w->Entete()->LstProduits).size(), 1);

    w->Ligne()->TxtDesignation->setText("Changé");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &escape);
    EXPECT_FALSE(montre(w->FrameProduit));
    EXPECT_EQ(w->CancelButton(), w->Entete()->BtnFermerCommande);
    EXPECT_EQ(GetStringValue("SELECT nomproduit FROM commande_produit WHERE idproduit = 70", ""), "VL 18");

    w->Entete()->LstProduits->setCurrentItem(w->Entete()->LstProduits->topLevelItem(0));
    emit w->Entete()->LstProduits->itemDoubleClicked(w->Entete()->LstProduits->topLevelItem(0), 0);
    EXPECT_EQ(w->Ligne()->TxtDesignation->text(), "VL 18");
    ui->inputs = {QString("deux"), QString("2000")};
    w->Ligne()->BtnModifQuantite->click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(w->Ligne()->TxtQuantite->text(), "1000");
    w->Ligne()->BtnModifQuantite->click();
    EXPECT_EQ(ui->prompts.last(), "Entrez la nouvelle quantité");
    EXPECT_EQ(ui->inputTitles.last(), "Changer la quantité");
    EXPECT_EQ(w->Ligne()->TxtQuantite->text(), "2000");
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Blé|60|1200|", "Orge|40|800|"}));

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_EQ(GetCount("SELECT quantitecommandee FROM commande_produit WHERE idproduit = 70"), 2000);
    EXPECT_EQ(GetCount("SELECT statutproduit FROM commande_produit WHERE idproduit = 70"), 1);
    EXPECT_EQ(GetCount("SELECT SUM(quantitecommandemp) FROM commande_mp WHERE idproduit = 70"), 2000);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 1);
    EXPECT_EQ(allocation.calls, QStringList({""}));
}

// Enter adds a formula while its entry has the focus, elsewhere saves.
TEST_P(FrmCommandeLigneTest, DefaultButtonFollowsTheFocus) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    const struct {
        QWidget* champ;
        QPushButton* bouton;
    } cases[] = {{w->Ligne()->CmbFormule, w->Ligne()->BtnAjoutFormule}, {w->Ligne()->TxtPourcent, w->Ligne()->BtnAjoutFormule}, {w->Ligne()->TxtKg, w->Ligne()->BtnAjoutFormuleKg}};
    for (const auto& c : cases) {
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(c.champ, &in);
        EXPECT_EQ(w->DefaultButton(), c.bouton) << c.champ->objectName().toStdString();
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(c.champ, &out);
        EXPECT_EQ(w->DefaultButton(), w->Ligne()->BtnOKProduit);
    }
    // Enter with the entry of the percentage: the formula goes in.
    w->Ligne()->TxtQuantite->setText("500");
    w->Ligne()->CmbFormule->setEditText("Blé seul");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w->Ligne()->TxtPourcent, &in);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_EQ(lignes(w->Ligne()->LstFormules), QStringList({"Blé seul|100| |100"}));
}

// The rules on the widgets: a line of one raw material at 100 % may become
// "MP" (its frame replaces the composition, the formula entry closes); a
// produced line locks what makes it; an invoiced one its price; a total off
// 100 is red and asked about before saving.
TEST_P(FrmCommandeLigneTest, EnablingRulesOnTheWidgets) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    w->Ligne()->TxtQuantite->setText("500");
    ajout("Blé seul", "100");
    EXPECT_TRUE(actif(w->Ligne()->OptMP));
    w->Ligne()->OptMP->click();
    EXPECT_TRUE(montre(w->Ligne()->FrameMP));
    EXPECT_FALSE(montre(w->Ligne()->FrameCompo));
    EXPECT_TRUE(actif(w->Ligne()->CmbNoCellule));
    EXPECT_FALSE(actif(w->Ligne()->CmbFormule));
    EXPECT_FALSE(w->Ligne()->BtnAjoutFormule->isEnabled());
    EXPECT_TRUE(w->Ligne()->BtnSupprFormule->isEnabled());
    EXPECT_FALSE(actif(w->Ligne()->TxtKg));
    EXPECT_FALSE(actif(w->Ligne()->DtpDateHeureMP));
    w->Ligne()->ChkDateHeureMP->click();
    EXPECT_TRUE(actif(w->Ligne()->DtpDateHeureMP));
    // The formula taken out: an empty composition still allows "MP".
    w->Ligne()->BtnSupprFormule->click();
    EXPECT_TRUE(w->Ligne()->LstCompo->topLevelItemCount() == 0);
    EXPECT_TRUE(w->Ligne()->OptMP->isChecked());
    EXPECT_TRUE(w->Ligne()->BtnAjoutFormule->isEnabled());
    w->Ligne()->OptFormule->click();
    EXPECT_TRUE(montre(w->Ligne()->FrameCompo));

    // Red total: one raw material removed by hand.
    ajout("VL 18", "100");
    w->Ligne()->LstCompo->setCurrentItem(w->Ligne()->LstCompo->topLevelItem(1));
    w->Ligne()->BtnSupprCompo->click();
    EXPECT_EQ(w->Ligne()->LabelPourcent->text(), "60%");
    EXPECT_EQ(w->Ligne()->LabelPourcent->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    ui->answers = {KorvaneFunctions::MsgAnswer::No};
    w->Ligne()->BtnOKProduit->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Pourcentage incorrect");
    EXPECT_EQ(ui->boxes[0].text, "Attention, la formule n'est pas à 100% (60%) ! Continuer ?");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 1);
    EXPECT_TRUE(montre(w->FrameProduit));
    w->Ligne()->BtnAnnulerProduit->click();

    // Produced: a batch takes the stored line.
    insertRow("commande_fab", {{"idproduit", 70}, {"idfab", 1}, {"quantite", 1000}});
    modifier(70);
    EXPECT_TRUE(w->Ligne()->ProduitFabrique);
    for (QWidget* c : std::initializer_list<QWidget*>{w->Ligne()->TxtQuantite, w->Ligne()->OptVrac, w->Ligne()->OptSacs, w->Ligne()->OptMP, w->Ligne()->OptFormule, w->Ligne()->CmbFormule,
                                                       w->Ligne()->BtnAjoutFormule, w->Ligne()->BtnSupprFormule, w->Ligne()->BtnAjoutCompo, w->Ligne()->BtnSupprCompo,
                                                       w->Ligne()->BtnPlus, w->Ligne()->ChkALFin, w->Ligne()->BtnModifQuantite})
        EXPECT_FALSE(actif(c)) << c->objectName().toStdString();
    for (QWidget* c : std::initializer_list<QWidget*>{w->Ligne()->TxtDesignation, w->Ligne()->TxtQuantitePesee, w->Ligne()->TxtSiloLivraison, w->Ligne()->CmbDepot,
                                                       w->Ligne()->ChkCeres})
        EXPECT_TRUE(actif(c)) << c->objectName().toStdString();
    w->Ligne()->BtnAnnulerProduit->click();

    // Invoiced: on a trip whose delivery note is invoiced.
    insertRow("commande_planning", {{"idplanning", 3}, {"idproduit", 70}});
    insertRow("bl", {{"idclient", 10}, {"idplanning", 3}, {"facture", "1"}});
    modifier(70);
    EXPECT_TRUE(w->Ligne()->ProduitFacture);
    EXPECT_FALSE(actif(w->Ligne()->ChkCeres));
    EXPECT_FALSE(actif(w->Ligne()->TxtPrix));
}

// A raw-material row added through its dialog; cancelled, it leaves no row.
TEST_P(FrmCommandeLigneTest, RawMaterialRowAddedByHand) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    w->Ligne()->TxtQuantite->setText("1000");
    ui->dialogs.push_back([](QDialog& d) {
        d.findChild<QComboBox*>("CmbNomMP")->setEditText("Orge");
        d.findChild<QLineEdit*>("TxtPourcent")->setText("5");
        d.findChild<QLineEdit*>("TxtQuantite")->setText("50");
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    w->Ligne()->BtnAjoutCompo->click();
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Orge|5|50|"}));
    ui->dialogs.push_back([](QDialog& d) { d.findChild<QPushButton*>("BtnAnnuler")->click(); });
    w->Ligne()->BtnAjoutCompo->click();
    EXPECT_EQ(lignes(w->Ligne()->LstCompo), QStringList({"Orge|5|50|"}));
    EXPECT_EQ(w->Ligne()->LabelPourcent->text(), "5%");
}

// The allocation fails after the new line was stored: the error box, the
// editor still open, the line taken off again; the second "&OK" inserts it
// once.
TEST_P(FrmCommandeLigneTest, SecondSaveDoesNotInsertTwice) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    w->Ligne()->TxtQuantite->setText("1000");
    ajout("VL 18", "100");
    allocation.failOnce = true;
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(montre(w->FrameProduit));
    // The refused save took its line off again: the editor holds a new line still.
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 1);
    EXPECT_EQ(w->Ligne()->IDProduit, 0);
    w->Ligne()->TxtDesignation->setText("VL 18 spécial");
    w->Ligne()->BtnOKProduit->click();
    const qint32 id = nouvelleLigne();
    EXPECT_NE(id, 70);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 2);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_mp WHERE idproduit = ?", {id}), 2);
    EXPECT_EQ(GetStringValue("SELECT nomproduit FROM commande_produit WHERE idproduit = ?", "", {id}), "VL 18 spécial");
    EXPECT_EQ(allocation.calls.size(), 2);
    EXPECT_FALSE(montre(w->FrameProduit));
}

// "&OK" on a weighed line is one action: the line, the accounts the
// allocation kept (what the line drew before given back), their drawings.
// Cut before any of its commits, or killed with the allocation open, all
// stays as it was; the allocation is offered the accounts as the save will
// find them (the contract with the line's 300 kg given back).
TEST_P(FrmCommandeLigneTest, WeighedLineAndItsAccountsAreOneSave) {
    insertRow("contrat_client", {{"idcontrat", 11}, {"idclient", 10}, {"idformule", 1}, {"quantitecontrat", 8000},
                                 {"quantiterestante", 7700}, {"datedebut", "20260101"}, {"datefin", "20271231"}});
    insertRow("contrat_op", {{"idcontrat", 11}, {"idproduit", 70}, {"quantiteop", 300}, {"dateheureop", "202612010800"}});
    allocation.choix = {{QStringLiteral("Contrat"), 11}};
    ouvrir();
    const auto etat = [] {
        return QStringList{GetStringValue("SELECT quantitepesee FROM commande_produit WHERE idproduit = 70", ""),
                           GetStringValue("SELECT quantiteop FROM contrat_op WHERE idproduit = 70", ""),
                           GetStringValue("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11", "")};
    };
    const QStringList avant = etat();
    EXPECT_EQ(avant, QStringList({"0", "300", "7700"}));
    const auto ok = [&] {
        modifier(70);
        w->Ligne()->TxtQuantitePesee->setText("800");
        ui->boxes.clear();
        w->Ligne()->BtnOKProduit->click();
        return ui->boxes.isEmpty();
    };
    // Closed before its answer (the program killed there): nothing written.
    allocation.failOnce = true;
    EXPECT_FALSE(ok());
    EXPECT_EQ(etat(), avant);
    w->Ligne()->BtnAnnulerProduit->click();
    saveCutBeforeEachCommit(ok, etat, avant);
    EXPECT_EQ(etat(), QStringList({"800", "800", "7200"}));
    EXPECT_EQ(allocation.calls.last(), "Contrat 11 8000");
}

// The real allocation dialog, every account it offers ticked, on a stored
// line weighed in the editor: the save goes through without a box, each
// account gets its operation and gives the line what it covers.
TEST_P(FrmCommandeLigneTest, EveryAccountTickedInTheAllocationDialog) {
    Execute("UPDATE formule SET echangeformule = '1', boniformule = '1' WHERE idformule = 1");
    insertRow("echange_mp", {{"idechangemp", 5}, {"nomechangemp", "Blé tendre"}});
    insertRow("echange_compo", {{"idechangecompo", 1}, {"idechangemp", 5}, {"idmp", 1}});
    insertRow("contrat_client", {{"idcontrat", 11}, {"idclient", 10}, {"idformule", 1}, {"quantitecontrat", 8000},
                                 {"quantiterestante", 8000}, {"datedebut", "20260101"}, {"datefin", "20271231"}});
    insertRow("echange_client", {{"idechange", 21}, {"idclient", 10}, {"idmp", 1}, {"quantiteechange", 3000},
                                 {"quantiterestante", 3000}, {"decouvert", "0"}, {"dateechange", "20260101"}});
    insertRow("boni_client", {{"idboni", 31}, {"idclient", 10}, {"quantiteboni", 500}, {"quantiterestante", 500}, {"dateboni", "20260101"}});
    ouvrir();
    w->Ligne()->allocationDialog = Orders::ChoisirComptes;
    QStringList offerts;
    ui->dialogs.push_back([&](QDialog& d) {
        auto* liste = d.findChild<QTreeWidget*>("LstContrats");
        ASSERT_NE(liste, nullptr);
        for (int i = 0; i < liste->topLevelItemCount(); ++i) {
            offerts << liste->topLevelItem(i)->text(0) + " " + liste->topLevelItem(i)->text(1);
            liste->topLevelItem(i)->setCheckState(0, Qt::Checked);
        }
        d.findChild<QPushButton*>("BtnOK")->click();
    });
    modifier(70);
    w->Ligne()->TxtQuantitePesee->setText("800");
    w->Ligne()->BtnOKProduit->click();
    QStringList shown;
    for (const qvtest::ShownBox& b : ui->boxes) shown << b.text;
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(offerts, QStringList({"Contrat 11", "Echange 21", "Boni 31"}));
    EXPECT_FALSE(montre(w->FrameProduit));
    EXPECT_EQ(GetStringValue("SELECT quantitepesee FROM commande_produit WHERE idproduit = 70", ""), "800");
    for (const char* table : {"contrat_op", "echange_op", "boni_op"})
        EXPECT_EQ(GetCount(QString("SELECT COUNT(*) FROM %1 WHERE idproduit = 70").arg(table)), 1) << table;
    EXPECT_EQ(GetStringValue("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11", ""), "7200");
}

// A new line whose save is refused after its accounts were asked (the
// account kept deleted meanwhile by another workstation, or the allocation
// closed by the program's end) leaves nothing written: no line, no
// composition; "OK" again then stores it once.
TEST_P(FrmCommandeLigneTest, RefusedNewLineLeavesNothing) {
    insertRow("contrat_client", {{"idcontrat", 11}, {"idclient", 10}, {"idformule", 1}, {"quantitecontrat", 8000},
                                 {"quantiterestante", 8000}, {"datedebut", "20260101"}, {"datefin", "20271231"}});
    const auto etat = [] {
        return QStringList{QString::number(GetCount("SELECT COUNT(*) FROM commande_produit")),
                           QString::number(GetCount("SELECT COUNT(*) FROM commande_formule")),
                           QString::number(GetCount("SELECT COUNT(*) FROM commande_mp")),
                           QString::number(GetCount("SELECT COUNT(*) FROM contrat_op"))};
    };
    const QStringList avant = etat();
    ouvrir();
    for (const bool tue : {false, true}) {
        SCOPED_TRACE(tue ? "allocation closed by the end" : "account deleted meanwhile");
        allocation.choix = {{QStringLiteral("Contrat"), 99}};
        allocation.failOnce = tue;
        w->Entete()->BtnAjoutProduit->click();
        w->Ligne()->TxtQuantite->setText("1000");
        ajout("VL 18", "100");
        w->Ligne()->TxtQuantitePesee->setText("800");
        ui->boxes.clear();
        w->Ligne()->BtnOKProduit->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        if (!tue) {
            EXPECT_EQ(ui->boxes.first().text, Orders::MessageCompteSupprime("Contrat", 99));
        }
        EXPECT_EQ(etat(), avant);
        // Asked again with the account that exists, it is stored once.
        allocation.choix = {{QStringLiteral("Contrat"), 11}};
        ui->boxes.clear();
        w->Ligne()->BtnOKProduit->click();
        EXPECT_TRUE(ui->boxes.isEmpty());
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), avant.first().toInt() + 1);
        EXPECT_EQ(GetCount("SELECT COUNT(*) FROM contrat_op"), 1);
        Execute("DELETE FROM contrat_op");
        Execute("DELETE FROM commande_mp WHERE idproduit <> 70");
        Execute("DELETE FROM commande_formule WHERE idproduit <> 70");
        Execute("DELETE FROM commande_produit WHERE idproduit <> 70");
        Execute("UPDATE contrat_client SET quantiterestante = 8000");
    }
}

// The client's contract list shows what a line just saved left on a contract
// (it showed "Reste 8000" until the window was opened again).
TEST_P(FrmCommandeLigneTest, ContractListFollowsTheLineSaved) {
    insertRow("contrat_client", {{"idcontrat", 11}, {"idclient", 10}, {"idformule", 1}, {"quantitecontrat", 8000},
                                 {"quantiterestante", 8000}, {"datedebut", "20260101"}, {"datefin", "20271231"}});
    allocation.choix = {{QStringLiteral("Contrat"), 11}};
    ouvrir();
    QTreeWidget* contrats = w->Client()->LstContrats;
    ASSERT_EQ(contrats->topLevelItemCount(), 1);
    EXPECT_EQ(contrats->topLevelItem(0)->text(3), "8000");
    modifier(70);
    w->Ligne()->TxtQuantitePesee->setText("800");
    w->Ligne()->BtnOKProduit->click();
    ASSERT_EQ(GetStringValue("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11", ""), "7200");
    ASSERT_EQ(contrats->topLevelItemCount(), 1);
    EXPECT_EQ(contrats->topLevelItem(0)->text(3), "7200");
    // The allocation was told the line is weighed.
    EXPECT_EQ(allocation.pesees, QStringList({"800"}));
}

// The allocation closed with "Fermer" keeps no account: what the line drew
// on its contract, exchange and bonus is given back (no operation left, the
// remaining quantities as without it), weighed or not, in the save's one
// transaction: cut before any of its commits, all stays as it was.
TEST_P(FrmCommandeLigneTest, AllocationClosedGivesTheDrawingsBack) {
    insertRow("contrat_client", {{"idcontrat", 11}, {"idclient", 10}, {"idformule", 1}, {"quantitecontrat", 8000},
                                 {"quantiterestante", 7700}, {"datedebut", "20260101"}, {"datefin", "20271231"}});
    insertRow("contrat_op", {{"idcontrat", 11}, {"idproduit", 70}, {"quantiteop", 300}, {"dateheureop", "202612010800"}});
    insertRow("echange_client", {{"idechange", 21}, {"idclient", 10}, {"idmp", 1}, {"quantiteechange", 3000},
                                 {"quantiterestante", 2800}, {"decouvert", "0"}, {"dateechange", "20260101"}});
    insertRow("echange_op", {{"idechange", 21}, {"idproduit", 70}, {"quantiteop", 200}, {"dateheureop", "202612010800"}});
    insertRow("boni_client", {{"idboni", 31}, {"idclient", 10}, {"quantiteboni", 500}, {"quantiterestante", 450}, {"dateboni", "20260101"}});
    insertRow("boni_op", {{"idboni", 31}, {"idproduit", 70}, {"quantiteop", 50}, {"dateheureop", "202612010800"}});
    const auto etat = [] {
        return QStringList{QString::number(GetCount("SELECT COUNT(*) FROM contrat_op") + GetCount("SELECT COUNT(*) FROM echange_op") +
                                           GetCount("SELECT COUNT(*) FROM boni_op")),
                           GetStringValue("SELECT quantiterestante FROM contrat_client WHERE idcontrat = 11", ""),
                           GetStringValue("SELECT quantiterestante FROM echange_client WHERE idechange = 21", ""),
                           GetStringValue("SELECT quantiterestante FROM boni_client WHERE idboni = 31", "")};
    };
    const QStringList avant = etat();
    ASSERT_EQ(avant, QStringList({"3", "7700", "2800", "450"}));
    allocation.choix = {};  // "Fermer"
    ouvrir();
    for (const char* pesee : {"0", "800"}) {
        SCOPED_TRACE(pesee);
        const auto ok = [&] {
            modifier(70);
            w->Ligne()->TxtQuantitePesee->setText(pesee);
            ui->boxes.clear();
            w->Ligne()->BtnOKProduit->click();
            return ui->boxes.isEmpty();
        };
        saveCutBeforeEachCommit(ok, etat, avant);
        EXPECT_EQ(etat(), QStringList({"0", "8000", "3000", "500"}));
        // Offered as the save would find them, the line's drawings given back.
        EXPECT_EQ(allocation.calls.last(), "Contrat 11 8000");
        for (const char* table : {"contrat_op", "echange_op", "boni_op"})
            EXPECT_EQ(GetCount(QString("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
        insertRow("contrat_op", {{"idcontrat", 11}, {"idproduit", 70}, {"quantiteop", 300}, {"dateheureop", "202612010800"}});
        insertRow("echange_op", {{"idechange", 21}, {"idproduit", 70}, {"quantiteop", 200}, {"dateheureop", "202612010800"}});
        insertRow("boni_op", {{"idboni", 31}, {"idproduit", 70}, {"quantiteop", 50}, {"dateheureop", "202612010800"}});
        KorvaneData::Execute("UPDATE contrat_client SET quantiterestante = 7700");
        KorvaneData::Execute("UPDATE echange_client SET quantiterestante = 2800");
        KorvaneData::Execute("UPDATE boni_client SET quantiterestante = 450");
    }
}

// A raw material sold as such, weighed 500 kg: "OK + bon cmd" saves and shows
// the order form, without allocation and without stock; "&OK" then posts the
// stock operation; a weighed quantity of "0" posts nothing.
TEST_P(FrmCommandeLigneTest, OrderFormButtonWritesNoStock) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    w->Ligne()->TxtQuantite->setText("500");
    ajout("Blé seul", "100");
    w->Ligne()->OptMP->click();
    w->Ligne()->CmbNoCellule->setEditText("C1");
    w->Ligne()->TxtQuantitePesee->setText("500");
    w->Ligne()->BtnOKBon->click();
    const qint32 id = nouvelleLigne();
    EXPECT_EQ(bon.calls, QStringList({QString("%1:A").arg(id)}));
    EXPECT_TRUE(allocation.calls.isEmpty());
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 0);
    EXPECT_EQ(GetStringValue("SELECT nocellule FROM commande_mp_produit WHERE idproduit = ?", "", {id}), "C1");
    EXPECT_EQ(lastStatus(), "Produit enregistré !");
    EXPECT_TRUE(ui->boxes.isEmpty());

    modifier(id);
    EXPECT_TRUE(w->Ligne()->OptMP->isChecked());
    EXPECT_FALSE(w->Ligne()->ProduitFabrique);
    // "Détails MP..." shows the raw material without letting its name change.
    bool nomVerrouille = false;
    ui->dialogs.push_back([&](QDialog& d) {
        nomVerrouille = !d.findChild<QComboBox*>("CmbNomMP")->isEnabled();
        d.reject();
    });
    w->Ligne()->BtnInfosMP->click();
    EXPECT_TRUE(nomVerrouille);
    EXPECT_EQ(ui->dialogTitles.last(), "Ajout/modification de composant");
    w->Ligne()->TxtQuantitePesee->setText("0");
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 0);
    modifier(id);
    w->Ligne()->TxtQuantitePesee->setText("480");
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(allocation.calls.size(), 2);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), 1);
    EXPECT_EQ(GetCount("SELECT quantiteop FROM stock_op"), -480);
    EXPECT_EQ(GetStringValue("SELECT lettrechangement FROM stock_op", ""), "M");
    EXPECT_NE(GetCount("SELECT idstockop FROM commande_mp_produit WHERE idproduit = ?", {id}), 0);
    // Its stock posted, the line is produced and locked.
    modifier(id);
    EXPECT_TRUE(w->Ligne()->ProduitFabrique);
    EXPECT_FALSE(actif(w->Ligne()->OptFormule));
}

// With the production program active, a line it has processed ('4') is
// saved only after a Yes.
TEST_P(FrmCommandeLigneTest, ProcessedByTheProductionProgramAsksFirst) {
    Execute("UPDATE parametre SET valeurparam = '1' WHERE nomparam = 'PyxoldeActive'");
    if (GetCount("SELECT COUNT(*) FROM parametre WHERE nomparam = 'PyxoldeActive'") == 0)
        insertRow("parametre", {{"nomparam", "PyxoldeActive"}, {"valeurparam", "1"}});
    Execute("UPDATE commande_produit SET statutenvoi = '4' WHERE idproduit = 70");
    ouvrir();
    modifier(70);
    w->Ligne()->TxtDesignation->setText("VL 18 modifié");
    ui->answers = {KorvaneFunctions::MsgAnswer::No, KorvaneFunctions::MsgAnswer::Yes};
    w->Ligne()->BtnOKProduit->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].title, "Déjà envoyé à Pyxolde");
    EXPECT_EQ(ui->boxes[0].text, "Ce produit commandé a déjà été traité par Pyxolde.\n\nSouhaitez-vous tout de même le modifier ?");
    EXPECT_EQ(GetStringValue("SELECT nomproduit FROM commande_produit WHERE idproduit = 70", ""), "VL 18");
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(GetStringValue("SELECT nomproduit FROM commande_produit WHERE idproduit = 70", ""), "VL 18 modifié");
}

// A check that fails shows its message and keeps the editor open with what
// was typed; a line that cannot be read only beeps.
TEST_P(FrmCommandeLigneTest, RefusedSaveKeepsTheEditor) {
    ouvrir();
    w->Entete()->BtnAjoutProduit->click();
    w->Ligne()->TxtQuantite->setText("1000");
    w->Ligne()->BtnOKProduit->click();
    EXPECT_EQ(champ(), "Le champ 'Désignation' n'est pas renseigné.");
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(montre(w->FrameProduit));
    EXPECT_EQ(w->Ligne()->TxtQuantite->text(), "1000");
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM commande_produit"), 1);
    w->Ligne()->BtnAnnulerProduit->click();
    const int beeps = ui->beeps;
    w->ModifProduit(404);
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_FALSE(montre(w->FrameProduit));
}

QV_DB_TEST_SUITE(FrmCommandeLigneTest);

}  // namespace
