// The delivery statistics: the kilograms weighed for one representative's
// clients over a month or a period and carried by one truck, and the window's
// check and box.
#include "StockFixture.h"
#include "shell/CommandRegistry.h"
#include "shell/Commands.h"
#include "shell/StatusBar.h"
#include "shelldb/CtlListe.h"
#include "stock/FrmMPEntree.h"
#include "stock/FrmStatsLivraison.h"
#include "TypeKeys.h"
#include "stock/StatsLivraison.h"

#include <QApplication>
#include <QCheckBox>
#include "shell/CtlDate.h"
#include <QDir>
#include <QPushButton>
#include <QRadioButton>

namespace {

using namespace Stock;

// Each test starts from a small set of orders whose weights differ, so a wrong total points to the
// line that was missed or added. One test passes criteria straight to QuantiteLivree; the other
// drives the window over the same rows and reads the result from the recorded boxes and the status
// bar.
class StatsLivraisonTest : public qvtest::StockDbTest {
protected:
    void SetUp() override {
        StockDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before any row is inserted.
        if (IsSkipped() || HasFatalFailure()) return;
        insertRow("commercial", {{"idcommercial", 2}, {"nomcommercial", "Durand"}});
        // Has no client, so its total must be 0.
        insertRow("commercial", {{"idcommercial", 3}, {"nomcommercial", "Sans clients"}});
        insertRow("client", {{"idclient", 10}, {"noclient", "10"}, {"nomclient", "A"}, {"idcommercial", 2}});
        insertRow("client", {{"idclient", 11}, {"noclient", "11"}, {"nomclient", "B"}, {"idcommercial", 2}});
        insertRow("camion", {{"idcamion", 1}, {"nomcamion", "Camion 1"}});
        insertRow("camion", {{"idcamion", 2}, {"nomcamion", "Camion 2"}});
        // Trips 1 and 2 belong to truck 1, trip 3 to truck 2.
        for (auto [idplanning, idcamion] : {std::pair{1, 1}, {2, 1}, {3, 2}})
            insertRow("planning", {{"idplanning", idplanning}, {"idcamion", idcamion}});
        // Line, client, desired date, weighed kg, trips.
        ligne(1, 10, "202612010800", 1000, {1, 2});   // two trips of truck 1: once
        // The last minute of December: it drops out if the end bound is taken at midnight of the
        // 31st.
        ligne(2, 11, "202612312359", 200, {1});
        ligne(3, 10, "202612150000", 333, {3});        // truck 2 only
        // The first minute of January, so it bounds the month from the other side.
        ligne(4, 10, "202701010000", 50, {1});
        ligne(5, 1, "202612100000", 70, {1});           // representative 1's client
        ligne(6, 11, "202612150000", 5, {2});
    }
    // Adds an order with a single line, n serving as both idcommande and idproduit.
    void ligne(qint32 n, qint32 idclient, const char* souhaitee, qint32 pesee, const QList<qint32>& trips) {
        insertRow("commande", {{"idcommande", n}, {"idclient", idclient}, {"datesouhaitee", souhaitee}});
        insertRow("commande_produit",
                  {{"idproduit", n}, {"idcommande", n}, {"nomproduit", "P"}, {"quantitepesee", pesee}, {"iddepot", 11}});
        // One row per trip, so a plain join would add the weight of a line with two trips twice.
        for (qint32 idplanning : trips)
            insertRow("commande_planning", {{"idplanning", idplanning}, {"idproduit", n}, {"nocase", 1}});
    }
};

TEST_P(StatsLivraisonTest, QuantitiesCarried) {
    struct Case {
        const char* what;
        CriteresLivraison c;
        qint32 kg;
    };
    const QDate d15(2026, 12, 15), d31(2026, 12, 31);
    // Criteria are representative, truck, month mode, then the dates; month mode reads the month
    // from the first and leaves the second null. The period over the new year gives 200 + 50 =
    // 250, both end days included.
    const Case cases[] = {
        {"month, any day of it", {2, 1, true, d15, {}}, 1205},
        {"month of truck 2", {2, 2, true, QDate(2026, 12, 3), {}}, 333},
        {"one day, whole", {2, 1, false, d31, d31}, 200},
        {"period over the new year", {2, 1, false, d31, QDate(2027, 1, 1)}, 250},
        {"one day, another truck's line left out", {2, 1, false, d15, d15}, 5},
        {"representative 1", {1, 1, true, d15, {}}, 70},
        {"no client", {3, 1, true, d15, {}}, 0},
        {"no trip", {2, 9, true, d15, {}}, 0},
        {"empty month", {2, 1, true, QDate(2026, 11, 30), {}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(QuantiteLivree(c.c), c.kg) << c.what;
}

TEST_P(StatsLivraisonTest, Window) {
    QWidget surface;
    KorvaneMain::StatusPanels* savedBar = KorvaneMain::MainStatusBar();
    auto* bar = new KorvaneMain::StatusPanels(&surface);
    for (const char* key : {"ICON", "MAIN"}) bar->addPanel(QString::fromLatin1(key), QString(), -1, 10, false, false);
    // The global now points to a bar owned by the local surface, so the saved one must be put back
    // before the test returns.
    KorvaneMain::MainStatusBar() = bar;
    Stock::InstallStockWindows();
    KorvaneMain::Exec("statslivraisons");
    QApplication::processEvents();
    auto* w = qobject_cast<FrmStatsLivraison*>(KorvaneMain::CommandRegistry::loadedForm("FrmStatsLivraison"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Statistiques livraisons");
    EXPECT_EQ(w->CmbCamion->GetID(), "1");
    EXPECT_EQ(w->CmbCommercial->GetID(), "1");
    EXPECT_TRUE(w->OptMois->isChecked());
    EXPECT_EQ(w->DtpMois->date(), Now.date());
    EXPECT_EQ(w->DtpDebut->date(), QDate(2026, 12, 1));
    EXPECT_EQ(w->DtpFin->date(), QDate(2026, 12, 31));
    EXPECT_TRUE(w->DtpMois->isEnabled());
    EXPECT_FALSE(w->DtpDebut->isEnabled());

    // Month mode never compares the period pickers.
    w->CmbCommercial->SetID("2");
    // The start is now later than the end, 31/12/2026, which would be refused in period mode.
    w->DtpDebut->setDate(QDate(2027, 2, 1));
    w->BtnOK->click();
    w->ChkDetail->setChecked(true);
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(ui->boxes[0].text, QString("Clients de Durand\nLivrés avec le camion Camion 1 :\n\n1\u00A0205 kg"));
    // Ticking the detail box leaves the text unchanged for these rows.
    EXPECT_EQ(ui->boxes[1].text, ui->boxes[0].text);
    EXPECT_EQ(ui->boxes[0].icon, KorvaneFunctions::MsgIcon::None);

    w->OptPeriode->click();
    EXPECT_FALSE(w->DtpMois->isEnabled());
    EXPECT_TRUE(w->DtpFin->isEnabled());
    // The start of 01/02/2027 left from month mode now counts: the refusal goes to the status bar
    // and no box is added.
    w->BtnOK->click();
    EXPECT_EQ(bar->panelText("MAIN"), "La date de fin est invalide.");
    EXPECT_EQ(ui->boxes.size(), 2);
    // A day the calendar does not have was moved (31/02 to 28/02) and counted
    // on: now it is refused in one information box, and nothing is counted.
    w->DtpDebut->setDate(QDate(2026, 12, 31));
    // With the start back at 31/12/2026, an end moved to 28/02/2027 would pass the order check, so
    // only the impossible day itself can cause the refusal.
    qvtest::TypeDate(w->DtpFin, "31022027");
    qvtest::LeaveField(w->DtpFin);
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 3);
    EXPECT_EQ(ui->boxes[2].icon, KorvaneFunctions::MsgIcon::Information);
    EXPECT_TRUE(ui->boxes[2].text.contains("le 31/02/2027 n'existe pas")) << ui->boxes[2].text.toStdString();
    // Drops the refusal so that the next result is again the third box.
    ui->boxes.removeLast();
    w->DtpFin->setDate(QDate(2026, 12, 31));
    w->BtnOK->click();
    ASSERT_EQ(ui->boxes.size(), 3);
    // The screenshot is saved only when the variable names a folder.
    if (const QString dir = qEnvironmentVariable("QV_SHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath("FrmStatsLivraison.png")));
    }
    EXPECT_TRUE(ui->boxes[2].text.endsWith(":\n\n200 kg"));

    delete w;
    KorvaneMain::CommandRegistry::remove("FrmStatsLivraison");
    KorvaneMain::MainStatusBar() = savedBar;
}

QV_DB_TEST_SUITE(StatsLivraisonTest);

}  // namespace
