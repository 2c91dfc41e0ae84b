// The order statistics criteria offscreen: the six-month period proposed and
// kept, the representatives asked for, and what reaches the print hand-over.
#include "DbFixture.h"
#include "FakeServices.h"
#include "FixedClock.h"
#include "orders/FrmCommandeStats.h"
#include "orders/OrderHandOvers.h"
#include "orders/OrderStatsCriteria.h"
#include "shell/StatusBar.h"

#include <QCheckBox>
#include <QDir>
#include <QDateEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include "data/SqlRunner.h"

namespace {

// The print as the reports will provide it: records each call.
class FakeStats final : public Orders::OrderStatsPrinting {
public:
    bool ImprimerStatsCommandes(const QString& mode, const QString& debut, const QString& fin, bool tous, bool detail,
                                const QString& commerciaux, const QString& fichier) override {
        calls << QStringList{mode, debut, fin, tous ? "tous" : "-", detail ? "détail" : "-", commerciaux, fichier}.join('|');
        return true;
    }
    QStringList calls;
};

TEST(OrderStatsPeriod, FiveMonthsBefore) {
    const struct {
        QDate fin;
        QDate debut;
    } cases[] = {{{2026, 7, 31}, {2026, 2, 28}}, {{2028, 7, 31}, {2028, 2, 29}}, {{2026, 3, 15}, {2025, 10, 15}},
                 {{2026, 5, 31}, {2025, 12, 31}}};
    for (const auto& c : cases) EXPECT_EQ(Orders::DebutStatsCommandes(c.fin), c.debut) << c.fin.toString().toStdString();
}

class FrmCommandeStatsTest : public qvtest::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        withoutSeedRows();
        savedBar = KorvaneMain::MainStatusBar();
        bar = new KorvaneMain::StatusPanels(&surface);
        for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
        KorvaneMain::MainStatusBar() = bar;
        clock.set(std::make_unique<qvtest::FixedClock>(QDateTime(QDate(2026, 7, 31), QTime(10, 0))));
        for (const auto& [id, nom] : QList<std::pair<int, QString>>{{4, "Zoé"}, {2, "Marc"}, {7, "Anne"}, {9, ""}})
            insertRow("commercial", {{"idcommercial", id}, {"nomcommercial", nom}});
        w = new FrmCommandeStats;
        w->show();
    }
    void TearDown() override {
        delete w;
        KorvaneMain::MainStatusBar() = savedBar;
        DbTest::TearDown();
    }
    qvtest::ScopedClock clock;
    QPointer<FrmCommandeStats> w;
    FakeStats stats;
    QWidget surface;
    KorvaneMain::StatusPanels* bar = nullptr;
    QPointer<KorvaneMain::StatusPanels> savedBar;
};

// Opened on 31 July it proposes February to July; an end month of March
// proposes October of the year before; the first month stays disabled.
TEST_P(FrmCommandeStatsTest, PeriodFollowsTheLastMonth) {
    EXPECT_EQ(w->windowTitle(), "Statistiques de commande");
    EXPECT_EQ(w->DtpFin->date(), QDate(2026, 7, 31));
    EXPECT_EQ(w->DtpDebut->date(), QDate(2026, 2, 28));
    EXPECT_FALSE(w->DtpDebut->isEnabled());
    EXPECT_EQ(w->DtpDebut->displayFormat(), "MMMM yyyy");
    EXPECT_EQ(w->DtpDebut->text(), "février 2026");
    w->DtpFin->setDate(QDate(2026, 3, 31));
    EXPECT_EQ(w->DtpDebut->date(), QDate(2025, 10, 31));
}

// "Tous" ticked prints for every representative whatever is selected; not
// ticked, the selected ones in list order; none selected is refused.
TEST_P(FrmCommandeStatsTest, RepresentativesAndPrint) {
    qvtest::ScopedService<Orders::OrderStatsPrinting> installed(Orders::services::orderStatsPrint, &stats);
    QStringList names;
    for (int i = 0; i < w->LstCommerciaux->count(); ++i) names << w->LstCommerciaux->item(i)->text();
    EXPECT_EQ(names, QStringList({"Anne", "Marc", "Zoé"}));
    EXPECT_TRUE(w->ChkTous->isChecked());
    EXPECT_TRUE(w->LstCommerciaux->isEnabled());
    w->LstCommerciaux->item(1)->setSelected(true);
    w->BtnOK->click();
    w->ChkDetail->setChecked(true);
    w->ChkTous->click();
    EXPECT_TRUE(w->LstCommerciaux->isEnabled());
    w->LstCommerciaux->item(1)->setSelected(false);
    w->BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), "La liste des commerciaux est invalide.");
    for (int i : {0, 1, 2}) w->LstCommerciaux->item(i)->setSelected(true);
    KorvaneData::Execute("UPDATE commercial SET nomcommercial = 'Marco' WHERE idcommercial = 2");
    w->BtnOK->click();
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath("FrmCommandeStats.png")));
    }
    EXPECT_EQ(stats.calls, QStringList({"A|202602|202607|tous|-||", "A|202602|202607|-|détail|7,0,4|"}));
    w->ChkTous->click();
    EXPECT_FALSE(w->LstCommerciaux->isEnabled());
    EXPECT_TRUE(w->isVisible());  // stays open for the next statistics
}

// Without the reports the print says it is not available.
TEST_P(FrmCommandeStatsTest, PrintNotAvailableYet) {
    qvtest::ScopedService<Orders::OrderStatsPrinting> none(Orders::services::orderStatsPrint, nullptr);
    w->BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), "Cette fonction n'est pas disponible.");
    EXPECT_EQ(ui->beeps, 1);
}

QV_DB_TEST_SUITE(FrmCommandeStatsTest);

}  // namespace
