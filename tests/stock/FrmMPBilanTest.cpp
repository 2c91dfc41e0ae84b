// The cell balance dialog driven as its callers drive it: SetStock, SetEntree,
// a scripted modal display, the result.
#include "LedgerBuilder.h"
#include "StockFixture.h"
#include "data/SqlRunner.h"
#include "stock/FrmMPBilan.h"
#include "stock/StockLedger.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

namespace {

using namespace Stock;
using KorvaneData::GetCount;
using qvtest::Day;
using qvtest::LedgerBuilder;

class FrmMPBilanTest : public qvtest::StockDbTest {
protected:
    // Cells "3" 1000 kg and "4" 200 kg in the current series.
    qint32 deuxCellules() {
        LedgerBuilder(5).ops({{"3", 1000, "E", Day(1), 11}, {"4", 200, "E", Day(2), 12}});
        return StocksSerieID(5);
    }
    std::unique_ptr<FrmMPBilan> ouvrir(qint32 serie, const QDateTime& date, bool expectOk = true) {
        auto d = std::make_unique<FrmMPBilan>();
        bool ok = false;
        d->SetStock(serie, 5, date, ok);
        EXPECT_EQ(ok, expectOk);
        return d;
    }
    static QStringList etat(const FrmMPBilan& d) {
        QStringList rows;
        for (int i = 0; i < BilanSlots; ++i) {
            if (!d.ChkCellule[i]->isChecked()) continue;
            rows << QString("%1 %2 %3%4").arg(d.CmbCellule[i]->currentText(), d.TxtAvant[i]->text(), d.TxtApres[i]->text(),
                                               d.OptEntree[i]->isChecked() ? " <" : "");
        }
        return rows;
    }
};

// 8 cells fill the 8 slots; a 9th makes SetStock refuse with the box.
TEST_P(FrmMPBilanTest, EightCellsLoadNineAreRefused) {
    for (int c = 1; c <= 8; ++c) LedgerBuilder(5).op({QString::number(c), c * 10, "E", Day(1), c});
    const qint32 serie = StocksSerieID(5);
    auto d = ouvrir(serie, NoStockDate());
    EXPECT_EQ(d->windowTitle(), "Bilan des stocks de MAÏS");
    EXPECT_EQ(etat(*d).size(), 8);
    EXPECT_EQ(d->TxtTotalAvant->text(), "360");
    EXPECT_TRUE(d->DtpDateHeure->isEnabled());
    EXPECT_EQ(d->DtpDateHeure->dateTime(), Now);
    EXPECT_TRUE(ui->boxes.isEmpty());

    LedgerBuilder(5).op({"9", 5, "E", Day(1), 9});
    auto refused = ouvrir(serie, NoStockDate(), false);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Vous ne pouvez pas répartir les stocks sur plus de 8 cellules.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::Critical);
    EXPECT_EQ(ui->boxes[0].title, "Bilan des stocks");
    EXPECT_TRUE(etat(*refused).isEmpty());
}

// A receipt date locks the picker and gives the stock at that date; the
// receipt goes to its cell when listed (case-sensitive), else to the first free slot.
TEST_P(FrmMPBilanTest, ReceiptGoesToItsCellOrTheFirstFreeSlot) {
    const qint32 serie = deuxCellules();
    LedgerBuilder(5).op({"3", -100, "S", Day(4)});
    auto d = ouvrir(serie, Day(3));
    EXPECT_FALSE(d->DtpDateHeure->isEnabled());
    EXPECT_EQ(etat(*d), (QStringList{"3 1000 1000", "4 200 200"}));
    EXPECT_FALSE(d->TxtApres[0]->isVisible() && d->isVisible());
    d->SetEntree(500, "4");
    EXPECT_EQ(etat(*d), (QStringList{"3 1000 1000", "4 200 700 <"}));
    EXPECT_EQ(d->TxtTotalApres->text(), "1700");
    EXPECT_EQ(d->GetNoCellule(), "4");

    auto neuve = ouvrir(serie, Day(3));
    neuve->SetEntree(500, "3b");
    EXPECT_EQ(etat(*neuve), (QStringList{"3 1000 1000", "4 200 200", "3b 0 500 <"}));
    EXPECT_EQ(neuve->GetNoCellule(), "3b");
}

TEST_P(FrmMPBilanTest, ReceiptWithEightOtherCellsGoesToTheFirstSlot) {
    for (int c = 1; c <= 8; ++c) LedgerBuilder(5).op({QString::number(c), 100, "E", Day(1), c});
    auto d = ouvrir(StocksSerieID(5), Day(3));
    d->SetEntree(50, "X");
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text,
              "Il n'y a pas de place pour une cellule supplémentaire. L'arrivage a été placé dans la première cellule.");
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::None);
    EXPECT_TRUE(d->OptEntree[0]->isChecked());
    EXPECT_EQ(d->TxtApres[0]->text(), "150");
    EXPECT_EQ(d->GetNoCellule(), "1");
}

