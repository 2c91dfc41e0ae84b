// The batch editor offscreen: composing a batch from formulas and by hand,
// the refusals, moving rows, saving a new batch (the window then holds the
// stored batch under the key read back), a locked batch, destinations added
// through the entry dialog, and the raw-material line dialog.
#include "BatchFixture.h"
#include "FailingCommit.h"
#include "base/AppState.h"
#include "manufacturing/BatchDestinations.h"
#include "manufacturing/FabricationCompoFrame.h"
#include "manufacturing/FabricationDestinationsFrame.h"
#include "manufacturing/FabricationFormulesFrame.h"
#include "manufacturing/FrmFabrication.h"
#include "manufacturing/FrmFabricationDest.h"
#include "manufacturing/FrmFabricationMP.h"
#include "shell/FieldValidation.h"
#include "shell/Saisie.h"
#include "shelldb/CtlListe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using namespace Manufacturing;

class FrmFabricationTest : public qvtest::BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        if (IsSkipped()) return;
        w = new FrmFabrication;
        w->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        delete w.data();
        KorvaneFunctions::DebugFab = false;
        BatchTest::TearDown();
    }
    void ajoutFormule(const QString& nom, const QString& pourcent) {
        w->Formules()->CmbFormule->setEditText(nom);
        w->Formules()->TxtPourcent->setText(pourcent);
        w->Formules()->BtnAjoutFormule->click();
    }
    // Opens the line dialog on the row and runs the script in it.
    void dialogueMP(std::function<void(FrmFabricationMP&)> script) {
        ui->dialogs.push_back([script](QDialog& d) { script(static_cast<FrmFabricationMP&>(d)); });
    }
    // Batch 7 of 5,000 kg, 3,000 of it given to line 1; line 2 needs 4,000.
    void batchPartlyGiven() {
        fab(7, 5000);
        fabFormule(7, 11, 100);
        fabMP(7, 1, 60, 3000);
        ligneVache(1, 3000);
        ligneVache(2, 4000);
        commandeFab(1, 7, 3000);
        w->Modif(7);
    }
    QPointer<FrmFabrication> w;
};

