// The planning board offscreen, driven through the scripted UI services:
// the tabs a site gets, the command words and the tab each opens, the
// buttons of each tab, the two ways a refill restores the selection, the
// hidden frames left alone, the size it keeps, pre-planning creation and the
// drops, the load into a trip through the trip picker, and the commands of
// the frames (deletions, batch creation, stock, price and exports).
#include "BoardFixture.h"
#include "base/ErrorHandler.h"
#include "base/SettingsStore.h"
#include "FakeServices.h"
#include "planning/FrmCommandePlanning.h"
#include "planning/FrmPlanning.h"
#include "planning/FrmPlannings.h"
#include "planning/PlanningsCommandeFrame.h"
#include "planning/PlanningsFabFrame.h"
#include "planning/PlanningsFabStockFrame.h"
#include "planning/PlanningsFactureFrame.h"
#include "planning/PlanningsLivraisonFrame.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/FormRegistry.h"
#include "shell/FrmKorvaneMain.h"
#include "shell/WindowSize.h"
#include "shelldb/CtlListe.h"
#include "shelldb/DbCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include "manufacturing/BatchHandOvers.h"

namespace {

class Fakes final : public Manufacturing::DeliveryNoteExports {
public:
    QStringList calls;
    bool Available() const override { return true; }
    QString ProjectionExportBL(qint32 idbl, bool r) override {
        calls << QString("projection %1 %2 prix %3").arg(idbl).arg(r).arg(qvtest::RowText("SELECT prixproduit FROM commande_produit WHERE idproduit = 51"));
        return QString();
    }
    bool CeresExportBL(qint32 idbl, bool r) override {
        calls << QString("ceres %1 %2").arg(idbl).arg(r);
        return false;
    }
};

class FrmPlanningsTest : public qvtest::BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped()) return;
        Planning::InstallPlanningBoard();
        Planning::InstallPlanningWindows();
        KorvaneMain::InstallCommands();
        ShellDb::InstallDatabaseCommands();
    }
    void TearDown() override {
        for (QWidget* w : KorvaneMain::FormRegistry::forms())
            if (qobject_cast<FrmPlannings*>(w) || qobject_cast<FrmPlanning*>(w)) KorvaneMain::CommandRegistry::unloadForm(w);
        QApplication::processEvents();
        KorvaneMain::CommandRegistry::remove("FrmPlannings");
        KorvaneMain::CommandRegistry::remove("FrmPlanning");
        BoardTest::TearDown();
    }
    FrmPlannings* open(const QString& word) {
        KorvaneMain::Exec(word);
        QApplication::processEvents();
        return qobject_cast<FrmPlannings*>(KorvaneMain::CommandRegistry::loadedForm("FrmPlannings"));
    }
    // Note 30 of trip 1, its line not yet invoiced, picked on the invoicing tab.
    FrmPlannings* noteToInvoicePicked() {
        commande(5, 10);
        ligne(51, 5, 1000, QVariant(), "2");
        planning(1, 1);
        charge(1, 1, 51, 1);
        bl(30, 10, 1);
        FrmPlannings* w = open("plannings");
        w->Btns->setCurrentIndex(4);
        pick(w->Facture()->LstFactures, 1);
        return w;
    }
    static QStringList tabs(FrmPlannings* w) {
        QStringList out;
        for (int i = 0; i < w->Btns->count(); ++i) out << w->Btns->tabText(i);
        return out;
    }
    static QStringList texts(QTreeWidget* l) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
        return out;
    }
    static QList<int> selected(QTreeWidget* l) {
        QList<int> out;
        for (int i = 0; i < l->topLevelItemCount(); ++i)
            if (l->topLevelItem(i)->isSelected()) out << i + 1;
        return out;
    }
    static void pick(QTreeWidget* l, int row) {
        l->clearSelection();
        l->setCurrentItem(l->topLevelItem(row - 1));
        l->topLevelItem(row - 1)->setSelected(true);
    }
    void trips(int n) {
        camion(1, "Renault", 6, "");
        for (int i = 1; i <= n; ++i) planning(i, 1, "Marc", "0", QString("2026121%1").arg(50000 + i * 100));
    }
    void lignesAFabriquer(int n) {
        commande(5, 10);
        for (int i = 0; i < n; ++i) ligne(50 + i, 5, 1000);
    }
};

