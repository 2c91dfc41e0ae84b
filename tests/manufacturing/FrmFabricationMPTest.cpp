// The batch's raw-material line dialog offscreen: the refusals that keep it
// open, the cell proposed on leaving the name (not for a locked batch), and
// /debugfab, which opens everything and carries the weighed quantity back.
#include "BatchFixture.h"
#include "base/AppState.h"
#include "manufacturing/FrmFabricationMP.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class FrmFabricationMPTest : public qvtest::BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        if (IsSkipped()) return;
        KorvaneData::Execute("UPDATE depot SET cellules = 'C7,C8' WHERE iddepot = 1");
        liste.setColumnCount(8);
        ligne = new QTreeWidgetItem(&liste, {"Blé", "60", "1200", "C1", "", "", "", ""});
    }
    void TearDown() override {
        KorvaneFunctions::DebugFab = false;
        BatchTest::TearDown();
    }
    void modif(bool verrouille, std::function<void(FrmFabricationMP&)> script) {
        ui->dialogs.push_back([script](QDialog& d) { script(static_cast<FrmFabricationMP&>(d)); });
        Manufacturing::ModifMPF(verrouille, 2000, ligne);
    }
    QString row() const {
        QStringList cells;
        for (int c = 0; c < 5; ++c) cells << ligne->text(c);
        return cells.join('|');
    }
    QTreeWidget liste;
    QTreeWidgetItem* ligne = nullptr;
};

TEST_P(FrmFabricationMPTest, RefusalsKeepItOpen) {
    const struct {
        const char* nom;
        const char* pourcent;
        const char* kg;
        const char* message;
    } cases[] = {
        {"  ", "10", "200", "Le champ 'Nom de la matière première' n'est pas renseigné."},
        {"Avoine", "10", "200", "Le nom de la matière première est invalide."},
        {"Orge", "abc", "200", "Le pourcentage est invalide."},
        {"Orge", "10", "", "La quantité est invalide."},
        {"Orge", "10", "-200", "La quantité est invalide."},
        {"Orge", "10", "2147483648", "La quantité est invalide."},
    };
    modif(false, [&](FrmFabricationMP& d) {
        EXPECT_EQ(d.windowTitle(), "Ajout/modification de composant");
        EXPECT_EQ(d.CmbNoCellule->itemText(0), "[sacs]");
        EXPECT_TRUE(d.TxtPesee->isHidden());
        // The order line's own price is no row of a batch's.
        EXPECT_FALSE(d.CmbNoCellule->isHidden());
        for (QWidget* w : QList<QWidget*>{d.LblPrix, d.TxtPrix, d.LblEuro}) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        for (const auto& c : cases) {
            d.CmbNomMP->setEditText(c.nom);
            d.TxtPourcent->setText(c.pourcent);
            d.TxtQuantite->setText(c.kg);
            d.BtnOK->click();
            EXPECT_TRUE(d.isVisible()) << c.message;
            EXPECT_EQ(status(), c.message);
        }
    });
    EXPECT_EQ(row(), "Blé|60|1200|C1|");
}

// Leaving the name proposes the depot's first cell, also over a cell the row
// had; the "..." button only puts a cell that it finds; percentages and
// kilograms are not limited on OK.
TEST_P(FrmFabricationMPTest, CellProposedAndRowRewritten) {
    modif(false, [](FrmFabricationMP& d) {
        d.CmbNomMP->setEditText("orge");
        d.CmbNomMP_LostFocus();
        EXPECT_EQ(d.CmbNoCellule->currentText(), "C7");
        d.CmbNoCellule->setEditText("[sacs]");
        d.TxtPourcent->setText("150");
        d.TxtPourcent_LostFocus();
        EXPECT_EQ(d.TxtQuantite->text(), "1200") << "150 % computes nothing";
        // A fraction of a kilogram stays as typed (it was rounded to another number): OK refuses it.
        d.TxtQuantite->setText("12.5");
        d.TxtQuantite_LostFocus();
        EXPECT_EQ(d.TxtQuantite->text(), "12,5");
        d.BtnOK->click();
        EXPECT_TRUE(d.isVisible());
        d.TxtQuantite->setText(" 12 ");
        d.TxtQuantite_LostFocus();
        EXPECT_EQ(d.TxtQuantite->text(), "12");
        d.BtnOK->click();
    });
    EXPECT_EQ(row(), "Orge|150|12|[sacs]|");
    // Locked: nothing proposed, the cell alone can change.
    modif(true, [](FrmFabricationMP& d) {
        EXPECT_FALSE(d.TxtPourcent->isEnabled());
        d.CmbNomMP_LostFocus();
        EXPECT_EQ(d.CmbNoCellule->currentText(), "[sacs]");
        d.BtnNoCellule->click();
        EXPECT_EQ(d.CmbNoCellule->currentText(), "C7");
        d.BtnOK->click();
    });
    EXPECT_EQ(row(), "Orge|150|12|C7|");
}

TEST_P(FrmFabricationMPTest, DebugFabOpensEverything) {
    KorvaneFunctions::DebugFab = true;
    ligne->setText(4, "1195");
    modif(true, [](FrmFabricationMP& d) {
        EXPECT_FALSE(d.TxtPesee->isHidden());
        EXPECT_TRUE(d.CmbNomMP->isEnabled());
        EXPECT_EQ(d.TxtPesee->text(), "1195");
        d.TxtPesee->setText("1201");
        d.BtnOK->click();
    });
    EXPECT_EQ(row(), "Blé|60|1200|C1|1201");
}

QV_DB_TEST_SUITE(FrmFabricationMPTest);

}  // namespace