TEST_P(FrmFabricationTest, ComposedFromFormulas) {
    EXPECT_EQ(w->windowTitle(), "Fabrication");
    EXPECT_EQ(w->TxtNoInt->text(), QString::number(KorvaneData::GetCount("SELECT COALESCE(MAX(idfab), 0) FROM fab") + 1));
    EXPECT_EQ(w->CmbNettMel->currentText(), "[aucun]");
    EXPECT_EQ(w->CmbDepot->GetID(), "1");
    EXPECT_FALSE(w->CmdSansLivraison->isEnabled()) << "not before the batch is stored";
    w->TxtQuantite->setText("2000");
    // Refusals, saying what the share takes: nothing added ("1,5" was added as 2).
    for (const char* share : {"0", "101", "abc", "1,5", "100,01", ",", "&H10"}) {
        ajoutFormule("Vache 18", share);
        EXPECT_EQ(status(), "Le pourcentage accepte un nombre entier de 1 à 100.") << share;
    }
    ajoutFormule("Inconnue", "100");
    EXPECT_EQ(status(), "Cette formule n'existe pas.");
    EXPECT_EQ(w->Formules()->LstFormules->topLevelItemCount(), 0);

    ajoutFormule("Vache 18", "60");
    EXPECT_EQ(w->Formules()->TxtPourcent->text(), "40");
    EXPECT_TRUE(w->Formules()->CmbFormule->isEnabled());
    EXPECT_FALSE(w->TxtQuantite->isEnabled()) << "the kilograms follow the quantity";
    ajoutFormule("Porc 16", "40");
    EXPECT_FALSE(w->Formules()->CmbFormule->isEnabled());
    EXPECT_FALSE(w->Formules()->BtnAjoutFormule->isEnabled());
    EXPECT_EQ(w->Formules()->TxtPourcent->text(), "0");
    EXPECT_EQ(w->TxtDesignation->text(), "Vache 18 [60 %] + Porc 16 [40 %]");
    EXPECT_EQ(rows(w->Compo()->LstCompo), (QStringList{"Blé|36|720|||||", "Orge|24|480|||||", "Orge|30|600|||||", "Minéral|10|200|||||"}));
    EXPECT_EQ(w->Compo()->LabelPourcent->text(), "100%");
    EXPECT_EQ(w->Compo()->LabelPourcent->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    // A raw material added by hand goes when the formulas change.
    dialogueMP([](FrmFabricationMP& d) {
        EXPECT_EQ(d.TxtQuantite->text(), "") << "a new row opens with no kilograms";
        d.CmbNomMP->setEditText("Minéral");
        d.TxtPourcent->setText("1");
        d.TxtPourcent_LostFocus();
        d.BtnOK->click();
    });
    w->Compo()->BtnAjoutCompo->click();
    EXPECT_EQ(w->Compo()->LstCompo->topLevelItemCount(), 5);
    EXPECT_EQ(w->Compo()->LabelPourcent->text(), "101%");
    EXPECT_EQ(w->Compo()->LabelPourcent->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    w->Formules()->LstFormules->setCurrentItem(w->Formules()->LstFormules->topLevelItem(1));
    w->Formules()->BtnSupprFormule->click();
    EXPECT_EQ(rows(w->Compo()->LstCompo), (QStringList{"Blé|36|720|||||", "Orge|24|480|||||"}));
    EXPECT_TRUE(w->Formules()->CmbFormule->isEnabled());

    // A cancelled line dialog leaves no empty row.
    dialogueMP([](FrmFabricationMP& d) { d.BtnAnnuler->click(); });
    w->Compo()->BtnAjoutCompo->click();
    EXPECT_EQ(w->Compo()->LstCompo->topLevelItemCount(), 2);
}

TEST_P(FrmFabricationTest, MovingRows) {
    w->Compo()->BtnPlus->click();
    EXPECT_EQ(ui->beeps, 0) << "up on an empty list does nothing";
    w->Compo()->BtnMoins->click();
    EXPECT_EQ(ui->beeps, 1);
    w->TxtQuantite->setText("1000");
    ajoutFormule("Porc 16", "100");
    w->Compo()->LstCompo->setCurrentItem(w->Compo()->LstCompo->topLevelItem(0));
    w->Compo()->BtnPlus->click();
    EXPECT_EQ(ui->beeps, 2);
    w->Compo()->BtnMoins->click();
    EXPECT_EQ(rows(w->Compo()->LstCompo), (QStringList{"Minéral|25|250|||||", "Orge|75|750|||||"}));
    EXPECT_EQ(w->Compo()->LstCompo->currentItem(), w->Compo()->LstCompo->topLevelItem(1));
    w->Compo()->BtnMoins->click();
    EXPECT_EQ(ui->beeps, 3);
}

// "&OK" on a new batch stores it, then the window starts the next one; the
// stored batch is loaded by number with its cells and cleaning.
TEST_P(FrmFabricationTest, SaveNewThenLoad) {
    insertRow("changement", {{"idchangement", 1}, {"lettrechangement", "3"}, {"nomchangement", "Rinçage"}});
    delete w.data();
    w = new FrmFabrication;
    w->show();
    fab(40, 10);
    QApplication::processEvents();
    w->BtnOK->click();
    EXPECT_EQ(status(), "La quantité est invalide.");
    w->TxtQuantite->setText("1000");
    w->BtnOK->click();
    EXPECT_EQ(status(), "Le champ 'Désignation' n'est pas renseigné.");
    ajoutFormule("Vache 18", "100");
    // A share out of bounds in the list is refused at the save with the
    // percentage's message, on the list that holds it.
    w->Formules()->LstFormules->topLevelItem(0)->setText(1, "101");
    w->BtnOK->click();
    EXPECT_EQ(status(), "Le pourcentage est invalide.");
    ASSERT_FALSE(KorvaneMain::LoadedFlashTimers().isEmpty());
    EXPECT_EQ(KorvaneMain::FlashFieldAt(KorvaneMain::LoadedFlashTimers().last()), w->Formules()->LstFormules);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1);
    w->Formules()->LstFormules->topLevelItem(0)->setText(1, "100");
    w->Compo()->LstCompo->topLevelItem(0)->setText(3, "[sacs]");
    w->CmbNettMel->setCurrentIndex(w->CmbNettMel->findText("Rinçage"));
    w->BtnOK->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 2);
    const qint32 idfab = count("SELECT MAX(idfab) FROM fab");
    EXPECT_EQ(rows("SELECT nomfab, quantitefab, nettmelangeuse FROM fab WHERE idfab = ?", {idfab}), QStringList{"Vache 18|1000|3"});
    EXPECT_EQ(rows("SELECT nocellule FROM fab_mp WHERE idfab = ? ORDER BY idfabmp", {idfab}), (QStringList{"$", ""}));
    // Ready for the next one.
    EXPECT_TRUE(w->NouvelleFab);
    EXPECT_EQ(w->Compo()->LstCompo->topLevelItemCount(), 0);
    EXPECT_EQ(w->TxtNoInt->text(), QString::number(idfab + 1));

    w->Modif(idfab);
    EXPECT_FALSE(w->NouvelleFab);
    EXPECT_EQ(w->TxtNoInt->text(), QString::number(idfab));
    EXPECT_EQ(w->CmbNettMel->currentText(), "Rinçage");
    EXPECT_EQ(w->Compo()->LstCompo->topLevelItem(0)->text(3), "[sacs]");
    EXPECT_TRUE(w->CmdSansLivraison->isEnabled());
    const int beeps = ui->beeps;
    w->Modif(999);
    EXPECT_EQ(ui->beeps, beeps + 1) << "a missing batch: a beep, the window unchanged";
    EXPECT_EQ(w->TxtNoInt->text(), QString::number(idfab));

    // "OK + Aperçu bon" keeps the window on the stored batch: saving again updates it.
    w->CmdApercuBon->trigger();
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 2);
}

