// The two pickers: the order lines for a compartment in two groups (a blank
// row only when both have rows, gone by itself when empty, stopped by a line
// without order), and the open trips.
#include "PlanningFixture.h"
#include "planning/FrmCommandePlanning.h"
#include "planning/FrmPlanningCommandes.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class PickersTest : public qvtest::PlanningTest {
protected:
    void SetUp() override {
        PlanningTest::SetUp();
        if (IsSkipped()) return;
        camion(1, "Renault", 4, "");
        planning(1, 1);
        planning(2, 1);
        commande(5, 10, "202612180000");
        commande(6, 11, "");
    }
    static QStringList rows(const QTreeWidget* l) {
        QStringList out;
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < l->columnCount(); ++c) cells << l->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    }
};

// Two groups: lines to plan (no wished date first), then after a blank row
// the lines of this trip in another compartment; a line loaded elsewhere, or
// in this compartment, or not at '0' is not offered.
TEST_P(PickersTest, OrderLinesInTwoGroups) {
    ligne(50, 5, 12500);
    ligne(51, 6, 800, QVariant(), "0", {{"iddepot", 2}});
    ligne(52, 5, 1000, QVariant(), "1");  // on trip 1, compartment 3
    ligne(53, 5, 1000, QVariant(), "1");  // on trip 1, compartment 2 (this one)
    ligne(54, 5, 1000);                   // at '0' but loaded on trip 2
    ligne(55, 5, 1000, QVariant(), "1");  // not on any trip, not at '0'
    charge(101, 1, 52, 3);
    charge(102, 1, 53, 2);
    charge(103, 2, 54, 1);
    FrmPlanningCommandes p;
    EXPECT_EQ(p.windowTitle(), "Produits commandés à planifier");
    p.SetCase(1, 2);
    const QString nbsp(QChar(0x00A0));
    EXPECT_EQ(rows(p.LstProduits), QStringList({"51|EARL des Prés, Rennes|VL 18|800|", "50|GAEC du Lac, Rennes|VL 18|12" + nbsp + "500|18/12/2026",
                                                "||||", "52|GAEC du Lac, Rennes|VL 18|1" + nbsp + "000|18/12/2026"}));
    // Depot colours: 2 (palette 4, dark red), 1 (palette 9, blue).
    EXPECT_EQ(p.LstProduits->topLevelItem(0)->foreground(0).color(), QColor(128, 0, 0));
    EXPECT_EQ(p.LstProduits->topLevelItem(1)->foreground(0).color(), QColor(0, 0, 255));

    // The blank row chosen is nothing chosen.
    p.LstProduits->setCurrentItem(p.LstProduits->topLevelItem(2));
    p.BtnOK->click();
    EXPECT_EQ(p.IDProduitChoisi, 0);
    p.LstProduits->setCurrentItem(p.LstProduits->topLevelItem(3));
    p.LstProduits_DblClick();
    EXPECT_EQ(p.IDProduitChoisi, 52);

    // The second group only: no blank row.
    KorvaneData::Execute("UPDATE commande_produit SET statutproduit = '1' WHERE idproduit IN (50, 51)");
    p.SetCase(1, 3);
    EXPECT_EQ(rows(p.LstProduits), QStringList({"53|GAEC du Lac, Rennes|VL 18|1" + nbsp + "000|18/12/2026"}));
}

// Nothing to offer: the window goes by itself and nothing is chosen.
TEST_P(PickersTest, EmptyPickerClosesItself) {
    FrmPlanningCommandes p;
    p.SetCase(1, 1);
    EXPECT_EQ(KorvaneFunctions::ShowModal(p), QDialog::Rejected);
    EXPECT_EQ(p.IDProduitChoisi, 0);
    EXPECT_FALSE(p.isVisible());
}

// A line whose order is missing stops the listing with its box; what was
// listed stays and the second group is not added.
TEST_P(PickersTest, LineWithoutOrderStopsTheListing) {
    withoutKeptReferences();  // line 51 was saved before orders were kept
    ligne(49, 6, 1000);  // no wished date, as the line without order
    ligne(50, 5, 1000);
    ligne(51, 99, 1000, QVariant(), "0");
    ligne(52, 5, 1000, QVariant(), "1");
    charge(101, 1, 52, 3);
    FrmPlanningCommandes p;
    p.SetCase(1, 1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Problème avec le produit commandé n°51 : pas de commande trouvée");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    ASSERT_EQ(rows(p.LstProduits).size(), 1);
    EXPECT_TRUE(rows(p.LstProduits)[0].startsWith("49|"));
}

// The open trips, earliest first, with their truck (empty when none); an
// archived trip is never listed; OK on an empty list keeps the window open.
TEST_P(PickersTest, OpenTrips) {
    planning(3, 77, "Luc", "1", "202612140600");
    planning(4, 1, "Paul", "2", "202612100600");
    {
        FrmCommandePlanning p;
        EXPECT_EQ(p.windowTitle(), "Plannings");
        EXPECT_EQ(rows(p.LstPlannings), QStringList({"3|lun. 14 déc. 2026 06:00||Luc", "1|mar. 15 déc. 2026 07:30|Renault|Marc",
                                                     "2|mar. 15 déc. 2026 07:30|Renault|Marc"}));
        p.LstPlannings->setCurrentItem(p.LstPlannings->topLevelItem(1));
        p.LstPlannings_DblClick();
        EXPECT_EQ(p.IDPlanningChoisi, 1);
    }
    KorvaneData::Execute("UPDATE planning SET statutplanning = '2'");
    FrmCommandePlanning p;
    EXPECT_EQ(p.IDPlanningChoisi, 0);
    ASSERT_EQ(KorvaneFunctions::ShowModal(p), QDialog::Rejected);
    p.show();
    p.BtnOK->click();
    EXPECT_TRUE(p.isVisible());
    EXPECT_GE(ui->beeps, 1);
    p.BtnFermer->click();
    EXPECT_EQ(p.IDPlanningChoisi, 0);
}

QV_DB_TEST_SUITE(PickersTest);

}  // namespace