// The tabs a site gets from its settings, and the frame each word opens.
TEST_P(FrmPlanningsTest, TabsFollowTheSiteSettings) {
    struct {
        const char* tolerance;
        const char* ceres;
        QStringList attendu;
    } cas[] = {
        {"1", "0", {"Commandes", "À fabriquer", "Stock fab", "Livraisons", "Tolérances"}},
        {"0", "1", {"Commandes", "À fabriquer", "Stock fab", "Livraisons", "Factures"}},
        {"0", "0", {"Commandes", "À fabriquer", "Stock fab", "Livraisons"}},
    };
    for (const auto& c : cas) {
        KorvaneData::Execute("DELETE FROM parametre WHERE nomparam IN ('AfficherHorsTolerance', 'CeresActive')");
        option("AfficherHorsTolerance", c.tolerance);
        option("CeresActive", c.ceres);
        FrmPlannings* w = open("plannings");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(tabs(w), c.attendu);
        w->BtnFermer_Click();
        QApplication::processEvents();
    }
}

TEST_P(FrmPlanningsTest, CommandWordsOpenTheirTabWithItsButtons) {
    option("AfficherHorsTolerance", "1");
    struct {
        const char* mot;
        const char* titre;
        const char* cadre;
        QStringList boutons;
    } cas[] = {
        {"fabrications", "Fabrications en stock", "FrameFabStock", {}},
        {"Liste des commandes", "Planning des commandes", "FrameCommande", {"BtnAjout", "BtnModif", "BtnSuppr"}},
        {"planninglivraison", "Planning des livraisons", "FrameLivraison", {"BtnAjout", "BtnModif", "BtnSuppr"}},
        {"commandes", "Planning des commandes", "FrameCommande", {"BtnAjout", "BtnModif", "BtnSuppr"}},
    };
    for (const auto& c : cas) {
        FrmPlannings* w = open(c.mot);
        ASSERT_NE(w, nullptr) << c.mot;
        EXPECT_EQ(w->windowTitle(), c.titre) << c.mot;
        QStringList visibles, actifs;
        for (QFrame* f : w->findChildren<QFrame*>())
            if (f->objectName().startsWith("Frame") && !f->isHidden()) visibles << f->objectName();
        EXPECT_EQ(visibles, QStringList({c.cadre})) << c.mot;
        for (QPushButton* b : {w->BtnAjout, w->BtnModif, w->BtnSuppr})
            if (b->isEnabled()) actifs << b->objectName();
        EXPECT_EQ(actifs, c.boutons) << c.mot;
        EXPECT_TRUE(w->BtnCreerBF->isHidden());
        w->BtnFermer_Click();
        QApplication::processEvents();
    }
    FrmPlannings* w = open("plannings");
    w->Btns->setCurrentIndex(1);
    EXPECT_FALSE(w->BtnCreerBF->isHidden());
    EXPECT_FALSE(w->BtnCreerBF->isEnabled());
    EXPECT_TRUE(w->BtnAjout->isEnabled() && w->BtnModif->isEnabled() && !w->BtnSuppr->isEnabled());
    w->Btns->setCurrentIndex(4);
    EXPECT_FALSE(w->BtnAjout->isEnabled() || w->BtnModif->isEnabled() || w->BtnSuppr->isEnabled());
}