// "OK + stock" stores the batch and takes it out of stock in one save: cut
// before either commit (as a crash would), the batch is stored with every
// line debited, or not at all.
TEST_P(FrmFabricationTest, OkAndStockStoresAndDebitsTogether) {
    const qint32 before = count("SELECT COALESCE(MAX(idfab), 0) FROM fab");
    for (const int commit : {1, 2}) {
        SCOPED_TRACE("cut before commit " + std::to_string(commit));
        delete w.data();
        w = new FrmFabrication;
        w->show();
        QApplication::processEvents();
        w->TxtQuantite->setText("1000");
        ajoutFormule("Vache 18", "100");
        {
            qvtest::FailingCommit fail(commit);
            w->BtnOKStock->click();
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM fab_mp WHERE idfab > ? AND idstockop IS NULL", {before}), 0)
            << "a stored batch line not taken out of stock";
    }
    // Uncut, the batch is stored and taken out of stock.
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab WHERE idfab > ?", {before}), 1);
    EXPECT_GT(count("SELECT COUNT(*) FROM fab_mp WHERE idfab > ?", {before}), 0);
}

// A weighed batch: formulas and composition locked, header editable; a line
// taken out of stock is not opened; its destinations are listed.
TEST_P(FrmFabricationTest, LockedBatch) {
    fab(7, 3000);
    fabFormule(7, 11, 100);
    fabMP(7, 1, 60, 1800, 1795);
    fabMP(7, 2, 40, 1200);
    KorvaneData::Execute("UPDATE fab_mp SET idstockop = 50 WHERE idfab = 7 AND idmp = 1");
    ligneVache(1, 2000);
    commandeFab(1, 7, 2000);
    w->Modif(7);
    EXPECT_TRUE(w->Verrouille);
    for (QWidget* off : {static_cast<QWidget*>(w->TxtQuantite), static_cast<QWidget*>(w->Formules()->CmbFormule), static_cast<QWidget*>(w->Formules()->BtnAjoutFormule),
                         static_cast<QWidget*>(w->Compo()->BtnAjoutCompo), static_cast<QWidget*>(w->Compo()->BtnSupprCompo), static_cast<QWidget*>(w->Compo()->ChkALFin)})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(w->TxtDesignation->isEnabled());
    EXPECT_EQ(rows(w->Destinations()->LstDest), QStringList{"GAEC du Lac, Rennes [000005]|2000"});
    EXPECT_EQ(w->Destinations()->QuantiteAffectee, 2000);
    EXPECT_TRUE(w->Destinations()->BtnAjoutDest->isEnabled());
    w->Compo()->LstCompo->setCurrentItem(w->Compo()->LstCompo->topLevelItem(0));
    w->Compo()->LstCompo_DblClick();
    EXPECT_EQ(status(), "Le stock de ce composant a déjà été effectué !");
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    // The other line opens with name, percentage and kilograms greyed, the cell free.
    dialogueMP([](FrmFabricationMP& d) {
        EXPECT_FALSE(d.CmbNomMP->isEnabled());
        EXPECT_FALSE(d.TxtQuantite->isEnabled());
        EXPECT_TRUE(d.CmbNoCellule->isEnabled());
        EXPECT_TRUE(d.TxtPesee->isHidden());
        d.CmbNoCellule->setEditText("C9");
        d.BtnOK->click();
    });
    w->Compo()->LstCompo->setCurrentItem(w->Compo()->LstCompo->topLevelItem(1));
    w->Compo()->LstCompo_DblClick();
    EXPECT_EQ(w->Compo()->LstCompo->topLevelItem(1)->text(3), "C9");
    w->TxtDesignation->setText("Vache lot 7");
    ASSERT_TRUE(w->Enreg());
    EXPECT_EQ(rows("SELECT nomfab FROM fab WHERE idfab = 7"), QStringList{"Vache lot 7"});
    EXPECT_EQ(rows("SELECT nocellule FROM fab_mp WHERE idfab = 7 ORDER BY idfabmp"), (QStringList{"", ""})) << "a locked batch keeps its lines";
}

// Adding a line by number: 5,000 kg, 3,000 given, a line needing 4,000 is
// proposed 2,000; 2,500 typed stores 2,000.
TEST_P(FrmFabricationTest, DestinationByNumber) {
    batchPartlyGiven();
    EXPECT_EQ(w->Destinations()->QuantiteAffectee, 3000);
    ui->inputs.push_back(QString("2"));
    ui->dialogs.push_back([](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        EXPECT_EQ(s.Txt(1)->text(), "2000");
        s.Txt(1)->setText("2500");
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    w->Destinations()->CmdDestProduitID->trigger();
    EXPECT_EQ(ui->prompts.last(), "Saisissez le numéro de produit commandé :");
    EXPECT_EQ(rows("SELECT idproduit, quantite FROM commande_fab WHERE idfab = 7 ORDER BY idcommandefab"), (QStringList{"1|3000", "2|2000"}));
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 5000);
    EXPECT_EQ(w->Destinations()->LstDest->topLevelItemCount(), 2);
    EXPECT_FALSE(w->Destinations()->BtnAjoutDest->isEnabled());

    // Removing one: the question, then every row of that line for the batch.
    w->Destinations()->LstDest->setCurrentItem(w->Destinations()->LstDest->topLevelItem(1));
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->Destinations()->BtnSupprDest->click();
    EXPECT_EQ(ui->boxes.last().text, "Etes-vous sûr(e) de vouloir supprimer dissocier cette fabrication de cette commande ?");
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 3000);

    // "OK + Sans livraison": saved, the whole batch assigned, the window closed.
    w->CmdSansLivraison->trigger();
    QApplication::processEvents();
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 5000);
    EXPECT_TRUE(w.isNull());
}

