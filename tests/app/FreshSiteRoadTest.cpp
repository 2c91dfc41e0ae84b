// A new mill on a fresh database, through the program's own windows only: the
// default depot, a new raw material placed in that depot from its card, and
// its first receipt stored. The test writes no row itself; boxes and modal
// windows are answered as a user would.
#include "DbFixture.h"
#include "FixedClock.h"
#include "MainStatusPanels.h"
#include "app/Wiring.h"
#include "data/AppData.h"
#include "data/SqlRunner.h"
#include "rawmaterials/FrmMP.h"
#include "rawmaterials/FrmRefTable.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPBilan.h"
#include "stock/FrmMPEntree.h"
#include "stock/FrmMarchandise.h"
#include "stock/StockLedger.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

using KorvaneData::GetCount;
using KorvaneData::GetStringValue;

class FreshSiteRoadTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(8, 30))));
        qv::app::Wire();
    }
    void TearDown() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FrmMPEntree*>(w) || qobject_cast<FrmMP*>(w) || qobject_cast<FrmRefTable*>(w)) windows << w;
        qDeleteAll(windows);
        QApplication::processEvents();
        DbTest::TearDown();
    }
    template <class W>
    W* open(const char* word) {
        KorvaneMain::Exec(QString::fromLatin1(word));
        QApplication::processEvents();
        W* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<W*>(w); f && f->isVisible()) found = f;
        return found;
    }

    // Références > Dépôts: the site's one depot becomes this workstation's default.
    void defaultDepot() {
        auto* w = open<FrmRefTable>("depots");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->Lst->topLevelItemCount(), 1);
        w->Lst->setCurrentItem(w->Lst->topLevelItem(0));
        w->findChild<QPushButton*>("BtnParDefaut")->click();
        EXPECT_EQ(KorvaneAppData::GetDepotDefaultID(), 11);
    }

    // Matières > Matières premières: a new raw material, kept in the depot
    // ticked on its card.
    void newRawMaterial(const QString& name) {
        auto* w = open<FrmMP>("mp");
        ASSERT_NE(w, nullptr);
        ui->inputs.push_back(name);
        w->BtnAjoutMP->click();
        ASSERT_EQ(w->TxtNomMP->text(), name);
        QStringList offered;
        for (int i = 0; i < w->LstDepots->count(); ++i) offered << w->LstDepots->item(i)->text();
        ASSERT_EQ(offered, QStringList{"Dépôt principal"});
        w->LstDepots->item(0)->setCheckState(Qt::Checked);
        w->BtnOK->click();
        w->BtnFermer->click();
    }

    // Matières > Entrée de matière première: the receipt through its balance.
    QString receipt(const QString& name, const QString& quantite) {
        auto* w = open<FrmMPEntree>("ajoutmp");
        if (!w) {
            ADD_FAILURE() << "no receipt window";
            return {};
        }
        EXPECT_EQ(w->CmbDepot->GetDesc(), "Dépôt principal");
        w->CmbNomMP->setEditText(name);
        w->CmbNomMP_LostFocus();
        w->CmbNoCellule->setEditText("1");
        w->TxtQuantite->setText(quantite);
        w->TxtNoLot->setText("L-0412");
        ui->dialogs.push_back([](QDialog& d) {
            auto& f = static_cast<FrmMarchandise&>(d);
            f.OptAutre->click();
            f.TxtAutre->setText("Blé tendre");
            f.BtnOK->click();
        });
        w->BtnMarchandise_Click();
        EXPECT_EQ(w->TxtMarchandise->text(), "Blé tendre");
        // The previous load has no hygiene level: the box asks to go on (yes).
        ui->answers.push_back(qv::MsgAnswer::Yes);
        ui->dialogs.push_back([](QDialog& d) { static_cast<FrmMPBilan&>(d).BtnEnregistrer->click(); });
        const QString numero = w->TxtNoInt->text();
        w->BtnOK_Click();
        return numero;
    }

    qvtest::ScopedClock clock;
    qvtest::MainStatusPanels status;
};

TEST_P(FreshSiteRoadTest, FromAnEmptySiteToAStoredReceipt) {
    ASSERT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot"), 0);
    defaultDepot();
    newRawMaterial("Blé tendre");
    const qint32 idmp = GetCount("SELECT idmp FROM mp WHERE nommp = ?", {"Blé tendre"});
    ASSERT_GT(idmp, 1);
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_depot WHERE idmp = ? AND iddepot = 11", {idmp}), 1);

    const QString numero = receipt("Blé tendre", "5000");
    for (const qvtest::ShownBox& b : ui->boxes) EXPECT_NE(b.text, "Cette MP n'existe pas dans ce dépôt") << b.text.toStdString();
    EXPECT_EQ(GetCount("SELECT COUNT(*) FROM stock_entree WHERE idmp = ? AND iddepot = 11 AND quantitemp = 5000 AND nolot = ?",
                       {idmp, "L-0412"}),
              1);
    EXPECT_EQ(GetStringValue("SELECT idstockentree FROM stock_entree WHERE idmp = ?", "", {idmp}), numero);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM mp WHERE idmp = ?", {idmp}), 5000);
    EXPECT_EQ(GetCount("SELECT quantitemp FROM stock_depot WHERE idmp = ? AND iddepot = 11", {idmp}), 5000);
    EXPECT_EQ(status.panels->panelText("MAIN"), "Matière première enregistrée !");
}

QV_DB_TEST_SUITE(FreshSiteRoadTest);

}  // namespace
