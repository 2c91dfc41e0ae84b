// The pending raw-material versions window offscreen: one line per date and
// raw material with its two marks, the calendar sort of the date column, and
// the label button handing over to the labels.
#include "FakeServices.h"
#include "StockFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "stock/FrmMPChangements.h"
#include "stock/FrmMPEntree.h"
#include "stock/StockHandOvers.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include "data/SqlRunner.h"

namespace {

class FakeLabels : public Stock::RawMaterialLabelPrinting {
public:
    bool available = true;
    QStringList calls;
    bool ImprimerEtiquetteMP(qint32 idmp, const QString& date) override {
        calls << QString("%1|%2").arg(idmp).arg(date);
        return available;
    }
};

class FrmMPChangementsTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Stock::InstallStockWindows();
        insertRow("mp", {{"idmp", 6}, {"nommp", "Avoine"}});
        insertRow("mp", {{"idmp", 7}, {"nommp", "Orge"}});
    }
    void TearDown() override {
        if (QWidget* w = KorvaneMain::CommandRegistry::loadedForm("FrmMPChangements")) delete w;
        KorvaneMain::CommandRegistry::remove("FrmMPChangements");
        KorvaneMain::CommandRegistry::remove("FrmMPEntree");
        QApplication::processEvents();
        StockDbTest::TearDown();
    }
    void compo(qint32 idmp, const char* date) {
        insertRow("mp_compo_version", {{"dateapplication", date}, {"idmp", idmp}, {"idcompo", 1}, {"pourcentcompo", 10}});
        insertRow("mp_compo_version", {{"dateapplication", date}, {"idmp", idmp}, {"idcompo", 2}, {"pourcentcompo", 20}});
    }
    void val(qint32 idmp, const char* date, qint32 idval = 1) {
        insertRow("mp_val_version", {{"dateapplication", date}, {"idmp", idmp}, {"idval", idval}, {"quantiteval", "3"}});
    }
    FrmMPChangements* open() {
        KorvaneMain::Exec("mpchangements");
        QApplication::processEvents();
        return qobject_cast<FrmMPChangements*>(KorvaneMain::CommandRegistry::loadedForm("FrmMPChangements"));
    }
    static QStringList rows(const FrmMPChangements* w) {
        QStringList out;
        for (int i = 0; i < w->LstChangements->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = w->LstChangements->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < 5; ++c) cells << it->text(c);
            out << cells.join('|') + "#" + it->data(0, Qt::UserRole).toString();
        }
        return out;
    }
};

// Both kinds on one date: one line with both marks; two dates: two lines in
// calendar order; two raw materials on one date: by name. A version of a raw
// material that no longer exists keeps its line without a name.
TEST_P(FrmMPChangementsTest, OneLinePerDateAndRawMaterial) {
    compo(7, "20270115");
    val(7, "20270115");
    val(7, "20270115", 2);
    val(6, "20270115");
    compo(6, "20261231");
    val(42, "20270301");
    FrmMPChangements* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Changements de matières premières en attente");
    EXPECT_TRUE(w->LstChangements->isColumnHidden(4));
    EXPECT_EQ(rows(w), QStringList({"31/12/2026|Avoine|X||20261231#6", "15/01/2027|Avoine||X|20270115#6",
                                    "15/01/2027|Orge|X|X|20270115#7", "01/03/2027|||X|20270301#42"}));
    EXPECT_EQ(open(), w);
}

// "Date" sorts on the stored text: ascending, then descending, then
// ascending again; another column sorts on itself.
TEST_P(FrmMPChangementsTest, DateColumnSortsInCalendarOrder) {
    compo(6, "20270201");
    compo(7, "20261130");
    val(6, "20261205");
    FrmMPChangements* w = open();
    ASSERT_NE(w, nullptr);
    auto dates = [&] {
        QStringList out;
        for (int i = 0; i < w->LstChangements->topLevelItemCount(); ++i) out << w->LstChangements->topLevelItem(i)->text(0);
        return out;
    };
    w->LstChangements->header()->sectionClicked(1);
    EXPECT_EQ(dates(), QStringList({"05/12/2026", "01/02/2027", "30/11/2026"}));
    for (const QStringList& expected : {QStringList{"30/11/2026", "05/12/2026", "01/02/2027"},
                                        QStringList{"01/02/2027", "05/12/2026", "30/11/2026"},
                                        QStringList{"30/11/2026", "05/12/2026", "01/02/2027"}}) {
        w->LstChangements->header()->sectionClicked(0);
        EXPECT_EQ(dates(), expected);
    }
}

// "Étiquette" without a line only beeps; on a line it hands the raw material
// and the version's date to the labels, and says "not available" while they
// cannot print. "Mettre en application" changes nothing.
TEST_P(FrmMPChangementsTest, LabelOfAPendingVersion) {
    FakeLabels labels;
    qvtest::ScopedService installed(Stock::services::rawMaterialLabel, &labels);
    compo(7, "20270115");
    FrmMPChangements* w = open();
    ASSERT_NE(w, nullptr);
    w->LstChangements->setCurrentItem(nullptr);
    w->BtnEtiquette->click();
    EXPECT_EQ(ui->beeps, 1);
    EXPECT_TRUE(labels.calls.isEmpty());

    w->LstChangements->setCurrentItem(w->LstChangements->topLevelItem(0));
    w->BtnEtiquette->click();
    EXPECT_EQ(labels.calls, QStringList({"7|20270115"}));
    EXPECT_EQ(ui->beeps, 1);
    labels.available = false;
    w->BtnEtiquette->click();
    EXPECT_EQ(ui->beeps, 2);

    w->BtnAppliquer->click();
    EXPECT_EQ(KorvaneData::GetCount("SELECT COUNT(*) FROM mp_compo_version"), 2);
    EXPECT_EQ(rows(w).size(), 1);
}

QV_DB_TEST_SUITE(FrmMPChangementsTest);

}  // namespace