// Another workstation gives the batch while the quantity is being typed: the
// proposal no longer fits, the user is told what is left, nothing is added.
TEST_P(FrmFabricationTest, DestinationGivenMeanwhileIsRefused) {
    batchPartlyGiven();
    ui->inputs.push_back(QString("2"));
    ui->dialogs.push_back([&](QDialog& d) {
        auto& s = static_cast<Saisie&>(d);
        EXPECT_EQ(s.Txt(1)->text(), "2000");
        commandeFab(1, 7, 1500);  // the other workstation's share
        s.findChild<QPushButton*>("BtnOK")->click();
    });
    w->Destinations()->CmdDestProduitID->trigger();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text, Manufacturing::MessageDestPrise(4000, 500));
    EXPECT_EQ(rows("SELECT idproduit, quantite FROM commande_fab WHERE idfab = 7 ORDER BY idcommandefab"), (QStringList{"1|3000", "1|1500"}));
    EXPECT_EQ(w->Destinations()->QuantiteAffectee, 4500);
}

// The picker lists open lines of the same formulas the batch does not serve;
// an empty list is refused; the quantity of a destination can be changed.
TEST_P(FrmFabricationTest, DestinationPickedAndChanged) {
    fab(7, 5000);
    fabFormule(7, 11, 100);
    fabMP(7, 1, 60, 3000);
    ligneVache(1, 3000);
    ligneVache(2, 1000);
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '2' WHERE idproduit = 2");
    w->Modif(7);
    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmFabricationDest&>(d);
        EXPECT_EQ(p.windowTitle(), "Produits à fabriquer");
        ASSERT_EQ(p.LstProduits->topLevelItemCount(), 1);
        EXPECT_EQ(p.LstProduits->topLevelItem(0)->text(0), "1");
        p.BtnOK->click();
    });
    ui->dialogs.push_back([](QDialog& d) { static_cast<Saisie&>(d).findChild<QPushButton*>("BtnOK")->click(); });
    w->Destinations()->CmdDestProduit->trigger();
    EXPECT_EQ(rows(w->Destinations()->LstDest), QStringList{"GAEC du Lac, Rennes [000005]|3000"});

    ui->dialogs.push_back([](QDialog& d) {
        auto& p = static_cast<FrmFabricationDest&>(d);
        EXPECT_EQ(p.LstProduits->topLevelItemCount(), 0);
        p.BtnOK->click();
        EXPECT_TRUE(p.isVisible());
        p.BtnFermer->click();
    });
    w->Destinations()->CmdDestProduit->trigger();
    EXPECT_EQ(status(), "La liste des produits est vide.");

    w->Destinations()->LstDest->setCurrentItem(w->Destinations()->LstDest->topLevelItem(0));
    ui->inputs.push_back(QString("2500"));
    w->Destinations()->BtnChangeQuantite->click();
    EXPECT_EQ(ui->inputTitles.last(), "Changement de quantité de destination");
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 2500);
    EXPECT_EQ(rows(w->Destinations()->LstDest), QStringList{"GAEC du Lac, Rennes [000005]|2500"});
    const int beeps = ui->beeps;
    w->Destinations()->LstDest->setCurrentItem(w->Destinations()->LstDest->topLevelItem(0));
    ui->inputs.push_back(QString("0"));
    w->Destinations()->BtnChangeQuantite->click();
    EXPECT_EQ(ui->beeps, beeps + 1);
    EXPECT_EQ(count("SELECT quantitedest FROM fab WHERE idfab = 7"), 2500);
}