// The editing rules: the receiving slot cannot be unticked, an after quantity
// typed gives the before one, a cleaning empties the cell, the scroll bars
// follow the usable quantities and drive the text.
TEST_P(FrmMPBilanTest, EditingRules) {
    auto d = ouvrir(deuxCellules(), Day(3));
    d->SetEntree(500, "3");
    d->ChkCellule[0]->setChecked(false);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text,
              "Vous ne pouvez pas supprimer cette cellule car elle est la cible du nouvel arrivage de matière première.");
    EXPECT_EQ(ui->boxes[0].title, "Opération non autorisée");
    EXPECT_TRUE(d->ChkCellule[0]->isChecked());
    d->ChkCellule[1]->setChecked(false);
    EXPECT_TRUE(d->ChkCellule[1]->isChecked() == false);
    EXPECT_FALSE(d->TxtAvant[1]->isEnabled());
    EXPECT_EQ(d->TxtTotalAvant->text(), "1000");

    d->TxtApres[0]->setText("1800");
    EXPECT_EQ(d->TxtAvant[0]->text(), "1300");
    EXPECT_EQ(d->VScrollAvant[0]->value(), 1300);
    d->VScrollAvant[0]->setValue(2000);
    EXPECT_EQ(d->TxtAvant[0]->text(), "2000");
    EXPECT_EQ(d->TxtApres[0]->text(), "2500");
    d->TxtAvant[0]->setText("40000");
    EXPECT_FALSE(d->VScrollAvant[0]->isEnabled());
    EXPECT_EQ(d->TxtApres[0]->text(), "40500");

    d->CmbNettoyage[0]->setCurrentIndex(2);
    emit d->CmbNettoyage[0]->activated(2);
    EXPECT_EQ(d->TxtAvant[0]->text(), "0");
    EXPECT_EQ(d->TxtApres[0]->text(), "500");

    // Moving the receipt to the other slot moves the incoming quantity with it.
    d->ChkCellule[1]->setChecked(true);
    d->OptEntree[1]->setChecked(true);
    EXPECT_EQ(d->TxtApres[0]->text(), "0");
    EXPECT_EQ(d->TxtApres[1]->text(), "700");
    EXPECT_EQ(d->GetNoCellule(), "4");
}

// How the dialog ends: "Pas de bilan" keeps the series, "Annuler" and the
// close box give 0, all three writing nothing; "Enregistrer" in receipt mode
// writes nothing either and gives the count, which the receipt's save writes
// with the receipt (MPEntreeTest).
TEST_P(FrmMPBilanTest, ResultOfEachWayOut) {
    const qint32 serie = deuxCellules();
    const int ops = GetCount("SELECT COUNT(*) FROM stock_op");
    struct Case {
        const char* button;  // nullptr: the close box
        qint32 expected;
    };
    for (const Case& c : {Case{"BtnPasBilan", serie}, Case{"BtnAnnuler", 0}, Case{nullptr, 0}}) {
        SCOPED_TRACE(c.button ? c.button : "close box");
        auto d = ouvrir(serie, Day(3));
        d->SetEntree(500, "3");
        if (c.button) {
            const QString name = c.button;
            ui->dialogs.push_back([name](QDialog& dlg) { dlg.findChild<QPushButton*>(name)->click(); });
        }
        d->ShowModal();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->GetNewSerieID(), c.expected);
        EXPECT_FALSE(d->Compte());
    }

    auto d = ouvrir(serie, Day(3));
    d->SetEntree(500, "3");
    ui->dialogs.push_back([](QDialog& dlg) { dlg.findChild<QPushButton*>("BtnEnregistrer")->click(); });
    d->ShowModal();
    EXPECT_EQ(d->GetNewSerieID(), serie);
    ASSERT_TRUE(d->Compte());
    EXPECT_EQ(d->Compte()->lu, LireStock(serie));
    EXPECT_EQ(d->Compte()->quantiteEntree, 500);
    EXPECT_EQ(d->Compte()->date, Day(3));
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_op"), ops);
    EXPECT_EQ(StocksSerieID(5), serie);
}

// A refused save keeps the dialog open and writes nothing.
TEST_P(FrmMPBilanTest, RefusedSaveWritesNothing) {
    const qint32 serie = deuxCellules();
    auto d = ouvrir(serie, NoStockDate());
    ui->dialogs.push_back([](QDialog& dlg) {
        auto& f = static_cast<FrmMPBilan&>(dlg);
        f.CmbCellule[1]->setEditText(" 3 ");
        f.BtnEnregistrer->click();
        EXPECT_TRUE(f.isVisible());
        f.CmbCellule[1]->setEditText("4");
        f.TxtAvant[1]->setText("-5");
        f.BtnEnregistrer->click();
        EXPECT_TRUE(f.isVisible());
    });
    d->ShowModal();
    ASSERT_GE(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, "Une même cellule est utilisée plusieurs fois.");
    EXPECT_EQ(d->GetNewSerieID(), 0);
    EXPECT_EQ(StocksSerieID(5), serie);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_serie"), 1);
}

QV_DB_TEST_SUITE(FrmMPBilanTest);

}  // namespace