// A site with no tolerance band is told, on the tab of the batches outside
// tolerance, why they all are and where to enter the bands.
TEST_P(FrmPlanningsTest, ToleranceTabSaysWhenThereAreNoBands) {
    option("AfficherHorsTolerance", "1");
    const QString message = "Aucune tolérance n'est enregistrée : toute différence de pesée est hors tolérance. "
                            "Saisissez-les dans Références > Tolérances.";
    KorvaneData::Execute("DELETE FROM tolerance");
    FrmPlannings* w = open("plannings");
    ASSERT_NE(w, nullptr);
    w->Btns->setCurrentIndex(4);
    EXPECT_EQ(lastStatus(), message);
    insertRow("tolerance", {{"idtolerance", 1}, {"quantitesup", 1000}, {"variationinf", 5}, {"variationsup", 5}});
    w->Btns->setCurrentIndex(0);
    const qsizetype told = statuses.count(message);
    w->Btns->setCurrentIndex(4);
    EXPECT_EQ(statuses.count(message), told);
}

// Select and show (trips) against reselect every row (lines to make), when
// the list grows shorter than the remembered row or keeps it; a hidden frame
// keeps its rows.
TEST_P(FrmPlanningsTest, RefillRestoresTheSelectionByEachListsRule) {
    trips(5);
    lignesAFabriquer(5);
    FrmPlannings* w = open("plannings");
    ASSERT_EQ(texts(w->Livraison()->LstPlannings).size(), 5);
    EXPECT_EQ(selected(w->Livraison()->LstPlannings), QList<int>({1}));  // nothing selected before: the first row
    pick(w->Livraison()->LstPlannings, 2);
    w->BtnActualiser_Click();
    EXPECT_EQ(selected(w->Livraison()->LstPlannings), QList<int>({2}));
    pick(w->Livraison()->LstPlannings, 5);
    KorvaneData::Execute("DELETE FROM planning WHERE idplanning > 3");
    w->BtnActualiser_Click();
    EXPECT_EQ(texts(w->Livraison()->LstPlannings), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(selected(w->Livraison()->LstPlannings).isEmpty());

    w->Btns->setCurrentIndex(1);
    ASSERT_EQ(texts(w->Fab()->LstFab).size(), 5);
    for (int r : {2, 3}) w->Fab()->LstFab->topLevelItem(r - 1)->setSelected(true);
    w->Fab()->LstFab->setCurrentItem(w->Fab()->LstFab->topLevelItem(1), 0, QItemSelectionModel::NoUpdate);
    w->BtnActualiser_Click();
    EXPECT_EQ(selected(w->Fab()->LstFab), QList<int>({2}));
    pick(w->Fab()->LstFab, 5);
    KorvaneData::Execute("DELETE FROM commande_produit WHERE idproduit > 52");
    w->BtnActualiser_Click();
    EXPECT_TRUE(selected(w->Fab()->LstFab).isEmpty());
    // The trips' frame is hidden: its list keeps what it showed.
    EXPECT_EQ(texts(w->Livraison()->LstPlannings), QStringList({"1", "2", "3"}));
}

TEST_P(FrmPlanningsTest, KeepsItsSizeInTwips) {
    KorvaneFunctions::SaveSetting("Plannings", "Width", "12000");
    KorvaneFunctions::SaveSetting("Plannings", "Height", "haut");
    FrmPlannings* w = open("plannings");
    EXPECT_EQ(KorvaneMain::OuterSize(*w), QSize(800, 562));
    KorvaneMain::SetOuterSize(*w, QSize(900, 600));
    w->BtnFermer_Click();
    QApplication::processEvents();
    EXPECT_EQ(KorvaneFunctions::GetSetting("Plannings", "Width", ""), "13500");
    EXPECT_EQ(KorvaneFunctions::GetSetting("Plannings", "Height", ""), "9000");
}

// A size saved while the board was shrunk (600 x 365 pixels) is not given
// back after a restart: the board opens in its workspace frame at no less
// than its least size, its order list showing several rows.
TEST_P(FrmPlanningsTest, TinySavedSizeIsNotGivenBack) {
    QPointer<FrmKorvaneMain> main = new FrmKorvaneMain;
    main->resize(1500, 950);
    main->show();
    QApplication::processEvents();
    commande(5, 10);
    for (int i = 0; i < 8; ++i) ligne(50 + i, 5, 1000);
    KorvaneFunctions::SaveSetting("Plannings", "Width", "9000");
    KorvaneFunctions::SaveSetting("Plannings", "Height", "5475");
    FrmPlannings* w = open("commandes");
    ASSERT_NE(w, nullptr);
    QApplication::processEvents();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    const QSize least = KorvaneMain::LeastSize(*w);
    EXPECT_GE(w->width(), least.width());
    EXPECT_GE(w->height(), least.height());
    EXPECT_GT(KorvaneMain::OuterSize(*w).height(), 365);
    QTreeWidget* list = w->Commande()->LstProduits;
    ASSERT_GT(list->topLevelItemCount(), 0);
    const int row = list->visualItemRect(list->topLevelItem(0)).height();
    ASSERT_GT(row, 0);
    EXPECT_GE(list->viewport()->height() / row, 5) << "viewport " << list->viewport()->height() << ", row " << row;
    w->BtnFermer_Click();
    QApplication::processEvents();
    delete main;
}

// "+" creates a pre-planning of the filtered depot at once; with every depot
// shown it waits for the depot menu. Lines are dropped in, moved, taken out.
TEST_P(FrmPlanningsTest, PrePlanningsCreatedAndFilledByDrops) {
    commande(5, 10);
    ligne(50, 5, 2500);
    ligne(51, 5, 1000);
    FrmPlannings* w = open("commandes");
    ASSERT_EQ(w->CmbDepot->GetID(), "1");
    w->Commande()->BtnAjoutPrePlanning_Click();
    ASSERT_EQ(w->Commande()->Panneaux.size(), 1);
    w->CmbDepot->SetID("0");
    w->Commande()->BtnAjoutPrePlanning_Click();
    EXPECT_TRUE(w->Commande()->MnuCreerPrePlanning->isVisible());
    w->Commande()->MnuCreerPrePlanning->close();
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning"), 1);
    ASSERT_EQ(w->Commande()->CmdDepot.size(), 2);
    EXPECT_EQ(w->Commande()->CmdDepot[1]->text(), "Silo Nord");
    w->Commande()->CmdDepot_Click(1);
    ASSERT_EQ(w->Commande()->Panneaux.size(), 2);
    EXPECT_EQ(row("SELECT iddepot, nompreplanning FROM preplanning ORDER BY idpreplanning DESC"), "2|");

    EXPECT_EQ(texts(w->Commande()->LstProduits), QStringList({"", "50", "51"}));
    pick(w->Commande()->LstProduits, 1);  // the order row is not dropped
    w->Commande()->LstPrePlanning_DragDrop(1, w->Commande()->LstProduits);
    pick(w->Commande()->LstProduits, 2);
    w->Commande()->LstPrePlanning_DragDrop(1, w->Commande()->LstProduits);
    EXPECT_EQ(texts(w->Commande()->LstProduits), QStringList({"", "51"}));
    EXPECT_EQ(texts(w->Commande()->Panneaux[0].LstPrePlanning), QStringList({"GAEC du Lac, Rennes", "2,5t VL 18"}));
    pick(w->Commande()->Panneaux[0].LstPrePlanning, 2);
    w->Commande()->LstPrePlanning_DragDrop(1, w->Commande()->Panneaux[0].LstPrePlanning);  // on its own panel: nothing
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 1);
    pick(w->Commande()->Panneaux[0].LstPrePlanning, 1);
    w->Commande()->LstPrePlanning_DragDrop(2, w->Commande()->Panneaux[0].LstPrePlanning);  // a client row: nothing
    pick(w->Commande()->Panneaux[0].LstPrePlanning, 2);
    w->Commande()->LstPrePlanning_DragDrop(2, w->Commande()->Panneaux[0].LstPrePlanning);
    EXPECT_EQ(texts(w->Commande()->Panneaux[1].LstPrePlanning), QStringList({"GAEC du Lac, Rennes", "2,5t VL 18"}));
    pick(w->Commande()->Panneaux[1].LstPrePlanning, 2);
    w->Commande()->LstProduits_DragDrop(w->Commande()->Panneaux[1].LstPrePlanning);
    EXPECT_EQ(texts(w->Commande()->LstProduits), QStringList({"", "50", "51"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning_produit"), 0);

    w->Commande()->Panneaux[0].TxtPrePlanning->setText("L'Hermitage");
    w->Commande()->TxtPrePlanning_LostFocus(1);
    EXPECT_EQ(text("SELECT nompreplanning FROM preplanning WHERE idpreplanning = ?", {w->Commande()->Panneaux[0].idpreplanning}), "L'Hermitage");
    w->Commande()->BtnPrePlanning_Click(1);
    w->Commande()->MnuPrePlanning->close();
    EXPECT_FALSE(w->Commande()->CmdEnvoiPlanning->isEnabled());
    w->Commande()->CmdSupprPrePlanning_Click();
    EXPECT_EQ(w->Commande()->Panneaux.size(), 1);
}

// The load goes through the trip picker, then opens the trip; a pre-planning
// too large for the truck beeps with its message.
TEST_P(FrmPlanningsTest, PrePlanningLoadedIntoAPickedTrip) {
    camion(1, "Renault", 2, "");
    planning(1, 1);
    commande(5, 10);
    for (int i = 0; i < 3; ++i) ligne(50 + i, 5, 1000);
    preplanning(1, "Lundi");
    for (int i = 0; i < 3; ++i) preplanifie(1 + i, 1, 50 + i);
    FrmPlannings* w = open("commandes");
    ASSERT_EQ(w->Commande()->Panneaux.size(), 1);
    auto choisir = [](QDialog& d) {
        auto& p = static_cast<FrmCommandePlanning&>(d);
        p.LstPlannings->setCurrentItem(p.LstPlannings->topLevelItem(0));
        p.BtnOK_Click();
    };
    w->Commande()->BtnPrePlanning_Click(1);
    w->Commande()->MnuPrePlanning->close();
    EXPECT_TRUE(w->Commande()->CmdEnvoiPlanning->isEnabled());
    ui->dialogs.push_back(choisir);
    w->Commande()->CmdEnvoiPlanning_Click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(lastStatus(), "Il n'y a pas assez de cases disponibles dans ce camion.");
    EXPECT_EQ(w->Commande()->IDPrePlanningChoisi, 0);
    KorvaneData::Execute("DELETE FROM preplanning_produit WHERE idproduit = 52");
    w->Commande()->BtnPrePlanning_Click(1);
    w->Commande()->MnuPrePlanning->close();
    ui->dialogs.push_back(choisir);
    w->Commande()->CmdEnvoiPlanning_Click();
    EXPECT_EQ(cases(1), QStringList({"1:1", "2:2"}));
    EXPECT_EQ(statuses.at(statuses.size() - 1), "Planning complété !");
    EXPECT_EQ(count("SELECT COUNT(*) FROM preplanning"), 0);
    auto* editeur = qobject_cast<FrmPlanning*>(KorvaneMain::FormRegistry::forms().last());
    ASSERT_NE(editeur, nullptr);
    EXPECT_EQ(editeur->TxtNoInt->text(), "1");
}

// Deletions: an order with lines is refused; a note leaves the list with
// every one of its lines.
TEST_P(FrmPlanningsTest, DeletionsGuardAndRefill) {
    option("CeresActive", "1");
    commande(5, 10);
    ligne(50, 5, 1000, QVariant(), "2");
    ligne(51, 5, 1000, QVariant(), "2");
    ligne(52, 5, 1000);
    planning(1, 1);
    charge(1, 1, 50, 1);
    charge(2, 1, 51, 1);
    bl(30, 10, 1);
    FrmPlannings* w = open("commandes");
    pick(w->Commande()->LstProduits, 1);
    w->BtnSuppr_Click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(lastStatus(), "Vous devez supprimer tous les produits d'une commande avant de la supprimer.");
    pick(w->Commande()->LstProduits, 2);
    w->BtnSuppr_Click();  // a line row: nothing
    EXPECT_TRUE(ui->boxes.isEmpty());
    w->Btns->setCurrentIndex(4);
    ASSERT_EQ(texts(w->Facture()->LstFactures), QStringList({"30", " "}));
    pick(w->Facture()->LstFactures, 2);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->BtnSuppr_Click();
    EXPECT_EQ(ui->boxes.last().text, "Etes-vous sûr(e) de ne pas vouloir facturer ce produit ?");
    EXPECT_TRUE(texts(w->Facture()->LstFactures).isEmpty());
}

// Créer BF hands the selected lines over to the batch creation: lines of
// different raw materials are refused, with a beep and the message; alike,
// they get the creation dialog (closed here: nothing made). Batches taken out
// of stock are counted in the status bar.
TEST_P(FrmPlanningsTest, BatchCreationAndStockRemoval) {
    lignesAFabriquer(3);
    insertRow("commande_mp", {{"idcommandemp", 1}, {"idproduit", 50}, {"idmp", 1}, {"pourcentmp", 100}, {"quantitecommandemp", 1000}});
    insertRow("commande_mp", {{"idcommandemp", 2}, {"idproduit", 52}, {"idmp", 2}, {"pourcentmp", 100}, {"quantitecommandemp", 1000}});
    FrmPlannings* w = open("plannings");
    w->Btns->setCurrentIndex(1);
    auto choisir = [&] {
        w->Fab()->LstFab->clearSelection();
        w->Fab()->LstFab->topLevelItem(0)->setSelected(true);
        w->Fab()->LstFab->topLevelItem(2)->setSelected(true);
        w->Fab()->LstFab->setCurrentItem(w->Fab()->LstFab->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
        w->Fab()->LstFab_ItemClick();
    };
    choisir();
    ASSERT_TRUE(w->BtnCreerBF->isEnabled());
    w->Fab()->LstFab_DblClick();
    EXPECT_EQ(lastStatus(), "Les formules ne correspondent pas !");
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(ui->dialogTitles.isEmpty());

    KorvaneData::Execute("UPDATE commande_mp SET idmp = 1 WHERE idproduit = 52");
    choisir();
    ASSERT_TRUE(w->BtnCreerBF->isEnabled());
    w->Fab()->LstFab_DblClick();
    EXPECT_EQ(ui->dialogTitles, QStringList({"Fabrication"}));
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM fab"), 0);

    for (int i = 1; i <= 3; ++i) fab(i, 1000, 0);
    w->Btns->setCurrentIndex(2);
    ASSERT_EQ(texts(w->FabStock()->LstFabStock).size(), 3);
    for (int i = 0; i < 3; ++i) w->FabStock()->LstFabStock->topLevelItem(i)->setSelected(true);
    ui->answers.push_back(KorvaneFunctions::MsgAnswer::Yes);
    w->FabStock()->BtnEnleverFabStock_Click();
    EXPECT_EQ(ui->boxes.last().title, "Supprimer du stock");
    EXPECT_EQ(lastStatus(), "3 fabrications ont été enlevées du stock");
    EXPECT_TRUE(texts(w->FabStock()->LstFabStock).isEmpty());
}

// The price typed with a comma is stored; Projection exports before Ceres,
// and the note stays listed when the export fails.
TEST_P(FrmPlanningsTest, PriceThenBothExports) {
    Fakes fakes;
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> installed(Manufacturing::services::deliveryNoteExports, &fakes);
    option("CeresActive", "1");
    option("ProjectionActive", "1");
    FrmPlannings* w = noteToInvoicePicked();
    ui->inputs.push_back(QString("abc"));
    w->Facture()->LstFactures_DblClick();
    EXPECT_TRUE(fakes.calls.isEmpty());
    ui->inputs.push_back(QString("212,5"));
    w->Facture()->LstFactures_DblClick();
    EXPECT_EQ(ui->prompts.last(), "Veuillez saisir le prix de vente de ce produit en €/tonne :");
    EXPECT_EQ(fakes.calls, QStringList({"projection 30 0 prix 212.5", "ceres 30 0"}));
    EXPECT_EQ(lastStatus(), "L'enregistrement pour facturation a provoqué des erreurs, vérifiez les codes de facturation");
    EXPECT_EQ(texts(w->Facture()->LstFactures), QStringList({"30"}));
}

// A price beyond what the column holds, or below zero, was the engine's
// "Out of range" (MariaDB), "numeric field overflow" (PostgreSQL), or stored
// (SQLite; a negative one everywhere): now one information box naming the
// field, the price as it was, nothing sent, nothing logged as an error.
TEST_P(FrmPlanningsTest, PriceOutOfItsDomainIsRefusedAsInformation) {
    Fakes fakes;
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> installed(Manufacturing::services::deliveryNoteExports, &fakes);
    option("CeresActive", "1");
    FrmPlannings* w = noteToInvoicePicked();
    const QString before = qvtest::RowText("SELECT prixproduit FROM commande_produit WHERE idproduit = 51");
    for (const char* typed : {"100000", "1e6", "99999,999", "-250"}) {
        ui->boxes.clear();
        ui->inputs.push_back(QString(typed));
        w->Facture()->LstFactures_DblClick();
        ASSERT_EQ(ui->boxes.size(), 1) << typed;
        EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Information) << typed;
        EXPECT_TRUE(ui->boxes[0].text.endsWith(QString::fromUtf8("« Prix » accepte un nombre de 0 à 99\u00A0999,99.")))
            << ui->boxes[0].text.toStdString();
        EXPECT_EQ(qvtest::RowText("SELECT prixproduit FROM commande_produit WHERE idproduit = 51"), before) << typed;
        EXPECT_TRUE(fakes.calls.isEmpty()) << typed;
        EXPECT_FALSE(QFile::exists(KorvaneFunctions::AppLogPath())) << typed;
    }
}

// The note was sent from another workstation while this one listed it: the
// price typed is not stored, nothing is sent again, and the user is told why.
TEST_P(FrmPlanningsTest, NoteSentMeanwhileIsNotSentAgain) {
    Fakes fakes;
    qvtest::ScopedService<Manufacturing::DeliveryNoteExports> installed(Manufacturing::services::deliveryNoteExports, &fakes);
    option("CeresActive", "1");
    FrmPlannings* w = noteToInvoicePicked();
    KorvaneData::Execute("UPDATE bl SET facture = '1' WHERE idbl = 30");
    ui->inputs.push_back(QString("212,5"));
    w->Facture()->LstFactures_DblClick();
    EXPECT_TRUE(fakes.calls.isEmpty());
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().text, "Ce bon de livraison vient d'être envoyé en facturation par un autre poste.");
    EXPECT_NE(KorvaneData::ListFromReq("SELECT prixproduit FROM commande_produit WHERE idproduit = 51").value(0).toDouble(), 212.5);
    EXPECT_TRUE(texts(w->Facture()->LstFactures).isEmpty()) << "the list is read again";
}

// A line whose order is gone stops the refill with the order's number.
TEST_P(FrmPlanningsTest, DeletedOrderStopsTheRefillWithItsNumber) {
    withoutKeptReferences();  // the site's order was saved before clients were kept
    commande(5, 77);
    ligne(50, 5, 1000);
    open("commandes");
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.startsWith("Une commande (n° 5) a été supprimée"));
    EXPECT_EQ(ui->boxes.last().icon, KorvaneFunctions::MsgIcon::Critical);
}

QV_DB_TEST_SUITE(FrmPlanningsTest);

}  // namespace