// The formulas are a frame of their own: Enter adds the formula while the
// formula or its share has the focus, and saves the batch once it has left
// them; Tab still runs from the header through the three frames to the buttons.
TEST_P(FrmFabricationTest, KeyboardAcrossTheFrames) {
    w->TxtQuantite->setText("1000");
    w->Formules()->CmbFormule->setEditText("Vache 18");
    w->Formules()->TxtPourcent->setText("100");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w->Formules()->TxtPourcent, &in);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    EXPECT_EQ(rows(w->Formules()->LstFormules), QStringList{"Vache 18|100"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 0);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(w->Formules()->TxtPourcent, &out);
    QApplication::sendEvent(w, &enter);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 1) << "Enter pressed OK";

    const QStringList order{"TxtNoInt",      "TxtQuantite",   "TxtDesignation", "CmbNomTechnicien", "CmbNettMel", "CmbSortie", "DtpDateHeure", "CmbDepot", "CmbFormule",      "TxtPourcent",    "BtnAjoutFormule",
                            "BtnSupprFormule", "LstFormules", "LstCompo",       "BtnPlus",         "BtnMoins",       "BtnAjoutCompo",
                            "BtnSupprCompo",  "ChkRegrouperMP", "ChkALFin",     "LstDest",         "BtnAjoutDest",   "BtnSupprDest",
                            "BtnChangeQuantite", "BtnOK",     "BtnOKBF",        "BtnOKStock",      "BtnAutres",      "BtnEffacer",
                            "BtnModifier",    "BtnFermer"};
    QStringList chain;
    QWidget* f = w->TxtNoInt;
    do {
        if (order.contains(f->objectName()) && !chain.contains(f->objectName())) chain << f->objectName();
        f = f->nextInFocusChain();
    } while (f != w->TxtNoInt);
    EXPECT_EQ(chain.join(" "), order.join(" "));
}

TEST_P(FrmFabricationTest, ResendToTheTerminal) {
    fab(1200, 1000);
    parametre("NoDerniereFormule", "1250");
    w->Modif(1200);
    w->CmdRenvoiIDe->trigger();
    EXPECT_EQ(KorvaneData::GetStringValue("SELECT valeurparam FROM parametre WHERE nomparam = 'NoDerniereFormule'", "?"), "1199");
}

QV_DB_TEST_SUITE(FrmFabricationTest);

}  // namespace
