// The explorer window on the real search and link catalogues, as the program
// wires them: a delivery note found by its number and traced back, a level at
// a time, to the raw-material receipt that fed it; a number that is not one.
#include "CommandFakes.h"
#include "FixedClock.h"
#include "TraceLinkMill.h"
#include "shell/StatusBar.h"
#include "trace/FrmTrace.h"
#include "trace/TraceHandOvers.h"
#include "trace/TraceWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

namespace {

class FrmTraceCataloguesTest : public qvtest::TraceLinkDbTest {
protected:
    void SetUp() override {
        TraceLinkDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        previousClock = KorvaneFunctions::SetClock(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2024, 8, 24), QTime(9, 0))));
        w = new FrmTrace;
    }
    void TearDown() override {
        delete w;
        QApplication::processEvents();
        if (previousClock) KorvaneFunctions::SetClock(std::move(previousClock));
        KorvaneMain::MainStatusBar() = savedBar;
        TraceLinkDbTest::TearDown();
    }
    // The tags of the tree's nodes at a level, in the tree's order.
    QStringList level(int n) const {
        QStringList tags;
        for (int id : w->explorer.tree.collection())
            if (w->explorer.tree.level(id) == n && !w->explorer.tree.node(id).tag.isEmpty()) tags << w->explorer.tree.node(id).tag;
        tags.sort();
        return tags;
    }
    // Selects the first node of a level and follows the link from it.
    void follow(int depth, const QString& link) {
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(w->TvwRecherche); *it && !item; ++it)
            if (w->explorer.tree.level((*it)->data(0, Qt::UserRole).toInt()) == depth &&
                !w->explorer.tree.node((*it)->data(0, Qt::UserRole).toInt()).tag.isEmpty())
                item = *it;
        ASSERT_NE(item, nullptr) << depth;
        w->TvwRecherche->setCurrentItem(item);
        w->TvwRecherche_NodeClick(item);
        bool found = false;
        for (int i = 0; i < w->LstRecherche->topLevelItemCount(); ++i)
            if (w->LstRecherche->topLevelItem(i)->data(0, Qt::UserRole + 1).toString() == link) {
                w->LstRecherche->setCurrentItem(w->LstRecherche->topLevelItem(i));
                found = true;
            }
        ASSERT_TRUE(found) << qPrintable(link);
        w->LstRecherche_DblClick();
    }

    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
    std::unique_ptr<KorvaneFunctions::Clock> previousClock;
    QPointer<FrmTrace> w;
};

TEST_P(FrmTraceCataloguesTest, DeliveryNoteBackToItsReceipt) {
    w->DefRecherche("bl", "id", "41");
    ASSERT_EQ(level(1), QStringList{"bl#41"});
    EXPECT_TRUE(ui->boxes.isEmpty());

    follow(1, "produitstout");
    EXPECT_EQ(level(2), QStringList({"commande_produit#31", "commande_produit#33"}));
    w->ChkApplyLevel->setChecked(true);
    follow(2, "fabtout");
    EXPECT_EQ(level(3), QStringList({"fab#20", "fab#23"}));
    follow(3, "fabmptout");
    EXPECT_EQ(level(4), QStringList({"fab_mp#21", "fab_mp#22", "fab_mp#24"}));
    follow(4, "stockstout");
    EXPECT_EQ(level(5), QStringList{"stock_serie#11"});
    follow(5, "entreemp");
    EXPECT_EQ(level(6), QStringList{"stock_entree#12"});
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_GT(w->TvwRecherche->topLevelItemCount(), 0);
}

TEST_P(FrmTraceCataloguesTest, SearchRefusals) {
    w->DefRecherche("bl", "id", "4x");
    EXPECT_EQ(w->explorer.tree.count(), 0);
    EXPECT_EQ(bar->panelText("MAIN"), "Le numéro recherché est invalide.");
    w->DefRecherche("bl", "id", "4100");
    EXPECT_EQ(w->explorer.tree.count(), 0);
    EXPECT_EQ(bar->panelText("MAIN"), "Le texte recherché est introuvable.");
}

// The explorer opens on the batches with the field that finds one by the lot
// its label prints ("F" and the batch number), or by the number alone.
TEST_P(FrmTraceCataloguesTest, OpeningFieldFindsABatchByItsLabelLot) {
    EXPECT_EQ(w->CmbType->currentText(), "Fabrications");
    for (const char* lot : {"F23", "f 23", "23"}) {
        SCOPED_TRACE(lot);
        w->CmbRecherche->setEditText(lot);
        w->BtnRechercher_Click();
        EXPECT_EQ(level(1), QStringList{"fab#23"});
    }
    w->CmbRecherche->setEditText("F99");
    w->BtnRechercher_Click();
    EXPECT_EQ(w->explorer.tree.count(), 0);
    EXPECT_EQ(bar->panelText("MAIN"), "Le texte recherché est introuvable.");
    EXPECT_TRUE(ui->boxes.isEmpty());
}

QV_DB_TEST_SUITE(FrmTraceCataloguesTest);

}  // namespace
